// CQVListViewCtrl: an owner-drawn report list view of a dialog template (LVS_REPORT with
// LVS_OWNERDRAWFIXED) that draws its own rows, column by column, from the owner-draw requests
// its dialog reflects.
#pragma once
#include "platform/WindowImpl.h"

// UI thread of the owning dialog only.
class CQVListViewCtrl : public WindowImpl<CQVListViewCtrl> {
public:
    VM_BEGIN_MSG_MAP(CQVListViewCtrl)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    // Subclasses the dialog's list view with the id, once; false when there is none.
    BOOL Attach(HWND dialog, int id);

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
};
