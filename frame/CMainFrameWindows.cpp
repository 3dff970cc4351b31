// The main frame's tabs as the Window menu moves between them, closes them in groups, lists them
// and arranges their windows.
#include <algorithm>
#include <string>
#include <vector>

#include "base/WindowHelpers.h"
#include "chrome/CQVWindowSelectDlg.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "layout/CQVDocumentArea.h"
#include "platform/Window.h"
#include "resources/FrameCommandIds.h"
#include "view/CQVEditorGrepView.h"

namespace {

// The window list has ten items, 33170 to 33179.
constexpr int kWindowListItems = ID_WINDOW_LIST_LAST - ID_WINDOW_LIST_FIRST + 1;

// A tab that answers WM_CLOSE with a negative value, or that is still there after it, refused.
bool CloseTab(HWND child)
{
    const LRESULT answer = ::SendMessageW(child, WM_CLOSE, 0, 0);
    return answer >= 0 && !::IsWindow(child);
}

// "&1 title" to "&9 title", then "1&0 title"; an ampersand of the title is shown as itself.
std::wstring WindowListLabel(int item, const std::wstring& title)
{
    std::wstring label = item < 9 ? L"&" + std::to_wstring(item + 1) : std::wstring(L"1&0");
    return label + L' ' + EscapeMenuText(title);
}

}  // namespace

std::vector<HWND> CMainFrame::GetTabWindows() const
{
    // The strip's order first (tabs are moved by dragging and placed by the Tab options); a child
    // without a tab (a window that does not talk to the strip) follows in the order the children
    // were made: the client numbers its children by that order (icon titles of minimised children
    // are owned windows, not children).
    std::vector<HWND> tabs;
    for (int i = 0; i < GetTabCount(); ++i)
        if (HWND tab = GetTabWindow(i))
            tabs.push_back(tab);
    std::vector<std::pair<LONG_PTR, HWND>> children;
    for (HWND w : MDIChildren())
        if (std::find(tabs.begin(), tabs.end(), w) == tabs.end())
            children.emplace_back(::GetWindowLongPtrW(w, GWLP_ID), w);
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& child : children)
        tabs.push_back(child.second);
    return tabs;
}

int CMainFrame::GetActiveTabIndex() const
{
    const HWND active = GetActiveChild();
    const std::vector<HWND> tabs = GetTabWindows();
    const auto found = std::find(tabs.begin(), tabs.end(), active);
    return active && found != tabs.end() ? static_cast<int>(found - tabs.begin()) : -1;
}

void CMainFrame::ActivateLeftTab()
{
    ActivateNeighbourTab(-1);
}

void CMainFrame::ActivateRightTab()
{
    ActivateNeighbourTab(1);
}

void CMainFrame::ActivateNeighbourTab(int step)
{
    const std::vector<HWND> tabs = GetTabWindows();
    const int active = GetActiveTabIndex();
    const int count = static_cast<int>(tabs.size());
    if (count < 2 || active < 0)
        return;
    // Hidden while the active window changes, so that the switch paints once.
    HWND target = tabs[static_cast<size_t>((active + count + step) % count)];
    ::ShowWindow(m_hWndMDIClient, SW_HIDE);
    MDIActivate(target);
    ::ShowWindow(m_hWndMDIClient, SW_SHOW);
    ::UpdateWindow(m_hWndMDIClient);
}

void CMainFrame::CloseLeftTabs()
{
    const int active = GetActiveTabIndex();
    if (GetTabWindows().size() < 2)
        return;
    // Read again at every step: a closing tab may take others with it.
    for (int i = active - 1; i >= 0; --i) {
        const std::vector<HWND> tabs = GetTabWindows();
        if (static_cast<size_t>(i) >= tabs.size() || !CloseTab(tabs[static_cast<size_t>(i)]))
            return;
    }
}

void CMainFrame::CloseRightTabs()
{
    const int active = GetActiveTabIndex();
    if (GetTabWindows().size() < 2 || active < 0)
        return;
    for (int i = static_cast<int>(GetTabWindows().size()) - 1; i > active; --i) {
        const std::vector<HWND> tabs = GetTabWindows();
        if (static_cast<size_t>(i) >= tabs.size() || !CloseTab(tabs[static_cast<size_t>(i)]))
            return;
    }
}

