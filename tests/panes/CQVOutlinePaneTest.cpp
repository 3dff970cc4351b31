// The outline pane's tree and the outline bar under random edits: after every edit and the
// rebuild it may ask for, the bar's entries and mirror equal the outline's major items and shape,
// and the pane's tree (grouped or not, sorted or not, filtered or not, with the branches it has
// loaded) equals a tree filled from scratch; also when the edits come from another thread. Then
// the pane's own commands: filters per document, class groups, switching the analysis type, and
// jumps and selections in a view.
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include "tests/panes/OutlinePaneTestSupport.h"
#include "view/CQVEditorView.h"

namespace {

std::wstring RandomOutlineText(std::mt19937& random, int tokens)
{
    static const wchar_t* const kTokens[] = {L"\n", L"\n", L"\n", L" ",     L"  ",   L"\t", L"# ",     L"## ",
                                             L"{",  L"}",  L"{\n", L"}\n", L"a",    L"b()", L"class ", L"A::f",
                                             L"B::g", L"x;", L"//"};
    std::wstring s;
    for (int i = 0; i < tokens; ++i)
        s += kTokens[random() % (sizeof kTokens / sizeof kTokens[0])];
    return s;
}

// A form in a host window, attached to a document.
struct PaneUnderTest {
    OutlineHostWindow host;
    CQVOutlineForm form;

    explicit PaneUnderTest(CQVDocument& document, int x)
    {
        RECT place{x, 40, x + 300, 500};
        host.Create(nullptr, &place, L"outline", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        form.Create(host);
        form.ShowWindow(SW_SHOW);
        form.MoveWindow(0, 0, 300, 440);
        form.AttachDocument(&document);
    }
    ~PaneUnderTest()
    {
        if (form.m_hWnd)
            form.DestroyWindow();
        if (host.m_hWnd)
            host.DestroyWindow();
    }
};

// A bar in a host window of its own, on a document.
struct BarUnderTest {
    OutlineHostWindow host;
    CQVOutlineBar bar;

    explicit BarUnderTest(CQVDocument& document)
    {
        RECT place{40, 520, 540, 560};
        host.Create(nullptr, &place, L"bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        bar.SetDocument(&document);
        bar.Create(host);
    }
    ~BarUnderTest()
    {
        if (bar.m_hWnd)
            bar.DestroyWindow();
        if (host.m_hWnd)
            host.DestroyWindow();
    }
};

// Expands a random shown node of the pane with children (and its parents on the way).
void ExpandSomething(CQVOutlineForm& form, std::mt19937& random)
{
    const QV_OUTLINE_NODE* node = &form.GetRootNode();
    for (int depth = 0; depth < 4 && !node->children.empty(); ++depth) {
        const QV_OUTLINE_NODE* child = node->children[random() % node->children.size()];
        if (!child)
            return;
        TreeView_Expand(form.GetTree(), child->item, TVE_EXPAND);
        if (!child->loaded || random() % 2)
            return;
        node = child;
    }
}

}  // namespace

TEST(OutlinePaneTree, RandomEditsKeepThePaneAndTheBarEqualToTheOutline)
{
    OutlineFactoryScope factory;
    struct Config {
        int32_t type;
        std::vector<QV_OUTLINE_RULE> rules;
        bool sort, group;
        const wchar_t* filter;
    } configs[] = {
        {QV_OUTLINE_TYPE_NORMAL, kHeadings, false, false, L""},
        {QV_OUTLINE_TYPE_NORMAL, kHeadings, true, true, L"a|::"},
        {QV_OUTLINE_TYPE_BRACE, {Rule(0, L"^class ")}, false, false, L""},
        {QV_OUTLINE_TYPE_BRACE, {}, true, false, L"b"},
        {QV_OUTLINE_TYPE_BRACE, {}, false, true, L""},
        {QV_OUTLINE_TYPE_SPACE, {}, false, false, L"[ax]"},
        {QV_OUTLINE_TYPE_SPACE, {}, true, true, L""},
    };
    int configIndex = 0;
    for (const Config& config : configs) {
        ++configIndex;
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE("config " + std::to_string(configIndex) + " seed " + std::to_string(seed));
            std::mt19937 random(seed * 104729 + static_cast<uint32_t>(configIndex));
            OutlineDoc d(OutlineFormat(config.type, config.rules), RandomOutlineText(random, 80));
            d.Outline().SetSort(config.sort);
            d.Outline().SetGroupByClass(config.group);
            BarUnderTest shown(d.doc);
            CQVOutlineBar& bar = shown.bar;
            PaneUnderTest incremental(d.doc, 40), fresh(d.doc, 360);
            incremental.form.SetFilter(config.filter);
            fresh.form.SetFilter(config.filter);
            PumpOutline();
            for (int step = 0; step < 60; ++step) {
                const RandomOutlineEdit edit(d, random);
                static constexpr OutlineEditKind kKinds[] = {OUTLINE_EDIT_INSERT, OUTLINE_EDIT_INSERT,
                                                             OUTLINE_EDIT_DELETE, OUTLINE_EDIT_REPLACE,
                                                             OUTLINE_EDIT_INSERT, OUTLINE_EDIT_UNDO_REDO};
                const uint32_t choice = random() % 6;
                if (choice == 4)
                    ExpandSomething(incremental.form, random);
                else if (!edit.Run(d, random, kKinds[choice], &RandomOutlineText))
                    continue;
                d.Settle();
                PumpOutline();

                std::string expected, shape;
                ExpectedBar(d, expected, shape);
                ASSERT_EQ(BarEntries(bar), expected) << "step " << step;
                ASSERT_EQ(MirrorShape(bar.GetMirror()), shape) << "step " << step;

                fresh.form.Rebuild();
                std::vector<QVOutlinePath> loaded;
                LoadedPaths(incremental.form, incremental.form.GetRootNode(), {}, loaded);
                // A loaded branch that has no children left cannot be expanded; it shows nothing either way.
                for (const QVOutlinePath& path : loaded)
                    ExpandPath(fresh.form, path);
                const bool ordered = config.sort || config.group;
                ASSERT_EQ(TreePicture(incremental.form.GetTree(), TVI_ROOT, ordered),
                          TreePicture(fresh.form.GetTree(), TVI_ROOT, ordered))
                    << "step " << step;
                ASSERT_EQ(incremental.form.GetRootNode().children.size(), d.Outline().GetRoot()->children.size());
            }
        }
    }
}

namespace {

class OutlinePaneTest : public ::testing::Test {
protected:
    OutlineFactoryScope factory;
};

}  // namespace

TEST_F(OutlinePaneTest, EachDocumentKeepsItsOwnFilter)
{
    OutlineDoc first(OutlineFormat(QV_OUTLINE_TYPE_NORMAL, kHeadings), L"# alpha\n# beta\n# gamma");
    OutlineDoc second(OutlineFormat(QV_OUTLINE_TYPE_NORMAL, kHeadings), L"# one\n# two");
    PaneUnderTest pane(first.doc, 40);
    PumpOutline();
    EXPECT_TRUE(pane.form.SetFilter(L"a$"));
    EXPECT_FALSE(pane.form.SetFilter(L"a$"));
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "# alpha#1 # beta#1 # gamma#1");
    EXPECT_TRUE(pane.form.SetFilter(L"^# [ab]"));
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "# alpha#1 # beta#1");

    pane.form.AttachDocument(&second.doc);
    EXPECT_EQ(pane.form.GetFilter(), L"");
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "# one#1 # two#1");
    pane.form.AttachDocument(&first.doc);
    EXPECT_EQ(pane.form.GetFilter(), L"^# [ab]");
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "# alpha#1 # beta#1");

    // An invalid expression hides every item that is not minor.
    pane.form.SetFilter(L"(");
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "");
}

