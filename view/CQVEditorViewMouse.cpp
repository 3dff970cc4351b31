// The view's mouse: presses, drags and releases in the ruler, the gutter and the text, the
// column-width and column-selection drags of separated values, the drag auto-scroll, the pointer
// shapes and the right-click menus.
#include "view/CQVEditorView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVGdiCache.h"
#include "resources/ViewIds.h"
#include "settings/CQVMenuTree.h"
#include "settings/CQVSettings.h"
#include "widgets/CQVToolTip.h"

namespace {

// Turns mouse messages into caret moves, selections, column widths and menus. A left press can
// start one of three drags: a column resize, a column selection or a text selection. The flags
// m_resizingColumn and m_selectingColumns, or else the mouse capture alone, tell later moves and
// the release which one is running. Text drags go to m_cursor as client points, while ruler drags
// are converted to display columns, scroll offset included. The release has to take back what its
// press set up: flag, capture, auto-scroll timer and resize guide.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Pen and touch input announce themselves in the message's extra information.
bool IsTouchInput() { return (GetMessageExtraInfo() & 0xFF515700) == 0xFF515700; }

}  // namespace

// ---- Presses and releases ------------------------------------------------------------------------

LRESULT CQVEditorView::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const POINT point = PointOf(lParam);
    if (::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    // A touch press goes to the cursor without key flags and without capture, and touch moves and
    // releases are dropped, so a finger starts no drag here.
    if (IsTouchInput()) {
        m_cursor.MouseDown(0, point);
        return 0;
    }
    // The ruler is tested before IsDoubleClick, which uses up the remembered double click, so a
    // press in the ruler leaves that record alone.
    if (point.y < m_topMargin + m_rulerHeight)
        OnRulerButtonDown(point.x);
    else if (IsDoubleClick(point))
        ::SendMessageW(m_hWnd, WM_QV_VIEW_MOUSE, wParam, lParam);
    else
        PressText(wParam, point);
    return 0;
}

// Shared by the single press and the double click. The capture is taken only when MouseDown
// answers true, and OnMouseMove treats a move as a text drag only while that capture is held.
void CQVEditorView::PressText(WPARAM keys, POINT point)
{
    // A press with Alt held makes a box; the Alt's release then belongs to the box.
    if (GetKeyState(VK_MENU) < 0)
        UseAlt(VK_LBUTTON);
    if (m_cursor.MouseDown(static_cast<uint32_t>(keys) | m_extraMouseKeys, point))
        ::SetCapture(m_hWnd);
}

LRESULT CQVEditorView::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (IsTouchInput())
        return 0;
    // The two column drags also hold the capture, so their flags are tested first; otherwise the
    // cursor would get a release for a press it never saw.
    if (m_resizingColumn) {
        EndColumnResize();
    } else if (m_selectingColumns) {
        ::ReleaseCapture();
        m_selectingColumns = 0;
    } else {
        m_cursor.MouseUp(PointOf(lParam), false);
        ::ReleaseCapture();
        StopAutoScroll();
        // The word-wise flag of a double click lasts for its whole drag and ends here, so the next
        // single press carries just its own keys.
        m_extraMouseKeys = 0;
    }
    return 0;
}

LRESULT CQVEditorView::OnLButtonDblClk(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const POINT point = PointOf(lParam);
    if (point.y < m_topMargin + m_rulerHeight) {
        // A double click on a border fits the column to its content.
        const int column = HitColumnBorder(point.x);
        // HitColumnBorder answers -1 when there is no document, so the column test must come
        // before the pointer is used.
        if (column >= 0 && m_pDocument->UpdateColumnWidths(column))
            ::PostMessageW(m_hWnd, WM_QV_REDRAW, 0, 0);
        return 0;
    }
    QV_TEXT_POS position;
    // The position itself is not used; the call tests that the point lies on text. OpenLink comes
    // last because it acts, and a link that opens ends the double click with no word selected.
    if (SUCCEEDED(m_cursor.PointToPosition(point, position, false)) &&
        (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::windowFlag) & 0x200) && SUCCEEDED(m_cursor.OpenLink()))
        return 0;
    if (!(wParam & MK_CONTROL)) {
        // The press selects the word, and a drag that follows extends by words.
        m_extraMouseKeys = MK_CONTROL;
        PressText(wParam, point);
    }
    // Kept for IsDoubleClick, which compares the next press with this place and time to recognise
    // a third click.
    m_doubleClickPoint = point;
    m_doubleClickTick = GetTickCount();
    return 0;
}

