// CQVToolbar: the flat tool bar of the panes: made with tool tips inside its rebar band, it
// destroys its image list with its window and tells the top-level window of a right click.
#pragma once
#include <commctrl.h>
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

// Thread: the UI thread of the owning pane.
class CQVToolbar : public WindowImpl<CQVToolbar> {
public:
    static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS
                                    | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;

    // Makes the tool bar with the buttons and the image list (which the tool bar then owns);
    // null when the window could not be made (the image list is destroyed then too).
    HWND Create(HWND parent, UINT id, HIMAGELIST images, const TBBUTTON* buttons, int count, DWORD extendedStyle = 0);

    VM_BEGIN_MSG_MAP(CQVToolbar)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    VM_END_MSG_MAP()

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ::PostMessageW(GetTopLevelParent(), WM_QV_TOOLBAR_RCLICK, 0, 0);
        handled = FALSE;
        return 0;
    }
};
