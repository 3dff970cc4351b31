// The splitter of a child frame: its panes and their layout, the frame and bars it paints,
// splitting by drags and commands, zoom, scroll sync, render back ends and drops.
#include "chrome/CQVSplitterWnd.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVGdiCache.h"
#include "settings/CQVFormat.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorDocView.h"
#include "view/QVDWPreviewSettings.h"

namespace {

// [OptionFlag] Flag: new splitters keep scrolling in step horizontally, vertically.
constexpr int kSyncHorizontalOption = 0x800;
// These are bits of the stored generalFlag, not of m_syncFlags; the constructor and OnSyncCommand
// translate between the two.
constexpr int kSyncVerticalOption = 0x1000;

// The frame's ring colours: the outer and inner rings and the bars' sides, and the middle ring
// and the bars' middle lines.
constexpr COLORREF kSplitterEdge = RGB(152, 181, 226);
constexpr COLORREF kSplitterMiddle = RGB(206, 220, 242);

// GDI cache cursor for a hit code: 4-10 for the codes 0-6, 1 for the system arrow.
int SplitterCursorIndex(int hit) { return hit >= 0 ? hit + 4 : 1; }

// ETO_OPAQUE with no text fills the rectangle with the background colour, so no pen or brush is
// needed. With x0 = x1 = 5 the rectangle runs from 5 to 6, one pixel wide. The background colour
// stays set in dc.
void SplitterLine(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1)
{
    // One-pixel lines as fills: the end points are inclusive.
    RECT r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

bool InsideOpen(int value, int low, int high) { return value > low && value < high; }

}  // namespace

// The caller owns the brush and must delete it; null means that it could not be made.
HBRUSH CreateHalftoneBrush()
{
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern)
        return nullptr;
    // The brush takes its own copy of the pattern, so the bitmap can be deleted right after.
    HBRUSH brush = ::CreatePatternBrush(pattern);
    ::DeleteObject(pattern);
    return brush;
}

CQVSplitterWnd::CQVSplitterWnd()
{
    // Reads the options once, at construction. A later change to them does not reach this
    // splitter, whose own m_syncFlags changes through OnSyncCommand.
    const int flags = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::generalFlag);
    if (flags & kSyncHorizontalOption)
        m_syncFlags |= QV_SYNC_HORIZONTAL;
    if (flags & kSyncVerticalOption)
        m_syncFlags |= QV_SYNC_VERTICAL;
}

CQVSplitterWnd::~CQVSplitterWnd()
{
    DestroyPanes();
    // Covers a splitter whose OnDestroy did not run. OnDestroy sets m_hCursor to null, so the
    // cursor is released once.
    if (m_hCursor)
        CQVGdiCache::GetInstance()->ReleaseCursor(m_hCursor);
}

// ---- Panes -------------------------------------------------------------------------------------

CQVEditorDocView* CQVSplitterWnd::CreatePane(int slot, CQVEditorDocView* neighbour)
{
    auto view = std::make_unique<CQVEditorDocView>();
    view->SetDocument(m_pDocument);
    view->AttachArea(m_pArea);
    view->SetFrame(m_pFrame);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Document, area and frame are set before this call, so they are in place when the window's
    // creation messages arrive. On failure the unique_ptr deletes the view and the slot stays
    // empty.
    if (!view->Create(m_hWnd, &client, nullptr,
                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0))
        return nullptr;
    if (neighbour) {
        // The new pane starts from the scroll state of the pane it was split from.
        view->CopyScrollState(*neighbour);
        view->RestartTimer(CQVEditorView::QV_TIMER_HIGHLIGHT);
    }
    m_panes[slot] = std::move(view);
    return m_panes[slot].get();
}

CQVEditorDocView* CQVSplitterWnd::CreateFirstPane(CQVDocumentArea* area)
{
    // A second call returns the existing pane and leaves m_pArea as it was.
    if (!m_hWnd || m_panes[0])
        return m_panes[0].get();
    // Must be set before CreatePane, which attaches m_pArea to the new view.
    m_pArea = area;
    CQVEditorDocView* view = CreatePane(0, nullptr);
    if (view && m_pFrame)
        m_pFrame->SetActiveView(view);
    return view;
}

CQVEditorDocView* CQVSplitterWnd::GetPane(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_panes[slot].get() : nullptr;
}

int CQVSplitterWnd::GetPaneCount() const
{
    return static_cast<int>(std::count_if(std::begin(m_panes), std::end(m_panes), [](const auto& p) { return p != nullptr; }));
}

CQVEditorDocView* CQVSplitterWnd::GetCurrentView() const
{
    // The frame's active view may belong elsewhere or be null. It is only compared with the panes
    // here, and pane 0 stands in when none matches. The result is null while there is no pane 0.
    CQVEditorView* current = m_pFrame ? m_pFrame->GetActiveView() : nullptr;
    for (const auto& pane : m_panes)
        if (pane && pane.get() == current)
            return pane.get();
    return m_panes[0].get();
}