// Answers whether this press is the third click, following a double click closely enough in time
// and distance and not in the gutter. The record is cleared whatever the answer, so a fourth press
// counts as an ordinary one. A tick of 0 means that nothing is remembered.
bool CQVEditorView::IsDoubleClick(POINT point)
{
    if (!m_doubleClickTick)
        return false;
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 0x20, or 32 ms.
    const bool within = point.x >= m_textLeft && GetTickCount() - m_doubleClickTick <= GetDoubleClickTime() &&
                        std::abs(point.x - m_doubleClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                        std::abs(point.y - m_doubleClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    m_doubleClickTick = 0;
    return within;
}

LRESULT CQVEditorView::OnRButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT point = PointOf(lParam);
    if (point.y < m_topMargin + m_rulerHeight) {
        ShowRulerMenu(point);
        return 0;
    }
    // The box state counts as a selection by itself, whatever HasSelection answers.
    const bool selection = m_cursor.GetSelState() == QV_SELSTATE_BOX || m_cursor.HasSelection();
    if (!selection) {
        // Without a selection the menu is about the place clicked.
        m_cursor.MouseDown(0, point);
        // The press is paired with its release at once, before the menu is built, because
        // ShowContextMenu looks for file names at the caret that this click has just placed.
        m_cursor.MouseUp(point, true);
    }
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    ShowContextMenu(screen, selection);
    return 0;
}

void CQVEditorView::ShowContextMenu(POINT screen, bool selectionMenu)
{
    CQVMenuTree tree;
    CQVSettings::GetInstance()->CopyMenuTree(tree, selectionMenu ? 1 : 0);
    HMENU menu = tree.CreateMenu();
    if (!menu)
        return;
    // Opening the document named at the caret names the first file found for it, or goes.
    const std::vector<std::wstring> candidates = GetFileCandidatesAtCaret();
    if (candidates.empty()) {
        ::DeleteMenu(menu, QV_ID_OPEN_AT_CARET, MF_BYCOMMAND);
    } else {
        const std::wstring& first = candidates.front();
        // Only the part after the last backslash is shown: C:\docs\a.txt gives a.txt. A path whose
        // last backslash is its first character, such as \a.txt, stays whole.
        const size_t slash = first.find_last_of(L'\\');
        const std::wstring name = slash == std::wstring::npos || slash == 0 ? first : first.substr(slash + 1);
        const std::wstring text = FormatResource(IDS_VIEW_OPEN_DOCUMENT, name);
        ::ModifyMenuW(menu, QV_ID_OPEN_AT_CARET, MF_BYCOMMAND | MF_STRING, QV_ID_OPEN_AT_CARET, text.c_str());
    }
    const UINT flags = TPM_RIGHTBUTTON | TPM_VERTICAL;
    if (IQVViewHost* host = GetHost())
        host->TrackPopupMenu(menu, flags, screen.x, screen.y);
    else
        ::TrackPopupMenu(menu, flags, screen.x, screen.y, 0, m_hWnd, nullptr);
}

void CQVEditorView::ShowRulerMenu(POINT client)
{
    HMENU menu = ::LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_VIEW_RULER_MENU));
    if (!menu)
        return;
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    // A menu resource loads as a menu bar, which cannot be popped up itself, so its first submenu
    // is shown. Destroying the bar afterwards destroys the submenu too.
    HMENU popup = ::GetSubMenu(menu, 0);
    const UINT flags = TPM_RIGHTBUTTON | TPM_VERTICAL;
    if (IQVViewHost* host = GetHost())
        host->TrackPopupMenu(popup, flags, screen.x, screen.y);
    else
        ::TrackPopupMenu(popup, flags, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

// ---- Moves and drags -----------------------------------------------------------------------------

LRESULT CQVEditorView::OnMouseMoveMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (!IsTouchInput())
        OnMouseMove(wParam, PointOf(lParam));
    return 0;
}

