// Full builds: the trees the four analyses give for small documents, and what a build tells.
#include <gtest/gtest.h>

#include "tests/outline/OutlineTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct BuildCase {
    const char* name;
    int32_t type;
    std::vector<QV_OUTLINE_RULE> rules;
    uint32_t flags;
    const wchar_t* text;
    const char* tree;
};

}  // namespace

TEST(CQVOutlineBuild, TreesOfSmallDocuments)
{
    OutlineFactoryScope factory;
    const BuildCase cases[] = {
        // Rules: a rule deeper than the open levels waits; a shallower one closes levels.
        {"levels nest", 0, kHeadings, 0, L"# A\ntext\n## a1\n## a2\n# B\n### too deep\n## b1", "0(2* 3*) 4(6*)"},
        {"deeper before any heading", 0, kHeadings, 0, L"## early\n# A\n## a", "1(2*)"},
        {"shallower closes two levels", 0, kHeadings, 0, L"# A\n## a\n### x\n# B", "0(1*(2*)) 3"},
        {"first rule that fits wins", 0, {Rule(1, L"^#"), Rule(0, L"^# ")}, 0, L"# A\n# B\n# C", "0(1* 2*)"},
        {"heading in a line comment", 0, {Rule(0, L"# ")}, 0, L"# A\n// # B\n# C", "0 1 2"},
        {"heading in a line comment skipped", 0, {Rule(0, L"# ")}, 0x40, L"# A\n// # B\n# C", "0 2"},
        {"line inside a block comment", 0, {Rule(0, L"# ")}, 0, L"/* start\n*/ # B\n# C", "1 2"},
        {"line inside a block comment skipped", 0, {Rule(0, L"# ")}, 0x40, L"/* start\n*/ # B\n# C", "2"},
        // Braces: headings, nesting, a lone '}' at the top, a line with both, unclosed blocks.
        {"blocks", 1, {}, 0, L"void f()\n{\n    if (x) {\n        y();\n    }\n}\n}\nstruct S {\n} s; {\nnamespace n {",
         "0{1,5}*(2{2,4}) 7{7,-1}(9{9,-1})"},
        {"a rule names the heading", 1, {Rule(0, L"^class ")}, 0, L"class A\n  // doc\n{\n}", "0{2,3}"},
        {"no rule: the line above, minor", 1, {}, 0, L"class A\n  // doc\n{\n}", "0{2,3}*"},
        {"a blank line above a lone brace", 1, {}, 0, L"foo\n   \n{\n}", "1{2,3}"},
        {"braces in comments count", 1, {}, 0, L"a // {\nb /* } */ {\n}", "0{0,2}"},
        {"braces in comments skipped", 1, {}, 0x40, L"a // {\nb /* } */ {\n}", "1{1,2}"},
        {"the search stops at the block before", 1, {}, 0, L"x()\n{\n}\n{\n}", "0{1,2}* 3{3,4}*"},
        // Indentation: the last line is never examined, so f is no heading.
        {"indentation", 2, {}, 0, L"a\n  b\n    c\n  d\ne\n  f\n    g", "0@0(1@2) 4@0"},
        {"an indented first line", 2, {}, 0, L"  a\n    b\nc", "0@0(0@2)"},
        {"a dedent between two levels", 2, {}, 0, L"a\n    b\n        c\n  d\n    e\nz", "0@0(1@4) 3@2"},
        {"tabs", 2, {}, 0, L"a\n\tb\n \t  c\nz", "0@0(1@4)"},
        {"a line of blanks", 2, {}, 0, L"a\n    \nb\nz", "0@0"},
        {"an indented comment counts", 2, {}, 0, L"a\n  // c\nb\nz", "0@0"},
        {"an indented comment skipped", 2, {}, 0x40, L"a\n  // c\nb\nz", ""},
    };
    for (const BuildCase& c : cases) {
        OutlineDoc d(OutlineFormat(c.type, c.rules, c.flags), c.text);
        EXPECT_EQ(TreeOf(d.Outline(), c.type == 2), c.tree) << c.name;
    }
}

TEST(CQVOutlineBuild, TagsComeFromTheNearestTagFile)
{
    OutlineFactoryScope factory;
    TagLinesScope tags(CQVTagsManager::GetInstance());
    ScratchFolder folder;
    CreateDirectoryW((folder / L"src").c_str(), nullptr);
    // Two tags on line 3, a number past the end, another file's tag, a tag without a number.
    ASSERT_TRUE(WriteFileBytes(folder / L"tags", "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
                                                 "g\tsrc\\a.cpp\t1;\"\tf\n"
                                                 "f\tsrc\\A.CPP\t3;\"\tf\n"
                                                 "h\tsrc\\a.cpp\t3;\"\tf\n"
                                                 "far\tsrc\\a.cpp\t99;\"\tf\n"
                                                 "other\tsrc\\b.cpp\t2;\"\tf\n"
                                                 "bad\tsrc\\a.cpp\tx;\"\tf\n"));
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_TAGS), L"g();\n\nf(); h();\nx\ny", folder / L"src\\a.cpp");
    // The tag without a number names no line (not line -1).
    EXPECT_EQ(TreeOf(d.Outline()), "0 2 2");

    // No tag file in the folder or above it.
    ScratchFolder other;
    OutlineDoc untagged(OutlineFormat(QV_OUTLINE_TYPE_TAGS), L"a\nb", other / L"x.cpp");
    EXPECT_EQ(TreeOf(untagged.Outline()), "");
}