int CQVSplitterWnd::FindSlot(HWND pane) const
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_panes[slot] && m_panes[slot]->m_hWnd == pane)
            return slot;
    return -1;
}

void CQVSplitterWnd::DestroyPanes()
{
    // A raw pointer to one of the panes, so it is cleared before they are deleted.
    m_pDropPane = nullptr;
    for (auto& pane : m_panes) {
        // The window goes while its view object still exists, so that its last messages find a
        // receiver.
        if (pane && pane->m_hWnd)
            ::DestroyWindow(pane->m_hWnd);
        pane.reset();
    }
}

bool CQVSplitterWnd::IsDocumentLoading() const { return m_pDocument && m_pDocument->IsLoadRunning(); }

// Slots count down the columns: 0 is top left, 1 bottom left, 2 top right and 3 bottom right, so
// slot % 2 is the row and slot / 2 the column. Slots already filled are left alone.
void CQVSplitterWnd::CreateBottomRow()
{
    if (!m_panes[1])
        CreatePane(1, m_panes[0].get());
    // The lower right pane is needed only with a right column, and copies the scroll state of the
    // pane above it.
    if (m_panes[2] && !m_panes[3])
        CreatePane(3, m_panes[2].get());
}

void CQVSplitterWnd::CreateRightColumn()
{
    if (!m_panes[2])
        CreatePane(2, m_panes[0].get());
    // Only with a bottom row; here the neighbour is the pane to the left in the same row.
    if (m_panes[1] && !m_panes[3])
        CreatePane(3, m_panes[1].get());
}

// gone[k] and neighbours[k] form pairs: the neighbour takes over if the pane that goes is the
// current one. When RemoveBottomRow runs with slot 3 current, the survivor is slot 2. Empty slots
// in gone are allowed.
void CQVSplitterWnd::RemovePanes(const int (&gone)[2], const int (&neighbours)[2])
{
    CQVEditorDocView* current = GetCurrentView();
    CQVEditorDocView* survivor = current;
    for (int k = 0; k < 2; ++k)
        if (current == m_panes[gone[k]].get())
            survivor = m_panes[neighbours[k]].get();
    // If the current pane stays, survivor is that same pane, and neither the active view nor the
    // focus is touched.
    const bool currentGoes = survivor != current;
    // The frame must not point at a view that goes.
    if (currentGoes && m_pFrame)
        m_pFrame->SetActiveView(survivor);
    for (int slot : gone) {
        // The pane under a running drag may be one that goes; m_pDropPane must not outlive it.
        if (m_pDropPane == m_panes[slot].get())
            m_pDropPane = nullptr;
        if (m_panes[slot] && m_panes[slot]->m_hWnd)
            ::DestroyWindow(m_panes[slot]->m_hWnd);
        m_panes[slot].reset();
    }
    // The area measured with a render object of the views that went: the survivor serves it now.
    if (survivor) {
        survivor->CreateRender(nullptr);
        if (currentGoes && survivor->m_hWnd)
            ::SetFocus(survivor->m_hWnd);
    }
}

void CQVSplitterWnd::RemoveBottomRow() { RemovePanes({1, 3}, {0, 2}); }

void CQVSplitterWnd::RemoveRightColumn() { RemovePanes({2, 3}, {0, 1}); }

// Swaps only which slot owns which pane; the windows stay where they are until UpdateLayout.
// ApplyDrag calls this before RemoveBottomRow, so that the panes removed are the former upper
// ones. With one column the second swap exchanges two null pointers.
void CQVSplitterWnd::ExchangeRows()
{
    std::swap(m_panes[0], m_panes[1]);
    std::swap(m_panes[2], m_panes[3]);
}

// The same for the sides: afterwards slots 2 and 3 hold the former left panes, which
// RemoveRightColumn then destroys.
void CQVSplitterWnd::ExchangeColumns()
{
    std::swap(m_panes[0], m_panes[2]);
    std::swap(m_panes[1], m_panes[3]);
}

// ---- Layout ------------------------------------------------------------------------------------

bool CQVSplitterWnd::GetPaneRect(int slot, const RECT& client, bool bottomRow, bool rightColumn, int splitX, int splitY,
                                 RECT* paneRect)
{
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    const bool bottom = slot == 1 || slot == 3;
    const bool right = slot == 2 || slot == 3;
    // On false *paneRect is not written, so callers must test the result before using it.
    if ((bottom && !bottomRow) || (right && !rightColumn) || slot < 0 || slot >= kSlots)
        return false;
    // The result holds width and height in right and bottom, not coordinates, as SetWindowPos
    // takes them. With a client 400 wide and splitX 200 the left pane is 200 - 4 = 196 wide. The
    // right one starts at 202 and is 400 - 200 - 5 = 195 wide, which ends at 397 and leaves three
    // pixels for the frame.
    const int x = right ? splitX + 2 : l + kFrameWidth;
    const int width = right ? r - splitX - 5 : rightColumn ? splitX - l - 4 : r - l - 6;
    const int y = bottom ? splitY + 2 : t + kFrameWidth;
    const int height = bottom ? b - splitY - 5 : bottomRow ? splitY - t - 4 : b - t - 6;
    *paneRect = RECT{x, y, width, height};
    return true;
}

