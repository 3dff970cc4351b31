// CQVRegexRules: compiling the list and the two reads of a match.
#include "search/CQVRegexRules.h"
#include <cwchar>

// Compiles the owner's patterns once and answers matches from them. Each pattern keeps the place
// of its index: an empty or failing one leaves a null there, so {"a", "", "("} gives three places
// with m_compiled at 1, and AllCompiled is false. Match and Expand both go through Search, which
// refuses unusable places and turns a library error into a plain miss.
CQVRegexRules::CQVRegexRules(const std::vector<std::wstring>& patterns)
{
    m_rules.reserve(patterns.size());
    for (const std::wstring& p : patterns) {
        std::unique_ptr<const Expression> rule;
        if (!p.empty()) {
            try {
                rule = std::make_unique<const Expression>(p.data(), p.data() + p.size(), boost::regex_constants::perl);
                ++m_compiled;
            } catch (...) {
                rule.reset();
            }
        }
        m_rules.push_back(std::move(rule));
    }
}

bool CQVRegexRules::Search(size_t index, const wchar_t* text, size_t length, size_t start, Results& m) const
{
    if (!IsCompiled(index) || !text || start >= length)
        return false;
    try {
        // The library sees text + start as its beginning, so positions in m count from there and
        // Match adds start back: with start 4, a match at position 2 is reported at 6.
        return boost::regex_search(text + start, text + length, m, *m_rules[index]);
    } catch (...) {
        return false;
    }
}

bool CQVRegexRules::Match(size_t index, const wchar_t* text, size_t length, size_t start, size_t* matchStart,
                          size_t* matchLength, Scratch* scratch) const
{
    Results own;
    Results& m = scratch ? scratch->m_results : own;
    if (!Search(index, text, length, start, m))
        return false;
    *matchStart = start + static_cast<size_t>(m.position());
    *matchLength = static_cast<size_t>(m.length());
    return true;
}

bool CQVRegexRules::Expand(size_t index, const wchar_t* text, size_t length, size_t start, const std::wstring& format,
                           std::wstring& result) const
{
    Results m;
    if (!Search(index, text, length, start, m))
        return false;
    try {
        std::wstring expanded = m.format(format, boost::regex_constants::format_default);
        // Cuts at the first NUL. The swap comes after everything that can throw, so a failure
        // leaves result untouched.
        expanded.resize(std::wcslen(expanded.c_str()));
        result.swap(expanded);
        return true;
    } catch (...) {
        return false;
    }
}
