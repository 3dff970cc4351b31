// QV_TEXT_POS: a position in a document as one view shows it, and its ordering.
#pragma once
#include <cstdint>

struct QV_TEXT_POS {
    int32_t column = 0;  // UTF-16 index in the line
    int32_t line = 0;    // zero-based line index
    int32_t x = 0;       // display column in character cells
    int32_t subRow = 0;  // display row within a wrapped line
    int32_t goalX = 0;   // display column that vertical moves aim at
};

// A position as the document's primitives report it: x equal to the column, no sub-row.
inline QV_TEXT_POS MakeTextPos(int32_t column, int32_t line)
{
    QV_TEXT_POS p;
    p.column = column;
    p.line = line;
    p.x = column;
    return p;
}

// Document order: by line, then column.
inline bool IsTextPosBefore(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}
