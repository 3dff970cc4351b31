// The adapter over the outside regular-expression library, run against the stand-in libraries:
// its command texts, its results beside the built-in engine's, the missing entries, a library
// that does not load, the delimiter in user text, empty matches and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include "base/Folders.h"
#include "search/CQVBregonig.h"
#include "search/CQVRegex.h"
#include "search/RegexEngine.h"
#include "tests/search/RegexReplaceCases.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring RegexStandinPath(const wchar_t* name)
{
    return GetModuleFolder() + L"standins\\" + name;
}

std::wstring CommandText(const std::vector<wchar_t>& command)
{
    return std::wstring(command.data());
}

class BregonigTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_adapter = std::make_unique<CQVBregonig>(RegexStandinPath(L"VemoRegexFullStandin.dll"));
        ASSERT_TRUE(m_adapter->IsUsable());
    }
    std::unique_ptr<CQVBregonig> m_adapter;
};

// "<none>" when the engine answers 0, else the match as "start+length".
template <class Engine>
std::wstring EngineFind(Engine& engine, const wchar_t* text, size_t start, const wchar_t* pattern, int matchCase,
                  int wholeWord)
{
    size_t s = 0, n = 0;
    if (!engine.Search(text, std::wcslen(text), start, pattern, std::wcslen(pattern), matchCase, wholeWord, &s, &n))
        return L"<none>";
    return std::to_wstring(s) + L"+" + std::to_wstring(n);
}

template <class Engine>
std::wstring EngineFindBack(Engine& engine, const wchar_t* text, size_t upper, size_t lower, const wchar_t* pattern,
                      int matchCase, int wholeWord)
{
    size_t s = 0, n = 0;
    if (!engine.SearchBackward(text, std::wcslen(text), upper, lower, pattern, std::wcslen(pattern), matchCase,
                               wholeWord, &s, &n))
        return L"<none>";
    return std::to_wstring(s) + L"+" + std::to_wstring(n);
}

std::wstring AdapterSubstitute(CQVBregonig& engine, const wchar_t* text, size_t start, const wchar_t* pattern,
                        const wchar_t* replacement, int matchCase = 1)
{
    std::wstring out = L"<none>";
    engine.Substitute(text, std::wcslen(text), start, pattern, std::wcslen(pattern), replacement,
                      std::wcslen(replacement), matchCase, out);
    return out;
}

}  // namespace

TEST(CQVBregonigCommands, TextsOfTheLibrary)
{
    std::vector<wchar_t> command;
    ASSERT_TRUE(CQVBregonig::BuildMatchCommand(L"a/b", 3, 0, command));
    EXPECT_EQ(CommandText(command), std::wstring(L"m\xFF" L"a/b\xFF" L"kim"));
    ASSERT_TRUE(CQVBregonig::BuildMatchCommand(L"a/b", 3, 1, command));
    EXPECT_EQ(CommandText(command), std::wstring(L"m\xFF" L"a/b\xFF" L"km"));
    ASSERT_TRUE(CQVBregonig::BuildSubstCommand(L"x", 1, L"y", 1, 1, command));
    EXPECT_EQ(CommandText(command), std::wstring(L"s\xFF" L"x\xFF" L"y\xFF" L"km"));
    ASSERT_TRUE(CQVBregonig::BuildSubstCommand(L"x", 1, L"", 0, 0, command));
    EXPECT_EQ(CommandText(command), std::wstring(L"s\xFF" L"x\xFF\xFF" L"kim"));
    // The delimiter in user text would end the pattern early and let the rest pass as flags
    // or as a replacement: such a text gets no command.
    command.assign(1, L'?');
    EXPECT_FALSE(CQVBregonig::BuildMatchCommand(L"a\xFF" L"g", 3, 1, command));
    EXPECT_FALSE(CQVBregonig::BuildSubstCommand(L"x", 1, L"\xFF" L"g", 2, 1, command));
    EXPECT_EQ(command.size(), 1u);
}