void CQVEditorView::OnMouseMove(WPARAM keys, POINT point)
{
    if (m_resizingColumn) {
        TrackColumnResize(point.x);
        return;
    }
    if (m_selectingColumns) {
        const int column = HitColumn(point.x);
        // Past the last column HitColumn gives -1 and the selection stays as it was. Moves within
        // one column are skipped, so the box is not rebuilt for each pixel.
        if (column >= 0 && column != m_columnLast) {
            m_columnLast = column;
            // The anchor stays where the press was, so the drag may cross it: with anchor 4,
            // column 6 selects 4 to 6 and column 2 selects 2 to 4.
            SelectColumns(std::min(column, m_columnAnchor), std::max(column, m_columnAnchor));
        }
        return;
    }
    const bool dragging = (keys & MK_LBUTTON) && ::GetCapture() == m_hWnd;
    UpdatePointer(point, dragging);
    // While the auto-scroll timer runs, a move changes just the pointer shape; moves extend the
    // selection again once StopAutoScroll has cleared the flag.
    if (dragging && !m_autoScrolling)
        DragSelectionTo(point);
}

void CQVEditorView::DragSelectionTo(POINT point)
{
    // Puts the two ends in text order, so that the comparison below does not depend on which end
    // the caret is at.
    auto ordered = [this] {
        QV_TEXT_POS a = m_cursor.GetAnchor(), b = m_cursor.GetCaret();
        if (IsTextPosBefore(b, a))
            std::swap(a, b);
        return std::pair<QV_TEXT_POS, QV_TEXT_POS>(a, b);
    };
    const auto before = ordered();
    m_cursor.MouseDrag(point);
    if (::GetCapture() != m_hWnd) {
        // A drag of the selection took the mouse over.
        StopAutoScroll();
        return;
    }
    const auto after = ordered();
    const bool same = before.first.IsEqual(after.first, m_cursor.GetSelMode()) &&
                      before.second.IsEqual(after.second, m_cursor.GetSelMode());
    // A drag that left both ends in place neither starts nor stops the timer.
    if (!same)
        UpdateAutoScroll(point);
}

void CQVEditorView::UpdateAutoScroll(POINT point)
{
    const int lineHeight = GetLineHeight();
    // The quiet zone begins one line below the ruler and ends two lines above the bottom. With no
    // top margin, a 20-pixel ruler, 16-pixel lines and a height of 400, it covers y from 36 to
    // 367, since PtInRect leaves out the bottom edge.
    RECT inner{0, m_topMargin + m_rulerHeight + lineHeight, m_clientWidth, m_clientHeight - 2 * lineHeight};
    // Setting a timer again under the same id replaces it, so the interval follows the pointer as
    // it moves further out.
    if (!PtInRect(&inner, point)) {
        ::SetTimer(m_hWnd, QV_TIMER_AUTO_SCROLL, static_cast<UINT>(GetAutoScrollInterval(point)), nullptr);
        m_autoScrolling = 1;
    } else {
        StopAutoScroll();
    }
}

void CQVEditorView::StopAutoScroll()
{
    if (m_hWnd)
        ::KillTimer(m_hWnd, QV_TIMER_AUTO_SCROLL);
    m_autoScrolling = 0;
}

// Picks the shape by place, in the order ruler, gutter, text, and answers true when the shape was
// changed. The cursor handle in use comes from the cache and is given back when another replaces
// it.
bool CQVEditorView::UpdatePointer(POINT point, bool dragging)
{
    int kind;
    if (point.y <= m_topMargin + m_rulerHeight) {
        kind = m_pDocument && m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL && HitColumnBorder(point.x) >= 0
                   ? QV_POINTER_COLUMN_BORDER
                   : QV_POINTER_ARROW;
    } else if (point.x <= m_textLeft) {
        kind = QV_POINTER_GUTTER;
    } else if (dragging) {
        // During a drag the selection under the pointer is not asked about, so the shape does not
        // flip to an arrow over text just selected.
        kind = QV_POINTER_IBEAM;
    } else {
        const int32_t mode = m_cursor.GetSelMode();
        const bool over = (mode == QV_SELMODE_STREAM && m_cursor.IsInStreamSelection(point)) ||
                          (mode == QV_SELMODE_BOX && m_cursor.IsInBoxSelection(point));
        kind = over ? QV_POINTER_ARROW : QV_POINTER_IBEAM;
    }
    if (kind == m_mouseCursorId && m_hMouseCursor)
        return false;
    CQVGdiCache* cache = CQVGdiCache::GetInstance();
    if (m_hMouseCursor)
        cache->ReleaseCursor(m_hMouseCursor);
    m_hMouseCursor = cache->GetCursor(kind);
    m_mouseCursorId = kind;
    ::SetCursor(m_hMouseCursor);
    return true;
}

