// The no-wrap painter: pieces side by side on one row.
#include "view/CQVPaintNoTurn.h"

#include <algorithm>

#include "layout/CQVDocumentArea.h"
#include "view/CQVCanvas.h"

// Paints the pieces of an unwrapped line along one row. The text, blank and tab methods take the
// pen in x and y and move x past the piece, drawn or not, so hidden pieces still keep their room;
// y stays as it was. Blanks and control characters share PaintBlank, and a tab borrows PaintText
// for its mark. m_farthest keeps the rightmost x reached, and a line end leaves the pen alone.
int CQVPaintNoTurn::Pitch() const { return m_pArea->GetPitch(); }

int CQVPaintNoTurn::LineHeight() const { return m_pArea->GetLineHeight(); }

int CQVPaintNoTurn::Cell() const { return std::max(m_pArea->GetCharWidth(), 1); }

void CQVPaintNoTurn::PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot)
{
    const int w = MeasurePiece(text, count);
    // A clip whose left and right are equal counts as none. With a left edge of 100, a piece from
    // 40 to 90 is skipped.
    const bool leftOfClip = m_clip.right != m_clip.left && *x + w < m_clip.left;
    if (!leftOfClip && draw) {
        const RECT r{*x, *y, *x + w, *y + Pitch()};
        if (IsVisible(r))
            m_pCanvas->AddText(r, text, count, slot, m_zeroWidthMarks);
    }
    *x += w;
    m_farthest = std::max(m_farthest, *x);
}

void CQVPaintNoTurn::PaintBlank(Mark mark, int width, bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    AddBlank(mark, showMark, RECT{*x, *y, *x + width, *y + LineHeight()}, text, count);
    *x += width;
    m_farthest = std::max(m_farthest, *x);
}

void CQVPaintNoTurn::PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlank(Mark::Space, MeasurePiece(text, count), showMark, x, y, text, count);
}

void CQVPaintNoTurn::PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlank(Mark::WideSpace, MeasurePiece(text, count), showMark, x, y, text, count);
}

void CQVPaintNoTurn::PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    PaintBlank(Mark::Control, Cell(), showMark, x, y, text, count);
}

void CQVPaintNoTurn::PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count)
{
    // The stop is worked out before the mark is painted, because PaintText moves x by the mark's
    // own width.
    const TabPiece tab = GetTabPiece(*x, text, count);
    if (tab.length > 0)
        PaintText(showMark, x, y, tab.mark, tab.length, tab.slot);
    *x = tab.stop;
    m_farthest = std::max(m_farthest, *x);
}

void CQVPaintNoTurn::PaintEol(bool showMark, int* x, int* y, int kind)
{
    const RECT r{*x, *y, *x + Cell(), *y + LineHeight()};
    if (showMark && IsVisible(r))
        m_pCanvas->AddEolMark(*x, *y, kind);
}
