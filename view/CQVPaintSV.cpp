// The separated-values painter: column starts from the document's column widths.
#include "view/CQVPaintSV.h"

#include <algorithm>

#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "view/CQVCanvas.h"

// Paints separated values on one row, moving the pen to the next column's start at each separator.
// SetLine comes before a line's pieces: it goes back to column 0 and reads how many columns the
// line has; SetColumn can then resume further in. Both, like a jump, mark the clip stale, and the
// next piece sets it through ClipColumn before the base class paints. Mode and separator are read
// once here, column positions on each use.
CQVPaintSV::CQVPaintSV(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area,
                       CQVFormat* format, int originX)
    : CQVPaintNoTurn(canvas, band, view, area, format, originX), m_pDocument(area->GetDocument()),
      m_nMode(m_pDocument->GetDisplayMode()), m_separator(m_pDocument->GetSeparator())
{
}

void CQVPaintSV::SetLine(int line)
{
    CQVPaintNoTurn::SetLine(line);
    m_nColumn = 0;
    m_columnLeft = m_nOriginX;
    m_clipDirty = true;
    const CQVLine* record = line >= 0 && line < m_pDocument->GetLineCount() ? m_pDocument->GetLine(line) : nullptr;
    m_nColumnCount = record ? std::max(record->GetColumnCount(), 1) : 1;
}

void CQVPaintSV::SetColumn(int column)
{
    m_nColumn = column;
    m_columnLeft = ColumnLeft(column);
    m_clipDirty = true;
}

int CQVPaintSV::ColumnLeft(int column) const
{
    // Positions are in character cells: position 12 with a cell of 8 and an origin of 5 gives 101.
    return m_nOriginX + m_pDocument->GetColumnX(std::min(column, m_pDocument->GetColumnCount())) * Cell();
}

void CQVPaintSV::ClipColumn(int y)
{
    if (!m_clipDirty)
        return;
    m_clipDirty = false;
    // In a line of 3 columns, column 2 is the last and has no right edge to cut at.
    if (m_nColumn + 1 >= m_nColumnCount) {
        m_pCanvas->SetClipRect(RECT{0, 0, 0, 0});
        return;
    }
    const int c = Cell();
    const int s = m_pDocument->GetColumnX(m_nColumn);
    const int e = m_pDocument->GetColumnX(m_nColumn + 1);
    if (s < e)
        m_pCanvas->SetClipRect(RECT{m_nOriginX + c * s, y, m_nOriginX + c * e, y + Pitch()});
}

void CQVPaintSV::JumpColumn(int* x)
{
    ++m_nColumn;
    const int columnX = m_pDocument->GetColumnX(m_nColumn);
    // Without a position the pen stays just after the separator, though the column still counts
    // on.
    if (columnX > 0) {
        *x = m_nOriginX + columnX * Cell();
        m_columnLeft = *x;
        SetFarthestX(*x);
    }
    m_clipDirty = true;
}

void CQVPaintSV::PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintText(draw, x, y, text, count, slot);
    // A separator jumps only as a piece of its own, not inside a longer piece.
    if (m_jumpEnabled && m_nMode != QV_DISPLAY_NORMAL && count == 1 && text[0] == m_separator)
        JumpColumn(x);
}

void CQVPaintSV::PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintSpace(showMark, x, y, text, count);
}

void CQVPaintSV::PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintWideSpace(showMark, x, y, text, count);
}

void CQVPaintSV::PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintControlChar(showMark, x, y, text, count);
}

void CQVPaintSV::PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    ClipColumn(*y);
    const TabPiece tab = GetTabPiece(*x, text, count);
    // PaintText must not take the mark for a separator and jump; the tab's own jump comes below.
    m_jumpEnabled = false;
    if (tab.length > 0)
        PaintText(showMark, x, y, tab.mark, 1, tab.slot);
    m_jumpEnabled = true;
    if (m_separator == L'\t')
        JumpColumn(x);
}

void CQVPaintSV::PaintEol(bool showMark, int* x, int* y, int kind)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintEol(showMark, x, y, kind);
}

void CQVPaintSV::PaintEof(bool draw, int* x, int* y)
{
    ClipColumn(*y);
    CQVPaintNoTurn::PaintEof(draw, x, y);
}
