// CQVEmptyPane: the window a pane shows while the pane's own window is not built: an empty child
// of its host that takes the focus, so that the pane can be opened, docked, pinned and closed.
#pragma once
#include "panes/CQVPanelWnd.h"
#include "platform/WindowImpl.h"

// Thread: the UI thread of its main frame.
class CQVEmptyPane : public WindowImpl<CQVEmptyPane>, public CQVPanelWnd {
public:
    VM_DECLARE_WND_CLASS(L"VemoEmptyPane")

    HWND GetPanelWindow() const override { return m_hWnd; }
    void FocusPanel() override { SetFocus(); }

    VM_BEGIN_MSG_MAP(CQVEmptyPane)
    VM_END_MSG_MAP()
};
