// The bands around the text: the line-number gutter, the ruler (or the column header of
// separated values), the wrap guide and the column and row guides.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVRender.h"
#include "settings/CQVFormat.h"
#include "view/CQVCanvas.h"

namespace {

// Zero and negative counts give 0 digits because the loop never runs; UpdateGutterWidth raises
// that to its minimum. 1234 takes four divisions and gives 4.
int CountDigits(int n)
{
    int digits = 0;
    for (; n > 0; n /= 10)
        ++digits;
    return digits;
}

}  // namespace

// Returns true just when the gutter's width changed, which tells the caller that the text's left
// edge moved. With 8-pixel cells, 300 lines count as 4 digits and give 8 * 5 - 1 = 39; 12,345
// lines give 8 * 6 - 1 = 47. A hidden gutter has width 0, and PaintLineNumbers then paints
// nothing.
bool CQVEditorView::UpdateGutterWidth()
{
    const CQVFormat* format = GetPaintFormat();
    const int lineCount = m_pDocument ? m_pDocument->GetLineCount() : 0;
    // The minimum of four keeps the text from shifting while a document grows to 9,999 lines.
    // PaintLineNumbers aligns by this count, so it is stored even when the width stays the same.
    m_lineNumberDigits = std::max(CountDigits(lineCount), 4);
    const int width =
        format && format->IsColorFlagSet(QV_ITEM_LINE_NUMBER, 1) ? GetCellWidth() * (m_lineNumberDigits + 1) - 1 : 0;
    if (width == m_textLeft)
        return false;
    m_textLeft = width;
    return true;
}

// A height of 0 makes PaintRuler draw nothing. The metrics and digit width are cleared before
// measuring, so without a screen device context they stay 0, and PaintRuler then uses the cell
// width for a digit.
void CQVEditorView::UpdateRulerHeight()
{
    const CQVFormat* format = GetPaintFormat();
    m_rulerHeight = format && format->IsColorFlagSet(QV_ITEM_RULER, 1) ? m_rulerOption + 4 : 0;
    m_rulerMetrics = TEXTMETRICW{};
    m_rulerDigitWidth = 0;
    HFONT font = m_pArea ? m_pArea->GetFont(CQVDocumentArea::kRulerFont) : nullptr;
    if (HDC screen = GetDC(nullptr)) {
        HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
        GetTextMetricsW(screen, &m_rulerMetrics);
        SIZE digit{};
        if (GetTextExtentPoint32W(screen, L"0", 1, &digit))
            m_rulerDigitWidth = digit.cx;
        if (old)
            SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
    }
}

void CQVEditorView::PaintColumnGuides()
{
    if (m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL)
        return;
    CQVFormat* format = GetPaintFormat();
    const RECT clip = m_pRender->GetClip();
    const int cell = GetCellWidth();
    const int lineHeight = GetLineHeight();
    const int textTop = m_topMargin + m_rulerHeight;
    if (format->IsColorFlagSet(QV_ITEM_COLUMN_GUIDE, 1)) {
        m_pRender->SelectPen(11);
        m_pRender->SelectPenColor(format->GetBackColor(QV_ITEM_COLUMN_GUIDE));
        const int first = GetFirstColumn();
        const int visible = m_clientWidth / std::max(cell, 1) + 1;
        // From the first column that ends in view: a view far to the right walks no columns
        // left of it.
        const int32_t count = m_pDocument->GetColumnCount();
        for (int32_t column = m_pDocument->FindColumnEndingFrom(first); column < count; ++column) {
            const int end = m_pDocument->GetColumnX(column + 1);
            if (end > first + visible)
                break;
            const int x = m_textLeft + end * cell;
            m_pRender->DrawLine(x, std::max<int>(clip.top, textTop), x, clip.bottom);
        }
    }
    // With a line height of 0, y would stand still in the loop below and the loop would never end.
    if (format->IsColorFlagSet(QV_ITEM_ROW_GUIDE, 1) && lineHeight > 0) {
        m_pRender->SelectPen(12);
        m_pRender->SelectPenColor(format->GetBackColor(QV_ITEM_ROW_GUIDE));
        const POINT origin = m_pRender->GetOrigin();
        // Each guide lies on the last pixel line of its row: with textTop 20 and rows of 16, at
        // 35, 51 and 67. Subtracting the origin's x cancels the sideways scroll, so the lines
        // start beside the gutter.
        for (int y = textTop + lineHeight - 1; y < clip.bottom; y += lineHeight)
            m_pRender->DrawLine(m_leftMargin + m_textLeft - origin.x + 1, y, clip.right - origin.x, y);
    }
}

void CQVEditorView::DrawCells(CQVRender& render, const RECT& rect, const std::wstring& text, int cell)
{
    // Digit by digit: a back end that keeps what it laid out keeps ten digits, where every new
    // number would be laid out afresh (paging shows a screenful of new ones).
    const int length = std::min(static_cast<int>(text.size()), 16);
    for (int i = 0; i < length; ++i) {
        RECT r = rect;
        r.left += i * cell;
        render.DrawString(&r, text.c_str() + i, 1, &cell);
    }
}