void CQVSplitterWnd::UpdateLayout()
{
    if (!m_hWnd || !m_panes[0])
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    for (int slot = 0; slot < kSlots; ++slot) {
        RECT place;
        // In a very small window the computed sizes go below zero, so they are raised to 0 in the
        // call.
        if (m_panes[slot] && m_panes[slot]->m_hWnd &&
            GetPaneRect(slot, client, HasBottomRow(), HasRightColumn(), m_splitX, m_splitY, &place))
            ::SetWindowPos(m_panes[slot]->m_hWnd, nullptr, place.left, place.top, std::max<int>(place.right, 0),
                           std::max<int>(place.bottom, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Must follow any change of the splits, because the wrap column is computed from the pane
    // widths.
    UpdateWrapWidth();
}

void CQVSplitterWnd::UpdateWrapWidth()
{
    if (!m_hWnd || !m_pArea || !m_panes[0])
        return;
    // Mode 2 wraps at the window's width and mode 1 at the format's line limit. Without wrapping,
    // or without a format in mode 1, count is 0.
    const int mode = m_pArea->IsWrapOn() ? m_pArea->GetWrapMode() : 0;
    int count = 0;
    if (mode == 2) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        const int scrollBar = ::GetSystemMetrics(SM_CXVSCROLL);
        auto reserved = [](const CQVEditorDocView* pane) { return pane->GetLeftMargin() + pane->GetTextLeft(); };
        int available;
        if (!HasRightColumn()) {
            available = client.right - client.left - 6 - (reserved(m_panes[0].get()) + scrollBar);
        } else {
            // The panes share one area and so one wrap column; the wider of the two columns
            // decides it.
            available = std::max(m_splitX - client.left - 4 - reserved(m_panes[0].get()),
                                 client.right - m_splitX - 5 - reserved(m_panes[2].get())) -
                        scrollBar;
        }
        // With 700 pixels and a character width of 8 this gives 87 - 1 = 86 columns. With 50
        // pixels it gives 5, which is raised to 10. The inner max prevents a division by zero.
        count = std::max(available / std::max(m_pArea->GetCharWidth(), 1) - 1, 10);
    } else if (mode == 1) {
        const CQVFormat* format = m_pArea->GetFormat();
        count = format ? format->GetDocumentSettings()->LineLimit : 0;
    }
    // Counting the rows again is the costly part, so a resize that leaves the column unchanged
    // ends here.
    if (count == m_pArea->GetWrapColumn())
        return;
    m_pArea->SetWrapColumn(count);
    // The column is stored in any case, but the rows are counted again only in the normal display
    // mode with wrapping on.
    if (m_pDocument && m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL && m_pArea->IsWrapOn())
        m_pArea->RecalcAll(false);
}

void CQVSplitterWnd::RelayoutPanes()
{
    // While the document loads the panes keep their present layout.
    if (IsDocumentLoading())
        return;
    for (const auto& pane : m_panes)
        if (pane && pane->m_hWnd)
            pane->Relayout();
}

void CQVSplitterWnd::RefreshPanes()
{
    for (const auto& pane : m_panes)
        if (pane && pane->m_hWnd)
            pane->OnOptionsChanged();
}

void CQVSplitterWnd::ResetRenderers(const QV_DW_PREVIEW_SETTINGS* settings)
{
    // The caller's record may be gone once this returns: the renders point at our copy. The
    // copy the old renders point at stays until they are all replaced.
    std::unique_ptr<QV_DW_PREVIEW_SETTINGS> previous = std::move(m_preview);
    // Null settings leave m_preview null, and the panes then get CreateRender(nullptr).
    if (settings)
        m_preview = std::make_unique<QV_DW_PREVIEW_SETTINGS>(*settings);
    for (const auto& pane : m_panes)
        if (pane && pane->m_hWnd)
            pane->CreateRender(m_preview.get());
    // The area serves the current view's back end, as after any other change of panes.
    if (CQVEditorDocView* current = GetCurrentView(); current && current->GetRender())
        m_pArea->SetRender(current->GetRender());
}

void CQVSplitterWnd::RefreshSplit()
{
    // The order matters: UpdateLayout fixes the pane sizes and the wrap column that Relayout
    // builds on. The final invalidation asks for an erase, because the frame and bars are painted
    // in OnEraseBackground.
    UpdateLayout();
    RelayoutPanes();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- Splitting -----------------------------------------------------------------------------------

void CQVSplitterWnd::ToggleRows()
{
    if (HasBottomRow()) {
        RemoveBottomRow();
    } else {
        // CreatePane gives a new pane the whole client area at first; RefreshSplit moves it to its
        // place once m_splitY is set. In a client 600 high the bar starts at 300.
        CreateBottomRow();
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        m_splitY = (client.top + client.bottom) / 2;
    }
    RefreshSplit();
}

void CQVSplitterWnd::ToggleColumns()
{
    if (HasRightColumn()) {
        RemoveRightColumn();
    } else {
        // As in ToggleRows, the panes come first, then the bar's position, and RefreshSplit places
        // them.
        CreateRightColumn();
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        m_splitX = (client.left + client.right) / 2;
    }
    RefreshSplit();
}

void CQVSplitterWnd::Zoom(WORD command)
{
    if (!m_pArea)
        return;
    const int zoom = m_pArea->GetZoom();
    int wanted = zoom;
    // The min and max make a last step shorter than kZoomStep end exactly on the limit.
    if (command == QV_ID_ZOOM_IN && zoom < kZoomMax)
        wanted = std::min(zoom + kZoomStep, kZoomMax);
    else if (command == QV_ID_ZOOM_OUT && zoom > kZoomMin)
        wanted = std::max(zoom - kZoomStep, kZoomMin);
    else if (command == QV_ID_ZOOM_RESET)
        wanted = 100;
    // At a limit, or on a reset at 100, nothing is measured or laid out again.
    if (wanted == zoom)
        return;
    m_pArea->SetZoom(wanted);
    // Character size comes before the wrap column, since UpdateWrapWidth divides by the character
    // width; the panes follow once both are settled.
    m_pArea->UpdateCharSize();
    UpdateWrapWidth();
    RelayoutPanes();
    RefreshPanes();
}

// ---- Hit codes and dragging ------------------------------------------------------------------------

int CQVSplitterWnd::GetHitCode(const RECT& client, bool bottomRow, bool rightColumn, int splitX, int splitY,
                               POINT point)
{
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    const int x = point.x, y = point.y;
    const bool inX = x >= l && x <= r, inY = y >= t && y <= b;
    // The edges first: each only while its direction is not split.
    if (inX && y >= t && y <= t + kFrameWidth)
        return bottomRow ? QV_HIT_NONE : QV_HIT_TOP;
    if (inX && y >= b - kFrameWidth && y <= b)
        return bottomRow ? QV_HIT_NONE : QV_HIT_BOTTOM;
    // Reached only by points outside the top and bottom strips, so a corner counts as top or
    // bottom and not as a side.
    if (inY && x >= l && x <= l + kFrameWidth)
        return rightColumn ? QV_HIT_NONE : QV_HIT_LEFT;
    if (inY && x >= r - kFrameWidth && x <= r)
        return rightColumn ? QV_HIT_NONE : QV_HIT_RIGHT;
    // The bar reacts over four pixels: with splitY = 100, y from 99 to 102 hits it.
    const bool onRows = bottomRow && y >= splitY - 1 && y <= splitY + 2;
    const bool onColumns = rightColumn && x >= splitX - 1 && x <= splitX + 2;
    // Tested before the single bars, because a point on the crossing lies on both.
    if (onRows && onColumns)
        return QV_HIT_CROSS;
    if (onRows)
        return QV_HIT_ROWS;
    if (onColumns)
        return QV_HIT_COLUMNS;
    return QV_HIT_NONE;
}

int CQVSplitterWnd::HitTest(POINT client) const
{
    RECT rect;
    if (!m_hWnd || !::GetClientRect(m_hWnd, &rect))
        return QV_HIT_NONE;
    return GetHitCode(rect, HasBottomRow(), HasRightColumn(), m_splitX, m_splitY, client);
}

void CQVSplitterWnd::SetCursorId(int id)
{
    // The second condition fetches the cursor again after OnDestroy cleared it or a fetch gave
    // none, even if the id is unchanged.
    if (id != m_cursorId || !m_hCursor) {
        CQVGdiCache* cache = CQVGdiCache::GetInstance();
        HCURSOR next = cache->GetCursor(SplitterCursorIndex(id));
        // Each cursor taken from the cache is given back once: here when another replaces it, else
        // in OnDestroy or the destructor.
        if (m_hCursor)
            cache->ReleaseCursor(m_hCursor);
        m_hCursor = next;
        m_cursorId = id;
    }
    if (m_hCursor)
        ::SetCursor(m_hCursor);
}

// PATINVERT inverts the pixels, so drawing the same band twice restores the screen. Callers erase
// by repeating the call with the kind and point last drawn; any other values would leave traces on
// the panes.
void CQVSplitterWnd::DrawDragFeedback(int kind, POINT point)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The band crosses the panes: the device context must not leave the child windows out.
    HDC dc = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc)
        return;
    HBRUSH brush = CreateHalftoneBrush();
    HGDIOBJ old = ::SelectObject(dc, brush);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const bool horizontal = kind == QV_HIT_TOP || kind == QV_HIT_BOTTOM || kind == QV_HIT_ROWS || kind == QV_HIT_CROSS;
    const bool vertical = kind == QV_HIT_LEFT || kind == QV_HIT_RIGHT || kind == QV_HIT_COLUMNS || kind == QV_HIT_CROSS;
    // The band is four pixels thick around the point: y = 120 covers rows 118 to 121.
    if (horizontal)
        ::PatBlt(dc, client.left, point.y - 2, width, 4, PATINVERT);
    if (vertical && kind != QV_HIT_CROSS)
        ::PatBlt(dc, point.x - 2, client.top, 4, height, PATINVERT);
    if (kind == QV_HIT_CROSS) {
        // The vertical band leaves out where it would cross the horizontal one.
        ::PatBlt(dc, point.x - 2, client.top, 4, point.y - 2 - client.top, PATINVERT);
        ::PatBlt(dc, point.x - 2, point.y + 2, 4, client.bottom - point.y - 2, PATINVERT);
    }
    ::SelectObject(dc, old);
    if (brush)
        ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}

void CQVSplitterWnd::ApplyDrag(int kind, POINT point)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A bar may stand only strictly inside this smaller rectangle; a release on or beyond its
    // border counts as dragged out.
    RECT inner = client;
    ::InflateRect(&inner, -kEdgeKeep, -kEdgeKeep);
    const bool yInside = InsideOpen(point.y, inner.top, inner.bottom);
    const bool xInside = InsideOpen(point.x, inner.left, inner.right);
    auto applyRows = [&] {
        if (yInside) {
            m_splitY = point.y;
        } else if (HasBottomRow()) {
            // Dragged out at the top: the panes below the bar stay.
            if (point.y <= inner.top)
                ExchangeRows();
            // Dragged out at the bottom, this removes the panes below the bar. Dragged out at the
            // top, the exchange has just put the upper panes into these slots.
            RemoveBottomRow();
        }
    };
    auto applyColumns = [&] {
        if (xInside) {
            m_splitX = point.x;
        } else if (HasRightColumn()) {
            // Dragged out at the left, the panes right of the bar stay; dragged out at the right,
            // the left ones do.
            if (point.x <= inner.left)
                ExchangeColumns();
            RemoveRightColumn();
        }
    };
    switch (kind) {
    case QV_HIT_TOP:
    case QV_HIT_BOTTOM:
        // A drag from the frame released too near an edge creates nothing, and returning here
        // skips the refresh too.
        if (!yInside)
            return;
        CreateBottomRow();
        m_splitY = point.y;
        break;
    case QV_HIT_LEFT:
    case QV_HIT_RIGHT:
        if (!xInside)
            return;
        CreateRightColumn();
        m_splitX = point.x;
        break;
    case QV_HIT_ROWS:
        applyRows();
        break;
    case QV_HIT_COLUMNS:
        applyColumns();
        break;
    case QV_HIT_CROSS:
        if (xInside && yInside) {
            m_splitX = point.x;
            m_splitY = point.y;
        } else {
            // Each direction is judged by itself: released beyond the right edge but at a valid
            // height, the crossing moves the horizontal bar to that height and removes the right
            // column.
            applyRows();
            applyColumns();
        }
        break;
    default:
        return;
    }
    RefreshSplit();
}

