// Incremental updates: the events single-line and range edits give, and a random edit sequence
// whose tree always equals a fresh build of the text.
#include <gtest/gtest.h>

#include <random>
#include "text/CQVText.h"
#include "tests/outline/OutlineTestSupport.h"

namespace {

// One edit: an insertion of text at (line, column), or a deletion of the range to (endLine, endColumn).
struct Edit {
    // Lines and columns count from 0, line first. MakeTextPos takes the column first, so
    // OutlineDoc::Insert and Delete swap them.
    int32_t line, column;
    const wchar_t* text;  // null: a deletion
    int32_t endLine, endColumn;
};
Edit Put(int32_t line, int32_t column, const wchar_t* text)
{
    return {line, column, text, 0, 0};
}
// The end position itself stays: Cut(1, 0, 1, 2) turns "# B" into "B". An end column of 0 on a
// later line takes whole lines, so Cut(1, 0, 3, 0) on "# A\nx\ny\n# B" leaves "# A\n# B".
Edit Cut(int32_t line, int32_t column, int32_t endLine, int32_t endColumn)
{
    return {line, column, nullptr, endLine, endColumn};
}

struct UpdateCase {
    const char* name;
    // The analysis as a plain number, in the table's order: 0 rules, 1 braces, 2 indentation, 3
    // tags. OutlineFormat shifts it into OutlineFlag from bit 24 up and ORs flags in below it.
    int32_t type;
    std::vector<QV_OUTLINE_RULE> rules;
    uint32_t flags;
    const wchar_t* text;
    Edit edit;
    const char* events;  // what the edit tells, then "updated" when it needed the rebuild
    // Written as TreeText draws it; a close line of -1 is a block that nothing closes.
    const char* tree;
};

// Lines with tags: 1, 3 twice and 5 (the tags analysis takes 1-based numbers).
class FixedTags : public IQVTagLines {
public:
    bool GetFileLines(const std::wstring&, std::vector<int32_t>& lines) override
    {
        lines = {1, 3, 3, 5};
        return true;
    }
};

// Builds the outline, makes one edit and checks what was told and what tree is left. The recorder
// joins after OutlineDoc's constructor has built, so that first build is not among the events.
void RunCase(const UpdateCase& c)
{
    OutlineDoc d(OutlineFormat(c.type, c.rules, c.flags), c.text,
                 c.type == QV_OUTLINE_TYPE_TAGS ? L"C:\\src\\a.cpp" : L"");
    EventRecorder recorder;
    d.Outline().AddEventer(&recorder);
    if (c.edit.text)
        d.Insert(c.edit.line, c.edit.column, c.edit.text);
    else
        d.Delete(c.edit.line, c.edit.column, c.edit.endLine, c.edit.endColumn);
    // Builds only when the edit left a rebuild pending, and must come before Take so that
    // "updated" lands after the edit's own events. A case that expects no "updated" thus also
    // checks that no rebuild was asked for.
    d.Settle();
    EXPECT_EQ(EventsText(recorder.Take()), c.events) << c.name;
    EXPECT_EQ(TreeOf(d.Outline(), c.type == QV_OUTLINE_TYPE_SPACE), c.tree) << c.name;
    if (c.type != QV_OUTLINE_TYPE_TAGS) {
        EXPECT_EQ(FullTreeOf(d.Outline()), d.Fresh()) << c.name;
    }
    // The recorder is destroyed before the document, so it has to leave the outline first.
    d.Outline().RemoveEventer(&recorder);
}

}  // namespace

