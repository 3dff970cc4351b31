// CMainFrame: full screen with the bars shown at the top edge, stretching the window over the work
// area, and taking a new skin into the caption, the borders and the bars.
#include <commctrl.h>

#include "frame/CMainFrame.h"
#include "base/Utility.h"
#include "resources/MainFrameIds.h"
#include "widgets/CQVSkinManager.h"

namespace {

constexpr UINT kFullScreenPollMs = 100;

}  // namespace

void CMainFrame::ShowBarsForFullScreen(bool show)
{
    const int count = m_reBar ? static_cast<int>(::SendMessageW(m_reBar, RB_GETBANDCOUNT, 0, 0)) : 0;
    if (!show) {
        m_fullScreenBands.clear();
        const bool reBarShown = m_reBar && (m_reBar.GetStyle() & WS_VISIBLE);
        for (int i = 0; i < count; ++i) {
            REBARBANDINFOW band{};
            band.cbSize = sizeof band;
            band.fMask = RBBIM_ID | RBBIM_STYLE;
            if (!::SendMessageW(m_reBar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band)))
                continue;
            m_fullScreenBands.emplace_back(band.wID, reBarShown && !(band.fStyle & RBBS_HIDDEN));
        }
        for (int i = 0; i < count; ++i)
            ::SendMessageW(m_reBar, RB_SHOWBAND, i, FALSE);
        m_bFullScreenStatusBar = m_statusBar && (m_statusBar.GetStyle() & WS_VISIBLE);
        if (m_statusBar)
            m_statusBar.ShowWindow(SW_HIDE);
        m_bBarsRevealed = false;
    } else {
        for (const auto& [id, shown] : m_fullScreenBands) {
            const int index = static_cast<int>(::SendMessageW(m_reBar, RB_IDTOINDEX, id, 0));
            if (index >= 0)
                ::SendMessageW(m_reBar, RB_SHOWBAND, index, shown);
        }
        if (m_statusBar)
            m_statusBar.ShowWindow(m_bFullScreenStatusBar ? SW_SHOW : SW_HIDE);
        m_fullScreenBands.clear();
        m_bBarsRevealed = false;
    }
    ShowReBarWhileABandIs();
}

void CMainFrame::RevealBars(bool show)
{
    if (!IsFullScreen() || !m_reBar || show == m_bBarsRevealed)
        return;
    m_bBarsRevealed = show;
    for (const auto& [id, shown] : m_fullScreenBands) {
        const int index = static_cast<int>(::SendMessageW(m_reBar, RB_IDTOINDEX, id, 0));
        if (index >= 0)
            ::SendMessageW(m_reBar, RB_SHOWBAND, index, show && shown);
    }
    ShowReBarWhileABandIs();
    if (show) {
        RECT bars{};
        if (m_reBar.GetStyle() & WS_VISIBLE)
            ::GetClientRect(m_reBar, &bars);
        m_revealedBarsHeight = bars.bottom;
    }
}

void CMainFrame::FollowPointerInFullScreen()
{
    if (!IsFullScreen())
        return;
    POINT cursor{};
    if (!::GetCursorPos(&cursor))
        return;
    ScreenToClient(&cursor);
    if (!m_bBarsRevealed) {
        // Only the very top row of pixels brings the bars.
        if (cursor.y == 0)
            RevealBars(true);
    } else if (cursor.y > m_revealedBarsHeight) {
        RevealBars(false);
    }
}

LRESULT CMainFrame::OnSetCursorFullScreen(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    FollowPointerInFullScreen();
    return 0;
}

void CMainFrame::ToggleFullScreen()
{
    RECT window{};
    if (!IsFullScreen()) {
        m_bFullScreenFromMaximised = IsZoomed() != FALSE;
        ShowBarsForFullScreen(false);
        ShowWindow(SW_HIDE);
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetStyle() & ~WS_CAPTION);
        // The skin draws no caption now: the window is a plain rectangle.
        GetWindowRect(&window);
        m_skinFrame.UpdateRegion(window.right - window.left, window.bottom - window.top, true);
        if (m_bFullScreenFromMaximised) {
            ShowWindow(SW_SHOWMAXIMIZED);
            SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        } else {
            // Maximised once more without the caption, so that the window takes the whole screen.
            ShowWindow(SW_SHOWMAXIMIZED);
            ShowWindow(SW_HIDE);
            ShowWindow(SW_SHOWMAXIMIZED);
        }
        SetTimer(kFullScreenTimer, kFullScreenPollMs);
    } else {
        KillTimer(kFullScreenTimer);
        ShowBarsForFullScreen(true);
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetStyle() | WS_CAPTION);
        if (m_bFullScreenFromMaximised)
            SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        else
            ShowWindow(SW_RESTORE);
        GetWindowRect(&window);
        m_skinFrame.UpdateRegion(window.right - window.left, window.bottom - window.top, true);
        // Shown bands take their grippers anew: locked bars keep none.
        if (m_bBarsLocked) {
            m_bBarsLocked = false;
            BOOL handled = TRUE;
            OnViewLockToolBar(0, 0, nullptr, handled);
        }
        m_bFullScreenFromMaximised = false;
    }
    UpdateLayout();
}

void CMainFrame::StretchToWorkArea(bool vertical, bool horizontal)
{
    MONITORINFO monitor{sizeof(MONITORINFO)};
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    RECT window{};
    GetWindowRect(&window);
    if (vertical) {
        window.top = monitor.rcWork.top;
        window.bottom = monitor.rcWork.bottom;
    }
    if (horizontal) {
        window.left = monitor.rcWork.left;
        window.right = monitor.rcWork.right;
    }
    MoveWindow(window.left, window.top, window.right - window.left, window.bottom - window.top, TRUE);
}

LRESULT CMainFrame::OnViewFullScreen(WORD, WORD, HWND, BOOL&)
{
    ToggleFullScreen();
    return 0;
}

LRESULT CMainFrame::OnViewStretch(WORD, WORD id, HWND, BOOL&)
{
    // A maximised or full-screen window already fills the area.
    if (IsZoomed() || IsFullScreen())
        return 0;
    StretchToWorkArea(id == ID_VIEW_STRETCH_V, id == ID_VIEW_STRETCH_H);
    return 0;
}

void CMainFrame::TakeSkinRefusal()
{
    // A skin whose frame pictures give no frame is told once: at start by the frame made first,
    // once it is shown; a skin chosen in the dialog by the dialog's frame, once it is closed. The
    // other frames only take the skin, so a frame in the tray keeps nothing untold.
    std::wstring skinName;
    QV_SKIN_FRAME_REFUSAL why;
    if (!CQVSkinManager::GetInstance()->TakeFrameRefusal(&skinName, &why))
        return;
    m_skinRefusalToTell =
        why.limit ? FillPlaceholders(LoadResourceString(IDS_SKIN_FRAME_TOO_LARGE),
                                     {skinName, why.file, std::to_wstring(why.size), std::to_wstring(why.limit)})
                  : FillPlaceholders(LoadResourceString(IDS_SKIN_FRAME_UNREADABLE), {skinName, why.file});
}

LRESULT CMainFrame::OnSkinChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    m_skinFrame.ApplySkin(m_hWnd);
    if (m_pCommandBar)
        m_pCommandBar->ApplySkinColors();
    RECT window{};
    GetWindowRect(&window);
    m_skinFrame.UpdateRegion(window.right - window.left, window.bottom - window.top, true);
    // The system asks for the new size of the caption and borders; the bars and the client follow.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    UpdateLayout();
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 0;
}