// ---- Painting ----------------------------------------------------------------------------------

void CQVSplitterWnd::PaintFrame(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // SplitterLine includes its end points, so r and b are the last pixels inside: 399 for a
    // client 400 wide.
    const int l = client.left, t = client.top, r = client.right - 1, b = client.bottom - 1;
    // Three rings: edge colour outside and inside, the middle colour between.
    const COLORREF rings[3] = {kSplitterEdge, kSplitterMiddle, kSplitterEdge};
    for (int k = 0; k < 3; ++k) {
        SplitterLine(dc, rings[k], l + k, t + k, r - k, t + k);
        SplitterLine(dc, rings[k], l + k, b - k, r - k, b - k);
        SplitterLine(dc, rings[k], l + k, t + k, l + k, b - k);
        SplitterLine(dc, rings[k], r - k, t + k, r - k, b - k);
    }
    // The corner pixels are set after the rings, which would otherwise cover them.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (POINT corner : {POINT{l, t}, POINT{r, t}, POINT{l, b}, POINT{r, b}})
        ::SetPixel(dc, corner.x, corner.y, face);
    // With four panes the horizontal bar runs through: the vertical one goes first and is
    // drawn over where they cross.
    if (HasRightColumn()) {
        // The middle line starts one pixel in, on the middle ring of the same colour, and the side
        // lines two pixels in, on the inner ring. Bar and frame therefore join without a seam.
        SplitterLine(dc, kSplitterMiddle, m_splitX, t + 1, m_splitX, b - 1);
        SplitterLine(dc, kSplitterEdge, m_splitX - 1, t + 2, m_splitX - 1, b - 2);
        SplitterLine(dc, kSplitterEdge, m_splitX + 1, t + 2, m_splitX + 1, b - 2);
    }
    if (HasBottomRow()) {
        SplitterLine(dc, kSplitterMiddle, l + 1, m_splitY, r - 1, m_splitY);
        SplitterLine(dc, kSplitterEdge, l + 2, m_splitY - 1, r - 2, m_splitY - 1);
        SplitterLine(dc, kSplitterEdge, l + 2, m_splitY + 1, r - 2, m_splitY + 1);
    }
}