// One table for the four analyses (the tags ones read lines 1, 3 twice and 5 from FixedTags).
TEST(CQVOutlineUpdate, EditsTellWhatChanged)
{
    // Must live before the first OutlineDoc, which casts the document's outline to CQVOutline. The
    // default pause of an hour keeps the worker from building before Settle does.
    OutlineFactoryScope factory;
    FixedTags fixed;
    TagLinesScope tags(&fixed);
    const wchar_t* twoHeadings = L"# A\n# B\nz";
    const wchar_t* headings = L"# A\nx\n## a1\ny\n# B\nz";
    const wchar_t* blocks = L"void f()\n{\n    x();\n}\nint g() {\n}";
    // A line is a heading when a deeper one follows, here 0 and 3. The closing z is needed because
    // a deeper line that is the document's last does not count, so without it e would not make d a
    // heading.
    const wchar_t* indented = L"a\n  b\n  c\nd\n  e\nz";
    const wchar_t* steps = L"a\n  b\n    c\n  d\n    e\nz";
    const wchar_t* tagged = L"l0\nl1\nl2\nl3\nl4\nl5";
    const UpdateCase cases[] = {
        {"rules: typing in a heading", 0, kHeadings, 0, headings, Put(0, 3, L"Z"), "changed:0", "0(2*) 4"},
        {"rules: typing in the text", 0, kHeadings, 0, headings, Put(1, 1, L"q"), "", "0(2*) 4"},
        {"rules: erasing a sibling heading", 0, kHeadings, 0, twoHeadings, Cut(1, 0, 1, 2), "removed:1", "0"},
        {"rules: erasing a heading after a deeper one", 0, kHeadings, 0, L"# A\n## a\n# B\nz", Cut(2, 0, 2, 2),
         "updated", "0(1*)"},
        {"rules: erasing a heading with children", 0, kHeadings, 0, L"# A\n## a", Cut(0, 0, 0, 2), "updated", ""},
        {"rules: a new heading after a childless one", 0, kHeadings, 0, L"# A\nx\n# B\ny", Put(3, 0, L"# "),
         "inserted:2", "0 2 3"},
        {"rules: a new heading that would take children", 0, kHeadings, 0, L"# A\nx\n## a\ny", Put(1, 0, L"# "),
         "updated", "0 1(2*)"},
        {"rules: a heading changes its level", 0, kHeadings, 0, twoHeadings, Put(1, 0, L"#"), "updated", "0(1*)"},
        {"rules: Enter after a heading", 0, kHeadings, 0, twoHeadings, Put(0, 3, L"\n"), "", "0 2"},
        {"rules: Enter inside a heading", 0, kHeadings, 0, twoHeadings, Put(0, 2, L"\n"), "changed:0", "0 2"},
        // A line end typed at a line's start puts a new line above it: the heading only moves.
        {"rules: Enter before a heading", 0, kHeadings, 0, twoHeadings, Put(1, 0, L"\n"), "", "0 2"},
        {"rules: lines pasted between headings", 0, kHeadings, 0, twoHeadings, Put(0, 3, L"\nfoo\nbar"), "", "0 3"},
        {"rules: lines deleted between headings", 0, kHeadings, 0, L"# A\nx\ny\n# B", Cut(1, 0, 3, 0), "changed:1",
         "0 1"},
        {"rules: a comment that runs on", 0, kHeadings, 0x40, L"# A\nx\n# B", Put(1, 0, L"/*"), "updated", "0"},

        {"braces: typing in a block", 1, {}, 0, blocks, Put(2, 4, L"y"), "", "0{1,3}* 4{4,5}"},
        {"braces: typing in a heading", 1, {}, 0, blocks, Put(4, 3, L"x"), "changed:1", "0{1,3}* 4{4,5}"},
        {"braces: typing in a heading above its brace", 1, {}, 0, blocks, Put(0, 4, L"x"), "changed:0",
         "0{1,3}* 4{4,5}"},
        {"braces: a new brace", 1, {}, 0, blocks, Put(2, 0, L"{"), "updated", "0{1,-1}*(2{2,3} 4{4,5})"},
        {"braces: Enter after a brace", 1, {}, 0, blocks, Put(1, 1, L"\n"), "", "0{1,4}* 5{5,6}"},
        {"braces: Enter before a brace", 1, {}, 0, blocks, Put(4, 8, L"\n"), "changed:1", "0{1,3}* 4{5,6}*"},
        {"braces: a block line deleted", 1, {}, 0, blocks, Cut(2, 0, 3, 0), "", "0{1,2}* 3{3,4}"},
        {"braces: a brace line deleted", 1, {}, 0, blocks, Cut(3, 0, 4, 0), "updated", "0{1,-1}*(3{3,4})"},
        {"braces: a rule match above moves the heading", 1, {Rule(0, L"^void ")}, 0, L"int f()\nint x;\n{\n}",
         Put(0, 0, L"void "), "changed:0", "0{2,3}"},

        {"indentation: typing in a line", 2, {}, 0, indented, Put(1, 2, L"x"), "", "0@0 3@0"},
        {"indentation: typing in a heading", 2, {}, 0, indented, Put(0, 1, L"x"), "changed:0", "0@0 3@0"},
        {"indentation: a deeper line makes a heading", 2, {}, 0, indented, Put(2, 0, L"  "), "inserted:0.0",
         "0@0(1@2) 3@0"},
        {"indentation: a line no longer deeper", 2, {}, 0, L"a\n  b\n    c\nd\nz", Cut(2, 0, 2, 2), "removed:0.0",
         "0@0"},
        {"indentation: a heading moves down", 2, {}, 0, steps, Cut(1, 0, 1, 2), "changed:0 removed:0.0", "1@0(3@2)"},
        {"indentation: a deeper chain", 2, {}, 0, steps, Put(3, 0, L"    "), "updated", "0@0(1@2(2@4))"},
        {"indentation: the last line is never a reason", 2, {}, 0, L"a\nb", Put(1, 0, L"  "), "", ""},
        {"indentation: Enter makes the last line count", 2, {}, 0, L"a\n  b", Put(1, 3, L"\n"), "inserted:0",
         "0@0"},

        {"tags: typing in a tagged line", 3, {}, 0, tagged, Put(2, 1, L"x"), "changed:1 changed:2", "0 2 2 4"},
        {"tags: Enter after a tagged line", 3, {}, 0, tagged, Put(0, 2, L"\n"), "", "0 3 3 5"},
        {"tags: Enter before a tagged line", 3, {}, 0, tagged, Put(2, 0, L"\n"), "", "0 3 3 5"},
        {"tags: tagged lines deleted", 3, {}, 0, tagged, Cut(1, 0, 3, 0), "removed:2 removed:1", "0 2"},
        {"tags: two lines joined", 3, {}, 0, tagged, Cut(0, 2, 1, 0), "changed:0", "0 1 1 3"},
    };
    for (const UpdateCase& c : cases)
        RunCase(c);
}

