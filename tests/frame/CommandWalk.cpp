// The command walk over menus and tool bars.
#include "CommandWalk.h"
#include <commctrl.h>
#include "frame/CMainFrame.h"
#include "platform/CommandProbe.h"

namespace {

// With "test", 41002 and "lost" this gives "test: 41002 lost"; an empty text, as for tool bar
// buttons, leaves a space after the id.
std::wstring Describe(const std::wstring& where, UINT id, const std::wstring& text)
{
    return where + L": " + std::to_wstring(id) + L" " + text;
}

// Goes depth first and appends to found in menu order, so a sub-menu's entries stand where its
// item is.
void WalkPopup(HWND owner, HMENU popup, int index, const std::wstring& where, std::vector<std::wstring>& found)
{
    // As the menu bar or TrackPopupMenu opens it: the frame fills in the states and lists.
    ::SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
    // Counted only after the message, as the owner may add or remove items while handling it. A
    // failed count is -1 and the loop does not run.
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        ::GetMenuStringW(popup, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        // An item that opens a sub-menu has no command id of its own, so it is followed here
        // before any id is read.
        if (HMENU sub = ::GetSubMenu(popup, i)) {
            WalkPopup(owner, sub, i, where + L" > " + text, found);
            continue;
        }
        const UINT id = ::GetMenuItemID(popup, i);
        // Separators, and the system's commands of a maximised child's window buttons.
        if (id == 0 || id == 0xFFFFFFFF || id >= SC_SIZE)
            continue;
        // A failed call returns -1, which has the grey bits set too, so such an item is not
        // listed.
        const UINT state = ::GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        if (!(state & (MF_GRAYED | MF_DISABLED)) && !platform::HasCommandHandler(owner, id))
            found.push_back(Describe(where, id, text));
    }
}

}  // namespace

std::vector<std::wstring> FindEnabledWithoutHandler(HWND owner, HMENU popup, const std::wstring& where)
{
    std::vector<std::wstring> found;
    // This popup has no parent menu here, so the owner is told position 0.
    WalkPopup(owner, popup, 0, where, found);
    return found;
}

std::vector<std::wstring> FindMenuBarWithoutHandler(HWND frame, const std::wstring& where)
{
    std::vector<std::wstring> found;
    HMENU bar = reinterpret_cast<HMENU>(::SendMessageW(frame, WM_QV_CMDBAR_GETMENU, 0, 0));
    const int count = ::GetMenuItemCount(bar);
    // Each popup of the bar opens on its own; the bar's plain items are a maximised child's
    // window buttons.
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        ::GetMenuStringW(bar, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        if (HMENU popup = ::GetSubMenu(bar, i))
            WalkPopup(frame, popup, i, where + L" > " + text, found);
    }
    return found;
}

std::vector<std::wstring> FindToolBarButtonsWithoutHandler(CMainFrame& frame, const std::wstring& where)
{
    std::vector<std::wstring> found;
    for (HWND bar : frame.GetToolBars()) {
        // Must come before the states are read below, or they could be out of date.
        frame.UpdateToolBar(bar);
        const int count = static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button = {};
            if (!::SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) || (button.fsStyle & BTNS_SEP))
                continue;
            const UINT id = static_cast<UINT>(button.idCommand);
            // TB_GETSTATE takes the command id, not the index. Its failure value -1 has every bit
            // set and would pass for enabled, hence the separate test.
            const LRESULT state = ::SendMessageW(bar, TB_GETSTATE, id, 0);
            if (state != -1 && (state & TBSTATE_ENABLED) && !platform::HasCommandHandler(frame.m_hWnd, id))
                found.push_back(Describe(where + L" tool bar", id, L""));
        }
    }
    return found;
}