// ---- Messages ------------------------------------------------------------------------------------

LRESULT CQVSplitterWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_hCursor)
        CQVGdiCache::GetInstance()->ReleaseCursor(m_hCursor);
    // Cleared so that the destructor does not release the cursor a second time.
    m_hCursor = nullptr;
    m_cursorId = QV_HIT_NONE;
    // Lets the message go on to the processing after this handler.
    handled = FALSE;
    return 0;
}

LRESULT CQVSplitterWnd::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The splitter passes the focus to the current pane, so keys go there.
    if (CQVEditorDocView* view = GetCurrentView(); view && view->m_hWnd)
        ::SetFocus(view->m_hWnd);
    return 0;
}

LRESULT CQVSplitterWnd::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Frame and bars are painted here. Returning 1 tells Windows that the background is done, so
    // nothing is filled over them.
    PaintFrame(reinterpret_cast<HDC>(wParam));
    return 1;
}

LRESULT CQVSplitterWnd::OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (LOWORD(lParam) != HTCLIENT) {
        handled = FALSE;
        return 0;
    }
    // Uses the hit code of the last mouse move; OnMouseMove brings it up to date for the new
    // position.
    SetCursorId(m_cursorId);
    return TRUE;
}

LRESULT CQVSplitterWnd::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!pos || (pos->flags & SWP_NOSIZE))
        return 0;
    // The message arrives before the size changes, so this is still the old client area, and pos
    // holds the new extent. A move without a size change has already returned.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    m_splitX = ScaleSplit(m_splitX, client.right - client.left, pos->cx);
    m_splitY = ScaleSplit(m_splitY, client.bottom - client.top, pos->cy);
    return 0;
}

