// CQVToolbarCtrl: a tool bar window of the main frame (the web preview's, the external tools'):
// a right click asks the top-level window for its tool bar menu, and the image list set in the
// bar goes with the bar's window.
#pragma once
#include <commctrl.h>
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

// Thread: the UI thread of the owning frame.
class CQVToolbarCtrl : public WindowImpl<CQVToolbarCtrl> {
public:
    VM_BEGIN_MSG_MAP(CQVToolbarCtrl)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    VM_END_MSG_MAP()

protected:
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
    {
        HWND top = m_hWnd;
        while (HWND parent = ::GetParent(top))
            top = parent;
        ::PostMessageW(top, WM_QV_TOOLBAR_RCLICK, 0, 0);
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0)))
            ::ImageList_Destroy(images);
        handled = FALSE;
        return 0;
    }
};
