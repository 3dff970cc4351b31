// The built-in engine: replacement formats, outline rules, pattern checks, the engine choice,
// and the caches shared by threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <thread>
#include <utility>
#include <vector>
#include "search/CQVRegex.h"
#include "search/FindText.h"
#include "search/RegexEngine.h"
#include "tests/search/RegexReplaceCases.h"

namespace {

constexpr size_t QV_NOT_FOUND_IN_TEST = static_cast<size_t>(-1);

// The replacement for the match at start, or "<none>" when the engine answers 0.
std::wstring Replace(const wchar_t* text, size_t start, const wchar_t* pattern, const wchar_t* replacement,
                     int matchCase = 1)
{
    std::wstring out = L"<none>";
    CQVRegex::GetInstance()->Replace(text, std::wcslen(text), start, pattern, std::wcslen(pattern), replacement,
                                     std::wcslen(replacement), matchCase, out);
    return out;
}

}  // namespace

TEST(CQVRegex, ReplacementFormats)
{
    for (const RegexReplaceCase& c : kRegexReplaceCases)
        EXPECT_EQ(Replace(c.text, c.start, c.pattern, c.replacement), c.expected)
            << testing::PrintToString(std::wstring(c.pattern)) << " -> "
            << testing::PrintToString(std::wstring(c.replacement));
    EXPECT_EQ(Replace(L"Cat", 0, L"cat", L"dog", 0), L"dog");
}

// Inside a scan object every search and replace answers what it answers without one, whatever
// the starts: rising ones go on with the scan, a lower one or another pattern begins anew.
TEST(CQVRegex, AScanAnswersAsScansFromTheStart)
{
    const struct {
        const wchar_t* text;
        const wchar_t* pattern;
        int32_t matchCase, wholeWord;
    } cases[] = {
        {L"aaa aa a", L"aa", 1, 0},      {L"xaxxbx", L"x*", 1, 0},       {L"ab ab", L"\\bab", 1, 0},
        {L"abab b", L"(?<=a)b", 1, 0},   {L"ab\nab", L"^ab", 1, 0},     {L"ab cd\n", L"$", 1, 0},
        {L"Ab aB ab", L"ab", 0, 0},      {L"ab abc ab", L"ab", 1, 1},    {L"\x65E5\x672C\x8A9E \x672C", L"\x672C", 1, 1},
        {L"a1b22c333", L"[0-9]+", 1, 0}, {L"", L"a*", 1, 0},
    };
    CQVRegex* engine = CQVRegex::GetInstance();
    for (const auto& c : cases) {
        const size_t length = std::wcslen(c.text), patternLength = std::wcslen(c.pattern);
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        std::vector<std::pair<size_t, size_t>> found;
        std::vector<std::wstring> replaced;
        for (size_t start = 0; start <= length; ++start) {
            size_t s = QV_NOT_FOUND_IN_TEST, n = 0;
            engine->Search(c.text, length, start, c.pattern, patternLength, c.matchCase, c.wholeWord, &s, &n);
            found.emplace_back(s, n);
            std::wstring r = L"<none>";
            engine->Replace(c.text, length, start, c.pattern, patternLength, L"<$&>", 4, c.matchCase, r);
            replaced.push_back(r);
        }
        CQVRegexScan scan;
        // Rising starts, each asked twice as replace-all does (the search, then the replacement).
        for (size_t start = 0; start <= length; ++start) {
            size_t s = QV_NOT_FOUND_IN_TEST, n = 0;
            engine->Search(c.text, length, start, c.pattern, patternLength, c.matchCase, c.wholeWord, &s, &n);
            EXPECT_EQ(std::make_pair(s, n), found[start]) << start;
            std::wstring r = L"<none>";
            engine->Replace(c.text, length, start, c.pattern, patternLength, L"<$&>", 4, c.matchCase, r);
            EXPECT_EQ(r, replaced[start]) << start;
        }
        // Falling starts begin anew each time.
        for (size_t start = length + 1; start-- > 0;) {
            size_t s = QV_NOT_FOUND_IN_TEST, n = 0;
            engine->Search(c.text, length, start, c.pattern, patternLength, c.matchCase, c.wholeWord, &s, &n);
            EXPECT_EQ(std::make_pair(s, n), found[start]) << start;
        }
        // Another pattern between two calls.
        size_t s = 0, n = 0;
        engine->Search(c.text, length, 0, L"z", 1, 1, 0, &s, &n);
        s = QV_NOT_FOUND_IN_TEST;
        engine->Search(c.text, length, 0, c.pattern, patternLength, c.matchCase, c.wholeWord, &s, &n);
        EXPECT_EQ(std::make_pair(s, n), found[0]);
    }
}