int CQVSplitterWnd::ScaleSplit(int position, int clientExtent, int newExtent)
{
    // Before the window has a size there is nothing to scale from; this also prevents the division
    // by zero below.
    if (clientExtent <= 0 || newExtent == clientExtent)
        return position;
    // The bar keeps its share of the extent: at 200 of 400, a change to 600 gives 300.
    const int scaled = static_cast<int>(static_cast<double>(newExtent) / clientExtent * position);
    if (scaled < kEdgeKeep)
        return kEdgeKeep;
    if (scaled > clientExtent)
        return clientExtent - kEdgeKeep;
    return scaled;
}

LRESULT CQVSplitterWnd::OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // The panes are placed whatever happens; while the document loads, its rows are not
    // counted again for every step of a resize.
    if (IsDocumentLoading()) {
        UpdateLayout();
        return 0;
    }
    RefreshSplit();
    return 0;
}

LRESULT CQVSplitterWnd::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // During a capture the pointer may be left of or above the window. These macros keep the sign,
    // where LOWORD would turn -5 into 65531.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (m_dragKind == QV_HIT_NONE) {
        SetCursorId(HitTest(point));
        return 0;
    }
    // The first call erases the band at the old point and the second draws it at the new one, so
    // m_dragPoint must hold the place last drawn.
    DrawDragFeedback(m_dragKind, m_dragPoint);
    m_dragPoint = point;
    DrawDragFeedback(m_dragKind, m_dragPoint);
    return 0;
}

LRESULT CQVSplitterWnd::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int hit = HitTest(point);
    if (hit == QV_HIT_NONE)
        return 0;
    // From here m_dragKind other than QV_HIT_NONE means that a drag runs and a band is on the
    // screen. The capture keeps the moves and the release coming when the pointer leaves the
    // window.
    m_dragKind = hit;
    m_dragPoint = point;
    ::SetCapture(m_hWnd);
    DrawDragFeedback(m_dragKind, m_dragPoint);
    return 0;
}

LRESULT CQVSplitterWnd::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_dragKind == QV_HIT_NONE)
        return 0;
    const int kind = m_dragKind;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Erased at m_dragPoint, where the band was last drawn, and not at the release point, which
    // may differ.
    DrawDragFeedback(kind, m_dragPoint);
    // Cleared before the capture goes, so that the capture's end does not erase a second time.
    m_dragKind = QV_HIT_NONE;
    m_dragPoint = POINT{0, 0};
    ::ReleaseCapture();
    // Runs after the band is gone and the capture is released, because it may create, move and
    // destroy panes.
    ApplyDrag(kind, point);
    return 0;
}

