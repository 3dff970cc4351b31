// CQVBregonig: loading the library, the command texts, the compiled entries, the searches, the
// substitution and the rules.
#include "search/CQVBregonig.h"
#include <algorithm>
#include <mutex>
#include <utility>
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "base/Singletons.h"
#include "search/FindText.h"

namespace {

// Guards only the pointer below: making, swapping and clearing it. The work inside an adapter is
// guarded by that object's own m_lock, so a search does not hold up GetInstance.
std::mutex g_adapterGuard;
CQVBregonig* g_pAdapter = nullptr;

// The target every compile searches: one blank.
const wchar_t kDummyTarget[] = L" ";

// A version text longer than this is not taken as one.
constexpr size_t kMaxVersionUnits = 256;

// A null text counts as free of the delimiter, so a null replacement gets past this test;
// BuildSubstCommand checks on its own that its length is then 0.
bool HoldsDelimiter(const wchar_t* text, size_t length)
{
    return text && std::find(text, text + length, CQVBregonig::kDelimiter) != text + length;
}

void AppendText(std::vector<wchar_t>& out, const wchar_t* text, size_t length)
{
    if (length)
        out.insert(out.end(), text, text + length);
}

// Closes both kinds of command. The NUL pushed last is what ends the text for the library, which
// gets a pointer and no length.
void AppendFlags(std::vector<wchar_t>& out, int32_t matchCase)
{
    out.push_back(L'k');
    if (!matchCase)
        out.push_back(L'i');
    out.push_back(L'm');
    out.push_back(L'\0');
}

template <class Entry>
Entry BindEntry(HMODULE module, const char* name)
{
    // A module that did not load gives null here, so the constructor binds all entries without a
    // test of its own and the operations check the pointers they need.
    return module ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

CQVBregonig::CQVBregonig(const std::wstring& dllPath)
{
    m_hModule = LoadLibraryBesideItself(dllPath);
    m_BMatchW = BindEntry<QV_BMATCH>(m_hModule, "BMatchW");
    m_BSubstW = BindEntry<QV_BMATCH>(m_hModule, "BSubstW");
    m_BMatchExW = BindEntry<QV_BMATCH_EX>(m_hModule, "BMatchExW");
    m_BSubstExW = BindEntry<QV_BMATCH_EX>(m_hModule, "BSubstExW");
    m_BRegfreeW = BindEntry<QV_BREGFREE>(m_hModule, "BRegfreeW");
    m_BRegexpVersionW = BindEntry<QV_BREGEXP_VERSION>(m_hModule, "BRegexpVersionW");
    if (m_BRegexpVersionW) {
        if (const wchar_t* version = m_BRegexpVersionW()) {
            size_t n = 0;
            // The bound comes first, so no more than 256 units are read. A text with no NUL among
            // them leaves m_version empty, and IsUsable then answers false.
            while (n < kMaxVersionUnits && version[n])
                ++n;
            if (n < kMaxVersionUnits)
                m_version.assign(version, n);
        }
    }
}

CQVBregonig::~CQVBregonig()
{
    // The handles go back before the library is unloaded, since the code behind m_BRegfreeW lives
    // in that module. FreeEntry also nulls each handle it meets.
    ClearRules();
    FreeEntry(m_match);
    FreeEntry(m_subst);
    if (m_hModule)
        FreeLibrary(m_hModule);
}

CQVBregonig* CQVBregonig::GetInstance()
{
    // The guard covers the test and the making together, so two threads that arrive at once get
    // the same object. The pointer is handed out without a count of its users: it must not be used
    // once Install or DestroyInstance has replaced it.
    std::lock_guard<std::mutex> guard(g_adapterGuard);
    if (!g_pAdapter) {
        static const CQVSingletonRegistrar registrar(QV_SINGLETON_BREGONIG, &CQVBregonig::DestroyInstance);
        g_pAdapter = new CQVBregonig(GetDllPath());
    }
    return g_pAdapter;
}

void CQVBregonig::Install(CQVBregonig* adapter)
{
    static const CQVSingletonRegistrar registrar(QV_SINGLETON_BREGONIG, &CQVBregonig::DestroyInstance);
    CQVBregonig* old;
    {
        std::lock_guard<std::mutex> guard(g_adapterGuard);
        // Only the swap happens under the guard. The old adapter is deleted after it is released,
        // because its destructor waits for m_lock and unloads the library, and GetInstance should
        // not wait for that.
        old = std::exchange(g_pAdapter, adapter);
    }
    delete old;
}

void CQVBregonig::DestroyInstance()
{
    CQVBregonig* adapter;
    {
        std::lock_guard<std::mutex> guard(g_adapterGuard);
        // The pointer is null before the delete, so a second call deletes nothing, and a later
        // GetInstance makes a new adapter.
        adapter = std::exchange(g_pAdapter, nullptr);
    }
    delete adapter;
}

std::wstring CQVBregonig::GetDllPath()
{
    return GetModuleFolder() + L"bregonig.dll";
}

bool CQVBregonig::IsUsable() const
{
    // The two Ex entries are not asked for: CallMatch and SubstituteOne fall back to the plain
    // forms when they are missing.
    return m_hModule && m_BMatchW && m_BSubstW && m_BRegfreeW && m_BRegexpVersionW && !m_version.empty();
}

bool CQVBregonig::HasEntry(const char* name) const
{
    return m_hModule && GetProcAddress(m_hModule, name) != nullptr;
}

bool CQVBregonig::BuildMatchCommand(const wchar_t* pattern, size_t patternLength, int32_t matchCase,
                                    std::vector<wchar_t>& command)
{
    if (!pattern || HoldsDelimiter(pattern, patternLength))
        return false;
    std::vector<wchar_t> out;
    // Seven units go around the pattern: "m", two delimiters, "k", "i", "m" and the NUL. The
    // pattern "ab" with case ignored takes 2 + 7 = 9; with case matched the "i" drops out and 8
    // are used.
    out.reserve(patternLength + 7);
    out.push_back(L'm');
    out.push_back(kDelimiter);
    AppendText(out, pattern, patternLength);
    out.push_back(kDelimiter);
    AppendFlags(out, matchCase);
    // The swap comes last, so command keeps its old text on a refusal and also when an allocation
    // throws.
    command.swap(out);
    return true;
}

bool CQVBregonig::BuildSubstCommand(const wchar_t* pattern, size_t patternLength, const wchar_t* replacement,
                                    size_t replacementLength, int32_t matchCase, std::vector<wchar_t>& command)
{
    // A null replacement is accepted with length 0 and then stands for an empty one; with any
    // other length there is nothing to read it from.
    if (!pattern || HoldsDelimiter(pattern, patternLength) || (!replacement && replacementLength) ||
        HoldsDelimiter(replacement, replacementLength))
        return false;
    std::vector<wchar_t> out;
    // One delimiter more than in a match command, hence 8 units around the two texts.
    out.reserve(patternLength + replacementLength + 8);
    out.push_back(L's');
    out.push_back(kDelimiter);
    AppendText(out, pattern, patternLength);
    out.push_back(kDelimiter);
    AppendText(out, replacement, replacementLength);
    out.push_back(kDelimiter);
    AppendFlags(out, matchCase);
    command.swap(out);
    return true;
}

void CQVBregonig::FreeEntry(QV_BREGONIG_ENTRY& entry)
{
    // Without the free entry a handle cannot be given back; it is then left to the library.
    if (entry.handle && m_BRegfreeW)
        m_BRegfreeW(entry.handle);
    // The null handle is what marks an entry as unused. The pattern text may stay behind, but the
    // cache tests look at the handle first and so do not take a freed entry for a compiled one.
    entry.handle = nullptr;
    entry.command.clear();
}

int CQVBregonig::CallMatch(const wchar_t* command, const wchar_t* text, size_t from, size_t length,
                           QV_BREGEXP** handle, wchar_t* message)
{
    // Both forms report matches as pointers into the same text, so ReadMatch counts from text in
    // either case and callers never add from themselves.
    if (m_BMatchExW)
        return m_BMatchExW(command, text, text + from, text + length, handle, message);
    return m_BMatchW(command, text + from, text + length, handle, message);
}

bool CQVBregonig::ReadMatch(const QV_BREGEXP* handle, const wchar_t* text, size_t length, size_t* start,
                            size_t* end)
{
    if (!handle || !handle->startp || !handle->endp)
        return false;
    const wchar_t* s = handle->startp[0];
    const wchar_t* e = handle->endp[0];
    // An empty match (s equal to e) passes, even at text + length. The order s >= text, e >= s, e
    // <= text + length is what lets the two differences below be taken as unsigned positions.
    if (!s || !e || s < text || e < s || e > text + length)
        return false;
    *start = static_cast<size_t>(s - text);
    *end = static_cast<size_t>(e - text);
    return true;
}

HRESULT CQVBregonig::CompileMatch(const wchar_t* pattern, size_t patternLength, int32_t matchCase,
                                  std::vector<wchar_t>& command, QV_BREGEXP** handle)
{
    if (!m_BMatchW || !BuildMatchCommand(pattern, patternLength, matchCase, command))
        return E_FAIL;
    // The search over one blank is only there to make the library compile. A result of 0 means the
    // blank did not match, which is still a good compile; only a negative one is an error.
    const int result = m_BMatchW(command.data(), kDummyTarget, kDummyTarget + 1, handle, m_message);
    if (result < 0) {
        // An expression that failed may still have left a handle. It is given back and nulled
        // here, so that the caller's entry reads as unused and the next request compiles again.
        if (*handle && m_BRegfreeW)
            m_BRegfreeW(*handle);
        *handle = nullptr;
        return E_FAIL;
    }
    return *handle ? S_OK : E_FAIL;
}

QV_BREGONIG_ENTRY* CQVBregonig::GetMatchPattern(const wchar_t* pattern, size_t patternLength, int32_t matchCase)
{
    // A run of searches with one pattern (find next, replace all) compiles it once.
    if (m_match.handle && m_match.matchCase == matchCase && m_match.pattern.size() == patternLength &&
        std::equal(pattern, pattern + patternLength, m_match.pattern.begin()))
        return &m_match;
    // The old handle goes back before the compile, so the library starts from a null one. The
    // pattern and case are stored only after success, so they describe the handle that is there.
    FreeEntry(m_match);
    m_match.pattern.clear();
    if (FAILED(CompileMatch(pattern, patternLength, matchCase, m_match.command, &m_match.handle)))
        return nullptr;
    m_match.pattern.assign(pattern, patternLength);
    m_match.matchCase = matchCase;
    return &m_match;
}

HRESULT CQVBregonig::CompileSubst(const wchar_t* pattern, size_t patternLength, const wchar_t* replacement,
                                  size_t replacementLength, int32_t matchCase, std::vector<wchar_t>& command,
                                  QV_BREGEXP** handle)
{
    if (!m_BMatchW || !m_BSubstW ||
        !BuildSubstCommand(pattern, patternLength, replacement, replacementLength, matchCase, command))
        return E_FAIL;
    m_BSubstW(command.data(), kDummyTarget, kDummyTarget + 1, handle, m_message);
    return S_OK;
}

QV_BREGONIG_ENTRY* CQVBregonig::GetSubstPattern(const wchar_t* pattern, size_t patternLength,
                                                const wchar_t* replacement, size_t replacementLength,
                                                int32_t matchCase)
{
    // The replacement is part of the key because it is part of the command text: the same pattern
    // with another replacement has to be compiled anew. The sizes are compared before std::equal,
    // which reads as many units as the request has.
    if (m_subst.handle && m_subst.matchCase == matchCase && m_subst.pattern.size() == patternLength &&
        std::equal(pattern, pattern + patternLength, m_subst.pattern.begin()) &&
        m_subst.replacement.size() == replacementLength &&
        std::equal(replacement, replacement + replacementLength, m_subst.replacement.begin()))
        return &m_subst;
    FreeEntry(m_subst);
    m_subst.pattern.clear();
    m_subst.replacement.clear();
    // A failed compile leaves no handle, so the next request with the same texts compiles again.
    if (FAILED(CompileSubst(pattern, patternLength, replacement, replacementLength, matchCase, m_subst.command,
                            &m_subst.handle)) ||
        !m_subst.handle)
        return nullptr;
    m_subst.pattern.assign(pattern, patternLength);
    m_subst.replacement.assign(replacement, replacementLength);
    m_subst.matchCase = matchCase;
    return &m_subst;
}

int32_t CQVBregonig::Search(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                            size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                            size_t* matchLength)
{
    // A pattern that opens with '^' is answered with 0 for every start but 0, without a call to
    // the library. The length tests come before GetMatchPattern, so an empty request leaves the
    // cached expression in place.
    if (!m_BMatchW || !text || !pattern || length == 0 || patternLength == 0 || start >= length ||
        (start > 0 && pattern[0] == L'^'))
        return 0;
    CSingleLock lock(m_lock);
    try {
        QV_BREGONIG_ENTRY* entry = GetMatchPattern(pattern, patternLength, matchCase);
        if (!entry)
            return 0;
        int result = CallMatch(entry->command.data(), text, start, length, &entry->handle, m_message);
        // Runs until a match is accepted. In "cat scat cat" with "cat" and start 1, the first
        // match is at 5; if IsWholeWordMatch refuses it, next becomes 8 and the following call
        // finds 9.
        while (result > 0) {
            size_t s = 0, e = 0;
            if (!ReadMatch(entry->handle, text, length, &s, &e))
                return 0;
            if (s >= start && (!wholeWord || IsWholeWordMatch(text, static_cast<int32_t>(length),
                                                              static_cast<int32_t>(s), e - s))) {
                *matchStart = s;
                *matchLength = e - s;
                return 1;
            }
            // The library would find the same empty match again where it stands.
            const size_t next = e > s ? e : e + 1;
            // next may equal length: the empty range at the end is still searched, since a pattern
            // such as "$" can match there. It passes length only after an empty match at the very
            // end, and the search is then over.
            if (next > length)
                return 0;
            result = CallMatch(nullptr, text, next, length, &entry->handle, m_message);
        }
    } catch (...) {
    }
    // Also reached after an exception, such as a failed allocation while compiling. The two output
    // values are written only together with a return of 1.
    return 0;
}

int32_t CQVBregonig::SearchBackward(const wchar_t* text, size_t length, size_t upper, size_t lower,
                                    const wchar_t* pattern, size_t patternLength, int32_t matchCase,
                                    int32_t wholeWord, size_t* matchStart, size_t* matchLength)
{
    if (!m_BMatchW || !text || !pattern || length == 0 || patternLength == 0)
        return 0;
    // As the built-in engine: empty matches count only for a pattern anchored at a line's edge.
    const bool anchored = pattern[0] == L'^' || pattern[0] == L'$';
    CSingleLock lock(m_lock);
    try {
        QV_BREGONIG_ENTRY* entry = GetMatchPattern(pattern, patternLength, matchCase);
        if (!entry)
            return 0;
        // The library is only ever run forwards here, so the matches are gathered from the start
        // of the text and then tried from the last to the first. They do not overlap: "aa" in
        // "aaaa" gives 0 and 2, and with upper 3 the one at 2 ends at 4 and is refused, so the
        // answer is 0, not 1.
        std::vector<std::pair<size_t, size_t>> matches;
        int result = CallMatch(entry->command.data(), text, 0, length, &entry->handle, m_message);
        while (result > 0) {
            size_t s = 0, e = 0;
            // Unlike in Search this only ends the gathering; the matches found so far are still
            // tried.
            if (!ReadMatch(entry->handle, text, length, &s, &e))
                break;
            if (s < length && (e > s || anchored))
                matches.emplace_back(s, e - s);
            const size_t next = e > s ? e : e + 1;
            if (next > length)
                break;
            result = CallMatch(nullptr, text, next, length, &entry->handle, m_message);
        }
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            const auto [s, n] = *it;
            // The whole match must lie between the bounds: one that starts before lower or ends
            // after upper is passed over, not shortened.
            if (s >= lower && s + n <= upper &&
                (!wholeWord || IsWholeWordMatch(text, static_cast<int32_t>(length), static_cast<int32_t>(s), n))) {
                *matchStart = s;
                *matchLength = n;
                return 1;
            }
        }
    } catch (...) {
    }
    return 0;
}

int32_t CQVBregonig::SubstituteOne(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                                   size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                                   int32_t matchCase, std::wstring& result)
{
    QV_BREGONIG_ENTRY* entry = GetSubstPattern(pattern, patternLength, replacement, replacementLength, matchCase);
    if (!entry)
        return 0;
    // An empty line goes over as the empty range it is: a one-unit stand-in would keep "^$"
    // from matching it.
    if (start > length)
        return 0;
    const int done = m_BSubstExW
                         ? m_BSubstExW(entry->command.data(), text, text + start, text + length, &entry->handle,
                                       m_message)
                         : m_BSubstW(entry->command.data(), text + start, text + length, &entry->handle, m_message);
    // Read after the call, not before, because the library is given the handle's address and may
    // put another one there.
    const QV_BREGEXP* handle = entry->handle;
    size_t s = 0, e = 0;
    if (done <= 0 || !handle || !handle->outp || handle->outendp < handle->outp ||
        !ReadMatch(handle, text, length, &s, &e) || s < start)
        return 0;
    // The output is the target with its first match replaced: what stood before and after the
    // match is cut off, leaving the expansion alone, groups or no groups.
    const size_t outLength = static_cast<size_t>(handle->outendp - handle->outp);
    // The output is taken to begin at start, not at the start of the text. For "abcXdef" with
    // start 1, a match at 3 to 4 and the replacement "YY", it is "bcYYdef": before is 2, after is
    // 3, and of the 7 units 2 remain.
    const size_t before = s - start, after = length - e;
    // Without this test the unsigned subtraction below would wrap to a huge length.
    if (before + after > outLength)
        return 0;
    std::wstring expanded(handle->outp + before, outLength - before - after);
    expanded.resize(std::wcslen(expanded.c_str()));
    result.swap(expanded);
    return 1;
}

int32_t CQVBregonig::Substitute(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                                size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                                int32_t matchCase, std::wstring& result)
{
    if (!m_BSubstW || !m_BMatchW || !text || !pattern || HoldsDelimiter(pattern, patternLength) ||
        (!replacement && replacementLength))
        return 0;
    // The pointer arithmetic and comparisons that follow then have a real, empty range to work on.
    if (!replacement)
        replacement = L"";
    // Held across all pieces, since each one goes through m_subst and reads the library's output
    // from its handle.
    CSingleLock lock(m_lock);
    try {
        // The delimiter cannot stand in a command: each piece between them is expanded alone and
        // the delimiters put back between the expansions.
        std::wstring joined;
        const wchar_t* piece = replacement;
        const wchar_t* end = replacement + replacementLength;
        for (;;) {
            // With no delimiter left, stop is end and this piece is the last. An empty replacement
            // gives one empty piece, so the loop still runs once and still needs a match to
            // succeed.
            const wchar_t* stop = std::find(piece, end, kDelimiter);
            std::wstring expanded;
            // Every piece is expanded against the same text and start, so group references in any
            // of them refer to the same match. Pieces that differ need a compile each, because
            // m_subst holds one replacement at a time.
            if (!SubstituteOne(text, length, start, pattern, patternLength, piece,
                               static_cast<size_t>(stop - piece), matchCase, expanded))
                return 0;
            joined += expanded;
            if (stop == end)
                break;
            joined += kDelimiter;
            piece = stop + 1;
        }
        result.swap(joined);
        return 1;
    } catch (...) {
    }
    return 0;
}

bool CQVBregonig::IsValidPattern(const wchar_t* pattern)
{
    if (!m_BMatchW || !pattern)
        return false;
    // The validity command always ignores case: what compiles does not depend on it.
    const size_t length = std::wcslen(pattern);
    std::vector<wchar_t> command;
    if (!BuildMatchCommand(pattern, length, 0, command))
        return false;
    CSingleLock lock(m_lock);
    // A search that checks its pattern line by line pays no compile for it.
    if (m_match.handle && m_match.pattern.size() == length && std::equal(pattern, pattern + length, m_match.pattern.begin()))
        return true;
    // The message and handle are local, so a check leaves m_match, its handle and m_message as the
    // last search left them.
    wchar_t message[kMessageUnits] = {};
    QV_BREGEXP* handle = nullptr;
    const int result = m_BMatchW(command.data(), kDummyTarget, kDummyTarget + 1, &handle, message);
    if (handle && m_BRegfreeW)
        m_BRegfreeW(handle);
    return result >= 0;
}

HRESULT CQVBregonig::AddRule(const wchar_t* pattern, size_t patternLength)
{
    if (!m_BMatchW || !pattern)
        return E_FAIL;
    CSingleLock lock(m_lock);
    QV_BREGONIG_ENTRY rule;
    if (FAILED(CompileMatch(pattern, patternLength, 1, rule.command, &rule.handle)))
        return E_FAIL;
    // The kept copy ends at the first NUL, while the command above was built from the full length.
    rule.pattern.assign(pattern, std::find(pattern, pattern + patternLength, L'\0'));
    rule.matchCase = 1;
    // The entry has no destructor, so the local one still holds the same handle after the move and
    // nothing frees it twice. From here ClearRules is what gives it back; a destructor that freed
    // the handle would break this.
    m_rules.push_back(std::move(rule));
    return S_OK;
}

int32_t CQVBregonig::MatchRule(const wchar_t* text, size_t length, size_t startColumn, size_t ruleIndex,
                               size_t* matchStart, size_t* matchLength)
{
    if (!m_BMatchW || !text || length == 0 || startColumn >= length)
        return 0;
    CSingleLock lock(m_lock);
    // Tested under the lock, since another thread may have cleared or added rules after the caller
    // learned the count.
    if (ruleIndex >= m_rules.size())
        return 0;
    QV_BREGONIG_ENTRY& rule = m_rules[ruleIndex];
    try {
        // The search starts at the line's first unit and passes over matches before startColumn.
        // For "foo" in "  foo foo" with startColumn 3, the match at 2 is skipped, the search goes
        // on from 5 and the answer is 6 with length 3.
        int result = m_BMatchW(rule.command.data(), text, text + length, &rule.handle, m_message);
        while (result > 0) {
            size_t s = 0, e = 0;
            if (!ReadMatch(rule.handle, text, length, &s, &e))
                return 0;
            if (s >= startColumn) {
                *matchStart = s;
                *matchLength = e - s;
                return 1;
            }
            const size_t next = e > s ? e : e + 1;
            if (next > length)
                return 0;
            result = m_BMatchW(nullptr, text + next, text + length, &rule.handle, m_message);
        }
    } catch (...) {
    }
    return 0;
}

HRESULT CQVBregonig::ClearRules()
{
    CSingleLock lock(m_lock);
    // Without the free entry the rules stay listed and the caller gets E_FAIL.
    if (!m_BRegfreeW)
        return E_FAIL;
    // Emptying the vector alone would drop the handles without giving them back, so each entry is
    // freed first.
    for (QV_BREGONIG_ENTRY& rule : m_rules)
        FreeEntry(rule);
    m_rules.clear();
    return S_OK;
}

size_t CQVBregonig::GetRuleCount()
{
    // The count holds for the moment of the call only, which is why MatchRule checks its index
    // again.
    CSingleLock lock(m_lock);
    return m_rules.size();
}
