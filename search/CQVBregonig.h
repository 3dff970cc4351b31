// CQVBregonig: the adapter over the outside regular-expression library ("bregonig.dll" in the
// program folder): it loads the library, turns the editor's requests into the library's command
// texts, keeps the compiled expressions and reads the matches back as positions and lengths. It
// answers the same operations as the built-in engine (CQVRegex), with the same arguments.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "base/StartupStatics.h"

// The record the library keeps for one compiled expression, in the layout it publishes for
// 64-bit programs. The adapter reads the output range, the match arrays and the group count and
// writes nothing; it checks every pointer it reads against the text it gave before using it.
struct QV_BREGEXP {
    const wchar_t* outp;     // substituted output: start
    const wchar_t* outendp;  //                      end
    int splitctr;
    const wchar_t** splitp;
    INT_PTR rsv1;
    wchar_t* parap;
    wchar_t* paraendp;
    wchar_t* transtblp;
    wchar_t** startp;        // match starts; [0] the whole match, then the groups
    wchar_t** endp;          // match ends
    int nparens;             // parenthesised groups
};

// The library's entry points. Every call gets a message buffer of kMessageUnits units last.
using QV_BMATCH = int (*)(const wchar_t* command, const wchar_t* target, const wchar_t* targetEnd,
                          QV_BREGEXP** handle, wchar_t* message);
using QV_BMATCH_EX = int (*)(const wchar_t* command, const wchar_t* textStart, const wchar_t* target,
                             const wchar_t* targetEnd, QV_BREGEXP** handle, wchar_t* message);
using QV_BREGFREE = void (*)(QV_BREGEXP* handle);
using QV_BREGEXP_VERSION = const wchar_t* (*)();

// One compiled expression with the texts it was made from.
struct QV_BREGONIG_ENTRY {
    std::wstring pattern;
    std::wstring replacement;  // empty for match expressions and rules
    int32_t matchCase = 0;
    std::vector<wchar_t> command;  // the text given to the library, NUL-terminated
    QV_BREGEXP* handle = nullptr;  // the library's; given back with BRegfreeW
};

// Threads: one object serves every UI thread and the search workers. m_lock guards the match
// and substitution entries, the rules and every call into the library: each operation holds it
// for its whole run. Results leave the adapter as copies made under the lock. The entry points,
// the module and the version are set in the constructor and only read afterwards.
//
// Texts are UTF-16 runs with a length; positions and lengths are in units. The library's command
// texts put U+00FF between their parts, so a pattern that holds U+00FF is refused (it never
// compiles, finds nothing and counts as invalid); a replacement that holds it is expanded piece
// by piece around it.
class CQVBregonig {
public:
    static constexpr size_t kMessageUnits = 80;
    static constexpr wchar_t kDelimiter = 0x00FF;

    // Loads the library at the full path (from its own folder and the system folder only) and
    // binds its entry points; a failure leaves the module or the entry null.
    explicit CQVBregonig(const std::wstring& dllPath);
    ~CQVBregonig();
    CQVBregonig(const CQVBregonig&) = delete;
    CQVBregonig& operator=(const CQVBregonig&) = delete;

    // The process's adapter over GetDllPath, made on first use from any thread.
    static CQVBregonig* GetInstance();
    // Makes the adapter (allocated with new) the process's one, in place of any other.
    static void Install(CQVBregonig* adapter);
    // Deletes the process's adapter (its rules and expressions first) and unloads the library.
    static void DestroyInstance();
    // The program folder followed by "bregonig.dll".
    static std::wstring GetDllPath();

    // Whether the library may serve the process in place of the built-in engine: it loaded, it
    // has its match, substitution, free and version entries, and it gives a version text.
    bool IsUsable() const;
    bool HasEntry(const char* name) const;
    // The library's version text; empty when it gives none.
    const std::wstring& GetVersion() const { return m_version; }

