// QV_TEXT_POS: a position in a document as one view shows it, its orders, and the selection
// modes and states of a cursor.
#pragma once
#include <cstdint>

// Selection modes: only a caret, the text between anchor and caret, or the rectangle of display
// rows and columns between them.
enum : int32_t {
    QV_SELMODE_NONE = 0,
    QV_SELMODE_STREAM = 1,
    QV_SELMODE_BOX = 2,
};

// Selection states; reset to normal together with the mode whenever the selection is dropped.
enum : int32_t {
    QV_SELSTATE_NORMAL = 0,
    QV_SELSTATE_WORD = 1,       // a mouse drag extends by words
    QV_SELSTATE_LINE = 2,       // started by a press in the line-number margin
    QV_SELSTATE_BOX_EMPTY = 3,  // box mode armed, anchor and caret still together
    QV_SELSTATE_BOX = 4,        // a box exists, even one of zero width
};

struct QV_TEXT_POS {
    int32_t column = 0;  // UTF-16 index in the line
    int32_t line = 0;    // zero-based line index
    int32_t x = 0;       // display column in character cells
    int32_t subRow = 0;  // display row within a wrapped line
    int32_t goalX = 0;   // display column that vertical moves aim at

    // A box is made of display rows and columns, so box positions are equal by line, sub-row
    // and x; every other mode compares characters by line and column.
    bool IsEqual(const QV_TEXT_POS& other, int32_t selMode) const
    {
        if (selMode == QV_SELMODE_BOX)
            return line == other.line && subRow == other.subRow && x == other.x;
        return line == other.line && column == other.column;
    }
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

// -1, 0 or 1 by document order (line, then column).
inline int CompareStreamOrder(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    return IsTextPosBefore(a, b) ? -1 : IsTextPosBefore(b, a) ? 1 : 0;
}

// -1, 0 or 1 by display-row order (line, then sub-row).
inline int CompareRowOrder(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    if (a.line != b.line)
        return a.line < b.line ? -1 : 1;
    if (a.subRow != b.subRow)
        return a.subRow < b.subRow ? -1 : 1;
    return 0;
}
