// The view's messages: focus and keys, the Apps-key menu, the queued program messages, and the
// commands the view answers itself (undo and redo, page moves, links, wrapping, the format).
#include "view/CQVEditorView.h"
#include "view/IQVCompletionPopup.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVSettings.h"

namespace {

// Auto-repeat counts of held keys, one for every view of the process as the key goes from view
// to view with the focus.
std::atomic<int> g_keyRepeat{0};
std::atomic<int> g_sysKeyRepeat{0};

bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

int NextRepeat(std::atomic<int>& counter, LPARAM lParam)
{
    const int repeat = (lParam & (1 << 30)) ? counter.load() + 1 : 0;
    counter = repeat;
    return repeat;
}

}  // namespace

// ---- Focus ---------------------------------------------------------------------------------------

LRESULT CQVEditorView::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    ::UpdateWindow(m_hWnd);
    m_hasFocus = 1;
    m_cursor.ResetCaret();
    if (IQVViewHost* host = GetHost())
        host->SetActiveView(m_hWnd);
    UpdateStatusBar();
    return 0;
}

LRESULT CQVEditorView::OnKillFocus(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0;
    m_hasFocus = 0;
    m_cursor.RemoveCaret();
    // The focus may go into the completion popup's list; anywhere else the popup goes.
    if (IsCompletionShown() && !m_pCompletion->IsPopupWindow(reinterpret_cast<HWND>(wParam)))
        m_pCompletion->Hide();
    return 0;
}

// ---- Keys ----------------------------------------------------------------------------------------

LRESULT CQVEditorView::OnKeyDownMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    OnKeyDown(static_cast<UINT>(wParam), lParam);
    return 0;
}

void CQVEditorView::OnKeyDown(UINT key, LPARAM lParam)
{
    const int repeat = NextRepeat(g_keyRepeat, lParam);
    HandleKey(key & 0xFF, IsDown(VK_CONTROL), IsDown(VK_SHIFT), IsDown(VK_MENU), repeat);
}

LRESULT CQVEditorView::OnSysKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const int repeat = NextRepeat(g_sysKeyRepeat, lParam);
    const UINT key = static_cast<UINT>(wParam) & 0xFF;
    // A new press of Alt (not its auto-repeat) has served nothing yet.
    if (key == VK_MENU && !(lParam & (1 << 30)))
        m_altUsed = false;
    // Alt with an arrow makes a box; every other key is the menu's.
    if (key < VK_LEFT || key > VK_DOWN) {
        handled = FALSE;
        return 0;
    }
    UseAlt(key);
    HandleKey(key, IsDown(VK_CONTROL), IsDown(VK_SHIFT), true, repeat);
    return 0;
}

void CQVEditorView::UseAlt(UINT key)
{
    m_altUsed = true;
    // The default processing opens the menu bar on an Alt let go with no other key pressed
    // meanwhile: it hears of the key (or button) that served, so that its own count of the Alt
    // stays right for the next Alt pressed alone.
    ::DefWindowProcW(m_hWnd, WM_SYSKEYDOWN, key, static_cast<LPARAM>(KF_ALTDOWN) << 16);
}

LRESULT CQVEditorView::OnSysKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The release of an Alt that made a box would open the menu bar, and the next shortcut
    // would go to the menu instead.
    if ((wParam & 0xFF) == VK_MENU && m_altUsed) {
        m_altUsed = false;
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CQVEditorView::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam == VK_APPS)
        OnAppsKey();
    handled = FALSE;
    return 0;
}

bool CQVEditorView::HandleKey(UINT key, bool ctrl, bool shift, bool alt, int repeat)
{
    switch (key) {
    case VK_BACK:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_OEM_6:
        break;
    default:
        return false;
    }
    PauseHighlightWorker();
    m_cursor.KeyDown(key, ctrl, shift, alt, repeat);
    if (ctrl && !shift && (key == VK_UP || key == VK_DOWN)) {
        const int rows = GetAutoScrollStep(repeat);
        ScrollBy(0, key == VK_UP ? -rows : rows);
    }
    if (key == VK_ESCAPE && !m_cursor.HasSelection()) {
        // Escape with nothing selected takes the highlights away, the explicit one first.
        if (!m_highlightCondition.Text.empty()) {
            ClearHighlight();
            RestartTimer(QV_TIMER_HIGHLIGHT);
        } else if (!m_selectionCondition.Text.empty()) {
            m_selectionCondition.Text.clear();
            m_canvasWhole = false;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            RestartTimer(QV_TIMER_HIGHLIGHT);
            TellMarksChanged();
        }
    }
    return true;
}

