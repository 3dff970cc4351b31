// Character classes of single UTF-16 units: the coarse class every word rule starts from,
// and the finer Japanese class that word selection uses inside runs of non-ASCII text.
#pragma once
#include <cstddef>
#include <cstdint>

// Coarse classes; callers compare with these values directly.
enum {
    QV_CHARCLASS_CONTROL = 0,
    QV_CHARCLASS_TAB = 2,
    QV_CHARCLASS_SPACE = 4,
    QV_CHARCLASS_WORD = 8,
    QV_CHARCLASS_PUNCT = 12,
    QV_CHARCLASS_WIDE = 30,
};

// Japanese classes, for characters whose coarse class is QV_CHARCLASS_WIDE.
enum {
    QV_JCLASS_SPACE = 0,
    QV_JCLASS_HIRAGANA = 1,
    QV_JCLASS_KATAKANA = 2,
    QV_JCLASS_DIGIT = 3,
    QV_JCLASS_LATIN = 4,
    QV_JCLASS_SYMBOL = 5,
    QV_JCLASS_BOX = 6,
    QV_JCLASS_PROLONGED = 7,
    QV_JCLASS_LOWLINE = 8,
    QV_JCLASS_GREEK = 9,
    QV_JCLASS_CYRILLIC = 10,
    QV_JCLASS_OTHER = 11,
};

// The coarse class of *p. Reads only that unit; a null pointer gives QV_CHARCLASS_CONTROL.
int GetCharClass(const wchar_t* p);
// The coarse class of text[index], except that a lone low surrogate (not after a high
// surrogate) at index > 0 gives QV_CHARCLASS_CONTROL, so it separates words. Reads
// text[index - 1] as well. A null text or a negative index gives QV_CHARCLASS_CONTROL.
int GetCharClassAt(const wchar_t* text, int index);
// The Japanese class of *p; a null pointer gives QV_JCLASS_OTHER.
int GetJapaneseCharClass(const wchar_t* p);
// Display cells of a run of units as the text width counts them: a tab moves on to the next
// multiple of tabWidth (taken as at least 1), the low half of a surrogate pair takes none, any
// other unit of class QV_CHARCLASS_WIDE two, every other unit one.
int32_t CountCells(const wchar_t* text, size_t length, int32_t tabWidth);