    // The command texts, NUL-terminated: match "m" D pattern D "k" ["i"] "m", substitution
    // "s" D pattern D replacement D "k" ["i"] "m" (D = U+00FF; "i" when case is ignored); never
    // "g": one substitution replaces the first match only. False, with command untouched, when
    // a text holds the delimiter.
    static bool BuildMatchCommand(const wchar_t* pattern, size_t patternLength, int32_t matchCase,
                                  std::vector<wchar_t>& command);
    static bool BuildSubstCommand(const wchar_t* pattern, size_t patternLength, const wchar_t* replacement,
                                  size_t replacementLength, int32_t matchCase, std::vector<wchar_t>& command);

    // The engine operations (see CQVRegex for the common contract). A search that meets a match
    // it cannot take moves on from the match's end, and one unit further after an empty match.
    int32_t Search(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern, size_t patternLength,
                   int32_t matchCase, int32_t wholeWord, size_t* matchStart, size_t* matchLength);
    int32_t SearchBackward(const wchar_t* text, size_t length, size_t upper, size_t lower, const wchar_t* pattern,
                           size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchStart,
                           size_t* matchLength);
    // The expanded replacement of the first match at or after start, cut at a NUL it may hold.
    // 1 with the text in result; 0 with result untouched when nothing was replaced.
    int32_t Substitute(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                       size_t patternLength, const wchar_t* replacement, size_t replacementLength, int32_t matchCase,
                       std::wstring& result);
    bool IsValidPattern(const wchar_t* pattern);

    // Outline rules, compiled case-sensitively, addressed by index from 0. The library sees the
    // whole line, so '^' means the line's start, whatever the start column.
    HRESULT AddRule(const wchar_t* pattern, size_t patternLength);
    int32_t MatchRule(const wchar_t* text, size_t length, size_t startColumn, size_t ruleIndex, size_t* matchStart,
                      size_t* matchLength);
    HRESULT ClearRules();
    size_t GetRuleCount();

private:
    // Calls the match entry from `from` on: with the command text to compile or renew the handle,
    // null to search again with it; the Ex form keeps the text before `from` visible.
    int CallMatch(const wchar_t* command, const wchar_t* text, size_t from, size_t length, QV_BREGEXP** handle,
                  wchar_t* message);
    // The whole match of the handle as positions in text[0, length]; false when the library
    // handed back pointers outside it.
    static bool ReadMatch(const QV_BREGEXP* handle, const wchar_t* text, size_t length, size_t* start, size_t* end);
    HRESULT CompileMatch(const wchar_t* pattern, size_t patternLength, int32_t matchCase,
                         std::vector<wchar_t>& command, QV_BREGEXP** handle);
    // The match entry for the pattern and case, compiled when its key differs; null when the
    // pattern does not compile.
    QV_BREGONIG_ENTRY* GetMatchPattern(const wchar_t* pattern, size_t patternLength, int32_t matchCase);
    HRESULT CompileSubst(const wchar_t* pattern, size_t patternLength, const wchar_t* replacement,
                         size_t replacementLength, int32_t matchCase, std::vector<wchar_t>& command,
                         QV_BREGEXP** handle);
    QV_BREGONIG_ENTRY* GetSubstPattern(const wchar_t* pattern, size_t patternLength, const wchar_t* replacement,
                                       size_t replacementLength, int32_t matchCase);
    // One substitution of a replacement without the delimiter (the lock held).
    int32_t SubstituteOne(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                          size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                          int32_t matchCase, std::wstring& result);
    void FreeEntry(QV_BREGONIG_ENTRY& entry);

    QV_BMATCH m_BMatchW = nullptr;
    QV_BMATCH m_BSubstW = nullptr;
    QV_BMATCH_EX m_BMatchExW = nullptr;
    QV_BMATCH_EX m_BSubstExW = nullptr;
    QV_BREGFREE m_BRegfreeW = nullptr;
    QV_BREGEXP_VERSION m_BRegexpVersionW = nullptr;
    HMODULE m_hModule = nullptr;
    std::wstring m_version;
    wchar_t m_message[kMessageUnits] = {};
    std::vector<QV_BREGONIG_ENTRY> m_rules;
    QV_BREGONIG_ENTRY m_match;
    QV_BREGONIG_ENTRY m_subst;
    CQVCriticalSection m_lock;
};