LRESULT CQVEditorView::OnImeNotify(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The caret's look follows the input method's open state.
    if (wParam == IMN_SETOPENSTATUS && m_hasFocus) {
        m_cursor.RemoveCaret();
        m_cursor.ResetCaret();
    }
    handled = FALSE;
    return 0;
}

void CQVEditorView::OnAppsKey()
{
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    const bool separated = m_pDocument && m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL;
    POINT point = separated ? GetCellClientPos(caret.line, caret.column) : GetCharClientPos(caret.line, caret.column);
    ::ClientToScreen(m_hWnd, &point);
    point.y += GetLineHeight();
    ShowContextMenu(point, m_cursor.GetSelState() == QV_SELSTATE_BOX || m_cursor.HasSelection());
}

// ---- Other window messages -------------------------------------------------------------------------

LRESULT CQVEditorView::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    switch (wParam) {
    case QV_TIMER_AUTO_SCROLL:
        break;
    case QV_TIMER_INPUT_SUPPORT:
        ::KillTimer(m_hWnd, wParam);
        ::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, 0, 0);
        return 0;
    case QV_TIMER_HIGHLIGHT:
        ::KillTimer(m_hWnd, wParam);
        StartHighlightWorker();
        return 0;
    case QV_TIMER_AUTO_MARKER:
        ::KillTimer(m_hWnd, wParam);
        UpdateAutoMarker();
        return 0;
    default:
        handled = FALSE;
        return 0;
    }
    POINT pointer;
    ::GetCursorPos(&pointer);
    ::ScreenToClient(m_hWnd, &pointer);
    // Each tick is a drag step at the pointer, through the queue so that input goes first.
    ::PostMessageW(m_hWnd, WM_QV_DEFERRED_CLICK, 0, MAKELPARAM(pointer.x, pointer.y));
    return 0;
}

LRESULT CQVEditorView::OnDropFilesMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    // Dropped files come through the drop target; the caret goes back where it was.
    m_cursor.PlaceCaret(m_cursor.GetCaret());
    return 0;
}

LRESULT CQVEditorView::OnQuery(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    auto* record = reinterpret_cast<QV_QUERY_RECORD*>(wParam);
    if (!record || !IsLocalRecord(record))
        return 0;
    switch (record->kind) {
    case QV_QUERY_FIND_TEXT:
        record->text = m_cursor.GetSelectedTextOrWord();
        break;
    case QV_QUERY_VIEW:
        record->pAnswer = this;
        break;
    case QV_QUERY_FORMAT:
        record->pAnswer = GetFormat();
        break;
    case QV_QUERY_LOCK_WARNING:
    case QV_QUERY_AUTO_SAVE:
        // The document's notices are the main frame's to act on; the sender guards the record.
        if (HWND root = ::GetAncestor(m_hWnd, GA_ROOT); root && root != m_hWnd)
            return ::SendMessageW(root, WM_QV_QUERY, wParam, 0);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CQVEditorView::OnColumnsChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // A burst of notices is one change for the scroll bar.
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_QV_COLUMNS_CHANGED, WM_QV_COLUMNS_CHANGED, PM_REMOVE)) {
    }
    if (m_pArea && m_pArea->GetWrapMode() == 0)
        UpdateHScrollBar();
    return 0;
}

LRESULT CQVEditorView::OnDeferredClick(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DragSelectionTo(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

LRESULT CQVEditorView::OnSmoothScrollMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    OnSmoothScroll(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CQVEditorView::OnScrollBarHoverMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The bar posts a negative position as a WPARAM when the pointer leaves.
    OnScrollBarHover(static_cast<int32_t>(static_cast<INT_PTR>(wParam)));
    return 0;
}

LRESULT CQVEditorView::OnScrollBarPreviewMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_scrollPreviewOption)
        if (IQVViewHost* host = GetHost())
            host->ShowQuickView(nullptr, nullptr, 0);
    return 0;
}