TEST_F(OutlinePaneTest, GroupsByClassSortAndTheAnalysisType)
{
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_BRACE),
                 L"void B::g() {\n}\nint main() {\n}\nvoid A::z() {\n}\nvoid A::f() {\n}");
    PaneUnderTest pane(d.doc, 40);
    PumpOutline();
    const std::string plain = "void B::g() {#1 int main() {#1 void A::z() {#1 void A::f() {#1";
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), plain);
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_GROUP, 0);
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false),
              "A#0(void A::z() {#1 void A::f() {#1) B#0(void B::g() {#1) " + Narrow(L"グローバル") + "#0(int main() {#1)");
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_SORT, 0);
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false),
              "A#0(void A::f() {#1 void A::z() {#1) B#0(void B::g() {#1) " + Narrow(L"グローバル") + "#0(int main() {#1)");
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_GROUP, 0);
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_SORT, 0);
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), plain);

    // The type the outline has already changes nothing; another one rebuilds at once.
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_TYPE_BRACE, 0);
    EXPECT_EQ(d.Outline().GetType(), QV_OUTLINE_TYPE_BRACE);
    SendMessageW(pane.form, WM_COMMAND, ID_OUTLINE_TYPE_SPACE, 0);
    EXPECT_EQ(d.Outline().GetType(), QV_OUTLINE_TYPE_SPACE);
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "");
    PumpOutline();  // the cleared and rebuilt notices that follow leave it so
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), "");
    EXPECT_EQ(pane.form.GetRootNode().children.size(), 0u);
}

