// CQVChevronMenu: collecting the hidden buttons of a band's tool bar into a popup.
#include "widgets/CQVChevronMenu.h"

#include "base/ProgramMessages.h"
#include "platform/Window.h"

// Builds a popup from the buttons that a band's tool bar cannot show, and owns it until
// destruction. The constructor maps the chevron to screen coordinates, asks the rebar for the
// band's child and lets Build walk its buttons; without a child or hidden buttons the popup stays
// null. Submenus hung into the popup are only borrowed, so the destructor detaches them before
// destroying it. DropClosingClick is meant for after the popup has closed.
CQVChevronMenu::CQVChevronMenu(const NMREBARCHEVRON& chevron, CaptionSource caption, DropDownSource dropDown)
    : m_rebar(chevron.hdr.hwndFrom), m_chevron(chevron.rc), m_chevronOnScreen(chevron.rc)
{
    ::MapWindowPoints(m_rebar, nullptr, reinterpret_cast<POINT*>(&m_chevronOnScreen), 2);
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_CHILD;
    if (::SendMessageW(m_rebar, RB_GETBANDINFOW, chevron.uBand, reinterpret_cast<LPARAM>(&band)) && band.hwndChild)
        Build(band.hwndChild, caption, dropDown);
}

CQVChevronMenu::~CQVChevronMenu()
{
    // Counts down because RemoveMenu moves the later items to lower positions.
    if (m_popup) {
        // Submenus that belong to the command bar or to a drop-down menu leave the popup before
        // it goes, so that each is destroyed once, by its owner.
        for (int i = ::GetMenuItemCount(m_popup) - 1; i >= 0; --i)
            if (::GetSubMenu(m_popup, i))
                ::RemoveMenu(m_popup, static_cast<UINT>(i), MF_BYPOSITION);
        ::DestroyMenu(m_popup);
    }
    // These go last: the first submenu of each was lent to the popup and, once detached above, is
    // destroyed here with its own menu.
    for (HMENU menu : m_dropDowns)
        ::DestroyMenu(menu);
}

void CQVChevronMenu::Build(HWND toolBar, const CaptionSource& caption, const DropDownSource& dropDown)
{
    const int count = static_cast<int>(::SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
    if (count <= 0)
        return;
    HMENU popup = ::CreatePopupMenu();
    if (!popup)
        return;
    // A command bar answers with its menu: its hidden buttons are that menu's top-level popups.
    HMENU barMenu = reinterpret_cast<HMENU>(::SendMessageW(toolBar, WM_QV_CMDBAR_GETMENU, 0, 0));
    RECT client{};
    ::GetClientRect(toolBar, &client);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        RECT place{};
        // A button that is cut off counts as hidden: with client.right 200, one ending at 200 is
        // skipped and one ending at 201 goes into the popup.
        if (!::SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button))
            || (button.fsState & TBSTATE_HIDDEN)
            || !::SendMessageW(toolBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&place))
            || place.right <= client.right)
            continue;
        const UINT grayed = (button.fsState & TBSTATE_ENABLED) ? 0 : MF_GRAYED;
        if (button.fsStyle & BTNS_SEP) {
            // Dropped while the popup is empty, so that it never starts with a separator.
            if (::GetMenuItemCount(popup) > 0)
                ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (barMenu) {
            wchar_t text[200] = L"";
            MENUITEMINFOW item{sizeof item};
            item.fMask = MIIM_TYPE | MIIM_SUBMENU;
            item.dwTypeData = text;
            item.cch = ARRAYSIZE(text);
            // The button's index serves as the menu position, so the bar's buttons must stand in
            // the same order as the menu's items. An item without a submenu is left out.
            if (::GetMenuItemInfoW(barMenu, static_cast<UINT>(i), TRUE, &item) && item.hSubMenu)
                ::AppendMenuW(popup, MF_POPUP | grayed, reinterpret_cast<UINT_PTR>(item.hSubMenu), text);
            continue;
        }
        wchar_t text[200] = L"";
        TBBUTTONINFOW info{sizeof info};
        info.dwMask = TBIF_TEXT;
        info.pszText = text;
        info.cchText = ARRAYSIZE(text);
        ::SendMessageW(toolBar, TB_GETBUTTONINFOW, static_cast<WPARAM>(button.idCommand), reinterpret_cast<LPARAM>(&info));
        // The button's own text wins, then the caption source; with neither the name is empty.
        const std::wstring name = text[0] ? std::wstring(text) : caption ? caption(static_cast<UINT>(button.idCommand)) : std::wstring();
        if (button.fsStyle & BTNS_WHOLEDROPDOWN) {
            HMENU menu = dropDown ? dropDown(static_cast<UINT>(button.idCommand)) : nullptr;
            if (!menu)
                continue;
            // Kept before the submenu is looked up, so that a menu without one is still destroyed.
            m_dropDowns.push_back(menu);
            if (HMENU first = ::GetSubMenu(menu, 0))
                ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(first), name.c_str());
            continue;
        }
        ::AppendMenuW(popup, MF_STRING | grayed, static_cast<UINT_PTR>(button.idCommand), name.c_str());
    }
    // Nothing was hidden: m_popup stays null, which tells the caller there is nothing to show.
    if (::GetMenuItemCount(popup) <= 0) {
        ::DestroyMenu(popup);
        return;
    }
    m_popup = popup;
}

void CQVChevronMenu::DropClosingClick() const
{
    MSG msg;
    // Looks without removing first, so that a click elsewhere on the rebar stays queued. The
    // message's point and m_chevron are both in the rebar's coordinates.
    if (::PeekMessageW(&msg, m_rebar, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) {
        const POINT at = PointFromLParam(msg.lParam);
        if (::PtInRect(&m_chevron, at))
            ::PeekMessageW(&msg, m_rebar, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
    }
}
