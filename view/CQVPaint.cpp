// What every line painter shares: highlight lookup, runs, font styles, visibility, blanks.
#include "view/CQVPaint.h"

#include <algorithm>

#include "layout/CQVDocumentArea.h"
#include "layout/CQVMarkerRanges.h"
#include "layout/CQVRender.h"
#include "settings/CQVFormat.h"
#include "view/CQVCanvas.h"
#include "view/CQVEditorView.h"

CQVPaint::CQVPaint(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area, CQVFormat* format,
                   int originX)
    : m_pCanvas(canvas), m_pBand(band), m_pFormat(format), m_nOriginX(originX), m_clip{}, m_pView(view),
      m_pArea(area)
{
    // Without a render m_clip stays all zero, and IsVisible reads its zero width as no clip.
    if (CQVRender* render = view->GetRender())
        m_clip = render->GetClip();
    // Tabs and letter spacing are painted with the values layout uses, read once for the pass.
    if (m_pCanvas)
        m_pCanvas->BeginPass();
}

void CQVPaint::PaintEof(bool draw, int* x, int* y) { PaintText(draw, x, y, L"[EOF]", 5, 3); }

COLORREF CQVPaint::SetForeColor(COLORREF color)
{
    const COLORREF old = m_highlightText;
    m_highlightText = color;
    return old;
}

COLORREF CQVPaint::SetBackColor(COLORREF color)
{
    const COLORREF old = m_highlightBack;
    m_highlightBack = color;
    return old;
}

void CQVPaint::SetLine(int line) { m_nLine = line; }

int CQVPaint::SelectStyle(int slot)
{
    const int style = m_pFormat->GetFontStyle(slot);
    if (style != m_nCurrentStyle) {
        m_nCurrentStyle = style;
        m_hCurrentFont = m_pArea->GetFont(style);
    }
    return style;
}

bool CQVPaint::FindSpan(const wchar_t* p, int n, Span* span)
{
    CQVMarkerRanges& ranges = m_pView->GetMarkerRanges();
    bool found = ranges.GetHighlightList().QueryFirstSpan(p, n, &span->offset, &span->length, &span->slot);
    // Nothing can start earlier than offset 0 and a tie goes to this list, so the others need no
    // query.
    if (found && span->offset == 0)
        return true;
    CQVMarkerRangeList* others[] = {&ranges.GetSelectionList(), &ranges.GetAutoList(), &ranges.GetMarkerList()};
    for (CQVMarkerRangeList* list : others) {
        Span next;
        if (!list->QueryFirstSpan(p, n, &next.offset, &next.length, &next.slot))
            continue;
        // Example: a hit found at offset 6 and a marker at 2 with length 10. The marker wins and,
        // since its end 12 lies past 6, is cut to length 4; PaintRun asks again at 6, where the
        // hit then wins.
        if (!found || next.offset < span->offset) {
            // The earlier span gives way where the one it beat begins.
            if (found && next.offset + next.length > span->offset)
                next.length = span->offset - next.offset;
            *span = next;
            found = true;
        }
        if (span->offset == 0)
            break;
    }
    return found;
}

void CQVPaint::PaintRun(int* x, int* y, const wchar_t* text, int count, int slot)
{
    // Slot 0 replaces the run's own slot when flag 1 is not set. Highlight slots found below are
    // not put to this test.
    if (!m_pFormat->TestColorFlag(slot, 1))
        slot = 0;
    while (count > 0) {
        Span span;
        if (!FindSpan(text, count, &span)) {
            SelectStyle(slot);
            PaintText(true, x, y, text, count, slot);
            return;
        }
        if (span.offset > 0) {
            SelectStyle(slot);
            PaintText(true, x, y, text, span.offset, slot);
            text += span.offset;
            count -= span.offset;
        }
        // At least 1, so the loop moves on even for an empty span; at most count, so a span
        // reaching past the run is cut. With count 10 and a span at 4 of length 20, 4 characters
        // are painted plain and m is 6.
        const int m = std::min(std::max(span.length, 1), count);
        const COLORREF fore = SetForeColor(m_pView->GetItemTextColor(span.slot));
        // The background is asked for by line, so SetLine must come before the line's pieces.
        const COLORREF back = SetBackColor(m_pView->GetFormatColor(span.slot, m_nLine));
        SelectStyle(span.slot);
        PaintText(true, x, y, text, m, span.slot);
        SetForeColor(fore);
        SetBackColor(back);
        text += m;
        count -= m;
    }
}

// Touching edges count as outside: a row whose bottom is 40 is not visible in a band whose top is
// 40.
bool CQVPaint::IsVisible(const RECT& rect) const
{
    // A band repaint keeps the items of the rows outside it: a line that starts above the band
    // must not lay its upper rows out a second time.
    if (m_pBand && (rect.bottom <= m_pBand->top || m_pBand->bottom <= rect.top))
        return false;
    if (m_clip.right == m_clip.left)
        return true;
    RECT meet;
    return IntersectRect(&meet, &m_clip, &rect) != FALSE;
}

int CQVPaint::MeasurePiece(const wchar_t* text, int count)
{
    if (count <= 0)
        return 0;
    // The first character decides for the whole piece, so the caller must not mix tabs with other
    // text.
    if (text[0] == L'\t')
        return count * m_pCanvas->MeasureCharSpaced(text, count);
    int* advances = CQVDocumentArea::GetWidthBuffer(count);
    return m_pCanvas->MeasureRunSpaced(m_zeroWidthMarks, text, count, advances);
}

void CQVPaint::AddBlank(Mark mark, bool showMark, const RECT& rect, const wchar_t* text, int count)
{
    if (!IsVisible(rect))
        return;
    Span span;
    // A highlight found in the piece colours the whole rectangle, also when showMark is off.
    if (FindSpan(text, count, &span))
        m_pCanvas->AddBackRect(rect, m_pView->GetFormatColor(span.slot, m_nLine));
    if (!showMark)
        return;
    switch (mark) {
    case Mark::Space:
        m_pCanvas->AddSpaceMark(rect.left, rect.top);
        break;
    case Mark::WideSpace:
        m_pCanvas->AddWideSpaceMark(rect.left, rect.top);
        break;
    case Mark::Control:
        m_pCanvas->AddControlMark(rect.left, rect.top);
        break;
    }
}

const wchar_t* CQVPaint::TabMark(int* length) const
{
    const std::wstring& mark = m_pView->GetTabMark();
    *length = static_cast<int>(mark.size());
    return mark.c_str();
}

CQVPaint::TabPiece CQVPaint::GetTabPiece(int x, const wchar_t* text, int count)
{
    // Both values are kept at 1 or more because they are divisors below.
    const int c = std::max(m_pArea->GetCharWidth(), 1);
    const int t = std::max(m_pCanvas->PassSpacing().tabWidth, 1);
    // Example: origin 5, c 10, t 8 and x 135 give column 13. 13 % 8 = 5 leaves 3 columns, so the
    // mark is cut to at most 3 characters, and the stop is 5 + 2 * 8 * 10 = 165. With the pen on
    // that stop the remainder is 0 and the tab has all 8 columns.
    const int d = (x - m_nOriginX) / c;
    TabPiece piece{};
    piece.mark = TabMark(&piece.length);
    piece.length = std::min(t - d % t, piece.length);
    Span span;
    piece.slot = FindSpan(text, count, &span) ? span.slot : 1;
    piece.stop = m_nOriginX + (d / t + 1) * t * c;
    return piece;
}