// The document shown in this frame is edited in another frame, on that frame's thread: its item
// events wait in the queue while more edits change the tree, so each one, read when its turn
// comes, named another item than the one it was told for.
TEST_F(OutlinePaneTest, EditsOnAnotherThreadReachThePaneAndTheBar)
{
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_NORMAL, kHeadings), L"# a\n# b\n# c\n# e");
    BarUnderTest shown(d.doc);
    CQVOutlineBar& bar = shown.bar;
    PaneUnderTest pane(d.doc, 40), fresh(d.doc, 360);
    PumpOutline();
    ASSERT_EQ(BarEntries(bar), "# a|# b|# c|# e");

    std::thread other([&] {
        d.Insert(2, 3, L"\n# d");  // "# d" after "# c"
        d.Insert(0, 3, L"\n# x");  // "# x" after "# a": "# d" moves on
        d.Insert(0, 3, L"z");      // "# a" shows another text
    });
    other.join();
    ASSERT_FALSE(d.Outline().IsRebuildPending()) << "the outline followed the edits itself";
    PumpOutline();

    std::string expected, shape;
    ExpectedBar(d, expected, shape);
    EXPECT_EQ(expected, "# az|# x|# b|# c|# d|# e");
    EXPECT_EQ(BarEntries(bar), expected);
    EXPECT_EQ(MirrorShape(bar.GetMirror()), shape);
    fresh.form.Rebuild();
    EXPECT_EQ(TreePicture(pane.form.GetTree(), TVI_ROOT, false), TreePicture(fresh.form.GetTree(), TVI_ROOT, false));
}

namespace {

class FakeOutlineHost : public IQVPaneHost {
public:
    CQVEditorView* view = nullptr;
    HWND GetActiveDocumentWindow() const override { return nullptr; }
    CQVEditorView* GetActiveEditorView() const override { return view; }
};

}  // namespace

TEST_F(OutlinePaneTest, JumpsAndSelectionsMoveTheViewsCaret)
{
    BraceOutlineView shown(L"class C {\n  void f() {\n  }\n  void g() {\n  }\n}\nint h() {\nx");
    ASSERT_TRUE(shown.outline);
    CQVOutline* outline = shown.outline;
    TestLayout& layout = shown.layout;
    CQVEditorView& view = shown.view;
    FakeOutlineHost host;
    host.view = &view;
    OutlineHostWindow window;
    RECT place{40, 40, 340, 500};
    window.Create(nullptr, &place, L"outline", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CQVOutlineForm form(&host);
    ASSERT_TRUE(form.Create(window));
    form.RequestFollow();
    EXPECT_TRUE(form.IsFollowPending());
    form.OnCaretMoved(&layout.document, MakeTextPos(0, 4));  // not followed while the follow waits
    EXPECT_EQ(form.GetOutline(), nullptr);
    SendMessageW(form, WM_TIMER, CQVOutlineForm::kFollowTimer, 0);
    EXPECT_FALSE(form.IsFollowPending());
    ASSERT_EQ(form.GetOutline(), outline);
    PumpOutline();

    // The caret's item is selected three levels deep (the sync level), loading on the way.
    form.OnCaretMoved(&layout.document, MakeTextPos(0, 4));
    HTREEITEM selected = TreeView_GetSelection(form.GetTree());
    EXPECT_EQ(form.GetNodePath(selected), (QVOutlinePath{0, 1}));

    // A jump moves the caret to the item's line, and the pane's own move is not followed back.
    const HTREEITEM top = form.GetRootNode().children[0]->item;
    form.JumpToItem(top);
    EXPECT_EQ(view.GetCursor().GetCaret().line, 0);
    EXPECT_EQ(form.GetNodePath(TreeView_GetSelection(form.GetTree())), (QVOutlinePath{0, 1}));

    // An item's text runs to the next item's line; the last item's to the last line.
    form.SelectItemText(form.GetRootNode().children[0]->children[0]->item);
    EXPECT_EQ(view.GetCursor().GetCaret().line, 1);
    EXPECT_EQ(view.GetCursor().GetAnchor().line, 3);
    form.SelectItemText(form.GetRootNode().children[0]->children[1]->item);
    EXPECT_EQ(view.GetCursor().GetAnchor().line, 6) << "the next item of the parent's level";
    form.SelectItemText(form.GetRootNode().children[1]->item);
    EXPECT_EQ(view.GetCursor().GetCaret().line, 6);
    EXPECT_EQ(view.GetCursor().GetAnchor().line, 7);
    // A brace block runs to the line after its '}', an unclosed one to the last line.
    form.SelectBraceBlock(top);
    EXPECT_EQ(view.GetCursor().GetCaret().line, 0);
    EXPECT_EQ(view.GetCursor().GetAnchor().line, 6);
    form.SelectBraceBlock(form.GetRootNode().children[1]->item);
    EXPECT_EQ(view.GetCursor().GetAnchor().line, 7);

    // A caret in a document the pane does not show changes nothing.
    TestLayout other;
    TreeView_SelectItem(form.GetTree(), nullptr);
    form.OnCaretMoved(&other.document, MakeTextPos(0, 4));
    EXPECT_EQ(TreeView_GetSelection(form.GetTree()), nullptr);

    form.DetachOutline(&layout.document);
    EXPECT_EQ(form.GetOutline(), nullptr);
    EXPECT_EQ(TreeView_GetCount(form.GetTree()), 0u);
    form.DestroyWindow();
    window.DestroyWindow();
}
