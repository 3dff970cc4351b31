// CMainFrame: the menu bar and the tool bar in the rebar, the bars' right-click menu, the prompts
// of highlighted menu items, and the popups that go through the menu bar.
#include <commctrl.h>

#include "base/Folders.h"
#include "base/Utility.h"
#include "frame/CMainFrame.h"
#include "platform/AppModule.h"
#include "platform/ImageList.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVMenuTree.h"
#include "settings/CQVSettings.h"
#include "settings/CQVToolList.h"
#include "widgets/CQVChevronMenu.h"

namespace {

constexpr UINT kCommandBarId = 0xE801;

// The popup item (any depth) whose id is the command and that opens a sub-menu; null when none.
bool FindPopupItem(HMENU menu, UINT command, HMENU& owner, int& position)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) || !info.hSubMenu)
            continue;
        if (info.wID == command) {
            owner = menu;
            position = i;
            return true;
        }
        if (FindPopupItem(info.hSubMenu, command, owner, position))
            return true;
    }
    return false;
}

HMENU SwapSubMenu(HMENU owner, int position, HMENU submenu)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    GetMenuItemInfoW(owner, static_cast<UINT>(position), TRUE, &info);
    HMENU old = info.hSubMenu;
    info.hSubMenu = submenu;
    SetMenuItemInfoW(owner, static_cast<UINT>(position), TRUE, &info);
    return old;
}

}  // namespace

void CMainFrame::CreateCommandBar()
{
    auto bar = std::make_unique<CQVCommandBarCtrl>();
    if (!bar->Create(m_reBar ? m_reBar.m_hWnd : m_hWnd, m_hWnd, kCommandBarId))
        return;
    m_pCommandBar = std::move(bar);
    // The bar takes the place of the window's menu; the frame keeps the menu itself.
    m_pCommandBar->SetMenu(m_hMenu);
    ::SetMenu(m_hWnd, nullptr);
    m_pCommandBar->ApplySkinColors();
    // The images of the frame's own menus (favorites, tab history, macros, tab lists, recent
    // files, tools); a greyed item, such as a tool that cannot run without a document, shows its
    // image greyed.
    m_pCommandBar->SetDynamicImageDrawer([this](HDC dc, int x, int y, UINT id, bool grayed, COLORREF grayColour) {
        return grayed ? m_dynamicMenus.DrawMenuItemImageGrayed(dc, x, y, id, grayColour)
                      : m_dynamicMenus.DrawMenuItemImage(dc, x, y, id);
    });
    m_pCommandBar->SetWindowPos(nullptr, 0, 0, m_pCommandBar->GetIdealWidth(), m_pCommandBar->GetBarHeight(),
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_reBar)
        m_reBar.AddBand(m_pCommandBar->m_hWnd, ID_VIEW_MENUBAR, nullptr, FALSE, TRUE);
}

void CMainFrame::CreateToolBar()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS
                        | TBSTYLE_ALTDRAG | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_ADJUSTABLE;
    if (!m_toolBar.Create(m_reBar ? m_reBar.m_hWnd : m_hWnd, ID_VIEW_TOOLBAR, style))
        return;
    // Every button a user may place, with its image from the strip of the same resource; the
    // wrapper below destroys the image list with the window.
    ToolBarTemplate resource;
    if (ToolBarTemplate::Load(IDR_MAINFRAME, &resource)) {
        ImageList images;
        if (images.CreateFromBitmap(IDR_MAINFRAME, resource.width, RGB(192, 192, 192))) {
            ::SendMessageW(m_toolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(resource.width, resource.height));
            // The popup items show the images of the tool bar's commands.
            if (m_pCommandBar)
                m_pCommandBar->SetImages(ImageList_Duplicate(images), resource.ImageCommands());
            m_toolBar.SetImageList(images.Detach());
        }
        std::vector<TBBUTTON> buttons = resource.MakeButtons();
        // Save's arrow drops down save as and save all.
        for (TBBUTTON& button : buttons)
            if (button.idCommand == ID_FILE_SAVE)
                button.fsStyle |= BTNS_DROPDOWN;
        m_toolBar.AddButtons(static_cast<int>(buttons.size()), buttons.data());
    }
    // The arrows of the drop-down buttons drop a menu down; a button that a short band would cut
    // is left out (the band's chevron lists it).
    ::SendMessageW(m_toolBar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_HIDECLIPPEDBUTTONS);
    if (m_toolBarWrapper.SubclassWindow(m_toolBar)) {
        m_toolBarWrapper.StoreButtons();
        m_toolBarWrapper.SetDropDownButtons();
        m_toolBarWrapper.SetHelpCommand(ID_HELP_CONTENTS);
        if (FAILED(m_toolBarWrapper.LoadLayout(GetSettingsIniPath())))
            m_toolBarWrapper.SetDefaultButtons();
    }
    FitToolBarBand();
    AddToolBar(m_toolBar);
    if (m_reBar)
        m_reBar.AddBand(m_toolBar, ID_VIEW_TOOLBAR, nullptr, TRUE, FALSE);
}