// ---- Separated-value columns in the ruler ---------------------------------------------------------

int CQVEditorView::FindColumn(int x, bool border)
{
    if (!m_pDocument)
        return -1;
    // Keeps the divisions below from dividing by zero.
    const int cell = std::max(GetCellWidth(), 1);
    // Pixels from where the first column starts.
    const int target = x + GetFirstColumn() * cell - m_leftMargin - m_textLeft;
    // A column is hit left of its right border; a border is hit within 2 pixels of it. The
    // first right border at or past reach, found among the kept column starts.
    const int reach = border ? target - 2 : target + 1;
    // The division rounds up to whole cells, and for a negative reach truncation already does so.
    // With 8-pixel cells and a first column 5 cells wide, its border is at 40: target 39 has reach
    // 40, cell 5, and hits that column, while target 40 has reach 41, cell 6, and goes on to the
    // next.
    const int column = m_pDocument->FindColumnEndingFrom(reach >= 0 ? (reach + cell - 1) / cell : reach / cell);
    if (column >= m_pDocument->GetColumnCount())
        return -1;
    // The search limits just the right side of the border. In the same example, targets 38 to 42
    // hit the border at 40, and 37 is refused here.
    if (border && target < cell * m_pDocument->GetColumnX(column + 1) - 2)
        return -1;
    return column;
}

int CQVEditorView::HitColumnBorder(int x) { return FindColumn(x, true); }

int CQVEditorView::HitColumn(int x) { return FindColumn(x, false); }

void CQVEditorView::OnRulerButtonDown(int x)
{
    const bool separated = m_pDocument && m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL;
    // With no columns the range passed is 0 to -1, which SelectColumns refuses.
    if (x < m_textLeft) {
        // The corner left of the ruler selects everything.
        if (separated)
            SelectColumns(0, m_pDocument->GetColumnCount() - 1);
        else
            m_cursor.SelectAll();
        return;
    }
    if (!separated)
        return;
    // Borders are tried before columns, because the few pixels around a border also belong to the
    // columns on either side.
    const int border = HitColumnBorder(x);
    if (border >= 0) {
        ::SetCapture(m_hWnd);
        m_resizingColumn = 1;
        m_resizeColumnIndex = border;
        // The guide starts on the column's right border, in display columns. It moves during the
        // drag, while the column index stays fixed until the release.
        m_resizeGuideColumn = m_pDocument->GetColumnX(border) + m_pDocument->GetColumnWidth(border);
        DrawColumnGuide(m_resizeGuideColumn);
        ShowColumnWidthTip();
        return;
    }
    const int column = HitColumn(x);
    if (column >= 0) {
        ::SetCapture(m_hWnd);
        m_selectingColumns = 1;
        m_columnAnchor = m_columnLast = column;
        SelectColumns(column, column);
    }
}

void CQVEditorView::DrawColumnGuide(int column)
{
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // Drawn in XOR: drawing it again takes it away.
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0xC0, 0xC0, 0xC0));
    HGDIOBJ old = SelectObject(dc, pen);
    const int rop = SetROP2(dc, R2_XORPEN);
    // Converts a display column to a client x. With text left 40, margin 4, 8-pixel cells and
    // first visible column 2, column 12 is drawn at 40 + 80 + 4 = 124.
    const int x = m_textLeft + GetCellWidth() * (column - GetFirstColumn()) + m_leftMargin;
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, m_clientHeight);
    SetROP2(dc, rop);
    // The old pen goes back first, since a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
    ::ReleaseDC(m_hWnd, dc);
}

