// CQVRegex: compiling with the one-entry caches, the scans, the replace and the outline rules.
#include "search/CQVRegex.h"
#include "search/FindStop.h"
#include <mutex>
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "platform/ThreadLocal.h"
#include "search/FindText.h"
#include "search/RegexEngine.h"

namespace {

using Iterator = boost::regex_iterator<const wchar_t*, wchar_t, CQVRegex::w32_regex_traits_ex>;
constexpr auto kScanFlags = boost::regex_constants::match_not_dot_newline;

std::mutex g_instanceGuard;
CQVRegex* g_pInstance = nullptr;

// Calls visit(match) for each match of a scan of the whole text, in order, until it answers
// true. The library's iterator steps past an empty match, so the scan always ends.
template <class Visit>
bool ForEachMatch(const wchar_t* text, size_t length, const CQVRegex::Expression& re, Visit visit)
{
    for (Iterator it(text, text + length, re, kScanFlags), end; it != end; ++it)
        if (visit(*it))
            return true;
    return false;
}

}  // namespace

// The scan a CQVRegexScan keeps: the match it stands at is the first that no call has passed over.
struct CQVRegexScan::State {
    const wchar_t* text = nullptr;
    size_t length = 0;
    size_t start = 0;  // of the last call
    std::wstring key;
    int32_t matchCase = 0;
    bool begun = false;
    Iterator match;
};

// A thread's own search expression and its key (CQVRegexThreadExpression).
struct CQVRegexThreadExpression::State {
    CQVRegex::Expression regex;
    std::wstring key;
    int32_t matchCase = 0;
    bool compiled = false;
};

namespace {

platform::ThreadValue<CQVRegexScan::State*> t_scan;
platform::ThreadValue<CQVRegexThreadExpression::State*> t_own;

// The thread's own expression for the pattern and case, compiled when its key differs; null for
// a pattern that does not compile (the previous expression and key stay).
const CQVRegex::Expression* CompileOwn(CQVRegexThreadExpression::State& own, const wchar_t* pattern,
                                       size_t patternLength, int32_t matchCase)
{
    if (own.compiled && own.matchCase == matchCase && own.key.size() == patternLength &&
        std::wmemcmp(own.key.data(), pattern, patternLength) == 0)
        return &own.regex;
    try {
        const boost::regex_constants::syntax_option_type flags =
            matchCase ? boost::regex_constants::perl : boost::regex_constants::perl | boost::regex_constants::icase;
        CQVRegex::Expression compiled(pattern, pattern + patternLength, flags);
        own.regex.swap(compiled);
        own.key.assign(pattern, patternLength);
        own.matchCase = matchCase;
        own.compiled = true;
        return &own.regex;
    } catch (...) {
        return nullptr;
    }
}

// ForEachMatch, inside a CQVRegexScan from the match the last call stopped at where that call's
// scan can go on: visit is never called for a match the last call passed over, which it would
// have refused too (it began before that call's start, or failed the same whole-word test).
template <class Visit>
bool ForEachMatchFrom(const wchar_t* text, size_t length, size_t start, const CQVRegex::Expression& re,
                      const std::wstring& key, int32_t matchCase, Visit visit)
{
    CQVRegexScan::State* scan = t_scan.Get();
    if (!scan)
        return ForEachMatch(text, length, re, visit);
    if (!(scan->begun && scan->text == text && scan->length == length && start >= scan->start &&
          scan->matchCase == matchCase && scan->key == key)) {
        scan->begun = false;  // stays so when the library throws
        scan->match = Iterator(text, text + length, re, kScanFlags);
        scan->text = text;
        scan->length = length;
        scan->key = key;
        scan->matchCase = matchCase;
        scan->begun = true;
    }
    scan->start = start;
    try {
        for (const Iterator end; scan->match != end; ++scan->match)
            if (visit(*scan->match))
                return true;
    } catch (...) {
        scan->begun = false;
        throw;
    }
    return false;
}

bool PassesWholeWord(const wchar_t* text, size_t length, size_t start, size_t matchLength, int32_t wholeWord)
{
    return !wholeWord || IsWholeWordMatch(text, static_cast<int32_t>(length), static_cast<int32_t>(start), matchLength);
}

}  // namespace

CQVRegexThreadExpression::CQVRegexThreadExpression()
{
    if (!t_own.Get()) {
        m_state = std::make_unique<State>();
        t_own.Set(m_state.get());
    }
}

CQVRegexThreadExpression::~CQVRegexThreadExpression()
{
    if (m_state)
        t_own.Set(nullptr);
}

CQVRegexScan::CQVRegexScan()
{
    if (!t_scan.Get()) {
        m_state = std::make_unique<State>();
        t_scan.Set(m_state.get());
    }
}

