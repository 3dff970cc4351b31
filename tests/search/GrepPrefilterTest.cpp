// The runs of text that every match of a regular expression holds, which a folder search seeks in
// a file's bytes before it decodes a line: a run too many would pass matching lines over.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "search/GrepPrefilter.h"

namespace {

TEST(GrepPrefilter, RunsThatEveryMatchOfAnExpressionHolds)
{
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"予定[表書]", {L"予定"}},
        {L"abc\\r\\n", {L"abc"}},
        {L"ab?c", {L"a", L"c"}},
        {L"ab*?c", {L"a", L"c"}},
        {L"ab+c", {L"ab", L"c"}},
        {L"ab{2,3}c", {L"ab", L"c"}},
        {L"ab{0,3}c", {L"a", L"c"}},
        {L"a.b^c$", {L"a", L"b", L"c"}},
        {L"a\\.b\\(c", {L"a.b(c"}},
        {L"x(ab|cd)?yz", {L"x", L"yz"}},
        {L"x(?:a|[)])y(?=z)", {L"x", L"y"}},
        {L"[]ab]cd[[:alpha:]]e", {L"cd", L"e"}},
        {L"a\\d\\w+\\bb", {L"a", L"b"}},
        // What could change the runs gives none at all.
        {L"ab|cd", {}},
        {L"(?i)abc", {}},
        {L"(?x)a b", {}},
        {L"(?<n>a)b", {}},
        {L"\\Qa.b\\E", {}},
        {L"\\x41bc", {}},
        {L"\\p{L}bc", {}},
        {L"(a)\\1bc", {}},
        {L"a\\<b", {}},
        {L"a{,2}b", {}},
        {L"*a", {}},
        {L"[abc", {}},
    };
    for (const auto& [pattern, runs] : cases)
        EXPECT_EQ(GetRequiredRegexRuns(pattern), runs) << pattern;
}

}  // namespace