LRESULT CQVEditorView::OnFrameChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT CQVEditorView::OnScrollMessage(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    OnScroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), false);
    return 0;
}

LRESULT CQVEditorView::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const int bar = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) ? SB_HORZ : SB_VERT;
    OnScroll(bar, GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? SB_LINEDOWN : SB_LINEUP, true);
    return 0;
}

LRESULT CQVEditorView::OnMouseHWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    OnScroll(SB_HORZ, static_cast<int32_t>(wParam) >= 0 ? SB_LINEDOWN : SB_LINEUP, true);
    return 1;
}

// ---- Commands ------------------------------------------------------------------------------------

LRESULT CQVEditorView::OnUndoRedo(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pDocument || m_pDocument->IsReadOnly())
        return 0;
    const bool undo = id == QV_ID_UNDO;
    if (undo ? !m_pDocument->CanUndo() : !m_pDocument->CanRedo())
        return 0;
    // The step puts the caret where its text is; the old selection means nothing there.
    m_cursor.DropSelection();
    if (undo)
        m_pDocument->Undo();
    else
        m_pDocument->Redo();
    return 0;
}

LRESULT CQVEditorView::OnPageCommand(WORD, WORD id, HWND, BOOL&)
{
    if (id == QV_ID_PAGE_UP)
        PageUp();
    else
        PageDown();
    return 0;
}

LRESULT CQVEditorView::OnUrlCommand(WORD, WORD id, HWND, BOOL&)
{
    if (id == QV_ID_COPY_URL)
        m_cursor.CopyLink();
    else
        OpenUrlAtCaret();
    return 0;
}

void CQVEditorView::OpenUrlAtCaret() { m_cursor.OpenLink(); }

LRESULT CQVEditorView::OnRecalcColumns(WORD, WORD, HWND, BOOL&)
{
    if (!m_pDocument || m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL)
        return 0;
    m_pDocument->UpdateColumnWidths(-1);
    m_pDocument->PostToViewWindows(WM_QV_REDRAW, 0);
    return 0;
}

LRESULT CQVEditorView::OnWrapCommand(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pArea)
        return 0;
    const int current = m_pArea->IsWrapOn() ? m_pArea->GetWrapMode() : 0;
    int mode = 0;
    if (id == QV_ID_WRAP_NONE) {
        if (current == 0)
            return 0;
    } else {
        // Choosing the wrapping in force again turns it off.
        const int wanted = id == QV_ID_WRAP_FIXED ? 1 : 2;
        mode = current == wanted ? 0 : wanted;
    }
    int column = 0;
    if (mode == 1) {
        const CQVFormat* format = GetFormat();
        column = format ? std::max(format->GetDocumentSettings()->LineLimit, 1) : 80;
    } else if (mode == 2) {
        column = std::max((m_clientWidth - m_textLeft) / std::max(GetCellWidth(), 1) - 1, 1);
    }
    m_pArea->SetWrap(mode != 0, column, mode);
    if (HWND window = m_pArea->GetWindow()) {
        ::PostMessageW(window, WM_QV_SPLIT_UPDATE, reinterpret_cast<WPARAM>(m_pArea), 0);
    } else {
        // No splitter lays this area out: the view does it.
        m_pArea->RecalcAll(false);
        Relayout();
    }
    return 0;
}

LRESULT CQVEditorView::OnFormatCommand(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pDocument)
        return 0;
    const int index = id - QV_ID_FORMAT_FIRST;
    CQVFormatManager* manager = CQVFormatManager::GetInstance();
    CQVFormat* format = index < 2 ? manager->GetBuiltinFormat(index) : manager->GetRegistered(index - 2);
    if (!format)
        return 0;  // the menu named a format that is gone
    if (!format->IsLoaded())
        format->Load();
    m_pDocument->SetFormat(format);
    m_cursor.PlaceCaret(m_cursor.GetCaret());
    return 0;
}
