// CTabViewTabItem: one tab of a tab strip: what it shows and the window it stands for. The strip
// owns its items; the strip's layout fills in the rectangle.
#pragma once
#include <windows.h>
#include <string>

class CCustomTabItem {
public:
    std::wstring m_text;
    std::wstring m_toolTip;  // the text shows when this is empty
    HICON m_icon = nullptr;  // not owned
    RECT m_rect{};
    bool m_highlighted = false;  // chosen with Ctrl-click on a strip with multiple selection
    // The strip's last measure of this tab and what it measured (text, font generation, icon):
    // a layout measures only tabs whose text or font changed since.
    mutable std::wstring m_measuredText;
    mutable unsigned m_measuredFonts = 0;
    mutable bool m_measuredIcon = false;
    mutable int m_measuredWidth = -1;
};

class CTabViewTabItem : public CCustomTabItem {
public:
    HWND m_window = nullptr;    // the MDI child or pane the tab stands for
    DWORD m_displayBits = 0;    // QV_TAB_MARK_ bits, set by the owner
    bool m_closeMark = true;    // the tab's close mark closes it
    bool m_iconDrag = false;    // the tab's icon may be dragged (when the strip allows it)
};
