// CMDITabOwner: the window that holds the document tab strip above the MDI client and keeps one
// tab per MDI child, asking each child for its texts and where its tab goes. It turns the strip's
// notifications into MDI actions (activate, close, the window-list menus) and hands clicks and
// selection changes to the main frame.
#pragma once
#include "platform/CDotNetTabCtrl.h"
#include "platform/WindowImpl.h"
#include <memory>
#include <string>
#include <vector>

class CTabbedMDIClient;

// Item data of the owner-drawn window-list menu items. The owner draws an item only when its data
// is one of the records of the menu it is showing: other owner-drawn menus may put anything there.
struct QV_WINDOW_LIST_ITEM {
    int32_t tag = 4883;
    std::wstring text;  // may hold one tab character: the part after it is right-aligned
    UINT type = 0;      // MFT_ flags
    UINT state = 0;     // MFS_ flags
    int image = -1;     // the menu bar's command image; not used here
};

// Thread: the window and its strip belong to the frame's UI thread.
class CMDITabOwner : public WindowImpl<CMDITabOwner> {
public:
    static WindowClassSpec GetWindowClassSpec();
    static constexpr UINT kTabCtrlId = 1;

    CMDITabOwner() = default;
    ~CMDITabOwner() override;

    // Creates the owner hidden, as a child of the MDI client's parent, with the strip inside.
    HWND Create(CTabbedMDIClient* client, HWND mdiClient, DWORD tabStyles);

    CDotNetTabCtrl& GetTabCtrl() { return m_tab; }
    const CDotNetTabCtrl& GetTabCtrl() const { return m_tab; }
    // Strip style bits (QV_TABS_); applied to the strip at once.
    void SetTabStyles(DWORD styles);
    DWORD GetTabStyles() const { return m_tabStyles; }
    // Characters of a child's main text kept on its tab; 0 keeps all.
    void SetTabTextLimit(int limit) { m_tabTextLimit = limit; }

    // Selects the child's tab, making one when it has none. The new tab's index, or -1.
    int SelectOrAddTab(HWND child, bool useIcons);
    int AddTab(HWND child, const std::wstring& text, HICON icon);
    // Asks the child for its texts again.
    void RefreshTabText(HWND child);
    // True when the tip differed and was replaced.
    bool UpdateTabToolTip(HWND child, const std::wstring& text);
    void RemoveTab(HWND child);
    // The list button's menu: tab texts in tab order, or (right click) window captions sorted.
    void ShowWindowListMenu(int code);
    struct WindowListEntry {
        std::wstring text;
        int index;  // the tab the entry activates
    };
    // The entries of that menu: for QV_TABN_LISTBUTTON the tab texts in tab order, for
    // QV_TABN_LISTBUTTON_R the window captions in ordinal order.
    std::vector<WindowListEntry> GetWindowList(int code) const;

    // The main text (cut to the limit) and the suffix the child gives.
    std::wstring AskTabText(HWND child) const;

    VM_BEGIN_MSG_MAP(CMDITabOwner)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(WM_MENUSELECT, OnMenuSelect)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    VM_END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMenuSelect(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);

    HWND TabWindow(int index) const;
    void ActivateTab(int index);
    void FocusTab(int index);
    // Window-list menu drawing (CMDITabOwnerMenu.cpp).
    void ReadMenuSettings();
    void MeasureWindowListItem(MEASUREITEMSTRUCT& item);
    void DrawWindowListItem(const DRAWITEMSTRUCT& item);
    void DrawCurrentMark(HDC dc, const RECT& rect) const;
    // The record behind an owner-drawn item's data when it belongs to the open window list.
    const QV_WINDOW_LIST_ITEM* OwnItem(ULONG_PTR data) const;

    CTabbedMDIClient* m_client = nullptr;
    HWND m_hWndMDIClient = nullptr;
    CDotNetTabCtrl m_tab;
    DWORD m_tabStyles = 0;
    int m_tabTextLimit = 0;

    // Window-list menu look.
    HFONT m_menuFont = nullptr;
    LOGFONTW m_menuLogFont{};
    COLORREF m_currentMarkFill = 0;
    // The records of the window-list menu while it is open; empty otherwise.
    std::vector<const QV_WINDOW_LIST_ITEM*> m_menuItems;
    // While it is open: the window each command id names (a tab may close meanwhile, and the
    // later tabs move up), and whether hovering changed the status bar's first pane.
    std::vector<HWND> m_menuWindows;
    bool m_menuSetStatus = false;
    // The tab that a window-list command id names now; -1 when its window has no tab any more.
    int MenuItemTab(UINT id) const;
};
