// The wrapping painter: rows end at the wrap column, by the same rule as the layout's rows.
#include "view/CQVPaintTurn.h"

#include <algorithm>

#include "text/CodeConv.h"

#include "layout/CQVDocumentArea.h"
#include "view/CQVCanvas.h"

// Paints a line over several rows, each ending at a right edge fixed here from the origin, the
// cell width and the wrap column. A piece that passes the edge sends the pen through NextRow, so x
// and y come back on the row where the next piece goes on. The pen moves for pieces that are not
// drawn too, which keeps the rows the same with marks shown or hidden.
CQVPaintTurn::CQVPaintTurn(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area,
                           CQVFormat* format, int originX)
    : CQVPaint(canvas, band, view, area, format, originX), m_nPitch(area->GetPitch()),
      m_nCell(std::max(area->GetCharWidth(), 1)), m_nRight(originX + m_nCell * area->GetWrapColumn())
{
}

void CQVPaintTurn::NextRow(int* x, int* y) const
{
    *x = m_nOriginX;
    *y += m_nPitch;
}

void CQVPaintTurn::PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot)
{
    while (count > 0) {
        int sum = 0;
        int n = 0;
        while (n < count) {
            // A combining mark takes no room of its own, as in the layout's rows.
            const int advance = m_zeroWidthMarks && IsCombiningChar(text + n, static_cast<size_t>(count - n))
                                    ? 0
                                    : m_pCanvas->MeasureCharSpaced(text + n, count - n);
            // With the edge at 100, characters 30 wide starting at 10 fit three times, the third
            // ending exactly on the edge. The first one at the origin goes in however wide it is;
            // otherwise the outer loop would never end.
            if (*x + sum + advance > m_nRight && !(n == 0 && *x == m_nOriginX))
                break;
            sum += advance;
            ++n;
        }
        // n is 0 when nothing fits behind earlier pieces; then just the row changes.
        if (n > 0) {
            const RECT r{*x, *y, *x + sum, *y + m_nPitch};
            if (draw && IsVisible(r))
                m_pCanvas->AddText(r, text, n, slot, m_zeroWidthMarks);
            *x += sum;
            text += n;
            count -= n;
        }
        if (count > 0)
            NextRow(x, y);
    }
}

void CQVPaintTurn::PaintBlanks(Mark mark, bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    for (int i = 0; i < count; ++i) {
        const int advance = mark == Mark::Control ? m_nCell : m_pCanvas->MeasureCharSpaced(text + i, count - i);
        if (*x + advance > m_nRight && *x != m_nOriginX)
            NextRow(x, y);
        AddBlank(mark, showMark, RECT{*x, *y, *x + advance, *y + m_nPitch}, text + i, 1);
        *x += advance;
    }
}

void CQVPaintTurn::PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlanks(Mark::Space, showMark, x, y, text, count);
}

void CQVPaintTurn::PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlanks(Mark::WideSpace, showMark, x, y, text, count);
}

void CQVPaintTurn::PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlanks(Mark::Control, showMark, x, y, text, count);
}

void CQVPaintTurn::PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    // An earlier piece may have ended right at the edge, so the stop is reckoned from the new
    // row's start.
    if (*x >= m_nRight)
        NextRow(x, y);
    const TabPiece tab = GetTabPiece(*x, text, count);
    if (tab.length > 0 && showMark) {
        const int width = MeasurePiece(tab.mark, tab.length);
        // The mark's rectangle is cut at the edge, not wrapped; the pen goes by the stop, not by
        // the mark's width.
        const RECT r{*x, *y, std::min(m_nRight, *x + width), *y + m_nPitch};
        if (IsVisible(r))
            m_pCanvas->AddText(r, tab.mark, tab.length, tab.slot, m_zeroWidthMarks);
    }
    *x = tab.stop;
    if (*x >= m_nRight)
        NextRow(x, y);
}

void CQVPaintTurn::PaintEol(bool showMark, int* x, int* y, int kind)
{
    if (*x + m_nCell > m_nRight)
        NextRow(x, y);
    const RECT r{*x, *y, *x + m_nCell, *y + m_nPitch};
    if (showMark && IsVisible(r))
        m_pCanvas->AddEolMark(*x, *y, kind);
}