CQVRegexScan::~CQVRegexScan()
{
    if (m_state)
        t_scan.Set(nullptr);
}

CQVRegex* CQVRegex::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceGuard);
    if (!g_pInstance) {
        // The end of the main routine ends the engine choice with the engine.
        static const CQVSingletonRegistrar registrar(QV_SINGLETON_REGEX, &DestroyRegexEngine);
        g_pInstance = new CQVRegex;
    }
    return g_pInstance;
}

void CQVRegex::DestroyInstance()
{
    CQVRegex* engine;
    {
        std::lock_guard<std::mutex> guard(g_instanceGuard);
        engine = std::exchange(g_pInstance, nullptr);
    }
    if (engine) {
        engine->ClearRules();
        delete engine;
    }
}

const CQVRegex::Expression& CQVRegex::GetRegex(const wchar_t* pattern, size_t patternLength, int32_t matchCase)
{
    if (m_keyMatchCase == matchCase && m_key.size() == patternLength &&
        std::wmemcmp(m_key.data(), pattern, patternLength) == 0)
        return m_regex;
    const boost::regex_constants::syntax_option_type flags =
        matchCase ? boost::regex_constants::perl : boost::regex_constants::perl | boost::regex_constants::icase;
    Expression compiled(pattern, pattern + patternLength, flags);
    m_regex.swap(compiled);
    m_key.assign(pattern, patternLength);
    m_keyMatchCase = matchCase;
    return m_regex;
}

const CQVRegex::Expression* CQVRegex::Compile(const wchar_t* pattern, size_t patternLength, int32_t matchCase)
{
    try {
        return &GetRegex(pattern, patternLength, matchCase);
    } catch (...) {
        return nullptr;
    }
}

const std::wstring& CQVRegex::GetFormat(const wchar_t* replacement, size_t replacementLength)
{
    if (m_format.size() != replacementLength || std::wmemcmp(m_format.data(), replacement, replacementLength) != 0)
        m_format.assign(replacement, replacementLength);
    return m_format;
}

int32_t CQVRegex::Search(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                         size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                         size_t* matchLength)
{
    // An empty match at the very end of the text is a match like any other: a line's end is
    // searched so when its line end is not part of the text.
    if (!text || !pattern || patternLength == 0 || start > length || (start > 0 && pattern[0] == L'^'))
        return 0;
    if (CQVRegexThreadExpression::State* own = t_own.Get()) {
        const Expression* re = CompileOwn(*own, pattern, patternLength, matchCase);
        return re && SearchWith(*re, own->key, text, length, start, matchCase, wholeWord, matchStart, matchLength);
    }
    CSingleLock lock(m_lock);
    const Expression* re = Compile(pattern, patternLength, matchCase);
    return re && SearchWith(*re, m_key, text, length, start, matchCase, wholeWord, matchStart, matchLength);
}

int32_t CQVRegex::SearchWith(const Expression& re, const std::wstring& key, const wchar_t* text, size_t length,
                             size_t start, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                             size_t* matchLength)
{
    try {
        // A stop asked for between two matches gives the text up as not found.
        bool stopped = false;
        const bool found = ForEachMatchFrom(text, length, start, re, key, matchCase, [&](const boost::wcmatch& m) {
            const size_t s = static_cast<size_t>(m.position()), n = static_cast<size_t>(m.length());
            if (IsFindStopRequested()) {
                stopped = true;
                return true;
            }
            if (s < start || !PassesWholeWord(text, length, s, n, wholeWord))
                return false;
            *matchStart = s;
            *matchLength = n;
            return true;
        });
        return found && !stopped;
    } catch (...) {
        NoteRegexGivenUp();
        return 0;
    }
}

int32_t CQVRegex::SearchBackward(const wchar_t* text, size_t length, size_t upper, size_t lower,
                                 const wchar_t* pattern, size_t patternLength, int32_t matchCase, int32_t wholeWord,
                                 size_t* matchStart, size_t* matchLength)
{
    if (!text || !pattern || patternLength == 0)
        return 0;
    const bool anchored = pattern[0] == L'^' || pattern[0] == L'$';
    CSingleLock lock(m_lock);
    const Expression* re = Compile(pattern, patternLength, matchCase);
    if (!re)
        return 0;
    try {
        // The last suitable match of the forward scan wins.
        bool found = false;
        size_t bestStart = 0, bestLength = 0;
        bool stopped = false;
        ForEachMatch(text, length, *re, [&](const boost::wcmatch& m) {
            const size_t s = static_cast<size_t>(m.position()), n = static_cast<size_t>(m.length());
            // A stop asked for between two matches gives the text up as not found.
            if (IsFindStopRequested()) {
                stopped = true;
                return true;
            }
            if (n == 0 && !anchored)
                return false;
            if (s >= lower && s + n <= upper && PassesWholeWord(text, length, s, n, wholeWord)) {
                found = true;
                bestStart = s;
                bestLength = n;
            }
            return false;
        });
        if (!found || stopped)
            return 0;
        *matchStart = bestStart;
        *matchLength = bestLength;
        return 1;
    } catch (...) {
        NoteRegexGivenUp();
        return 0;
    }
}