void CQVEditorView::TrackColumnResize(int x)
{
    const int cell = std::max(GetCellWidth(), 1);
    // The 2 added pixels match the reach of the border hit: with 8-pixel cells and a border at 40,
    // offsets 38 to 42 all give column 5, so pressing slightly beside the border does not move it.
    const int column = GetFirstColumn() + (x - m_textLeft - m_leftMargin + 2) / cell;
    if (column == m_resizeGuideColumn)
        return;
    // The old line must be erased before m_resizeGuideColumn changes, as that field is the sole
    // record of where it stands.
    DrawColumnGuide(m_resizeGuideColumn);
    m_resizeGuideColumn = column;
    DrawColumnGuide(column);
    UpdateColumnWidthTip();
}

namespace {
// The width a column gets when its border is dropped at a display column: never below one cell.
int DraggedWidth(CQVDocument* document, int column, int guide) { return std::max(1, guide - document->GetColumnX(column)); }
}  // namespace

void CQVEditorView::ShowColumnWidthTip()
{
    // The tip is made at the first resize. If its window cannot be created the pointer is emptied
    // again, so a set pointer means a usable tip, and the resize goes on without one.
    if (!m_pWidthTip) {
        m_pWidthTip = std::make_unique<CQVToolTip>();
        if (!m_pWidthTip->CreateTip(m_hWnd)) {
            m_pWidthTip.reset();
            return;
        }
    }
    // A negative y places the tip above the client area: with a text height of 16 it starts at
    // -19. It keeps this place during the drag, and just its text changes.
    POINT at{(m_resizeGuideColumn - GetFirstColumn()) * GetCellWidth() + m_leftMargin + m_textLeft,
             -m_pWidthTip->GetTextHeight() - 3};
    ::ClientToScreen(m_hWnd, &at);
    m_pWidthTip->SetPosition(at.x, at.y);
    m_pWidthTip->SetText(FillNumbers(LoadResourceString(IDS_VIEW_COLUMN_WIDTH_TIP),
                                     {m_pDocument->GetColumnWidth(m_resizeColumnIndex)}));
    m_pWidthTip->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Shows the width that a release would set now, as EndColumnResize uses the same DraggedWidth. For
// a column starting at 10, a guide at 17 gives 7 and a guide at 6 gives 1.
void CQVEditorView::UpdateColumnWidthTip()
{
    if (m_pWidthTip)
        m_pWidthTip->SetText(FillNumbers(LoadResourceString(IDS_VIEW_COLUMN_WIDTH_TIP),
                                         {DraggedWidth(m_pDocument, m_resizeColumnIndex, m_resizeGuideColumn)}));
}

void CQVEditorView::EndColumnResize()
{
    ::ReleaseCapture();
    DrawColumnGuide(m_resizeGuideColumn);
    m_resizingColumn = 0;
    const int width = DraggedWidth(m_pDocument, m_resizeColumnIndex, m_resizeGuideColumn);
    int first = 0, last = 0;
    // The range must be read before the widths change, because it is found by comparing the box's
    // edges with the present column starts.
    const bool columnsSelected = GetSelectedColumnRange(&first, &last);
    // Dragging the border of a selected column resizes the whole selection: with columns 2 to 4
    // selected, dropping column 3 at width 9 gives all three width 9.
    if (columnsSelected && first <= m_resizeColumnIndex && m_resizeColumnIndex <= last) {
        m_pDocument->SetColumnWidths(first, last, width);
    } else {
        m_pDocument->SetColumnWidth(m_resizeColumnIndex, width);
    }
    m_pWidthTip.reset();
    // The selection keeps its columns (or its characters) at their new places.
    if (columnsSelected && m_cursor.GetSelMode() == QV_SELMODE_BOX) {
        SelectColumns(first, last);
    } else {
        MovingCaret moving(m_movingCaret);
        m_cursor.RecalcDisplayPositions();
    }
    // The kept display list still holds the old column positions; clearing this makes the next
    // paint lay out all visible lines again.
    m_canvasWhole = false;
    InvalidateAll();
}

// Answers true when the selection amounts to whole columns: everything selected, or a box from the
// first line to the last. When it answers false, first and last are left unwritten.
bool CQVEditorView::GetSelectedColumnRange(int* first, int* last)
{
    if (!m_pDocument)
        return false;
    const std::vector<int32_t> widths = m_pDocument->GetColumnWidths();
    if (widths.empty())
        return false;
    if (m_cursor.IsAllSelected()) {
        *first = 0;
        *last = static_cast<int>(widths.size()) - 1;
        return true;
    }
    if (m_cursor.GetSelMode() != QV_SELMODE_BOX)
        return false;
    const QV_TEXT_POS& a = m_cursor.GetAnchor();
    const QV_TEXT_POS& b = m_cursor.GetCaret();
    if (std::min(a.line, b.line) != 0 || std::max(a.line, b.line) != m_pDocument->GetLineCount() - 1)
        return false;
    // The anchor may lie on either side of the caret, so the edges are sorted first.
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    int found = 0, start = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // A column counts when its start lies in the box, right edge excluded. Widths 5, 3 and 4
        // start at 0, 5 and 8, so a box from 5 to 12 gives columns 1 and 2, and one from 6 to 12
        // gives column 2 alone.
        if (left <= start && start < right) {
            if (found++ == 0)
                *first = static_cast<int>(i);
            *last = static_cast<int>(i);
        }
        start += widths[i];
    }
    return found > 0;
}

