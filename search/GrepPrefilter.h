// The byte-level first pass of a folder search: a text that every match of the search holds is
// put into a file's character code and sought in the file's raw bytes, so that only the lines
// that hold it are decoded and searched. It can only pass lines over, never decide a match: a
// byte hit may be a false one (the trail byte of a Shift_JIS or EUC-JP character and the bytes
// after it, a UTF-16 unit read off its alignment), so every line with a hit is searched whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct QV_GREP_OPTIONS;

// The runs of characters that every match of the regular expression holds, as far as they can
// be told for certain: literal characters at the top level of the pattern, each run ending where
// something else (a class, a group, an escape that is no literal, a quantifier) stands. None at
// all when the pattern holds what could change that: alternation at the top level, a mode switch
// or other "(?" form besides the plain group and the look-arounds, quoting, numbered and named
// escapes, or a brace that is no quantifier.
std::vector<std::wstring> GetRequiredRegexRuns(const std::wstring& pattern);

// The runs every match of the search holds: the searched text itself, or those of the
// expression with the built-in engine, then cut where a character folds with any other than its
// ASCII partner. None with the outside engine, whose syntax and folding are its own.
std::vector<std::wstring> GetSoughtRuns(const QV_GREP_OPTIONS& options);

// Immutable once made; Find runs on any thread.
class CQVGrepPrefilter {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // The longest stretch of the runs whose characters the reader of the code reads from one
    // sequence of bytes each (EncodeSoughtChar). foldAscii: ASCII letters match in either case,
    // as the searches without match-case fold them.
    CQVGrepPrefilter(const std::vector<std::wstring>& runs, int code, bool foldAscii);

    bool IsUsable() const { return !m_needle.empty(); }
    int GetCode() const { return m_code; }
    // The first hit that starts in [from, limit) and ends within size, or npos. In UTF-16 a hit
    // starts at an even offset.
    size_t Find(const uint8_t* data, size_t size, size_t from, size_t limit) const;

private:
    int m_code;
    size_t m_alignment = 1;
    std::string m_needle;  // folded with m_fold
    uint8_t m_fold[256];
    uint8_t m_other[256];  // the byte other than itself that folds to a folded byte, or itself
};