void CMainFrame::FitToolBarBand()
{
    // The bar does not size itself (it lives in a band): the band takes its widths and height
    // from the bar's window, which must hold the buttons.
    SIZE size = {};
    if (!m_toolBar.m_hWnd || !m_toolBar.GetMaxSize(&size))
        return;
    m_toolBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int index = m_reBar ? m_reBar.IdToIndex(ID_VIEW_TOOLBAR) : -1;
    if (index < 0)
        return;
    m_reBar.FitBand(index);
    UpdateLayout();
}

LRESULT CMainFrame::OnToolBarChange(int, LPNMHDR header, BOOL& handled)
{
    if (!header || header->hwndFrom != m_toolBar.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    FitToolBarBand();
    return 0;
}

std::wstring CMainFrame::ButtonName(UINT id) const
{
    if (id >= CQVToolList::kFirstToolCommand && id <= CQVToolList::kLastToolCommand) {
        std::wstring title;
        CQVToolList::GetInstance().GetTitle(id - CQVToolList::kFirstToolCommand, title);
        return title;
    }
    const std::wstring text = LoadResourceString(id);
    const size_t feed = text.find(L'\n');
    return feed == std::wstring::npos ? std::wstring() : text.substr(feed + 1);
}

LRESULT CMainFrame::OnReBarChevron(int, LPNMHDR header, BOOL& handled)
{
    if (!header || header->hwndFrom != m_reBar.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    const CQVChevronMenu menu(*reinterpret_cast<NMREBARCHEVRON*>(header), [this](UINT id) { return ButtonName(id); });
    if (!menu.GetPopup()) {
        ::MessageBeep(0xFFFFFFFF);
        return 0;
    }
    // The chosen command comes to the frame like a menu's, with its state and its picture.
    const RECT& chevron = menu.GetChevronOnScreen();
    TrackPopupMenu(menu.GetPopup(), TPM_VERTICAL, chevron.left, chevron.bottom);
    menu.DropClosingClick();
    return 0;
}

void CMainFrame::CreateWebBar()
{
    if (!m_reBar)
        return;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS
                        | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;
    ToolBarTemplate resource;
    if (!ToolBarTemplate::Load(IDR_WEB_BAR, &resource))
        return;
    ToolBarCtrl bar;
    if (!bar.Create(m_reBar, IDR_WEB_BAR, style))
        return;
    if (!m_webBar.SubclassWindow(bar)) {
        bar.DestroyWindow();
        return;
    }
    // The image list goes with the bar's window (CQVToolbarCtrl destroys it).
    ImageList images;
    if (images.CreateFromBitmap(IDR_WEB_BAR, resource.width, RGB(192, 192, 192))) {
        bar.SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(resource.width, resource.height));
        bar.SetImageList(images.Detach());
    }
    // Greyed until the shown bar's first update gives them the active child's states.
    std::vector<TBBUTTON> buttons = resource.MakeButtons();
    for (TBBUTTON& button : buttons)
        button.fsState &= ~TBSTATE_ENABLED;
    bar.AddButtons(static_cast<int>(buttons.size()), buttons.data());
    SIZE size = {};
    bar.GetMaxSize(&size);
    bar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The buttons take their states from the active child's preview, as the tool bar's do.
    AddToolBar(bar);
    m_reBar.AddBand(bar, ID_WEB_BAR_REBAR_BAND, nullptr, TRUE, FALSE);
    // Hidden until the user shows it; a saved layout gives it its place and visibility.
    const int index = m_reBar.IdToIndex(ID_WEB_BAR_REBAR_BAND);
    if (index >= 0)
        m_reBar.ShowBand(index, FALSE);
}

LRESULT CMainFrame::OnViewWebBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBand(ID_WEB_BAR_REBAR_BAND);
    return 0;
}

