// CTabbedMDIClient: the MDI client subclass of a tabbed frame. It owns the tab owner (the strip
// above the client), keeps one tab per child as children are activated, renamed and destroyed,
// picks the tab that becomes active when the active one closes, and splits the area the frame
// gives the client between the strip and the client.
#pragma once
#include "platform/CMDITabOwner.h"
#include "platform/TabbedMdiMessages.h"
#include "platform/WindowImpl.h"

// How the frame's options shape the tabs.
struct TabbedMdiSettings {
    DWORD tabStyles = QV_TABS_SCROLL | QV_TABS_LISTBUTTON | QV_TABS_DRAGREORDER | QV_TABS_TOOLTIPS;
    SIZE fixedSize = tabstrip::kDefaultTabSize;  // used with QV_TABS_FIXEDSIZE
    // Which tab becomes active when the active one closes: 0 the system's choice, 1 the one to
    // its right (else left), 2 the one to its left (else right).
    int closeRule = 0;
    bool hideWithOneTab = false;  // the strip shows from two tabs on
    bool useIcons = true;         // tabs carry their child's small icon
    int textLimit = 0;            // characters of a child's main text on its tab; 0 no limit
};

// Thread: the frame's UI thread.
class CTabbedMDIClient : public WindowImplRoot {
public:
    // Subclasses the MDI client and creates the tab owner beside it, hidden until tabs come.
    BOOL SubclassWindow(HWND mdiClient);

    void SetTabSettings(const TabbedMdiSettings& settings);
    const TabbedMdiSettings& GetTabSettings() const { return m_settings; }

    // The tabs in tab order and the selected one (-1 for none).
    int GetTabCount() const { return m_owner.GetTabCtrl().GetItemCount(); }
    HWND GetTabWindow(int index) const;
    int FindTab(HWND child) const { return m_owner.GetTabCtrl().FindItem(child); }
    int GetSelectedIndex() const { return m_owner.GetTabCtrl().GetCurSel(); }
    CMDITabOwner& GetTabOwner() { return m_owner; }
    CDotNetTabCtrl& GetTabCtrl() { return m_owner.GetTabCtrl(); }
    const CDotNetTabCtrl& GetTabCtrl() const { return m_owner.GetTabCtrl(); }

    // Places the strip over the top of the shared area, as high as its rows, shown while there
    // are enough tabs, and the client below it.
    void UpdateTabArea();

    VM_BEGIN_MSG_MAP(CTabbedMDIClient)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_MDIDESTROY, OnMDIDestroy)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
        VM_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        VM_MESSAGE_HANDLER(UWM_MDICHILDACTIVATIONCHANGE_MSG, OnActivationChange)
        VM_MESSAGE_HANDLER(UWM_MDICHILDTABTEXTCHANGE_MSG, OnTabTextChange)
        VM_MESSAGE_HANDLER(UWM_MDICHILDTABTOOLTIPCHANGE_MSG, OnTabToolTipChange)
        VM_MESSAGE_HANDLER(UWM_MDICHILDMAXIMIZED_MSG, OnMaximizeChange)
        VM_MESSAGE_HANDLER(UWM_MDICHILDUNMAXIMIZED_MSG, OnMaximizeChange)
    VM_END_MSG_MAP()

private:
    LRESULT OnRButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMDIDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnActivationChange(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnTabTextChange(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnTabToolTipChange(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMaximizeChange(UINT, WPARAM, LPARAM, BOOL& handled);

    bool IsOurChild(HWND window) const;
    int StripHeight(int width) const;

    CMDITabOwner m_owner;
    TabbedMdiSettings m_settings;
    RECT m_area{};  // what the frame gave the client and the strip together, parent coordinates
};
