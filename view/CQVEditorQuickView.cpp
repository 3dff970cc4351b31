// CQVEditorQuickView: the previewed document and its area, the fades, the placement, and what the
// preview leaves out of the editor view's picture.
#include "view/CQVEditorQuickView.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "view/CQVPaint.h"

CQVEditorQuickView::CQVEditorQuickView() = default;

CQVEditorQuickView::~CQVEditorQuickView()
{
    // The base's destructor locks the document it points at: that is the own one, still alive.
    StopHighlightWorker();
    if (m_pDocument && m_listening)
        m_pDocument->RemoveEventer(this);
    m_listening = false;
    if (m_pDocument) {
        TextLock lock(m_pDocument);
        m_pCanvas.reset();
    }
    if (m_shownArea) {
        Listen(m_shownArea->GetDocument(), false);
        m_shownArea->GetDocument()->RemoveArea(m_shownArea.get());
    }
    if (m_ownArea)
        m_ownDocument->RemoveArea(m_ownArea.get());
    SetDocument(nullptr);
    AttachArea(nullptr);
    m_shownArea.reset();
    m_ownArea.reset();
    m_ownDocument.reset();
}

HWND CQVEditorQuickView::CreatePopup(HWND frame)
{
    RECT rect{0, 0, 100, 100};
    return Create(frame, &rect, nullptr, WS_POPUPWINDOW, WS_EX_LAYERED | WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW);
}

void CQVEditorQuickView::BindDocument()
{
    if (!m_ownDocument) {
        m_ownDocument = std::make_unique<CQVDocument>();
        m_ownArea = std::make_unique<CQVDocumentArea>(m_ownDocument.get(), m_hWnd);
        m_ownDocument->AddArea(m_ownArea.get());
    }
    SetDocument(m_ownDocument.get());
    AttachArea(m_ownArea.get());
    CQVEditorView::BindDocument();
}

void CQVEditorQuickView::Point(CQVDocument* document, CQVDocumentArea* area)
{
    {
        // The list points into the text of the document shown so far.
        std::optional<TextLock> lock;
        if (m_pDocument)
            lock.emplace(m_pDocument);
        m_pCanvas.reset();
    }
    SetDocument(document);
    AttachArea(area);
    if (m_pRender) {
        area->SetRender(m_pRender.get());
        MakeCanvas();
    }
    m_topLine = 0;
    m_topSubRow = 0;
    m_topSerial = document->GetTextSerial();
    m_drawAll = true;
}

void CQVEditorQuickView::ShowDocument(CQVDocument* document)
{
    if (!document || !m_hWnd)
        return;
    if (m_shownArea && m_shownArea->GetDocument() == document) {
        // Shown already: the list and the place stay (the pointer moves along the bar).
        if (m_pArea != m_shownArea.get())
            Point(document, m_shownArea.get());
    } else {
        // No notice of the document let go arrives once the view points at the next one.
        if (m_shownArea)
            Listen(m_shownArea->GetDocument(), false);
        auto area = std::make_unique<CQVDocumentArea>(document, m_hWnd);
        document->AddArea(area.get());
        Point(document, area.get());
        if (m_shownArea)
            m_shownArea->GetDocument()->RemoveArea(m_shownArea.get());
        m_shownArea = std::move(area);
        // The back end the document's format asks for (DirectWrite or GDI), made again only for
        // another format.
        if (GetPaintFormat() != m_renderFormat) {
            CreateRender(nullptr);
            m_renderFormat = GetPaintFormat();
        }
        Listen(document, true);
    }
    // A format saved meanwhile sets every area of the document back to full size.
    if (m_shownArea->GetZoom() != kZoom) {
        m_shownArea->SetZoom(kZoom);
        m_shownArea->UpdateCharSize();
    }
    HideVScrollBar(false);
    UpdateGutterWidth();
    UpdateRulerHeight();
}

void CQVEditorQuickView::ShowLine(int32_t line)
{
    if (!m_pDocument || !m_pArea)
        return;
    // The count and the walk see the same lines while the loader adds more.
    CSingleLock lock(m_pDocument->GetLock());
    line = std::clamp(line, 0, std::max(m_pDocument->GetLineCount() - 1, 0));
    const int pitch = GetLineHeight();
    const int rows = pitch > 0 ? m_clientHeight / pitch : 0;
    int32_t top = line, subRow = 0;
    m_pArea->OffsetRow(-(rows / 2), &top, &subRow);
    m_topSerial = m_pDocument->GetTextSerial();
    if (!m_drawAll && top == m_topLine && subRow == m_topSubRow)
        return;
    // A move of less than a page: the rows still shown move with their layout, and only the rows
    // that came into view are laid out.
    int dy = 0;
    if (!m_drawAll && m_pCanvas && pitch > 0 && std::abs(top - m_topLine) <= rows)
        dy = -m_pArea->GetRowDistance(m_topLine, m_topSubRow, top, subRow) * pitch;
    m_topLine = top;
    m_topSubRow = subRow;
    m_drawAll = false;
    if (dy != 0 && std::abs(dy) < m_clientHeight) {
        // The list's items move with their rows; the paint replays them and lays out the rest.
        RECT band{0, m_topMargin, m_clientWidth, m_clientHeight};
        ScrollCanvas(dy);
        ::InvalidateRect(m_hWnd, &band, FALSE);
        return;
    }
    if (m_pCanvas)
        MakeCanvas();
    InvalidateAll();
}