TEST_F(BregonigTest, SearchesAsTheBuiltInEngine)
{
    struct Case {
        const wchar_t* text;
        size_t start;
        const wchar_t* pattern;
        int matchCase, wholeWord;
    } cases[] = {
        {L"abc", 0, L"^a", 1, 0},       {L"abc", 1, L"^a", 1, 0},        {L"aBc", 0, L"b", 0, 0},
        {L"aBc", 0, L"b", 1, 0},        {L"abc", 0, L"x*", 1, 0},        {L"cat catalog cat", 1, L"cat", 1, 1},
        {L"a1 b22", 0, L"\\d+", 1, 0},  {L"a1 b22", 3, L"\\d+", 1, 0},   {L"x.y", 0, L"\\.", 1, 0},
        {L"ab\ncd", 0, L"b.c", 1, 0},   {L"ab\ncd", 0, L"^c", 1, 0},     {L"ab\ncd", 3, L"d$", 1, 0},
        {L"foo", 0, L"(", 1, 0},        {L"\xFF43" L"at", 0, L"\xFF23" L"AT", 0, 0},
        {L"aa bb", 1, L"b*", 1, 1},     {L"word", 0, L"\\bw", 1, 0},    {L"xword", 1, L"\\bw", 1, 0},
    };
    CQVRegex& builtIn = *CQVRegex::GetInstance();
    for (const Case& c : cases)
        EXPECT_EQ(EngineFind(*m_adapter, c.text, c.start, c.pattern, c.matchCase, c.wholeWord),
                  EngineFind(builtIn, c.text, c.start, c.pattern, c.matchCase, c.wholeWord))
            << testing::PrintToString(std::wstring(c.text)) << " " << testing::PrintToString(std::wstring(c.pattern));

    struct Back {
        const wchar_t* text;
        size_t upper, lower;
        const wchar_t* pattern;
        int wholeWord;
        const wchar_t* expected;
    } backs[] = {
        {L"a aaa", 5, 0, L"a+", 0, L"2+3"},
        {L"a aaa", 4, 0, L"a+", 0, L"0+1"},
        {L"abc", 3, 0, L"x*", 0, L"<none>"},
        {L"abc", 3, 0, L"^", 0, L"0+0"},
        // Past an empty match the collection goes on: the last match of "a*" in "baa" is "aa".
        {L"baa", 3, 0, L"a*", 0, L"1+2"},
        {L"cat catalog", 11, 0, L"cat", 1, L"0+3"},
    };
    for (const Back& b : backs) {
        EXPECT_EQ(EngineFindBack(*m_adapter, b.text, b.upper, b.lower, b.pattern, 1, b.wholeWord), b.expected)
            << testing::PrintToString(std::wstring(b.text)) << " " << testing::PrintToString(std::wstring(b.pattern));
        EXPECT_EQ(EngineFindBack(builtIn, b.text, b.upper, b.lower, b.pattern, 1, b.wholeWord), b.expected);
    }
}

TEST_F(BregonigTest, SubstitutesAsTheBuiltInEngine)
{
    for (const RegexReplaceCase& c : kRegexReplaceCases)
        EXPECT_EQ(AdapterSubstitute(*m_adapter, c.text, c.start, c.pattern, c.replacement), c.expected)
            << testing::PrintToString(std::wstring(c.pattern)) << " -> "
            << testing::PrintToString(std::wstring(c.replacement));
    EXPECT_EQ(AdapterSubstitute(*m_adapter, L"Cat", 0, L"cat", L"dog", 0), L"dog");
}

TEST_F(BregonigTest, DelimiterInUserText)
{
    // A pattern with the delimiter is refused; a replacement with it is expanded around it.
    EXPECT_FALSE(m_adapter->IsValidPattern(L"a\xFF"));
    EXPECT_EQ(EngineFind(*m_adapter, L"a\xFF" L"b", 0, L"\xFF", 1, 0), L"<none>");
    EXPECT_EQ(AdapterSubstitute(*m_adapter, L"abc", 0, L"(b)", L"<\xFF$1\xFF>"), L"<\xFF" L"b\xFF>");
    EXPECT_EQ(AdapterSubstitute(*m_adapter, L"abc", 0, L"b", L"\xFF"), L"\xFF");
    EXPECT_TRUE(m_adapter->IsValidPattern(L"a+"));
    EXPECT_FALSE(m_adapter->IsValidPattern(L"a("));
}

TEST_F(BregonigTest, RejectedEmptyMatchesMoveOn)
{
    // Whole words only, from inside a word: the empty match where the search stands is refused
    // and the next search must not find it again.
    EXPECT_EQ(EngineFind(*m_adapter, L"ab cd", 1, L"x*", 1, 1), EngineFind(*CQVRegex::GetInstance(), L"ab cd", 1, L"x*", 1, 1));
    // A rule that matches the empty text before the start column.
    ASSERT_EQ(m_adapter->AddRule(L"c*", 2), S_OK);
    size_t s = 0, n = 0;
    ASSERT_EQ(m_adapter->MatchRule(L"abcc", 4, 1, 0, &s, &n), 1);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(m_adapter->MatchRule(L"abcc", 4, 2, 0, &s, &n), 1);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(n, 2u);
}