// A large edit holds rebuilds back and tells nothing while it runs; one rebuild follows it.
TEST(CQVOutlineUpdate, LargeInsertionRebuildsOnceAfterIt)
{
    OutlineFactoryScope factory;
    OutlineDoc d(OutlineFormat(0, kHeadings), L"# A\nx");
    EventRecorder recorder;
    d.Outline().AddEventer(&recorder);
    std::wstring lines;
    // Every hundredth line is a heading, 15 in all, so the insertion does change the tree.
    for (int i = 0; i < 1500; ++i)
        lines += i % 100 == 0 ? L"# h\n" : L"t\n";
    auto* block = new CQVText;
    block->SetText(lines.c_str(), static_cast<int32_t>(lines.size()));
    CQVCmdInsert cmd(MakeTextPos(0, 1), block);
    d.doc.ExecuteCommand(&cmd);
    // Take also empties the recorder, so the second Take below sees just what Settle's build
    // tells.
    EXPECT_EQ(EventsText(recorder.Take()), "");
    EXPECT_TRUE(d.Outline().IsRebuildPending());
    d.Settle();
    EXPECT_EQ(EventsText(recorder.Take()), "updated");
    EXPECT_EQ(FullTreeOf(d.Outline()), d.Fresh());
    d.Outline().RemoveEventer(&recorder);
}

namespace {

// The shape a listener keeps by applying the events in order: paths must fit it as they come.
struct Mirror {
    std::vector<Mirror> kids;