LRESULT CQVSplitterWnd::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Another window took the mouse (a menu, Alt+Tab): the drag ends without changing anything.
    if (m_dragKind != QV_HIT_NONE && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        DrawDragFeedback(m_dragKind, m_dragPoint);
        m_dragKind = QV_HIT_NONE;
        m_dragPoint = POINT{0, 0};
    }
    return 0;
}

LRESULT CQVSplitterWnd::OnLButtonDoubleClick(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // An edge reports a hit only while its direction is not split, so there the command splits; on
    // a bar it removes the split, and on the crossing both. The commands are posted and run after
    // this handler has returned.
    switch (HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
    case QV_HIT_CROSS:
        ::PostMessageW(m_hWnd, WM_COMMAND, QV_ID_SPLIT_ROWS, 0);
        ::PostMessageW(m_hWnd, WM_COMMAND, QV_ID_SPLIT_COLUMNS, 0);
        break;
    case QV_HIT_LEFT:
    case QV_HIT_RIGHT:
    case QV_HIT_COLUMNS:
        ::PostMessageW(m_hWnd, WM_COMMAND, QV_ID_SPLIT_COLUMNS, 0);
        break;
    case QV_HIT_TOP:
    case QV_HIT_BOTTOM:
    case QV_HIT_ROWS:
        ::PostMessageW(m_hWnd, WM_COMMAND, QV_ID_SPLIT_ROWS, 0);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CQVSplitterWnd::OnAreaRelayout(UINT, WPARAM, LPARAM, BOOL&)
{
    // The format's fonts or back end changed: every pane takes a new render object by it.
    for (const auto& pane : m_panes) {
        if (!pane || !pane->m_hWnd)
            continue;
        pane->CreateRender(nullptr);
        ::RedrawWindow(pane->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Follows the new render objects, because it reads the area's character width; the panes are
    // laid out last with the resulting column.
    UpdateWrapWidth();
    RelayoutPanes();
    return 0;
}

LRESULT CQVSplitterWnd::OnSplitUpdate(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The area's wrapping changed: the wrap column follows the panes, the rows are counted again
    // and every pane follows.
    auto* area = reinterpret_cast<CQVDocumentArea*>(wParam);
    // wParam is only compared until it matches m_pArea; a message about another area is ignored.
    if (!area || area != m_pArea)
        return 0;
    UpdateWrapWidth();
    // Needed even after UpdateWrapWidth, which returns without counting when the column is
    // unchanged.
    area->RecalcAll(false);
    for (const auto& pane : m_panes)
        if (pane && pane->m_hWnd) {
            pane->Relayout();
            ::InvalidateRect(pane->m_hWnd, nullptr, FALSE);
        }
    return 0;
}

LRESULT CQVSplitterWnd::OnSplitterScroll(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // lParam is the window of the pane that scrolled; a window that is none of the panes gives -1
    // and is ignored.
    const int slot = FindSlot(reinterpret_cast<HWND>(lParam));
    if (slot < 0 || !m_syncFlags || GetPaneCount() < 2)
        return 0;
    CQVEditorDocView* scrolled = m_panes[slot].get();
    // For slot 3 row and column are both 1. Its partner for vertical scrolling is then slot 1 + 0
    // = 1 and for horizontal scrolling slot 0 + 2 = 2. With only one direction split, one of the
    // partners is null and is skipped.
    const int row = slot % 2, column = slot / 2;
    if (m_syncFlags & QV_SYNC_VERTICAL) {
        // The pane beside it, in the same row.
        if (CQVEditorDocView* partner = m_panes[row + 2 * (1 - column)].get(); partner && partner->m_hWnd)
            partner->ScrollAsSplitPartner(
                0, scrolled->GetScrollPosition(SB_VERT) - partner->GetScrollPosition(SB_VERT));
    }
    if (m_syncFlags & QV_SYNC_HORIZONTAL) {
        // The pane above or below it, in the same column.
        if (CQVEditorDocView* partner = m_panes[(1 - row) + 2 * column].get(); partner && partner->m_hWnd)
            partner->ScrollAsSplitPartner(
                scrolled->GetScrollPosition(SB_HORZ) - partner->GetScrollPosition(SB_HORZ), 0);
    }
    return 0;
}

LRESULT CQVSplitterWnd::OnZoom(WORD, WORD id, HWND, BOOL&)
{
    Zoom(id);
    return 0;
}

LRESULT CQVSplitterWnd::OnSplitCommand(WORD, WORD id, HWND, BOOL&)
{
    if (id == QV_ID_SPLIT_ROWS)
        ToggleRows();
    else
        ToggleColumns();
    return 0;
}

LRESULT CQVSplitterWnd::OnSyncCommand(WORD, WORD id, HWND, BOOL&)
{
    // The choice also holds for the windows opened later.
    const bool horizontal = id == QV_ID_SYNC_HORIZONTAL;
    m_syncFlags ^= horizontal ? QV_SYNC_HORIZONTAL : QV_SYNC_VERTICAL;
    const int bit = horizontal ? kSyncHorizontalOption : kSyncVerticalOption;
    CQVSettings::GetInstance()->ChangeOptions([bit](CQVOptionSet& options) { options.generalFlag ^= bit; });
    return 0;
}

// ---- Drops -------------------------------------------------------------------------------------

namespace {

// The pane under a screen point, in the order 0, 1, 2, 3, with the point in its client
// coordinates; null when the point is over none.
template <class Panes>
CQVEditorDocView* PaneAtScreenPoint(const Panes& panes, POINT screen, POINT* client)
{
    for (const auto& pane : panes) {
        if (!pane || !pane->m_hWnd)
            continue;
        // A fresh copy for each pane, since ScreenToClient overwrites the point it is given.
        POINT point = screen;
        ::ScreenToClient(pane->m_hWnd, &point);
        RECT rect;
        ::GetClientRect(pane->m_hWnd, &rect);
        if (::PtInRect(&rect, point)) {
            *client = point;
            return pane.get();
        }
    }
    return nullptr;
}

}  // namespace

int CQVSplitterWnd::DragOverPane(POINT screen, DWORD keyState, DWORD* effect)
{
    POINT client;
    // client is written only when a pane is found, so it may be used only after the null test
    // below.
    CQVEditorDocView* pane = PaneAtScreenPoint(m_panes, screen, &client);
    // Moving on to another pane, the one before stops showing the drop place.
    if (pane != m_pDropPane)
        DragLeavePane();
    // Set after DragLeavePane, which clears the member. Over no pane it becomes null, and 0 is
    // returned with *effect untouched.
    m_pDropPane = pane;
    if (!m_pDropPane)
        return 0;
    m_pDropPane->GetCursor().OnDragOver(client, keyState, effect);
    return 1;
}

void CQVSplitterWnd::DragLeavePane()
{
    CQVEditorDocView* pane = m_pDropPane;
    // Cleared before the call, so a nested DragLeavePane would find nothing to leave.
    m_pDropPane = nullptr;
    if (pane)
        pane->GetCursor().OnDragLeave();
}

int CQVSplitterWnd::DropTextOnPane(POINT screen, const CQVText& text, DWORD keyState, DWORD* effect)
{
    POINT client;
    // The pane is looked up again from the drop point and not taken from m_pDropPane.
    CQVEditorDocView* pane = PaneAtScreenPoint(m_panes, screen, &client);
    if (!pane)
        return 0;
    pane->GetCursor().OnDrop(client, text, keyState, effect);
    return 1;
}

// ---- Command states ------------------------------------------------------------------------------

BOOL CQVSplitterWnd::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    // TRUE means that the command's state was set here, FALSE that the id is not one of the
    // splitter's.
    switch (id) {
    case QV_ID_WEB_PREVIEW:
        OnUpdateWebPreview(ui);
        return TRUE;
    case QV_ID_WEB_REFRESH:
    case QV_ID_WEB_BACK:
    case QV_ID_WEB_FORWARD:
        OnUpdateWebPreviewPosition(id, ui);
        return TRUE;
    case QV_ID_SYNC_HORIZONTAL:
        ui->Enable(TRUE);
        ui->SetCheck((m_syncFlags & QV_SYNC_HORIZONTAL) ? 1 : 0);
        return TRUE;
    case QV_ID_SYNC_VERTICAL:
        ui->Enable(TRUE);
        ui->SetCheck((m_syncFlags & QV_SYNC_VERTICAL) ? 1 : 0);
        return TRUE;
    case QV_ID_ZOOM_IN:
        // The same limits as in Zoom, so the command is offered only where it would change
        // something.
        ui->Enable(m_pArea && m_pArea->GetZoom() < kZoomMax);
        return TRUE;
    case QV_ID_ZOOM_OUT:
        ui->Enable(m_pArea && m_pArea->GetZoom() > kZoomMin);
        return TRUE;
    case QV_ID_ZOOM_RESET:
    case QV_ID_SPLIT_ROWS:
    case QV_ID_SPLIT_COLUMNS:
        ui->Enable(m_pArea != nullptr);
        return TRUE;
    default:
        break;
    }
    // Covers a whole range of ids, so the ids from QV_ID_WEB_TOP to QV_ID_WEB_RIGHT must stay
    // consecutive, with no unrelated command between them.
    if (id >= QV_ID_WEB_TOP && id <= QV_ID_WEB_RIGHT) {
        OnUpdateWebPreviewPosition(id, ui);
        return TRUE;
    }
    return FALSE;
}
