// The outline bar: its entries and the mapping between item paths and entry indexes for each kind
// of tree, captions of empty lines, entries after a rebuild that moved unedited items, and the
// jump and caret following through a view.
#include <gtest/gtest.h>
#include <memory>
#include "tests/panes/OutlinePaneTestSupport.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVEditorView.h"

namespace {

class OutlineBarTest : public ::testing::Test {
protected:
    void Open(const OutlineFormat& format, const std::wstring& text)
    {
        RECT place{60, 60, 560, 120};
        ASSERT_TRUE(host.Create(nullptr, &place, L"bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        doc = std::make_unique<OutlineDoc>(format, text);
        bar = std::make_unique<CQVOutlineBar>();
        bar->SetDocument(&doc->doc);
        ASSERT_TRUE(bar->Create(host));
        PumpOutline();
    }
    void TearDown() override
    {
        bar.reset();
        doc.reset();
        if (host.m_hWnd)
            host.DestroyWindow();
        PumpOutline();
    }

    OutlineFactoryScope factory;
    OutlineHostWindow host;
    std::unique_ptr<OutlineDoc> doc;
    std::unique_ptr<CQVOutlineBar> bar;
};

struct BarMappingCase {
    const char* name;
    int32_t type;
    std::vector<QV_OUTLINE_RULE> rules;
    const wchar_t* text;
    const char* entries;
    const char* shape;
    std::vector<std::pair<QVOutlinePath, int>> paths;  // path -> entry index
    std::vector<std::pair<int, QVOutlinePath>> indexes;  // entry index -> path
};

}  // namespace

TEST_F(OutlineBarTest, PathsAndEntryIndexesMapBothWays)
{
    const BarMappingCase cases[] = {
        {"levels: only level 0 is listed, a level-1 item maps to its parent's entry", QV_OUTLINE_TYPE_NORMAL, kHeadings,
         L"# A\n## a1\n## a2\n# B\n## b1", "# A|# B", "o(**)o(*)",
         {{{0}, 0}, {{0, 0}, 0}, {{0, 1}, 0}, {{1}, 1}, {{1, 0}, 1}, {{}, -1}, {{5}, -1}},
         {{0, {0}}, {1, {1}}, {2, {}}, {-1, {}}}},
        {"braces: nested major items are listed in tree order", QV_OUTLINE_TYPE_BRACE, {},
         L"class C {\n  void f() {\n  }\n}\nint g() {\n}", "class C {|  void f() {|int g() {", "o(o)o",
         {{{0}, 0}, {{0, 0}, 1}, {{1}, 2}},
         {{0, {0}}, {1, {0, 0}}, {2, {1}}, {3, {}}}},
        {"braces: a minor first item has no entry before it", QV_OUTLINE_TYPE_BRACE, {}, L"{\n}\nint h() {\n}",
         "int h() {", "*o", {{{0}, -1}, {{1}, 0}}, {{0, {1}}, {1, {}}}},
    };
    for (const BarMappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(OutlineFormat(c.type, c.rules), c.text);
        EXPECT_EQ(BarEntries(*bar), c.entries);
        EXPECT_EQ(MirrorShape(bar->GetMirror()), c.shape);
        EXPECT_TRUE(IsWindowEnabled(bar->GetCombo())) << "enabled by the first rebuild";
        for (const auto& [path, index] : c.paths)
            EXPECT_EQ(bar->PathToIndex(path), index) << ::testing::PrintToString(path);
        for (const auto& [index, path] : c.indexes)
            EXPECT_EQ(bar->IndexToPath(index), path) << index;
        TearDown();
    }
}

TEST_F(OutlineBarTest, AnEmptyLineItemShowsItsPlaceholderAndAnEmptyPathSelectsTheFirstItem)
{
    Open(OutlineFormat(QV_OUTLINE_TYPE_SPACE), L"\n  a\nz");
    ASSERT_EQ(bar->GetCombo().GetCount(), 1);
    EXPECT_EQ(bar->GetCombo().GetText(0), L"( 空行 )");
    bar->SelectPath({});
    EXPECT_EQ(bar->GetCombo().m_selection, 0);
}

// Lines never edited since the load carry the same stamp; a rebuild that moves such items to
// other entries must still show each its own line.
TEST_F(OutlineBarTest, ARebuildThatMovesUneditedItemsShowsTheirOwnText)
{
    Open(OutlineFormat(QV_OUTLINE_TYPE_NORMAL, kHeadings), L"# A\n# B\n# C");
    ASSERT_EQ(BarEntries(*bar), "# A|# B|# C");
    doc->Insert(0, 0, L"# Z\n");
    doc->Settle();
    PumpOutline();
    EXPECT_EQ(BarEntries(*bar), "# Z|# A|# B|# C");
}

TEST_F(OutlineBarTest, ClearedEmptiesTheBarUntilTheNextRebuild)
{
    Open(OutlineFormat(QV_OUTLINE_TYPE_NORMAL, kHeadings), L"# A\n# B");
    doc->Outline().SetType(QV_OUTLINE_TYPE_BRACE);
    PumpOutline();
    EXPECT_EQ(bar->GetCombo().GetCount(), 0);
    EXPECT_TRUE(bar->GetMirror().children.empty());
    doc->Outline().SetType(QV_OUTLINE_TYPE_NORMAL);
    doc->Outline().Build(1);
    PumpOutline();
    EXPECT_EQ(BarEntries(*bar), "# A|# B");
}

namespace {

// The child frame as the bar sees it: one view.
class BarViewFrame : public IQVViewFrame {
public:
    CQVEditorView* view = nullptr;
    void UpdateTitle() override {}
    void OnViewCaretMoved(const QV_TEXT_POS&) override {}
    void SetActiveView(CQVEditorView* v) override { view = v; }
    CQVEditorView* GetActiveView() override { return view; }
};

}  // namespace

// Through a real view: choosing a nested entry moves the caret to its line; the caret moving onto
// a minor item's line selects the entry of the major item before it.
TEST(OutlineBarView, ChoosingAnEntryJumpsAndTheCaretSelectsItsEntry)
{
    OutlineFactoryScope factory;
    OutlineHostWindow host;
    RECT place{60, 60, 560, 120};
    ASSERT_TRUE(host.Create(nullptr, &place, L"bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    {
        BraceOutlineView shown(L"class C {\n  void f() {\n    {\n    }\n  }\n}\nint g() {\n}");
        ASSERT_TRUE(shown.outline);
        BarViewFrame frame;
        frame.view = &shown.view;
        CQVOutlineBar bar;
        bar.SetDocument(&shown.layout.document);
        bar.SetFrame(&frame);
        ASSERT_TRUE(bar.Create(host));
        PumpOutline();
        ASSERT_EQ(BarEntries(bar), "class C {|  void f() {|int g() {");

        bar.GetCombo().SetSelection(1);
        SendMessageW(bar, WM_COMMAND, MAKEWPARAM(CQVOutlineBar::kComboId, CBN_SELCHANGE), 0);
        EXPECT_EQ(shown.CaretLine(), 1);

        bar.OnCaretMoved(MakeTextPos(0, 3));  // inside the minor block under f
        EXPECT_EQ(bar.GetCombo().m_selection, 1);
        bar.OnCaretMoved(MakeTextPos(0, 7));
        EXPECT_EQ(bar.GetCombo().m_selection, 2);
        bar.DestroyWindow();
    }
    host.DestroyWindow();
}