    // Copies the shape alone, without lines or other fields. The caller holds the outline's lock,
    // as the children are read through live pointers.
    static Mirror Of(const CQVOutlineItem& item)
    {
        Mirror m;
        for (const CQVOutlineItem* child : item.children)
            m.kids.push_back(Of(*child));
        return m;
    }
    bool operator==(const Mirror&) const = default;
    // Follows the first count indexes of the path, and gives this node for a count of 0 or null
    // when a step has no such child. The pointer lasts until the kids on its way change.
    Mirror* At(const QVOutlinePath& path, size_t count)
    {
        Mirror* m = this;
        for (size_t k = 0; k < count; ++k) {
            if (path[k] < 0 || static_cast<size_t>(path[k]) >= m->kids.size())
                return nullptr;
            m = &m->kids[static_cast<size_t>(path[k])];
        }
        return m;
    }
    // False when the event's path does not fit.
    bool Apply(const QV_OUTLINE_EVENT& e, CQVOutline& outline)
    {
        // These events carry no shape, so the live tree is copied as it is now, not as it was when
        // the event was told. Events must therefore be applied before later edits change the tree.
        if (e.kind == QV_OUTLINE_EVENT_REBUILT || e.kind == QV_OUTLINE_EVENT_UPDATED) {
            CSingleLock lock(outline.GetLock());
            *this = Of(*outline.GetRoot());
            return true;
        }
        // An empty path names no item, and size() - 1 below would wrap around.
        if (e.path.empty())
            return false;
        Mirror* parent = At(e.path, e.path.size() - 1);
        if (!parent)
            return false;
        // A negative index turns into a huge one here, so the range checks below refuse it too.
        const size_t index = static_cast<size_t>(e.path.back());
        switch (e.kind) {
        case QV_OUTLINE_EVENT_INSERTED:
            // An index equal to the size is allowed and appends. The new node starts without kids.
            if (index > parent->kids.size())
                return false;
            parent->kids.insert(parent->kids.begin() + static_cast<std::ptrdiff_t>(index), Mirror());
            return true;
        case QV_OUTLINE_EVENT_REMOVED:
            // An item may go only once it is childless; otherwise its children would vanish from
            // the copy without having been told.
            if (index >= parent->kids.size() || !parent->kids[index].kids.empty())
                return false;
            parent->kids.erase(parent->kids.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        case QV_OUTLINE_EVENT_CHANGED:
            return index < parent->kids.size();
        default:
            return false;
        }
    }
};

// Joins tokens that often leave comments and braces half open. Of the 20 entries 5 end a line, so
// lines stay short. The signature is OutlineTextMaker's, so that RandomOutlineEdit::Run can call
// it.
std::wstring RandomText(std::mt19937& random, int tokens)
{
    static const wchar_t* const kTokens[] = {L"\n", L"\n", L"\n", L" ",  L"  ", L"\t",     L"# ", L"## ", L"### ",
                                             L"{",  L"}",  L"{\n", L"}\n", L"a", L"b()", L"class ", L"/*", L"*/",
                                             L"//", L"x;"};
    std::wstring s;
    for (int i = 0; i < tokens; ++i)
        s += kTokens[random() % (sizeof kTokens / sizeof kTokens[0])];
    return s;
}

}  // namespace

// Random insertions, deletions, replacements, undos and redos: after each, the tree (or the one
// the rebuild it asked for gives) equals a fresh build of the text, field by field, and the
// events applied in order to a listener's copy leave it the tree's shape.
TEST(CQVOutlineUpdate, RandomEditsKeepTheTreeEqualToAFreshBuild)
{
    OutlineFactoryScope factory;
    struct Config {
        int32_t type;
        std::vector<QV_OUTLINE_RULE> rules;
        uint32_t flags;
    } configs[] = {
        {0, kHeadings, 0},
        {0, {Rule(1, L"^#"), Rule(0, L"# ")}, 0x40},
        {1, {}, 0},
        {1, {Rule(0, L"^class ")}, 0x40},
        {2, {}, 0},
        {2, {}, 0x40},
    };
    for (const Config& config : configs) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            // A fixed seed makes a failure repeatable from the type and seed in its message.
            // Configurations of one type share the seeds and so start from the same texts under
            // other rules or flags.
            std::mt19937 random(seed * 7919 + static_cast<uint32_t>(config.type));
            OutlineDoc d(OutlineFormat(config.type, config.rules, config.flags), RandomText(random, 60));
            EventRecorder recorder;
            d.Outline().AddEventer(&recorder);
            Mirror mirror;
            {
                // The first build was over before the recorder joined, so the copy has to start
                // from the tree itself. The block lets the lock go before the edits.
                CSingleLock lock(d.Outline().GetLock());
                mirror = Mirror::Of(*d.Outline().GetRoot());
            }
            for (int step = 0; step < 120; ++step) {
                const RandomOutlineEdit edit(d, random);
                // The repeats are weights: insertions and deletions come twice as often as
                // replacements or undo and redo.
                static constexpr OutlineEditKind kKinds[] = {OUTLINE_EDIT_INSERT, OUTLINE_EDIT_INSERT,
                                                             OUTLINE_EDIT_DELETE, OUTLINE_EDIT_DELETE,
                                                             OUTLINE_EDIT_REPLACE, OUTLINE_EDIT_UNDO_REDO};
                // Null means that the place gave no edit. An undo or redo with nothing to do
                // answers an empty string instead, and the checks still run.
                const char* done = edit.Run(d, random, kKinds[random() % 6], &RandomText);
                if (!done)
                    continue;
                const std::string what = done;
                // Taken before Settle, so the paths are tried on the shape the previous step left,
                // before a rebuild replaces the copy.
                for (const QV_OUTLINE_EVENT& e : recorder.Take())
                    ASSERT_TRUE(mirror.Apply(e, d.Outline())) << what << " " << EventsText({e}) << " step " << step;
                d.Settle();
                for (const QV_OUTLINE_EVENT& e : recorder.Take())
                    ASSERT_TRUE(mirror.Apply(e, d.Outline()));
                ASSERT_EQ(FullTreeOf(d.Outline()), d.Fresh())
                    << "type " << config.type << " seed " << seed << " step " << step << " " << what;
                // Taken after FullTreeOf, which locks for itself, and released at the end of the
                // step, before the next edit.
                CSingleLock lock(d.Outline().GetLock());
                ASSERT_TRUE(mirror == Mirror::Of(*d.Outline().GetRoot())) << "step " << step << " " << what;
            }
            d.Outline().RemoveEventer(&recorder);
        }
    }
}