void CQVEditorView::PaintWrapGuide()
{
    if (!m_pArea->IsWrapping())
        return;
    // x is in the text's coordinates, onScreen in the window's. With the text at 39, wrap column
    // 80, 8-pixel cells and an origin of -100, x is 679 and onScreen 579. The visibility test
    // needs onScreen, but DrawLine takes x, to which the origin still applies.
    const int x = m_textLeft + m_pArea->GetWrapColumn() * GetCellWidth();
    const int onScreen = x + m_pRender->GetOrigin().x;
    if (onScreen <= 0 || onScreen >= m_clientWidth)
        return;
    m_pRender->SelectPen(3);
    m_pRender->DrawLine(x, m_rulerHeight, x, m_clientHeight);
}

void CQVEditorView::PaintLineNumbers()
{
    if (m_textLeft <= 0)
        return;
    CQVFormat* format = GetPaintFormat();
    const POINT origin = m_pRender->GetOrigin();
    // The gutter does not scroll sideways with the text, so it is painted with the origin at 0.
    // The old origin is put back at the end, and an early return in between would lose it.
    m_pRender->SetOrigin(0, 0);
    const COLORREF numberColor = GetItemTextColor(QV_ITEM_LINE_NUMBER);
    m_pRender->SelectFont(format->GetFontStyle(QV_ITEM_LINE_NUMBER));
    m_pRender->SelectTextColor(numberColor);
    m_pRender->SelectPenColor(numberColor);
    RECT clip = m_pRender->GetClip();
    clip.top = std::max<LONG>(clip.top, m_rulerHeight);
    m_pRender->SelectPen(1);
    const RECT gutter{clip.left, clip.top, m_textLeft, clip.bottom};
    m_pRender->FillRectangle(&gutter, format->GetBackColor(QV_ITEM_LINE_NUMBER), 255);
    m_pRender->DrawLine(m_textLeft, m_rulerHeight, m_textLeft, clip.bottom);

    const int cell = GetCellWidth();
    const int lineHeight = GetLineHeight();
    int lineCount = m_pDocument->GetLineCount();
    // While the document loads, the last 100 lines counted so far get no number; with 100 or
    // fewer, none is shown.
    if (m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        lineCount = std::max(0, lineCount - 100);
    const bool showEdited = format->IsColorFlagSet(QV_ITEM_EDITED_LINE, 1);
    int item = QV_ITEM_LINE_NUMBER;
    // A wrapped top line may begin above the view. With no margin, a ruler of 20, rows of 16 and
    // two sub-rows scrolled off, y starts at 20 - 32 = -12.
    int y = m_topMargin + m_rulerHeight - m_topSubRow * lineHeight;
    for (int32_t line = m_topLine; line < lineCount && y < clip.bottom; ++line) {
        const int y2 = y + m_pArea->GetLineRows(line) * lineHeight;
        // A line wholly above the clip is not painted, but its rows still move y on to the next
        // line.
        if (y2 > clip.top) {
            const bool edited = showEdited && IsLineModified(line);
            if (edited) {
                const RECT cellRect{clip.left, y, m_textLeft, y2};
                m_pRender->FillRectangle(&cellRect, format->GetBackColor(QV_ITEM_EDITED_LINE), 255);
            }
            const int wanted = edited ? QV_ITEM_EDITED_LINE : QV_ITEM_LINE_NUMBER;
            if (wanted != item) {
                item = wanted;
                m_pRender->SelectFont(format->GetFontStyle(item));
                m_pRender->SelectTextColor(GetItemTextColor(item));
            }
            // A wrapped line carries its number on its first row, and loses it when the ruler
            // covers that row: from y = -12 the row ends at 4, above a ruler height of 20.
            if (y + lineHeight > m_rulerHeight) {
                const std::wstring number = std::to_wstring(line + 1);
                const int length = static_cast<int>(number.size());
                // Numbers are right-aligned after half a cell: with 4 digits and 8-pixel cells,
                // "27" starts at 4 + 2 * 8 = 20 and ends at 36, inside a gutter of 39.
                // m_lineNumberDigits must suit the present line count, or a longer number would
                // start too far left.
                const RECT r{cell / 2 + (m_lineNumberDigits - length) * cell, y,
                             cell / 2 + (m_lineNumberDigits + 1) * cell, y + lineHeight};
                DrawCells(*m_pRender, r, number, cell);
            }
        }
        y = y2;
    }
    m_pRender->SelectFont(format->GetFontStyle(QV_ITEM_LINE_NUMBER));
    m_pRender->SelectTextColor(numberColor);
    PaintGutterMarks(nullptr, clip);
    m_pRender->SetOrigin(origin.x, origin.y);
}

void CQVEditorView::PaintRuler()
{
    if (m_rulerHeight == 0)
        return;
    if (m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL) {
        PaintColumnHeader();
        return;
    }
    CQVFormat* format = GetPaintFormat();
    const POINT origin = m_pRender->GetOrigin();
    m_pRender->SelectFont(CQVDocumentArea::kRulerFont);
    RECT clip = m_pRender->GetClip();
    // Moves the clip into the text's scrolled coordinates, where the marks are placed: with an
    // origin of -80, 0 to 400 becomes 80 to 480.
    OffsetRect(&clip, -origin.x, -origin.y);
    const COLORREF color = GetItemTextColor(QV_ITEM_RULER);
    m_pRender->SelectPen(2);
    m_pRender->SelectPenColor(color);
    m_pRender->SelectTextColor(color);
    RECT band = clip;
    band.bottom = m_rulerHeight;
    m_pRender->FillRectangle(&band, format->GetBackColor(QV_ITEM_RULER), 255);
    const int base = m_rulerHeight - 2;
    m_pRender->DrawLine(m_textLeft + m_leftMargin - origin.x + 1, base, clip.right, base);
    const int cell = GetCellWidth();
    // Without a cell width, x would never pass the clip's right edge and the loop below would not
    // end.
    if (cell <= 0)
        return;
    const int leading = m_rulerMetrics.tmInternalLeading;
    // The digits follow the ruler's height, the columns the text's font: a tall ruler's number
    // can be wider than the ten columns to the next one. A number is given its own width and is
    // left out where it would run into the number drawn before it.
    const int digit = m_rulerDigitWidth > 0 ? m_rulerDigitWidth : cell;
    int free = INT_MIN;
    for (int c = GetFirstColumn(); m_textLeft + c * cell <= clip.right; ++c) {
        const int x = m_textLeft + c * cell;
        if (c % 5 != 0) {
            m_pRender->DrawLine(x, m_rulerHeight - 4, x, base);
        } else if (c % 10 != 0) {
            m_pRender->DrawLine(x, base / 2, x, base);
        } else {
            m_pRender->DrawLine(x, 1, x, base);
            // With cells of 6 and digits of 20, "100" at x spans x + 2 to x + 62 and sets free to
            // x + 72. "110" would start at x + 62 and is left out; "120" starts at x + 122 and is
            // drawn.
            if (cell > 4 && x + 2 >= free) {
                const std::wstring number = std::to_wstring(c);
                const int width = digit * static_cast<int>(number.size());
                const RECT r{x + 2, -(leading / 2), x + 2 + width, m_rulerHeight - leading / 2 - 2};
                m_pRender->DrawString(&r, number.c_str(), static_cast<int>(number.size()), nullptr);
                free = r.right + digit / 2;
            }
        }
    }
}

void CQVEditorView::PaintColumnHeader()
{
    CQVFormat* format = GetPaintFormat();
    const POINT origin = m_pRender->GetOrigin();
    m_pRender->SelectFont(CQVDocumentArea::kRulerFont);
    RECT clip = m_pRender->GetClip();
    OffsetRect(&clip, -origin.x, -origin.y);
    m_pRender->SelectPen(2);
    m_pRender->SelectTextColor(GetItemTextColor(QV_ITEM_RULER));
    RECT band = clip;
    band.bottom = m_rulerHeight;
    m_pRender->FillRectangle(&band, format->GetBackColor(QV_ITEM_RULER), 255);
    const int base = m_rulerHeight - 2;
    m_pRender->DrawLine(m_textLeft + m_leftMargin - origin.x + 1, base, clip.right, base);
    RECT header = clip;
    header.left = m_textLeft - 1;
    if (IsRectEmpty(&header))
        header = RECT{0, 0, m_clientWidth, m_clientHeight};
    m_pRender->PushClip(&header);
    const int cell = GetCellWidth();
    const int32_t count = m_pDocument->GetColumnCount();
    const int left = clip.left - m_textLeft;
    // The pixel offset is rounded down to whole cells, so the column found may still end a few
    // pixels left of the clip; the x2 test below skips it.
    for (int32_t i = m_pDocument->FindColumnEndingFrom(left > 0 ? left / std::max(cell, 1) : 0); i < count; ++i) {
        const int x1 = m_textLeft + m_pDocument->GetColumnX(i) * cell;
        const int x2 = m_textLeft + m_pDocument->GetColumnX(i + 1) * cell;
        if (x1 > clip.right)
            break;
        if (x2 < clip.left)
            continue;
        if (cell > 4) {
            const std::wstring label = GetColumnLabel(static_cast<int>(i));
            const RECT r{x1 + 3, 2, x2, m_rulerHeight};
            m_pRender->DrawString(&r, label.c_str(), static_cast<int>(label.size()), nullptr);
        }
        m_pRender->DrawLine(x1, 1, x1, base);
        // The right edge falls on the next column's left edge and is drawn there twice, but it
        // gives the last column its closing line.
        m_pRender->DrawLine(x2, 1, x2, base);
    }
    m_pRender->PushClip(nullptr);
}
