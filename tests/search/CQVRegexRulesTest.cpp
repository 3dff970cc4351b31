// The compiled rule list of one owner, and the fields of a tag line.
#include <gtest/gtest.h>

#include <string>
#include "search/CQVRegexRules.h"
#include "search/CQVTags.h"

// Rules are addressed by their position in the constructor's list, so one that fails to compile
// keeps its slot and simply never matches. A tag line is likewise read by field index.
TEST(CQVRegexRules, MatchesFromAColumnAndExpands)
{
    const CQVRegexRules rules({L"^(\\w+) = (\\w+)", L"(", L"", L"b+"});
    EXPECT_FALSE(rules.AllCompiled());
    EXPECT_TRUE(rules.IsCompiled(0));
    EXPECT_FALSE(rules.IsCompiled(1));  // does not compile
    EXPECT_FALSE(rules.IsCompiled(2));  // empty
    // Past the four rules: answered with false, as for a bad rule.
    EXPECT_FALSE(rules.IsCompiled(9));

    const std::wstring text = L"x; key = value";
    size_t start = 0, length = 0;
    // At column 0 the word "x" is followed by ";", not " = ".
    EXPECT_FALSE(rules.Match(0, text.data(), text.size(), 0, &start, &length));
    // From column 3 the text is seen as starting there: '^' matches at the column.
    ASSERT_TRUE(rules.Match(0, text.data(), text.size(), 3, &start, &length));
    EXPECT_EQ(start, 3u);
    // "key = value" is 3 + 3 + 5 units.
    EXPECT_EQ(length, 11u);
    EXPECT_FALSE(rules.Match(1, text.data(), text.size(), 0, &start, &length));
    EXPECT_FALSE(rules.Match(0, text.data(), text.size(), text.size(), &start, &length));

    std::wstring result = L"untouched";
    ASSERT_TRUE(rules.Expand(0, text.data(), text.size(), 3, L"$2 <- $1", result));
    EXPECT_EQ(result, L"value <- key");
    result = L"untouched";
    // No "b" in the text, so the failed expansion must leave result alone.
    EXPECT_FALSE(rules.Expand(3, text.data(), text.size(), 0, L"$&", result));
    EXPECT_EQ(result, L"untouched");
}

TEST(CQVTagsItem, FieldsAreSplitAtTabs)
{
    const std::wstring line = L"Paint\tview.cpp\t12;\"\tf\tclass:View";
    CQVTagsItem item(L"C:\\src", 6, line.c_str(), static_cast<int32_t>(line.size()));
    // Index 5 lies past the last field and reads as empty.
    const wchar_t* fields[] = {L"Paint", L"view.cpp", L"12;\"", L"f", L"class:View", L""};
    for (int k = 0; k < 6; ++k)
        EXPECT_STREQ(item.GetField(k).GetString(), fields[k]) << k;
    EXPECT_STREQ(item.GetFolder().GetString(), L"C:\\src");
    CQVTagsItem empty(L"", 0, L"", 0);
    EXPECT_STREQ(empty.GetField(0).GetString(), L"");
}
