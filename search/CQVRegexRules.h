// CQVRegexRules: a list of regular expressions compiled once for one owner (an outline's rules),
// then matched from any thread without a lock.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "search/QVRegexTraits.h"

// Compiled in the constructor and never changed afterwards: the expressions are only read, which
// the regex library allows from several threads at once, so a builder thread and the UI thread
// may match the same list together. Patterns compile case-sensitively in Perl syntax, as the
// built-in engine's rules do. Texts are UTF-16 runs with a length; positions are in units.
class CQVRegexRules {
public:
    explicit CQVRegexRules(const std::vector<std::wstring>& patterns);
    CQVRegexRules(const CQVRegexRules&) = delete;
    CQVRegexRules& operator=(const CQVRegexRules&) = delete;

    // Room for the results of one match, kept by a thread that matches many texts in a row: a
    // match given one does not allocate its own. Never shared between threads.
    class Scratch {
        friend class CQVRegexRules;
        boost::match_results<const wchar_t*> m_results;
    };

    size_t GetCount() const { return m_rules.size(); }
    // A pattern that did not compile leaves its place empty: it never matches.
    bool IsCompiled(size_t index) const { return index < m_rules.size() && m_rules[index] != nullptr; }
    bool AllCompiled() const { return m_compiled == m_rules.size(); }

    // The first match of the rule in text[start, length), the text seen as starting at start
    // ('^' matches there). False for an empty place, an index past the end or start >= length.
    bool Match(size_t index, const wchar_t* text, size_t length, size_t start, size_t* matchStart,
               size_t* matchLength, Scratch* scratch = nullptr) const;
    // The Perl-syntax format ($1, $&, ...) expanded against the first match in text[start,
    // length), cut at a NUL it may produce. False, with result untouched, when nothing matches.
    bool Expand(size_t index, const wchar_t* text, size_t length, size_t start, const std::wstring& format,
                std::wstring& result) const;

private:
    using Expression = boost::basic_regex<wchar_t, QVRegexTraits>;
    using Results = boost::match_results<const wchar_t*>;
    // The first match of the rule in text[start, length) into m; false when none (or the library
    // gives up on an expression too complex for the text).
    bool Search(size_t index, const wchar_t* text, size_t length, size_t start, Results& m) const;

    std::vector<std::unique_ptr<const Expression>> m_rules;
    size_t m_compiled = 0;
};
