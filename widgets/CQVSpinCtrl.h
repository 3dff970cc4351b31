// CQVSpinCtrl: an up-down control whose arrows count in the natural direction with the control's
// default range (up raises the buddy's number), by negating every step it reports.
#pragma once
#include <commctrl.h>
#include "platform/WindowImpl.h"

// The owner offers the messages of the dialog that holds the control to this map
// (VM_CHAIN_MSG_MAP_MEMBER), since an up-down control reports its steps to its parent. Only the
// control's own UDN_DELTAPOS is answered; every other message passes.
// Thread: the UI thread of the owning dialog only.
class CQVSpinCtrl : public WindowImpl<CQVSpinCtrl> {
public:
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result, DWORD mapId = 0) override
    {
        if (mapId != 0 || message != WM_NOTIFY || !m_hWnd)
            return FALSE;
        auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
        if (step->hdr.code != UDN_DELTAPOS || step->hdr.idFrom != static_cast<UINT_PTR>(GetDlgCtrlID()))
            return FALSE;
        step->iDelta = -step->iDelta;
        result = 0;  // the change is allowed
        return TRUE;
    }
};