TEST(CQVRegex, PatternChecks)
{
    CQVRegex& engine = *CQVRegex::GetInstance();
    EXPECT_FALSE(engine.IsValidPattern(L"("));
    EXPECT_FALSE(engine.IsValidPattern(L"[a"));
    EXPECT_TRUE(engine.IsValidPattern(L"(a|b)*\\d{2,3}"));
    // A pattern that failed to compile in a search leaves the cached one working.
    size_t s = 0, n = 0;
    EXPECT_EQ(engine.Search(L"xab", 3, 0, L"ab", 2, 1, 0, &s, &n), 1);
    EXPECT_EQ(engine.Search(L"xab", 3, 0, L"(", 1, 1, 0, &s, &n), 0);
    EXPECT_TRUE(engine.IsValidPattern(L"ab"));
    EXPECT_FALSE(engine.IsValidPattern(L"("));
}

TEST(CQVRegex, OutlineRules)
{
    CQVRegex& engine = *CQVRegex::GetInstance();
    engine.ClearRules();
    ASSERT_EQ(engine.AddRule(L"^#", 2), S_OK);
    ASSERT_EQ(engine.AddRule(L"class (\\w+)", 11), S_OK);
    EXPECT_EQ(GetRegexRuleCount(UseBregonig()), 2u);
    struct Case {
        const wchar_t* text;
        size_t length, startColumn, rule;
        int32_t found;
        size_t start, matchLength;
    } cases[] = {
        {L"  #x", 4, 2, 0, 1, 2, 1},
        {L"  #x", 4, 0, 0, 0, 0, 0},
        {L"x class Foo", 11, 0, 1, 1, 2, 9},
        {L"x class Foo", 11, 3, 1, 0, 0, 0},
        {L"x class Foo", 7, 0, 1, 0, 0, 0},  // nothing past the length is read
        {L"#", 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        size_t start = 0, length = 0;
        EXPECT_EQ(engine.MatchRule(c.text, c.length, c.startColumn, c.rule, &start, &length), c.found)
            << testing::PrintToString(std::wstring(c.text)) << " " << c.startColumn;
        if (c.found) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(length, c.matchLength);
        }
    }
    EXPECT_THROW(engine.AddRule(L"(", 1), std::exception);
    EXPECT_EQ(engine.ClearRules(), S_OK);
    EXPECT_EQ(GetRegexRuleCount(UseBregonig()), 0u);
}

TEST(CQVRegex, TheBuiltInEngineIsChosenOnceAndOutlivesARestart)
{
    uint8_t* flag = UseBregonig();
    EXPECT_EQ(*flag, 0);
    EXPECT_EQ(UseBregonig(), flag);
    CQVRegex::GetInstance()->AddRule(L"x", 1);
    DestroyRegexEngine();
    EXPECT_EQ(*UseBregonig(), 0);
    EXPECT_EQ(GetRegexRuleCount(UseBregonig()), 0u);
    size_t s = 0, n = 0;
    EXPECT_EQ(CQVRegex::GetInstance()->Search(L"ab", 2, 0, L"b", 1, 1, 0, &s, &n), 1);
    EXPECT_EQ(s, 1u);
}