int32_t CQVRegex::Replace(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                          size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                          int32_t matchCase, std::wstring& result)
{
    if (!text || !pattern || patternLength == 0 || (!replacement && replacementLength))
        return 0;
    if (CQVRegexThreadExpression::State* own = t_own.Get()) {
        // The thread's own expression and a format of its own: the engine's lock stays free.
        const Expression* re = CompileOwn(*own, pattern, patternLength, matchCase);
        const std::wstring format(replacement ? replacement : L"", replacementLength);
        return re && ReplaceWith(*re, own->key, format, text, length, start, matchCase, result);
    }
    CSingleLock lock(m_lock);
    const Expression* re = Compile(pattern, patternLength, matchCase);
    return re && ReplaceWith(*re, m_key, GetFormat(replacement ? replacement : L"", replacementLength), text, length,
                             start, matchCase, result);
}

int32_t CQVRegex::ReplaceWith(const Expression& re, const std::wstring& key, const std::wstring& format,
                              const wchar_t* text, size_t length, size_t start, int32_t matchCase,
                              std::wstring& result)
{
    try {
        std::wstring expanded;
        const bool found = ForEachMatchFrom(text, length, start, re, key, matchCase, [&](const boost::wcmatch& m) {
            if (static_cast<size_t>(m.position()) < start)
                return false;
            expanded = m.format(format, boost::regex_constants::format_default, re);
            return true;
        });
        if (!found)
            return 0;
        // The replacement is line text: a NUL it may produce ends it.
        expanded.resize(std::wcslen(expanded.c_str()));
        result.swap(expanded);
        return 1;
    } catch (...) {
        NoteRegexGivenUp();
        return 0;
    }
}

bool CQVRegex::IsValidPattern(const wchar_t* pattern)
{
    return pattern && IsValidPattern(pattern, std::wcslen(pattern));
}

bool CQVRegex::IsValidPattern(const wchar_t* pattern, size_t patternLength)
{
    if (!pattern)
        return false;
    CQVRegexThreadExpression::State* own = t_own.Get();
    if (own) {
        // The thread's own expression, else a compile of its own: the engine's lock stays free.
        if (own->compiled && own->key.size() == patternLength &&
            std::wmemcmp(own->key.data(), pattern, patternLength) == 0)
            return true;
    } else {
        // The cached expression compiled, and case does not change what compiles: searches
        // that check their pattern line by line pay no compile for it.
        CSingleLock lock(m_lock);
        if (!m_key.empty() && m_key.size() == patternLength && std::wmemcmp(m_key.data(), pattern, patternLength) == 0)
            return true;
    }
    try {
        Expression probe(pattern, pattern + patternLength, boost::regex_constants::perl);
        return true;
    } catch (...) {
        return false;
    }
}

HRESULT CQVRegex::AddRule(const wchar_t* pattern, size_t patternLength)
{
    auto rule = std::make_unique<Expression>(pattern, pattern + patternLength, boost::regex_constants::perl);
    CSingleLock lock(m_lock);
    m_rules.push_back(std::move(rule));
    return S_OK;
}

int32_t CQVRegex::MatchRule(const wchar_t* text, size_t length, size_t startColumn, size_t ruleIndex,
                            size_t* matchStart, size_t* matchLength)
{
    if (!text || length == 0 || startColumn >= length)
        return 0;
    CSingleLock lock(m_lock);
    if (ruleIndex >= m_rules.size())
        return 0;
    const wchar_t* first = text + startColumn;
    const wchar_t* last = std::find(first, text + length, L'\0');
    try {
        boost::match_results<const wchar_t*> m;
        if (!boost::regex_search(first, last, m, *m_rules[ruleIndex]))
            return 0;
        *matchStart = startColumn + static_cast<size_t>(m.position());
        *matchLength = static_cast<size_t>(m.length());
        return 1;
    } catch (...) {
        return 0;
    }
}

HRESULT CQVRegex::ClearRules()
{
    CSingleLock lock(m_lock);
    m_rules.clear();
    return S_OK;
}

size_t CQVRegex::GetRuleCount()
{
    CSingleLock lock(m_lock);
    return m_rules.size();
}
