// CQVRegex: the built-in regular-expression engine (Perl syntax over the regex library): the
// searches and the one-match replace of every find and replace, and the outline rules.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "base/StartupStatics.h"
#include "search/QVRegexTraits.h"

// One object per process, used from every UI thread and the search workers. m_lock guards
// every member but itself: the cached search expression with its key, the cached replacement
// format and the rules. Searches, the replace and the rule calls hold it for their whole run,
// so a thread that compiles a new expression never changes the one another thread searches
// with. Results leave the engine as copies made under the lock. A thread that holds a
// CQVRegexThreadExpression (below) searches and replaces with its own expression instead,
// without the lock.
//
// Texts are UTF-16 runs with a length (they need no terminator); positions and lengths are
// in units. '.' never matches a line-break character in searches and replaces.
class CQVRegex {
public:
    friend class CQVRegexScan;
    friend class CQVRegexThreadExpression;
    using w32_regex_traits_ex = QVRegexTraits;
    using Expression = boost::basic_regex<wchar_t, w32_regex_traits_ex>;

    CQVRegex() = default;  // CQVHResultError when the lock cannot be made
    CQVRegex(const CQVRegex&) = delete;
    CQVRegex& operator=(const CQVRegex&) = delete;

    // Created on first use from any thread.
    static CQVRegex* GetInstance();
    // Clears the rules and deletes the instance; a later GetInstance makes a new one.
    static void DestroyInstance();

    // The first match of a scan of the whole text that begins at or after start (with
    // wholeWord, the first such match that stands as a whole word). A pattern that begins with
    // '^' finds nothing from a start above 0. 1 with the match, 0 when none; an empty pattern,
    // a start past the end and a pattern that does not compile find nothing. An empty match at
    // the very end of the text counts (so an empty text has one for "^$" or "x*"), as each line
    // ends there when its line end is not searched with it. A text on which matching fails (the
    // expression backtracks past the library's bound) finds nothing and marks the calling thread
    // (NoteRegexGivenUp); so do the backward search and the replace.
    int32_t Search(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern, size_t patternLength,
                   int32_t matchCase, int32_t wholeWord, size_t* matchStart, size_t* matchLength);
    // The last match of a scan of the whole text that begins at or after lower and ends at or
    // before upper. Empty matches count only for a pattern that begins with '^' or '$', the one
    // at the very end of the text included.
    int32_t SearchBackward(const wchar_t* text, size_t length, size_t upper, size_t lower, const wchar_t* pattern,
                           size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                           size_t* matchLength);
    // The replacement text for the first match of the scan that begins at or after start:
    // the replacement expanded in the Perl format syntax ($&, $1, ${1}, $`, $', $$, \n, \t,
    // \l, \u, \L, \U, \E), cut at a NUL it may produce. 1 with the text in result; 0, with
    // result untouched, when no match begins there (callers put the raw replacement in result
    // first and keep it then).
    int32_t Replace(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern, size_t patternLength,
                    const wchar_t* replacement, size_t replacementLength, int32_t matchCase, std::wstring& result);

    // Whether the pattern compiles (case-sensitive, no options).
    bool IsValidPattern(const wchar_t* pattern);
    bool IsValidPattern(const wchar_t* pattern, size_t patternLength);

    // Outline rules, addressed by index from 0. AddRule compiles case-sensitively and throws
    // the library's error for a pattern that does not compile (callers check it first).
    HRESULT AddRule(const wchar_t* pattern, size_t patternLength);
    // The first match of the rule in the text from startColumn on, the text seen as starting
    // there ('^' matches at startColumn), up to length or an earlier NUL. The index must be
    // below GetRuleCount.
    int32_t MatchRule(const wchar_t* text, size_t length, size_t startColumn, size_t ruleIndex, size_t* matchStart,
                      size_t* matchLength);
    HRESULT ClearRules();
    size_t GetRuleCount();

private:
    // The cached search expression when pattern and case equal its key, else a new one that
    // replaces it. A pattern that does not compile throws and leaves the cache as it was.
    const Expression& GetRegex(const wchar_t* pattern, size_t patternLength, int32_t matchCase);
    // GetRegex, null for a pattern that does not compile. A failure after it, while matching, is
    // the engine giving a text up (NoteRegexGivenUp), not a miss.
    const Expression* Compile(const wchar_t* pattern, size_t patternLength, int32_t matchCase);
    const std::wstring& GetFormat(const wchar_t* replacement, size_t replacementLength);
    // Search's scan with a compiled expression and its key (the pattern text).
    static int32_t SearchWith(const Expression& re, const std::wstring& key, const wchar_t* text, size_t length,
                              size_t start, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                              size_t* matchLength);
    // Replace's expansion with a compiled expression, its key and the replacement format.
    static int32_t ReplaceWith(const Expression& re, const std::wstring& key, const std::wstring& format,
                               const wchar_t* text, size_t length, size_t start, int32_t matchCase,
                               std::wstring& result);

    CQVCriticalSection m_lock;
    Expression m_regex;
    std::wstring m_format;
    std::wstring m_key;          // pattern of m_regex; empty until the first compile
    int32_t m_keyMatchCase = 0;
    std::vector<std::unique_ptr<Expression>> m_rules;
};

// A run of searches and replaces over one text by one thread, each from where the one before it
// stopped (a replace-all over a line). While an object lives, Search and Replace on its thread go
// on with the scan the call before them made instead of scanning the text again from its start,
// so the run costs one scan of the text instead of one per match; the matches are the same. Another
// text, length, pattern or case, or a start before the last call's, begins a new scan. The text
// must not change while the object lives. An object made while another lives on the thread does
// nothing.
class CQVRegexScan {
public:
    CQVRegexScan();
    ~CQVRegexScan();
    CQVRegexScan(const CQVRegexScan&) = delete;
    CQVRegexScan& operator=(const CQVRegexScan&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;  // null for an object made inside another
};

// A thread's own compiled search expression. While an object lives, Search, Replace (and the
// pattern check before them) on its thread compile into the object and use it without the
// engine's lock, so threads that search many texts (a folder search's or a folder replace's
// threads) run side by side and never hold up a window's find. A compiled expression is only read while matching, so each
// thread could share one; each keeps its own so that a new pattern on one thread never replaces
// the expression another is searching with. An object made while another lives on the thread
// does nothing.
class CQVRegexThreadExpression {
public:
    CQVRegexThreadExpression();
    ~CQVRegexThreadExpression();
    CQVRegexThreadExpression(const CQVRegexThreadExpression&) = delete;
    CQVRegexThreadExpression& operator=(const CQVRegexThreadExpression&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;  // null for an object made inside another
};
