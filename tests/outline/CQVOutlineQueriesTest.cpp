// Paths, captions, class names and the outline's tags.
#include <gtest/gtest.h>

#include "search/CQVTags.h"
#include "tests/outline/OutlineTestSupport.h"

namespace {

std::string PathText(const QVOutlinePath& path)
{
    std::string s;
    for (int32_t i : path)
        s += (s.empty() ? "" : ".") + std::to_string(i);
    return s;
}

}  // namespace

TEST(CQVOutlineQueries, PathsByLine)
{
    OutlineFactoryScope factory;
    // Lines: 0 text, 1 A, 2 text, 3 a1, 4 text, 5 a2, 6 B.
    OutlineDoc d(OutlineFormat(0, kHeadings), L"x\n# A\ny\n## a1\nz\n## a2\n# B");
    ASSERT_EQ(TreeOf(d.Outline()), "1(3* 5*) 6");
    struct Case {
        int32_t line;
        const char* path;
    } cases[] = {
        {0, ""},     // before every item
        {1, "0"},
        {2, "0"},    // before the first child: the path stops at the parent
        {3, "0.0"},
        {4, "0.0"},
        {5, "0.1"},
        {6, "1"},
        {99, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathText(d.Outline().FindItemPath(c.line)), c.path) << c.line;

    CQVOutline& o = d.Outline();
    CSingleLock lock(o.GetLock());
    EXPECT_EQ(o.GetItemFromPath({}), o.GetRoot());
    EXPECT_EQ(o.GetItemFromPath({0, 1})->line, 5);
    EXPECT_EQ(o.GetItemFromPath({0, 2}), nullptr);
    EXPECT_EQ(o.GetItemFromPath({-1}), nullptr);
    EXPECT_EQ(o.LineFromPath({}), 0);
    EXPECT_EQ(o.LineFromPath({0, 1}), 5);
    EXPECT_EQ(o.LineFromPath({0, 7}), 1);  // stops at the last item it reached
    EXPECT_EQ(o.LineFromPath({5}), 0);
}

TEST(CQVOutlineQueries, CaptionsUseTheDisplayForms)
{
    OutlineFactoryScope factory;
    const std::vector<QV_OUTLINE_RULE> rules = {
        {0, L"^function (\\w+)", L"$1()"},
        {0, L"^empty", L"$9"},        // expands to nothing: the line stays
        {0, L"^sub (\\w+)", L"sub $1"},
    };
    struct Case {
        uint32_t flags;
        const wchar_t* line;
        const wchar_t* caption;
    } cases[] = {
        {0x04, L"function run(a, b)", L"run()"},
        {0x04, L"empty line", L"empty line"},
        {0x04, L"sub go", L"sub go"},
        {0x04, L"  \t  no rule", L"  no rule"},  // spaces, then tabs: the spaces after the tab stay
        {0x00, L"function run(a, b)", L"function run(a, b)"},
    };
    for (const Case& c : cases) {
        OutlineDoc d(OutlineFormat(0, rules, c.flags), L"x");
        const std::wstring line = c.line;
        EXPECT_EQ(d.Outline().GetCaption(line.c_str(), static_cast<int32_t>(line.size())), c.caption);
    }
}

TEST(CQVOutlineQueries, ScopeClassNames)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* name;
    } cases[] = {
        {L"void Editor::Paint(int x)", L"Editor"},
        {L"Editor::Paint()", L""},  // no space before the class name
        {L"int main()", L""},
        {L"static std::string Out::Name()", L"Out"},
    };
    for (const Case& c : cases) {
        const std::wstring line = c.line;
        EXPECT_EQ(CQVOutline::GetScopeClassName(line.c_str(), static_cast<int32_t>(line.size())), c.name) << c.name;
    }
}

TEST(CQVOutlineQueries, TagsOfTheOutline)
{
    OutlineFactoryScope factory;
    // The block of "Other" does not hold "Paint", so the Paint inside it is not searched.
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_BRACE),
                 L"void View::Paint() {\n  {\n  }\n}\nvoid Other() {\n  void Paint() {\n  }\n}\nvoid Painter() {\n}",
                 L"C:\\src\\view.cpp");
    CQVOutline& outline = d.Outline();
    ASSERT_EQ(TreeOf(outline), "0{0,3}(1{1,2}*) 4{4,7}(5{5,6}) 8{8,9}");

    GapBufferObj<CQVTagsItem> found;
    EXPECT_EQ(outline.FindTags(L"Paint", 5, L"View", 4, found), 1);
    ASSERT_EQ(found.GetSize(), 1u);
    EXPECT_STREQ(found[0]->GetFolder().GetString(), L"C:\\src");
    EXPECT_STREQ(found[0]->GetLine().GetString(), L"Paint\tview.cpp\t1;\"\tOutline\tclass:View");
    EXPECT_STREQ(found[0]->GetField(2).GetString(), L"1;\"");

    GapBufferObj<CQVTagsItem> bare;
    // Whole words only: "Painter" does not hold "Paint"; "View::Paint" does.
    EXPECT_EQ(outline.FindTags(L"Paint", 5, nullptr, 0, bare), 1);
    ASSERT_EQ(bare.GetSize(), 1u);
    EXPECT_STREQ(bare[0]->GetLine().GetString(), L"Paint\tview.cpp\t1;\"\tOutline");
}