void CQVEditorQuickView::ShowAt(CQVEditorView& source, CQVDocument* document, int32_t line, const RECT& place)
{
    ShowDocument(document);
    m_sourceWindow = source.m_hWnd;
    ShowMarksOf(source);
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    // A pointer moving along its row leaves the window where it is.
    if (!::EqualRect(&now, &place) || !::IsWindowVisible(m_hWnd))
        ::SetWindowPos(m_hWnd, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
                       SWP_NOACTIVATE);
    // The line is centred in the window as it is now placed.
    ShowLine(line);
    ::UpdateWindow(m_hWnd);
    FadeIn();
}

CQVDocument* CQVEditorQuickView::GetShownDocument() const
{
    return m_shownArea ? m_shownArea->GetDocument() : nullptr;
}

bool CQVEditorQuickView::IsBeside(HWND source) const
{
    return m_shownArea && m_hWnd && source && source == m_sourceWindow && ::IsWindowVisible(m_hWnd);
}

void CQVEditorQuickView::Release()
{
    if (!m_shownArea)
        return;
    Hide();
    m_sourceWindow = nullptr;
    CQVDocument* shown = m_shownArea->GetDocument();
    Listen(shown, false);
    Point(m_ownDocument.get(), m_ownArea.get());
    shown->RemoveArea(m_shownArea.get());
    m_shownArea.reset();
}

void CQVEditorQuickView::ShowMarksOf(CQVEditorView& source)
{
    const QV_TEXT_POS caret = source.GetCursor().GetCaret();
    if (m_highlightCondition == source.GetHighlightCondition() && m_autoCondition == source.GetAutoCondition() &&
        m_selectionCondition == source.GetSelectionCondition() && caret.line == m_sourceCaret.line)
        return;
    CopyHighlights(source);
    m_sourceCaret = caret;
    if (m_pCanvas && m_pDocument) {
        TextLock lock(m_pDocument);
        MakeCanvas();
    }
    InvalidateAll();
}

void CQVEditorQuickView::Listen(CQVDocument* document, bool on)
{
    if (!document)
        return;
    if (on)
        document->AddEventer(this);
    else
        document->RemoveEventer(this);
}

void CQVEditorQuickView::KeepTopInside()
{
    const int32_t last = std::max(m_pDocument->GetLineCount() - 1, 0);
    if (m_topLine > last || m_topLine < 0) {
        m_topLine = std::clamp(m_topLine, 0, last);
        m_topSubRow = 0;
    }
    m_topSubRow = std::clamp(m_topSubRow, 0, std::max(m_pArea->GetLineRows(m_topLine) - 1, 0));
}

void CQVEditorQuickView::AdjustAfterForeignEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd,
                                                const QV_TEXT_POS& newEnd, int32_t)
{
    if (!m_shownArea || !m_pDocument || !m_pArea)
        return;
    {
        TextLock lock(m_pDocument);
        if (m_changeInTop) {
            // ShowLine placed the top from the text as this change left it.
        } else if (oldEnd.line < m_topLine) {
            // Lines added or taken out above: the first row keeps showing the text it showed.
            m_topLine += newEnd.line - oldEnd.line;
        } else if (start.line < m_topLine) {
            // The first shown line went with the change: the preview starts where it was made.
            m_topLine = start.line;
            m_topSubRow = 0;
        }
        KeepTopInside();
        // The list points into text that changed.
        if (m_pRender)
            MakeCanvas();
    }
    InvalidateAll();
}

void CQVEditorQuickView::ApplyQueuedTextChange(const EventTextChanged& change)
{
    m_changeInTop = m_shownArea && static_cast<int32_t>(change.serial - m_topSerial) <= 0;
    CQVEditorView::ApplyQueuedTextChange(change);
    m_changeInTop = false;
}

void CQVEditorQuickView::OnFormatReset()
{
    if (!m_hWnd)
        return;
    if (GetCurrentThreadId() != m_ownerThreadId) {
        // Queued to the view's own thread, which comes back here.
        CQVEditorView::OnFormatReset();
        return;
    }
    if (!m_shownArea || !m_pDocument || !m_pArea)
        return;
    m_shownArea->DoPendingChanges();
    // The format may ask for the other back end.
    CreateRender(nullptr);
    m_renderFormat = GetPaintFormat();
    // A format saved sets every area of the document back to full size.
    if (m_shownArea->GetZoom() != kZoom) {
        m_shownArea->SetZoom(kZoom);
        m_shownArea->UpdateCharSize();
    }
    {
        TextLock lock(m_pDocument);
        KeepTopInside();
        if (m_pRender)
            MakeCanvas();
    }
    InvalidateAll();
}