// Selects whole columns as a box from the first line to the last, ending at the start of the
// column after last. This is the form GetSelectedColumnRange recognises. A range outside the
// document's columns changes nothing.
void CQVEditorView::SelectColumns(int first, int last)
{
    if (!m_pDocument || first < 0 || last < first)
        return;
    if (last >= m_pDocument->GetColumnCount())
        return;
    const int32_t lastLine = std::max(m_pDocument->GetLineCount() - 1, 0);
    QV_TEXT_POS from{0, 0, m_pDocument->GetColumnX(first), 0, 0};
    QV_TEXT_POS to{0, lastLine, m_pDocument->GetColumnX(last + 1), 0, 0};
    {
        // The lock covers just the two lookups in the text and is released before the selection
        // changes.
        TextLock lock(m_pDocument);
        from.column = m_pArea->GetCharIndex(0, 0, from.x, false);
        to.column = m_pArea->GetCharIndex(lastLine, 0, to.x, false);
    }
    from.goalX = from.x;
    to.goalX = to.x;
    MovingCaret moving(m_movingCaret);
    m_cursor.SelectBox(from, to);
}

// ---- Middle-button auto-scroll -------------------------------------------------------------------

CQVEditorView::AnchorOpener CQVEditorView::s_openAnchor = nullptr;

// A press while an anchor is open closes it. With Shift or Ctrl, or without an opener, the message
// is passed on as unhandled; when there is nothing to scroll it is swallowed.
LRESULT CQVEditorView::OnMButtonDown(UINT, WPARAM keys, LPARAM lParam, BOOL& handled)
{
    if (m_anchor) {
        CloseAnchor();
        return 0;
    }
    if ((keys & (MK_SHIFT | MK_CONTROL)) || !s_openAnchor || !m_pArea) {
        handled = FALSE;
        return 0;
    }
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE};
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE};
    m_vScrollBar.GetScrollInfo(SB_VERT, &v);
    m_vScrollBar.GetScrollInfo(SB_HORZ, &h);
    // A bar scrolls when its range exceeds one page: for 0 to 99, a page of 40 scrolls and a page
    // of 100 does not.
    const bool vertical = v.nMax - v.nMin + 1 > static_cast<int>(v.nPage);
    const bool horizontal = !m_pArea->IsWrapOn() && h.nMax - h.nMin + 1 > static_cast<int>(h.nPage);
    if (!vertical && !horizontal)
        return 0;
    POINT point = PointOf(lParam);
    ::ClientToScreen(m_hWnd, &point);
    // The last argument tells the opener which directions scroll: 202 for both, 203 for vertical,
    // 204 for horizontal.
    m_anchor = s_openAnchor(*this, point, vertical && horizontal ? 202 : vertical ? 203 : 204);
    return 0;
}

LRESULT CQVEditorView::OnAnchorScroll(UINT, WPARAM, LPARAM, BOOL&)
{
    CloseAnchor();
    return 0;
}

void CQVEditorView::CloseAnchor()
{
    // The member is emptied before the window is destroyed, because DestroyWindow sends messages
    // at once and a call coming back here must find no anchor. The IsWindow test covers an anchor
    // window that is already gone.
    HWND anchor = std::exchange(m_anchor, nullptr);
    if (anchor && ::IsWindow(anchor))
        ::DestroyWindow(anchor);
}
