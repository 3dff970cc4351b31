// CQVColorDialog: ChooseColorW with the process's custom colours and a hook that centres it.
#include "widgets/CQVColorDialog.h"
#include <commdlg.h>
#include <algorithm>
#include <mutex>
#include "platform/Window.h"

namespace {
std::mutex g_customLock;  // guards g_customColors
COLORREF g_customColors[16] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};
}  // namespace

UINT_PTR CALLBACK CQVColorDialog::Hook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        Window(dialog).CenterWindow(::GetParent(dialog));
    return 0;  // the colour dialog's own processing goes on
}

INT_PTR CQVColorDialog::DoModal(HWND owner)
{
    // The dialog edits this local copy, so the lock is not held while the dialog is open and a
    // second dialog on another thread need not wait for it to close.
    COLORREF custom[16];
    {
        std::lock_guard<std::mutex> hold(g_customLock);
        std::copy(std::begin(g_customColors), std::end(g_customColors), custom);
    }
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = m_color;
    choose.lpCustColors = custom;
    choose.Flags = FlagsFor(m_color);
    choose.lpfnHook = &Hook;
    const BOOL chosen = ::ChooseColorW(&choose);
    {
        std::lock_guard<std::mutex> hold(g_customLock);
        // The copy goes back before the result is looked at, so custom colours defined in a dialog
        // that was then cancelled are kept as well.
        std::copy(std::begin(custom), std::end(custom), g_customColors);
    }
    // ChooseColorW answers FALSE for a cancel and for a failure alike; m_color then keeps its
    // earlier value.
    if (!chosen)
        return IDCANCEL;
    m_color = choose.rgbResult;
    return IDOK;
}