void CQVEditorQuickView::OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*)
{
    // On the loader's thread: the lines read so far are shown, and all of them at the end.
    if (kind != QV_LOADPROGRESS_BEGIN)
        OnFormatReset();
}

void CQVEditorQuickView::Hide()
{
    if (!m_hWnd)
        return;
    ::KillTimer(m_hWnd, kFadeTimer);
    m_alpha = 0;
    m_fadeDirection = QV_FADE_NONE;
    ::ShowWindow(m_hWnd, SW_HIDE);
}

void CQVEditorQuickView::FadeIn()
{
    if (!m_hWnd)
        return;
    if (!::IsWindowVisible(m_hWnd)) {
        m_alpha = 0;
        m_fadeDirection = QV_FADE_IN;
        ApplyAlpha();
        ::ShowWindow(m_hWnd, SW_SHOWNA);
        ::SetTimer(m_hWnd, kFadeTimer, kFadeInMs, nullptr);
    } else if (m_fadeDirection == QV_FADE_OUT) {
        // The pointer came back before the preview was gone: it comes back from where it is.
        m_fadeDirection = QV_FADE_IN;
        ::SetTimer(m_hWnd, kFadeTimer, kFadeInMs, nullptr);
    }
}

void CQVEditorQuickView::FadeOut()
{
    if (!m_hWnd || !::IsWindowVisible(m_hWnd))
        return;
    m_fadeDirection = QV_FADE_OUT;
    ApplyAlpha();
    ::SetTimer(m_hWnd, kFadeTimer, kFadeOutMs, nullptr);
}

QV_FADE_STEP CQVEditorQuickView::NextFadeStep(int alpha, int direction)
{
    if (direction == QV_FADE_IN) {
        if (alpha > 254)
            return {255, true, false};
        return {std::min(alpha + 100, 255), false, false};
    }
    if (direction == QV_FADE_OUT) {
        if (alpha <= 0)
            return {0, true, true};
        return {std::max(alpha - 15, 0), false, false};
    }
    return {std::clamp(alpha, 0, 255), true, false};
}

RECT CQVEditorQuickView::PlaceBeside(const RECT& view, POINT pointer, int cxHScroll, int cyHScroll)
{
    const int left = view.left + (view.right - view.left) / 2;
    const int width = view.right - cxHScroll - left;
    const int half = ((view.bottom - 2 * cyHScroll - view.top) / 4 * 3) / 2;
    const int top = pointer.y - half;
    // A view too small to leave room for a preview gets none.
    if (width <= 0 || half <= 0)
        return RECT{};
    return RECT{left, top, left + width, top + 2 * half};
}

void CQVEditorQuickView::ApplyAlpha()
{
    ::SetLayeredWindowAttributes(m_hWnd, kColourKey, static_cast<BYTE>(std::clamp(m_alpha, 0, 255)),
                                 LWA_ALPHA | LWA_COLORKEY);
}

LRESULT CQVEditorQuickView::OnTimerQuick(UINT, WPARAM id, LPARAM, BOOL&)
{
    // The editor view's own timers (highlights, markers) have no work in a preview.
    if (id != kFadeTimer) {
        ::KillTimer(m_hWnd, id);
        return 0;
    }
    const QV_FADE_STEP step = NextFadeStep(m_alpha, m_fadeDirection);
    m_alpha = step.alpha;
    if (step.hide) {
        // The document goes back with the window: the next show starts from a clean list.
        Release();
        Hide();
        return 0;
    }
    if (step.stop) {
        ::KillTimer(m_hWnd, kFadeTimer);
        m_fadeDirection = QV_FADE_NONE;
    }
    ApplyAlpha();
    return 0;
}

LRESULT CQVEditorQuickView::OnDestroyQuick(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // Only what the view owns is let go: the previewed document stays its owner's.
    Release();
    ::KillTimer(m_hWnd, kFadeTimer);
    const LRESULT result = OnDestroy(message, wParam, lParam, handled);
    handled = TRUE;
    return result;
}

void CQVEditorQuickView::PaintSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintSpace(false, x, y, text, count);
}

void CQVEditorQuickView::PaintWideSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintWideSpace(false, x, y, text, count);
}

void CQVEditorQuickView::PaintControlChar(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintControlChar(false, x, y, text, count);
}

void CQVEditorQuickView::PaintTab(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintTab(false, x, y, text, count);
}

void CQVEditorQuickView::PaintEol(CQVPaint* painter, int* x, int* y, int kind)
{
    painter->PaintEol(false, x, y, kind);
}

void CQVEditorQuickView::PaintEof(CQVPaint* painter, int* x, int* y)
{
    painter->PaintEof(false, x, y);
}

bool CQVEditorQuickView::UpdateGutterWidth()
{
    const bool changed = m_textLeft != 0;
    m_textLeft = 0;
    return changed;
}

void CQVEditorQuickView::UpdateRulerHeight() { m_rulerHeight = 0; }
