// CQVEdit: an edit box of a dialog or pane that reports Enter and Escape to its parent instead of
// letting them confirm or cancel the dialog.
#pragma once
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

// WM_QV_EDIT_KEY is sent to the parent for Enter or Escape: wParam the key (13 or 27), lParam the
// edit box's control id; the character itself is swallowed.

// UI thread of the owning dialog or pane only.
class CQVEdit : public WindowImpl<CQVEdit> {
public:
    VM_BEGIN_MSG_MAP(CQVEdit)
        VM_MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        VM_MESSAGE_HANDLER(WM_CHAR, OnChar)
    VM_END_MSG_MAP()

private:
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTALLKEYS; }
    LRESULT OnChar(UINT, WPARAM key, LPARAM, BOOL& handled)
    {
        if (key != VK_RETURN && key != VK_ESCAPE) {
            handled = FALSE;
            return 0;
        }
        ::SendMessageW(GetParent(), WM_QV_EDIT_KEY, key, static_cast<LPARAM>(GetDlgCtrlID()));
        return 0;
    }
};