void CMainFrame::RestoreMenu(HMENU popup)
{
    if (m_pCommandBar)
        m_pCommandBar->RevertOwnerDraw(popup);
}

HMENU CMainFrame::GetShownMenu() const
{
    return m_pCommandBar ? m_pCommandBar->GetMenu() : ::GetMenu(m_hWnd);
}

bool CMainFrame::IsBandVisible(UINT bandId) const
{
    // By the windows' own state: a frame that is hidden (in the tray) keeps its bars as they were.
    if (!m_reBar || !(m_reBar.GetStyle() & WS_VISIBLE))
        return false;
    const int index = static_cast<int>(::SendMessageW(m_reBar, RB_IDTOINDEX, bandId, 0));
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_STYLE;
    return index >= 0 && ::SendMessageW(m_reBar, RB_GETBANDINFOW, index, reinterpret_cast<LPARAM>(&band))
           && !(band.fStyle & RBBS_HIDDEN);
}

bool CMainFrame::IsBandChosen(UINT bandId) const
{
    // In full screen the bands are shown only at the top edge: what counts is the state they
    // take there and on leaving.
    if (IsFullScreen())
        for (const auto& [id, shown] : m_fullScreenBands)
            if (id == bandId)
                return shown;
    return IsBandVisible(bandId);
}

void CMainFrame::ToggleBand(UINT bandId)
{
    if (!m_reBar)
        return;
    const int index = static_cast<int>(::SendMessageW(m_reBar, RB_IDTOINDEX, bandId, 0));
    if (index < 0)
        return;
    if (IsFullScreen()) {
        for (auto& [id, shown] : m_fullScreenBands) {
            if (id != bandId)
                continue;
            shown = !shown;
            if (m_bBarsRevealed) {
                ::SendMessageW(m_reBar, RB_SHOWBAND, index, shown);
                ShowReBarWhileABandIs();
            }
            return;
        }
    }
    const bool show = !IsBandVisible(bandId);
    if (show && !(m_reBar.GetStyle() & WS_VISIBLE))
        m_reBar.ShowWindow(SW_SHOW);
    ::SendMessageW(m_reBar, RB_SHOWBAND, index, show);
    ShowReBarWhileABandIs();
}

void CMainFrame::ShowReBarWhileABandIs()
{
    if (!m_reBar)
        return;
    // The rebar itself goes when it has no band left to show.
    bool any = false;
    const int count = static_cast<int>(::SendMessageW(m_reBar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_STYLE;
        if (::SendMessageW(m_reBar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band)) && !(band.fStyle & RBBS_HIDDEN))
            any = true;
    }
    m_reBar.ShowWindow(any ? SW_SHOW : SW_HIDE);
    UpdateLayout();
}

LRESULT CMainFrame::OnViewMenuBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBand(ID_VIEW_MENUBAR);
    return 0;
}

LRESULT CMainFrame::OnViewLockToolBar(WORD, WORD, HWND, BOOL&)
{
    m_bBarsLocked = !m_bBarsLocked;
    const int count = m_reBar ? static_cast<int>(::SendMessageW(m_reBar, RB_GETBANDCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_STYLE;
        if (!::SendMessageW(m_reBar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band)))
            continue;
        band.fStyle &= ~(RBBS_NOGRIPPER | RBBS_GRIPPERALWAYS);
        band.fStyle |= m_bBarsLocked ? RBBS_NOGRIPPER : RBBS_GRIPPERALWAYS;
        ::SendMessageW(m_reBar, RB_SETBANDINFOW, i, reinterpret_cast<LPARAM>(&band));
    }
    UpdateLayout();
    return 0;
}

