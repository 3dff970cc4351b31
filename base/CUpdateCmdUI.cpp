// Command-UI protocol: the update targets and the registered query message.
#include "base/CUpdateCmdUI.h"
#include <commctrl.h>
#include <algorithm>
#include "base/ProgramMessages.h"

// Carries out what update handlers ask of a command's menu item, control or tool bar button, and
// sends the registered query to other windows. A handler receives a CCmdUI and calls Enable,
// SetCheck or SetText; the object's fields decide which Windows call follows. CToolCmdUI does the
// same through tool bar messages, using the command id instead of a position. The list of tool
// bars kept here lets the mixin tell a tool bar's command from a control's notice.
UINT GetUpdateCmdUIMessage()
{
    // Registering twice from two threads gives the same number, so no lock is needed.
    static UINT message = RegisterWindowMessageW(QV_MSG_UPDATE_CMDUI);
    return message;
}

LRESULT SendUpdateCmdUI(HWND window, UINT id, CCmdUI* ui)
{
    // SendMessageW returns only after the receiver has answered, so the guard covers the whole
    // time in which lParam is followed.
    CQVLocalRecordGuard guard(ui);
    return SendMessageW(window, GetUpdateCmdUIMessage(), id, reinterpret_cast<LPARAM>(ui));
}

void CCmdUI::Enable(BOOL on)
{
    if (m_hMenu) {
        // With m_hSubMenu set, the item is a popup standing in for its first command, whose state
        // must not be applied to it.
        if (!m_hSubMenu)
            EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_hWndOther) {
        EnableWindow(m_hWndOther, on);
    }
}

void CCmdUI::SetCheck(int state)
{
    if (m_hMenu && !m_hSubMenu)
        CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const wchar_t* text)
{
    if (!text)
        text = L"";
    if (!m_hMenu) {
        if (m_hWndOther)
            SetWindowTextW(m_hWndOther, text);
        return;
    }
    if (m_hSubMenu)
        return;
    UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    if (state == 0xFFFFFFFF)
        return;
    // ModifyMenuW would read these flags as another kind of item; with MF_POPUP it would take
    // m_nID for a menu handle. The check and gray flags stay.
    state &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
    state &= 0xFFFF;   // the high byte of a popup's state is its item count
    ModifyMenuW(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
}

void CCmdUI::SetDefault(BOOL on)
{
    if (m_hMenu && !m_hSubMenu && on)
        SetMenuDefaultItem(m_hMenu, m_nIndex, TRUE);
}

void CToolCmdUI::Enable(BOOL on)
{
    LRESULT old = SendMessageW(m_hWndOther, TB_GETSTATE, m_nID, 0);
    if (old == -1)
        return;
    BYTE state = static_cast<BYTE>(old);
    // Disabling also drops the check mark, and enabling again does not restore it.
    BYTE wanted = on ? static_cast<BYTE>(state | TBSTATE_ENABLED)
                     : static_cast<BYTE>(state & ~(TBSTATE_ENABLED | TBSTATE_CHECKED));
    if (wanted != state)
        SendMessageW(m_hWndOther, TB_SETSTATE, m_nID, MAKELPARAM(wanted, 0));
}

void CToolCmdUI::SetCheck(int state)
{
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE | TBIF_STYLE;
    if (SendMessageW(m_hWndOther, TB_GETBUTTONINFOW, m_nID, reinterpret_cast<LPARAM>(&info)) == -1)
        return;
    // State 1 checks, 2 shows indeterminate, and any other value clears both.
    BYTE newState = static_cast<BYTE>(info.fsState & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
    if (state == 1)
        newState |= TBSTATE_CHECKED;
    else if (state == 2)
        newState |= TBSTATE_INDETERMINATE;
    BYTE newStyle = static_cast<BYTE>(info.fsStyle | BTNS_CHECK);
    if (newState == info.fsState && newStyle == info.fsStyle)
        return;
    info.fsState = newState;
    info.fsStyle = newStyle;
    SendMessageW(m_hWndOther, TB_SETBUTTONINFOW, m_nID, reinterpret_cast<LPARAM>(&info));
}

void CUpdateCmdUIBase::RemoveToolBar(HWND toolBar)
{
    // AddToolBar does not look for duplicates, so every entry of this handle is removed.
    m_toolBars.erase(std::remove(m_toolBars.begin(), m_toolBars.end(), toolBar), m_toolBars.end());
}

bool CUpdateCmdUIBase::IsToolBar(HWND window) const
{
    return std::find(m_toolBars.begin(), m_toolBars.end(), window) != m_toolBars.end();
}
