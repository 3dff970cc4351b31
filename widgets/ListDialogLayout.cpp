// Laying out a list over two buttons, and keeping the dialog's rectangle.
#include "widgets/ListDialogLayout.h"

#include <algorithm>

#include "base/WindowHelpers.h"
#include "settings/CQVProfile.h"

void LayoutListOverButtons(HWND dialog, HWND list, HWND ok, HWND cancel)
{
    if (!dialog || !list || !ok || !cancel)
        return;
    RECT client, button;
    ::GetClientRect(dialog, &client);
    ::GetWindowRect(cancel, &button);
    const int w = button.right - button.left, h = button.bottom - button.top;
    const int top = client.bottom - 5 - h;
    ::SetWindowPos(cancel, nullptr, client.right - 5 - w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(ok, nullptr, client.right - 10 - 2 * w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, client.left + 5, client.top + 5, std::max<int>(client.right - 10, 0),
                   std::max<int>(top - 5 - (client.top + 5), 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

void RestoreDialogRect(HWND dialog, const wchar_t* section, const wchar_t* key, const std::wstring& file)
{
    // Missing bytes of a short value stay 0.
    RECT saved{0, 0, 0, 0};
    if (!CQVProfile::GetInstance()->GetBinary(section, key, &saved, sizeof saved, file.c_str()))
        return;
    // A rectangle from another screen setup must not give a dialog larger than the screen.
    KeepRectOnScreen(saved);
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return;
    ::SetWindowPos(dialog, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void SaveDialogRect(HWND dialog, const wchar_t* section, const wchar_t* key, const std::wstring& file)
{
    RECT window;
    if (::GetWindowRect(dialog, &window))
        CQVProfile::GetInstance()->WriteBinary(section, key, &window, sizeof window, file.c_str());
}