LRESULT CMainFrame::OnViewCustomize(WORD, WORD, HWND, BOOL&)
{
    if (m_toolBarWrapper.m_hWnd)
        m_toolBarWrapper.Customize(GetSettingsIniPath());
    // The dialog may have added, taken out or reset buttons: the band shows the bar as it is now.
    FitToolBarBand();
    UpdateLayout();
    return 0;
}

LRESULT CMainFrame::OnCommandBarGetWnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return m_pCommandBar ? reinterpret_cast<LRESULT>(m_pCommandBar->m_hWnd) : 0;
}

LRESULT CMainFrame::OnCommandBarGetMenu(UINT, WPARAM, LPARAM, BOOL&)
{
    return reinterpret_cast<LRESULT>(GetShownMenu());
}

LRESULT CMainFrame::OnCommandBarQuery(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (!m_pCommandBar || !m_pCommandBar->m_hWnd)
        return 0;
    return m_pCommandBar->SendMessage(message, wParam, lParam);
}

LRESULT CMainFrame::OnToolbarRClick(UINT, WPARAM, LPARAM, BOOL&)
{
    // A popup menu open already (the click that closed it may be this one) keeps the bars' menu away.
    for (HWND popup = ::FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
         popup = ::FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
        if (::IsWindowVisible(popup))
            return 0;
    }
    HMENU menu = ::LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_BARS_MENU));
    if (!menu)
        return 0;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTBUTTON | TPM_VERTICAL, cursor.x, cursor.y);
    ::DestroyMenu(menu);
    return 0;
}

void CMainFrame::ShowContextMenu(int kind, int x, int y)
{
    CQVMenuTree tree;
    CQVSettings::GetInstance()->CopyMenuTree(tree, kind);
    // The tree keeps the menu it built and destroys it with itself.
    if (HMENU menu = tree.CreateMenu())
        TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_VERTICAL, x, y);
}

LRESULT CMainFrame::OnContextMenuCommand(WORD, WORD id, HWND, BOOL&)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ShowContextMenu(id == ID_TAB_POPUP_MENU ? 2 : 4, cursor.x, cursor.y);
    return 0;
}

LRESULT CMainFrame::OnClientRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ShowContextMenu(4, cursor.x, cursor.y);
    return 0;
}

LRESULT CMainFrame::OnChildMenuChange(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_pCommandBar || !m_reBar)
        return 0;
    const int index = static_cast<int>(::SendMessageW(m_reBar, RB_IDTOINDEX, ID_VIEW_MENUBAR, 0));
    if (index < 0)
        return 0;
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_IDEALSIZE;
    band.cxIdeal = static_cast<UINT>(m_pCommandBar->GetIdealWidth());
    ::SendMessageW(m_reBar, RB_SETBANDINFOW, index, reinterpret_cast<LPARAM>(&band));
    return 0;
}

LRESULT CMainFrame::OnBarCustomDraw(int, LPNMHDR header, BOOL& handled)
{
    if (!m_pCommandBar) {
        handled = FALSE;
        return 0;
    }
    return m_pCommandBar->OnParentCustomDraw(header, handled);
}

std::wstring CMainFrame::MenuPrompt(HMENU menu, UINT item, UINT flags)
{
    const auto mapped = [](UINT id) -> UINT {
        if (id >= 57616 && id <= 57631)
            return 61402;
        if (id > 65279)
            return 61215;
        if (id >= 61440 && id <= 61935)
            return (id / 16) | 0xE000;
        return id;
    };
    if (flags & MF_POPUP) {
        HMENU sub = ::GetSubMenu(menu, static_cast<int>(item));
        const int count = sub ? ::GetMenuItemCount(sub) : 0;
        UINT id = 0;
        for (int i = 0; i < count && !id; ++i) {
            const UINT candidate = ::GetMenuItemID(sub, i);
            if (candidate != 0 && candidate != static_cast<UINT>(-1))
                id = candidate;
        }
        if (!id)
            return std::wstring();
        if (id >= 57616 && id <= 57631)
            id = 61402;
        else if (id > 65279)
            id = 61215;
        const std::wstring text = LoadResourceString(id);
        const size_t tab = text.find(L'\t');
        return tab == std::wstring::npos ? std::wstring() : text.substr(0, tab);
    }
    std::wstring text = LoadResourceString(mapped(item));
    const size_t tab = text.find(L'\t');
    if (tab != std::wstring::npos)
        text.erase(0, tab + 1);
    const size_t feed = text.find(L'\n');
    if (feed != std::wstring::npos)
        text.resize(feed);
    return text;
}

