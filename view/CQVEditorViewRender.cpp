// The view's render target and display list, the painter of a paint, and the view's metrics.
#include "view/CQVEditorView.h"

#include <optional>

#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "view/CQVCanvas.h"
#include "view/CQVDWShared.h"
#include "view/CQVPaintNoTurn.h"
#include "view/CQVPaintSV.h"
#include "view/CQVPaintTurn.h"
#include "view/CQVRenderDW.h"
#include "view/CQVRenderGDI.h"

// Chooses between a DirectWrite and a GDI render and sets up what a paint draws with. CreateRender
// hands its choice to UseRender, which drops the old canvas, swaps the render, lets MakeCanvas
// build a new canvas on it and then passes the render and its cell size to the area. CreatePainter
// needs that canvas, a document, an area and a format in place. The metric getters measure through
// the area on demand.
void CQVEditorView::CreateRender(const QV_DW_PREVIEW_SETTINGS* settings)
{
    CQVFormat* format = GetPaintFormat();
    const bool directWrite = settings ? settings->useDirectWrite
                                      : format && (format->GetDocumentSettings()->DirectWriteFlag & QV_DW_FLAG_ON);
    std::unique_ptr<CQVRender> render;
    if (directWrite) {
        render = std::make_unique<CQVRenderDW>(settings);
        // DirectWrite that cannot serve this window or font leaves the view to GDI.
        if (render->Attach(m_hWnd, format) < 0)
            render.reset();
    }
    if (!render) {
        render = std::make_unique<CQVRenderGDI>();
        render->Attach(m_hWnd, format);
    }
    UseRender(std::move(render));
}

void CQVEditorView::UseRender(std::unique_ptr<CQVRender> render)
{
    CQVFormat* format = GetFormat();
    {
        // The old list points into line text: it goes under the lock its readers hold.
        std::optional<TextLock> lock;
        if (m_pDocument)
            lock.emplace(m_pDocument);
        // The canvas was built with a raw pointer to the render, so it goes before the assignment
        // below destroys that render.
        m_pCanvas.reset();
        m_pRender = std::move(render);
        MakeCanvas();
    }
    m_pRender->Resize(m_clientWidth, m_clientHeight);
    if (m_pArea) {
        m_pArea->SetRender(m_pRender.get());
        int w = 0, h = 0;
        // The area keeps its metrics when the render reports no cell size. Otherwise an 8 by 16
        // cell with a CharGap of 1 is stored as 9 by 17.
        if (m_pArea->GetRenderCellSize(&w, &h))
            m_pArea->SetCellMetrics(w + (format ? format->GetDocumentSettings()->CharGap : 0), h + 1);
    }
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// A new canvas holds no drawn rows, so the flag and the paint marks start afresh. One tab mark
// stays, the newest at the front, because CreatePainter reads front() without a test.
void CQVEditorView::MakeCanvas()
{
    m_pCanvas = std::make_unique<CQVCanvas>(m_pRender.get(), m_pArea);
    m_canvasWhole = false;
    m_paintMarks.Clear();
    // Nothing points into the older marks any more.
    m_tabMarks.resize(1);
}

// The painter is allocated with new and returned as a raw pointer.
CQVPaint* CQVEditorView::CreatePainter(const RECT* band)
{
    CQVFormat* format = GetPaintFormat();
    CQVPaint* painter;
    // The display mode is tested before wrapping, so a mode other than normal gets CQVPaintSV even
    // when the area wraps.
    if (m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL)
        painter = new CQVPaintSV(m_pCanvas.get(), band, this, m_pArea, format, m_textLeft);
    else if (!m_pArea->IsWrapping())
        painter = new CQVPaintNoTurn(m_pCanvas.get(), band, this, m_pArea, format, m_textLeft);
    else
        painter = new CQVPaintTurn(m_pCanvas.get(), band, this, m_pArea, format, m_textLeft);
    if (painter->GetCurrentFont() != m_pArea->GetFont(0))
        painter->SetCurrentFont(m_pArea->GetFont(0));
    // A new mark is kept beside the old ones: the list may still point into those.
    const std::wstring mark = format->GetTabMark();
    if (mark != m_tabMarks.front())
        m_tabMarks.push_front(mark);
    m_markerRanges.highlight = m_highlightCondition;
    m_markerRanges.selection = m_selectionCondition;
    m_markerRanges.autoWord = m_autoCondition;
    m_markerRanges.Rebuild(GetMarksCaret(), *format);
    return painter;
}

// Returns the area's height plus LineGap: 16 and 2 give 18. The result can still be 0 without an
// area, so UpdateVScrollBar tests it before dividing.
int CQVEditorView::GetLineHeight()
{
    if (!m_pArea)
        return 0;
    const CQVFormat* format = m_pDocument ? GetPaintFormat() : nullptr;
    const int gap = format ? format->GetDocumentSettings()->LineGap : 0;
    if (m_pArea->GetLineHeight() + gap <= 0)
        m_pArea->UpdateCharSize();
    return m_pArea->GetLineHeight() + gap;
}

int CQVEditorView::GetCellWidth()
{
    if (!m_pArea)
        return 0;
    if (m_pArea->GetCharWidth() <= 0)
        m_pArea->UpdateCharSize();
    return m_pArea->GetCharWidth();
}

bool CQVEditorView::HasHScrollBar()
{
    const CQVFormat* format = m_pDocument ? GetFormat() : nullptr;
    return !format || format->GetDocumentSettings()->HScrollBar != 0;
}

COLORREF CQVEditorView::GetFormatColor(int item, int)
{
    const CQVFormat* format = GetPaintFormat();
    return format ? format->GetBackColor(item) : 0xFFFFFF;
}

// An item whose flag 1 is not set takes the text colour of item 0.
COLORREF CQVEditorView::GetItemTextColor(int item)
{
    CQVFormat* format = GetPaintFormat();
    if (!format)
        return 0xFFFFFF;
    return format->GetTextColor(format->TestColorFlag(item, 1) ? item : 0);
}
