// CQVColorDialog: the system colour chooser, centred on its owner, sharing one table of sixteen
// custom colours with every colour dialog of the process.
#pragma once
#include <windows.h>

// Thread: any UI thread. The shared custom colours are copied in and out under a lock, so that
// dialogs of two main frames open at once never write the table at the same time.
class CQVColorDialog {
public:
    // initial black (0) opens without an initial selection.
    explicit CQVColorDialog(COLORREF initial = 0) : m_color(initial) {}

    // Modal over the owner; IDOK when a colour was chosen (GetColor), else IDCANCEL.
    INT_PTR DoModal(HWND owner);
    COLORREF GetColor() const { return m_color; }

    // The CHOOSECOLOR flags for an initial colour.
    static DWORD FlagsFor(COLORREF initial) { return CC_ENABLEHOOK | (initial != 0 ? CC_RGBINIT : 0); }

private:
    static UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    COLORREF m_color;
};