LRESULT CMainFrame::OnMenuSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the default frame procedure sees it too
    if (!m_statusBar.m_hWnd)
        return 0;
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    const UINT flags = HIWORD(wParam);
    if (flags == 0xFFFF && !menu)
        m_statusBar.SetPaneText(ID_PANE_DEFAULT, LoadResourceString(IDS_IDLE_MESSAGE).c_str());
    else
        m_statusBar.SetPaneText(ID_PANE_DEFAULT, MenuPrompt(menu, LOWORD(wParam), flags).c_str());
    return 0;
}

UINT CMainFrame::TrackPopupMenu(HMENU menu, UINT flags, int x, int y)
{
    // The live lists fill the placeholders a right-click menu holds, for as long as it is open.
    struct Plugged {
        UINT placeholder;
        CQVDynamicMenu* list;
        bool keepsItsMenu;  // gets its own menu back even when the placeholder was absent
        HMENU before = nullptr;
        bool found = false;
    } lists[] = {
        {33330, &m_dynamicMenus.Macros(), true},
        {33410, &m_dynamicMenus.Tools(), true},
        {34275, &m_dynamicMenus.FlatTabs(), false},
        {34276, &m_dynamicMenus.TreeTabs(), false},
        {34501, &m_dynamicMenus.RecentFiles(), false},
    };
    for (Plugged& plug : lists) {
        HMENU owner = nullptr;
        int position = -1;
        plug.before = plug.list->GetPopup();
        if (menu && FindPopupItem(menu, plug.placeholder, owner, position)) {
            plug.found = true;
            plug.list->SetPopup(::GetSubMenu(owner, position));
        }
    }
    // A right-click menu may hold the placeholder of the recent files: the "open" menu of the
    // command list takes its place, with the recent files and folders, while the popup is open.
    HMENU owner = nullptr;
    int position = -1;
    HMENU openMenu = nullptr, placeholder = nullptr;
    if (menu && FindPopupItem(menu, ID_FILE_MRU_FIRST, owner, position)) {
        if (HMENU list = ::LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_COMMAND_LIST))) {
            openMenu = ::GetSubMenu(list, 1);
            if (openMenu) {
                ::RemoveMenu(list, 1, MF_BYPOSITION);
                placeholder = SwapSubMenu(owner, position, openMenu);
            }
            ::DestroyMenu(list);
        }
    }
    UINT result = 0;
    const bool wasPlugged = m_bListsPlugged;
    m_bListsPlugged = true;
    // Every popup goes through the menu bar, so that all of them share its look and icons.
    if (m_pCommandBar && m_pCommandBar->m_hWnd) {
        m_pCommandBar->m_bDropDown = true;
        result = m_pCommandBar->DoTrackPopupMenu(menu, flags, x, y, nullptr);
    } else {
        result = static_cast<UINT>(::TrackPopupMenuEx(menu, flags, x, y, m_hWnd, nullptr));
    }
    m_bListsPlugged = wasPlugged;
    if (openMenu) {
        SwapSubMenu(owner, position, placeholder);
        ::DestroyMenu(openMenu);
    }
    // The macro and tool lists get their menus back; the tab lists and the recent files by
    // folder have none until the menu bar gives them one again, unless their placeholder was there.
    for (Plugged& plug : lists) {
        if (plug.found)
            plug.list->SetPopup(plug.before);
        else if (!plug.keepsItsMenu)
            plug.list->SetPopup(nullptr);
    }
    return result;
}
