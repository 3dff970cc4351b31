// CQVPaintSV: the painter of separated values: a separator moves the pen to the start of the
// next column, and each column's text is cut at its right edge.
#pragma once
#include <cstdint>

#include "view/CQVPaintNoTurn.h"

class CQVDocument;

class CQVPaintSV : public CQVPaintNoTurn {
public:
    CQVPaintSV(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area, CQVFormat* format,
               int originX);

    void PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot) override;
    void PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    // One mark character, never a tab stop; a TAB separator jumps to the next column.
    void PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintEol(bool showMark, int* x, int* y, int kind) override;
    void PaintEof(bool draw, int* x, int* y) override;
    // Starts the line at column 0.
    void SetLine(int line) override;

    int GetColumn() const { return m_nColumn; }
    // Goes on in a column of the line set, as a walk resumed inside the line does.
    void SetColumn(int column);
    // Where the current column starts: the columns only go right, so once it is past the view's
    // right edge nothing more of the line shows. The farthest the pen reached counts from there.
    int GetColumnLeft() const { return m_columnLeft; }
    // Where a column starts with the widths as they are now.
    int ColumnLeft(int column) const;

private:
    // Cuts the canvas at the current column's right edge (none in the line's last column).
    void ClipColumn(int y);
    void JumpColumn(int* x);

    CQVDocument* m_pDocument;
    int32_t m_nColumn = 0;
    int32_t m_nColumnCount = 1;
    int m_columnLeft = 0;
    int32_t m_nMode;
    wchar_t m_separator;
    bool m_jumpEnabled = true;
    bool m_clipDirty = true;
};
