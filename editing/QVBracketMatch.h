// Matching brackets: the four pairs "()", "[]", "{}" and "<>", and the search for a bracket's
// partner that both the cursor's bracket commands and a view's bracket highlight use.
#pragma once
#include <cstdint>

#include "document/QVTextPos.h"

class CQVDocument;

enum {
    QV_BRACKET_NONE = 0,     // no partner in the document
    QV_BRACKET_FOUND = 1,
    QV_BRACKET_GAVE_UP = 2,  // the line limit was reached first
};

// The partner of a bracket character, 0 for any other character; opening tells which side it is.
wchar_t GetBracketPartner(wchar_t c, bool* opening);

// The partner of the bracket at (line, column): an opening bracket is followed forwards, a closing
// one backwards, counting only characters with the bracket's comment status (both inside a
// comment or both outside; strings do not count). lineLimit bounds the lines read beyond the
// bracket's own (-1: up to the document's end), so that a view can afford the search on every
// caret move: an unmatched bracket in a long file then costs lineLimit lines, not the whole
// document. Takes the document lock; attributes are parsed only for lines that hold one of the
// two characters.
int FindBracketPartner(CQVDocument* document, int32_t line, int32_t column, int32_t lineLimit,
                       QV_TEXT_POS* partner);