TEST(CQVOutlineBuild, OffOrAtTheLimitEmptiesAndStillTells)
{
    OutlineFactoryScope factory;
    struct Case {
        uint32_t flag;
        int32_t limit;
        const char* tree;
    } cases[] = {
        {0x08, 4, ""},           // four lines reach the limit
        {0x08, 5, "0 2"},
        {0x00, 100000, ""},      // outline off
    };
    for (const Case& c : cases) {
        OutlineFormat format(0, {Rule(0, L"^# ")});
        format.settings.OutlineFlag = c.flag;
        format.settings.OutlineLimit = c.limit;
        OutlineDoc d(format, L"# A\nb\n# C\nd");
        EventRecorder recorder;
        d.Outline().AddEventer(&recorder);
        d.Outline().Build(1);
        d.Outline().Build(2);  // nothing waits: nothing done
        EXPECT_EQ(TreeOf(d.Outline()), c.tree) << c.limit;
        EXPECT_EQ(EventsText(recorder.Take()), "rebuilt") << c.limit;
        d.Outline().RemoveEventer(&recorder);
    }
}

TEST(CQVOutlineBuild, FailedBuildsEmptyTheTreeAndTellNobody)
{
    OutlineFactoryScope factory;
    struct Case {
        int32_t type;
        std::vector<QV_OUTLINE_RULE> rules;
    } cases[] = {
        {0, {Rule(0, L"^# "), Rule(0, L"(")}},  // a rule that does not compile
        {1, {Rule(0, L"[")}},
        {2, {Rule(0, L"(")}},
        {7, {}},                                // no such type
    };
    for (const Case& c : cases) {
        OutlineDoc d(OutlineFormat(0, {Rule(0, L"^# ")}), L"# A\n{\n  b\n}");
        ASSERT_EQ(TreeOf(d.Outline()), "0");
        d.format.settings.OutlineRules = c.rules;
        d.format.settings.OutlineFlag = 0x08 | (static_cast<uint32_t>(c.type) << 24);
        d.Outline().UpdateSettings(false);
        EventRecorder recorder;
        d.Outline().AddEventer(&recorder);
        d.Outline().Build(1);
        EXPECT_EQ(TreeOf(d.Outline()), "") << c.type;
        EXPECT_EQ(EventsText(recorder.Take()), "") << c.type;
        // Edits do not ask for builds that would fail again.
        d.Insert(0, 0, L"x");
        EXPECT_FALSE(d.Outline().IsRebuildPending()) << c.type;
        d.Outline().RemoveEventer(&recorder);
    }
}

// Nesting as deep as the text is long neither exhausts the stack while building nor while the
// tree is deleted.
TEST(CQVOutlineBuild, DeepNestingNeedsNoStack)
{
    OutlineFactoryScope factory;
    OutlineFormat format(QV_OUTLINE_TYPE_BRACE);
    format.settings.OutlineLimit = 1000000;
    std::wstring text;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        text += L"f{\n";
    OutlineDoc d(format, text);
    int levels = 0;
    {
        CSingleLock lock(d.Outline().GetLock());
        for (const CQVOutlineItem* item = d.Outline().GetRoot(); !item->children.empty(); item = item->children[0])
            ++levels;
    }
    EXPECT_EQ(levels, depth);
}

// A tab width of 0 in a format file must not divide by zero: a tab then counts one column.
TEST(CQVOutlineBuild, TabWidthZeroCountsTabsAsOneColumn)
{
    OutlineFactoryScope factory;
    OutlineFormat format(QV_OUTLINE_TYPE_SPACE);
    format.settings.TabWidth = 0;
    OutlineDoc d(format, L"a\n\tb\n\t\tc\nz");
    EXPECT_EQ(TreeOf(d.Outline(), true), "0@0(1@1)");
}

// Rules belong to their outline: building another document with other rules does not change
// what this outline's updates match.
TEST(CQVOutlineBuild, EachOutlineKeepsItsOwnRules)
{
    OutlineFactoryScope factory;
    OutlineDoc a(OutlineFormat(0, {Rule(0, L"^A ")}), L"A 1\nx\nB 2");
    OutlineDoc b(OutlineFormat(0, {Rule(0, L"^B ")}), L"A 1\nx\nB 2");
    EXPECT_EQ(TreeOf(a.Outline()), "0");
    EXPECT_EQ(TreeOf(b.Outline()), "2");
    EventRecorder recorder;
    a.Outline().AddEventer(&recorder);
    a.Insert(1, 0, L"A ");
    EXPECT_EQ(EventsText(recorder.Take()), "inserted:1");
    EXPECT_EQ(TreeOf(a.Outline()), "0 1");
    a.Outline().RemoveEventer(&recorder);
}