// Threads that keep changing the pattern, the case and the replacement make the engine
// compile again and again; each must still get the answer for its own pattern.
TEST(CQVRegex, ThreadsSharingTheCachesGetTheirOwnAnswers)
{
    struct Job {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* replacement;
        int matchCase;
        size_t start, length;
        const wchar_t* expanded;
    } jobs[] = {
        {L"xx abbbc yy", L"a(b+)c", L"<$1>", 1, 3, 5, L"<bbb>"},
        {L"phone 0123-456", L"(\\d{4})-(\\d{3})", L"$2-$1", 1, 6, 8, L"456-0123"},
        {L"\x691C\x7D22 ABC", L"abc", L"\\L$&", 0, 3, 3, L"abc"},
        {L"a\tb", L"\\s", L"_", 1, 1, 1, L"_"},
    };
    std::atomic<int> wrong{0};
    auto run = [&](int first) {
        CQVRegex& engine = *CQVRegex::GetInstance();
        for (int i = 0; i < 3000; ++i) {
            const Job& j = jobs[(first + i) % std::size(jobs)];
            size_t s = 0, n = 0;
            const size_t length = std::wcslen(j.text);
            if (!engine.Search(j.text, length, 0, j.pattern, std::wcslen(j.pattern), j.matchCase, 0, &s, &n) ||
                s != j.start || n != j.length)
                ++wrong;
            std::wstring out;
            if (!engine.Replace(j.text, length, s, j.pattern, std::wcslen(j.pattern), j.replacement,
                                std::wcslen(j.replacement), j.matchCase, out) ||
                out != j.expanded)
                ++wrong;
            if (!engine.IsValidPattern(j.pattern))
                ++wrong;
        }
    };
    std::thread second(run, 1);
    run(0);
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// A text whose second page cannot be read until the test lets it: a search that reaches it
// stops there (in the handler below) until then, in the middle of its run.
struct HeldText {
    static constexpr size_t kUnits = 4096;  // two pages of UTF-16
    wchar_t* text = nullptr;
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PVOID handler = nullptr;
    static HeldText* s_held;

    HeldText()
    {
        text = static_cast<wchar_t*>(VirtualAlloc(nullptr, kUnits * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE,
                                                  PAGE_READWRITE));
        std::fill(text, text + kUnits, L'a');
        DWORD old = 0;
        VirtualProtect(SecondPage(), 4096, PAGE_NOACCESS, &old);
        s_held = this;
        handler = AddVectoredExceptionHandler(1, &Reached);
    }
    ~HeldText()
    {
        RemoveVectoredExceptionHandler(handler);
        s_held = nullptr;
        VirtualFree(text, 0, MEM_RELEASE);
        CloseHandle(reached);
        CloseHandle(release);
    }
    wchar_t* SecondPage() const { return text + 2048; }
    static LONG CALLBACK Reached(EXCEPTION_POINTERS* info)
    {
        HeldText* held = s_held;
        const EXCEPTION_RECORD& r = *info->ExceptionRecord;
        if (!held || r.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r.NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        const auto at = reinterpret_cast<const char*>(r.ExceptionInformation[1]);
        const auto page = reinterpret_cast<const char*>(held->SecondPage());
        if (at < page || at >= page + 4096)
            return EXCEPTION_CONTINUE_SEARCH;
        SetEvent(held->reached);
        WaitForSingleObject(held->release, 60000);
        DWORD old = 0;
        VirtualProtect(held->SecondPage(), 4096, PAGE_READWRITE, &old);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
};
HeldText* HeldText::s_held = nullptr;

}  // namespace

// Threads with their own expression search while another thread is in the middle of a search
// with the engine's shared one (a window's find over a long text): none waits for it, and each
// gets the answer for its own pattern.
TEST(CQVRegex, ThreadsWithTheirOwnExpressionSearchSideBySide)
{
    HeldText held;
    std::thread window([&] {
        size_t s = 0, n = 0;
        EXPECT_EQ(CQVRegex::GetInstance()->Search(held.text, HeldText::kUnits, 0, L"a\\d", 3, 1, 0, &s, &n), 0);
    });
    if (WaitForSingleObject(held.reached, 30000) != WAIT_OBJECT_0) {
        // Never leave the thread joinable: the failure is reported, not the program ended.
        SetEvent(held.release);
        window.join();
        FAIL() << "the shared search was never held";
    }
    struct Job {
        const wchar_t* text;
        const wchar_t* pattern;
        int matchCase;
        size_t start, length;
    } const jobs[] = {
        {L"xx abbbc yy", L"a(b+)c", 1, 3, 5},
        {L"phone 0123-456", L"(\\d{4})-(\\d{3})", 1, 6, 8},
        {L"\x691C\x7D22 ABC", L"abc", 0, 3, 3},
        {L"a\tb", L"\\s", 1, 1, 1},
    };
    std::atomic<int> wrong{0};
    // Every event exists before the first thread starts: the threads never see the list grow.
    std::vector<HANDLE> done;
    for (size_t t = 0; t < std::size(jobs); ++t)
        done.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::thread> searchers;
    for (size_t t = 0; t < std::size(jobs); ++t) {
        searchers.emplace_back([&, t] {
            CQVRegexThreadExpression own;
            for (int i = 0; i < 200; ++i) {
                const Job& j = jobs[(t + i) % std::size(jobs)];
                size_t n = 0;
                const size_t s = FindTextForward(j.text, std::wcslen(j.text), 0, j.pattern, std::wcslen(j.pattern),
                                                 j.matchCase, 0, 1, &n);
                if (s != j.start || n != j.length)
                    ++wrong;
            }
            SetEvent(done[t]);
        });
    }
    // Only a fail-safe bound: the searches wait for nothing, or for the held one until released.
    const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(done.size()), done.data(), TRUE, 20000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "a thread with its own expression waited for another thread's search";
    SetEvent(held.release);
    window.join();
    for (std::thread& t : searchers)
        t.join();
    for (HANDLE h : done)
        CloseHandle(h);
    EXPECT_EQ(wrong.load(), 0);
}

// A folder replace expands its replacements while a window's find holds the shared expression:
// a thread with its own expression neither waits for it nor gets another pattern's expansion.
TEST(CQVRegex, ThreadsWithTheirOwnExpressionReplaceSideBySide)
{
    HeldText held;
    std::thread window([&] {
        size_t s = 0, n = 0;
        EXPECT_EQ(CQVRegex::GetInstance()->Search(held.text, HeldText::kUnits, 0, L"a\\d", 3, 1, 0, &s, &n), 0);
    });
    if (WaitForSingleObject(held.reached, 30000) != WAIT_OBJECT_0) {
        SetEvent(held.release);
        window.join();
        FAIL() << "the shared search was never held";
    }
    struct Job {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* replacement;
        size_t start;
        const wchar_t* expanded;
    } const jobs[] = {
        {L"xx abbbc yy", L"a(b+)c", L"[$1]", 0, L"[bbb]"},
        {L"0123-456 7890-123", L"(\\d{4})-(\\d{3})", L"$2-$1", 9, L"123-7890"},
        {L"k=v", L"(\\w)=(\\w)", L"\\U$2$1", 0, L"VK"},
    };
    std::atomic<int> wrong{0};
    std::vector<HANDLE> done;
    for (size_t t = 0; t < std::size(jobs); ++t)
        done.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::thread> replacers;
    for (size_t t = 0; t < std::size(jobs); ++t) {
        replacers.emplace_back([&, t] {
            CQVRegexThreadExpression own;
            for (int i = 0; i < 200; ++i) {
                const Job& j = jobs[(t + i) % std::size(jobs)];
                std::wstring result = L"raw";
                if (!ExpandRegexReplacement(j.text, std::wcslen(j.text), j.start, j.pattern, std::wcslen(j.pattern),
                                            j.replacement, std::wcslen(j.replacement), 1, result) ||
                    result != j.expanded)
                    ++wrong;
            }
            SetEvent(done[t]);
        });
    }
    const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(done.size()), done.data(), TRUE, 20000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "a thread with its own expression waited for another thread's search";
    SetEvent(held.release);
    window.join();
    for (std::thread& t : replacers)
        t.join();
    for (HANDLE h : done)
        CloseHandle(h);
    EXPECT_EQ(wrong.load(), 0);
}
