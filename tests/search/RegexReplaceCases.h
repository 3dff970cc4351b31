// The replacement formats both regular-expression engines must expand alike (the built-in one
// and the adapter over the outside library): one table, each engine's test runs it.
#pragma once
#include <cwchar>
#include <string>

struct RegexReplaceCase {
    const wchar_t* text;
    size_t start;
    const wchar_t* pattern;
    const wchar_t* replacement;
    const wchar_t* expected;  // "<none>" when the engine answers 0
};

inline const RegexReplaceCase kRegexReplaceCases[] = {
    {L"cat-dog", 0, L"(\\w+)-(\\w+)", L"$2 $1", L"dog cat"},
    {L"cat-dog", 0, L"(\\w+)-(\\w+)", L"${2}x", L"dogx"},
    {L"abc", 1, L"(b)", L"[$1]", L"[b]"},
    {L"a cat", 0, L"cat", L"[$&]", L"[cat]"},
    // Without groups the expansion counts all the same: "$&" is the match.
    {L"abc", 1, L"b", L"[$&]", L"[b]"},
    {L"a cat", 0, L"cat", L"\\U$&", L"CAT"},
    {L"a \xFF43" L"at", 0, L"\xFF43" L"at", L"\\U$&", L"\xFF23" L"AT"},  // full width too
    {L"a CAT", 0, L"CAT", L"\\L$&\\E!", L"cat!"},
    {L"a cat", 0, L"cat", L"\\u$&", L"Cat"},
    {L"a cat", 0, L"cat", L"$$", L"$"},
    {L"a cat", 0, L"cat", L"<$`|$'>", L"<a |>"},
    {L"a cat", 0, L"cat", L"x\\ty", L"x\ty"},
    {L"a cat", 0, L"cat", L"", L""},
    {L"cat cat", 1, L"cat", L"$&2", L"cat2"},    // the first match at or after start
    {L"cat cat", 5, L"cat", L"dog", L"<none>"},  // no match begins there: untouched
    {L"", 0, L"^$", L"x", L"x"},                 // an empty line has its empty match
    {L"cat", 0, L"(", L"dog", L"<none>"},
    {L"Cat", 0, L"cat", L"dog", L"<none>"},
};
