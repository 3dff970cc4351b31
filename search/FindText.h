// The search primitive every search comes down to: plain forward and backward scans of one
// run of text with case folding and the whole-word rule, the hand-over of regular expressions
// to the process's engine, and the file-name wildcard matcher.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Positions and lengths are in UTF-16 units; "not found" is QV_NOT_FOUND (all ones).
constexpr size_t QV_NOT_FOUND = static_cast<size_t>(-1);

// Plain scans touch only their arguments and run on any thread. Without matchCase only the
// ASCII letters fold. The plain whole-word rule refuses a match that continues a run of word
// characters (QV_CHARCLASS_WORD) at either end. An empty pattern finds nothing.
//
// The first match that begins at or after start, or QV_NOT_FOUND; *matchLength then holds its
// length (a regular expression may give an empty match).
size_t FindTextForward(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                       size_t patternLength, int32_t matchCase, int32_t wholeWord, int32_t regex,
                       size_t* matchLength);
// The last match that ends at or before start. A plain match needs only its last unit at or
// after lower; a regular-expression match must begin at or after lower.
size_t FindTextBackward(const wchar_t* text, size_t length, size_t start, size_t lower, const wchar_t* pattern,
                        size_t patternLength, int32_t matchCase, int32_t wholeWord, int32_t regex,
                        size_t* matchLength);

// The regular-expression forms: a pattern that does not compile finds nothing. Unlike the plain
// scans they find an empty match at the very end of the text (CQVRegex::Search). Which text a
// document line gives them, with or without its line end, is CQVLineSubject's.
size_t FindRegexForward(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                        size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchLength);
size_t FindRegexBackward(const wchar_t* text, size_t length, size_t start, size_t lower, const wchar_t* pattern,
                         size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchLength);

// The replacement for the match that begins at start, expanded by the process's engine in its
// format syntax; the result is an owned copy. False, with result untouched, when no match of a
// scan of the text begins there (callers put the raw replacement in result first).
bool ExpandRegexReplacement(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                            size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                            int32_t matchCase, std::wstring& result);
// The whole-word test of regular-expression matches: each end stands at the text's edge or
// where the character class (GetCharClass) changes, whatever the classes are. Nothing past the
// length is read.
bool IsWholeWordMatch(const wchar_t* text, int32_t length, int32_t position, size_t matchLength);

// Whether the process's regular-expression engine compiles the pattern (NUL-terminated).
bool IsValidRegexPattern(const wchar_t* pattern);

// The whole name against the pattern: '*' any run, '?' one character other than '.', ASCII
// letters without case, everything else exactly. Time is bounded by pattern length times
// name length. Null arguments never match.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* name);