void CMainFrame::CloseOtherTabs()
{
    const HWND active = GetActiveChild();
    if (GetActiveTabIndex() < 0)
        return;
    std::vector<HWND> others = GetTabWindows();
    others.erase(std::remove(others.begin(), others.end(), active), others.end());
    for (HWND child : others)
        if (::IsWindow(child) && !CloseTab(child))
            return;
}

void CMainFrame::CloseAllTabs()
{
    for (std::vector<HWND> tabs = GetTabWindows(); !tabs.empty(); tabs = GetTabWindows())
        if (!CloseTab(tabs.back()))
            return;
}

int CMainFrame::GetWindowListStart(int count, int active)
{
    // All of them when they fit; else from the active tab on, as far as a full list reaches.
    if (count <= kWindowListItems || active < 0)
        return 0;
    return std::min(active, count - kWindowListItems);
}

void CMainFrame::ActivateFromWindowList(int item)
{
    const std::vector<HWND> tabs = GetTabWindows();
    const int count = static_cast<int>(tabs.size());
    const int index = GetWindowListStart(count, GetActiveTabIndex()) + item;
    if (item < 0 || index >= count)
        return;
    MDIActivate(tabs[static_cast<size_t>(index)]);
}

void CMainFrame::FillWindowList(HMENU menu)
{
    int select = -1;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id >= ID_WINDOW_LIST_FIRST && id <= ID_WINDOW_LIST_LAST)
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        if (GetMenuItemID(menu, i) == ID_WINDOW_SELECT)
            select = i;
    if (select < 0)
        return;
    const std::vector<HWND> tabs = GetTabWindows();
    const HWND active = GetActiveChild();
    const int count = static_cast<int>(tabs.size());
    const int start = GetWindowListStart(count, GetActiveTabIndex());
    for (int item = 0; item < kWindowListItems && start + item < count; ++item) {
        const HWND tab = tabs[static_cast<size_t>(start + item)];
        const UINT flags = MF_BYPOSITION | MF_STRING | (tab == active ? MF_CHECKED : MF_UNCHECKED);
        InsertMenuW(menu, static_cast<UINT>(select + item), flags, ID_WINDOW_LIST_FIRST + static_cast<UINT>(item),
                    WindowListLabel(item, Window(tab).GetWindowText()).c_str());
    }
}

void CMainFrame::RefreshAllViews()
{
    // The ruler's letters are made with the area's fonts and follow the ruler's height.
    for (HWND tab : GetTabWindows())
        if (CChildFrame* child = GetChildFrameOf(tab)) {
            if (CQVEditorDocView* view = child->GetView(); view && view->GetArea())
                view->GetArea()->UpdateCharSize();
            child->GetSplitter().RefreshPanes();
        }
    for (CQVEditorGrepView* result : GetGrepEditorViews()) {
        if (!result->m_hWnd)
            continue;
        if (result->GetArea())
            result->GetArea()->UpdateCharSize();
        result->OnOptionsChanged();
    }
}

void CMainFrame::ShowWindowList()
{
    CQVWindowSelectDlg dialog(m_hWndMDIClient, [this] { return GetTabWindows(); });
    dialog.DoModal(::GetActiveWindow());
}

void CMainFrame::TileTwoHalves(bool rows)
{
    const std::vector<HWND> tabs = GetTabWindows();
    if (tabs.size() <= 1) {
        MDITile(rows ? MDITILE_HORIZONTAL : MDITILE_VERTICAL);
        return;
    }
    RECT area{};
    ::GetClientRect(m_hWndMDIClient, &area);
    const HWND active = GetActiveChild();
    if (!active)
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(active, &placement);
    // A maximised window leaves its frame's width on the right and at the bottom.
    if (placement.showCmd == SW_SHOWMAXIMIZED) {
        area.right -= 4;
        area.bottom -= 4;
    }
    RECT first = area;
    RECT second = area;
    if (rows) {
        first.bottom = area.bottom / 2;
        second.top = area.bottom / 2;
    } else {
        first.right = area.right / 2;
        second.left = area.right / 2;
    }
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = first;
    ::SetWindowPlacement(active, &placement);
    for (HWND tab : tabs) {
        if (tab == active)
            continue;
        WINDOWPLACEMENT other{};
        other.length = sizeof other;
        ::GetWindowPlacement(tab, &other);
        other.showCmd = SW_SHOWNORMAL;
        other.rcNormalPosition = second;
        ::SetWindowPlacement(tab, &other);
    }
}