TEST_F(BregonigTest, Rules)
{
    ASSERT_EQ(m_adapter->AddRule(L"^#", 2), S_OK);
    ASSERT_EQ(m_adapter->AddRule(L"b", 1), S_OK);
    EXPECT_EQ(m_adapter->AddRule(L"(", 1), E_FAIL);
    EXPECT_EQ(m_adapter->GetRuleCount(), 2u);
    size_t s = 0, n = 0;
    // The library sees the whole line: '^' is its start, whatever the column.
    EXPECT_EQ(m_adapter->MatchRule(L"  #x", 4, 2, 0, &s, &n), 0);
    EXPECT_EQ(m_adapter->MatchRule(L"#x", 2, 0, 0, &s, &n), 1);
    ASSERT_EQ(m_adapter->MatchRule(L"abcb", 4, 2, 1, &s, &n), 1);
    EXPECT_EQ(s, 3u);
    EXPECT_EQ(m_adapter->MatchRule(L"abcb", 4, 9, 1, &s, &n), 0);
    EXPECT_EQ(m_adapter->ClearRules(), S_OK);
    EXPECT_EQ(m_adapter->GetRuleCount(), 0u);
}

TEST_F(BregonigTest, ThreadsEachGetTheirOwnReplacement)
{
    // Two threads replace with different texts at once; each result is its own copy.
    std::atomic<int> wrong{0};
    auto run = [&](const wchar_t* replacement, const wchar_t* expected) {
        for (int i = 0; i < 400; ++i)
            if (AdapterSubstitute(*m_adapter, L"xay", 0, L"(a)", replacement) != expected)
                ++wrong;
    };
    std::thread other(run, L"<$1>", L"<a>");
    run(L"[$1$1]", L"[aa]");
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CQVBregonigLibrary, MissingEntries)
{
    // The plain library has the match and version entries only.
    CQVBregonig plain(RegexStandinPath(L"VemoRegexPlainStandin.dll"));
    EXPECT_TRUE(plain.HasEntry("BMatchW"));
    EXPECT_FALSE(plain.HasEntry("BMatchExW"));
    EXPECT_FALSE(plain.IsUsable());
    EXPECT_FALSE(plain.GetVersion().empty());
    // Without the Ex form each later search sees the rest of the text as its own.
    EXPECT_EQ(EngineFind(plain, L"ab ab", 1, L"ab", 1, 0), L"3+2");
    EXPECT_EQ(EngineFind(plain, L"ab ab", 1, L"^ab", 1, 0), L"<none>");
    EXPECT_EQ(AdapterSubstitute(plain, L"abc", 0, L"b", L"x"), L"<none>");
    EXPECT_EQ(plain.ClearRules(), E_FAIL);

    CQVBregonig missing(RegexStandinPath(L"NoSuchLibrary.dll"));
    EXPECT_FALSE(missing.IsUsable());
    EXPECT_FALSE(missing.IsValidPattern(L"a"));
    EXPECT_EQ(EngineFind(missing, L"abc", 0, L"b", 1, 0), L"<none>");
    EXPECT_EQ(missing.AddRule(L"a", 1), E_FAIL);
    EXPECT_TRUE(missing.GetVersion().empty());
}

TEST(CQVBregonigLibrary, ChoiceFallsBackAndSaysSoOnce)
{
    ScratchFolder folder;
    TakeRegexEngineNotice();
    // No file: the built-in engine, and nothing to say.
    EXPECT_EQ(SelectRegexEngine(folder / L"bregonig.dll"), 0);
    EXPECT_TRUE(TakeRegexEngineNotice().empty());
    // A file that is no library, and one that lacks entries: the built-in engine, said once.
    ASSERT_TRUE(WriteBytes(folder / L"bregonig.dll", "MZ not really a library"));
    EXPECT_EQ(SelectRegexEngine(folder / L"bregonig.dll"), 0);
    const std::wstring notice = TakeRegexEngineNotice();
    EXPECT_NE(notice.find(folder / L"bregonig.dll"), std::wstring::npos);
    EXPECT_TRUE(TakeRegexEngineNotice().empty());
    EXPECT_EQ(SelectRegexEngine(RegexStandinPath(L"VemoRegexPlainStandin.dll")), 0);
    EXPECT_FALSE(TakeRegexEngineNotice().empty());
    // A library that serves becomes the process's adapter.
    EXPECT_EQ(SelectRegexEngine(RegexStandinPath(L"VemoRegexFullStandin.dll")), 1);
    EXPECT_TRUE(TakeRegexEngineNotice().empty());
    EXPECT_TRUE(CQVBregonig::GetInstance()->IsUsable());
    EXPECT_EQ(AdapterSubstitute(*CQVBregonig::GetInstance(), L"abc", 0, L"(b)", L"$1$1"), L"bb");
    CQVBregonig::DestroyInstance();
}
