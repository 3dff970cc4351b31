// CQVAccelEdit: the edit box of a dialog in which the user presses the one or two strokes of a
// shortcut to assign; it shows them in the keyboard layout's words and types nothing.
#pragma once
#include <windows.h>
#include "platform/WindowImpl.h"

// UI thread of the owning dialog only.
class CQVAccelEdit : public WindowImpl<CQVAccelEdit> {
public:
    CQVAccelEdit();
    ~CQVAccelEdit() override;

    VM_BEGIN_MSG_MAP(CQVAccelEdit)
        VM_MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        VM_MESSAGE_HANDLER(WM_CHAR, OnChar)
        VM_MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKey)
        VM_MESSAGE_HANDLER(WM_SYSKEYDOWN, OnKey)
        VM_MESSAGE_HANDLER(WM_KEYUP, OnKey)
        VM_MESSAGE_HANDLER(WM_SYSKEYUP, OnKey)
    VM_END_MSG_MAP()

    // Subclasses the dialog's edit control with the id.
    BOOL Attach(HWND dialog, int id);

    // The strokes captured so far (0 to 2): index 0 the first, 1 the second; cmd is 0.
    int GetStrokeCount() const { return m_count; }
    const ACCEL& GetStroke(int index) const { return index == 0 ? m_first : m_second; }
    // Forgets the strokes and empties the text, as after the owner assigned them.
    void Clear();

private:
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTALLKEYS; }
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnButtonDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKey(UINT message, WPARAM key, LPARAM, BOOL& handled);

    void ForgetStrokes();
    // The Ctrl, Shift and Alt keys held now, as fVirt bits.
    static BYTE HeldModifiers();

    ACCEL m_first;
    ACCEL m_second;
    int m_count = 0;
    // Whether the next key message counts: the key that brought the focus here (the release of
    // Tab, say) must not be taken for the user's first stroke.
    int m_armed = 0;
};
