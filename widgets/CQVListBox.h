// CQVListBox: an owner-drawn list box of a dialog template (LBS_OWNERDRAWFIXED with
// LBS_HASSTRINGS) that draws its own items from the owner-draw requests its dialog reflects.
#pragma once
#include "platform/WindowImpl.h"

// UI thread of the owning dialog only.
class CQVListBox : public WindowImpl<CQVListBox> {
public:
    VM_BEGIN_MSG_MAP(CQVListBox)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_MEASUREITEM, OnMeasureItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    // Subclasses the dialog's list box with the id, once; false when there is none.
    BOOL Attach(HWND dialog, int id);
    bool IsAttached() const { return m_hWnd != nullptr; }

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&);
};
