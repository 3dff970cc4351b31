// RedrawHold: a window and its children draw nothing for the life of a scope (WM_SETREDRAW), and
// then draw themselves anew at once, so that what was built meanwhile appears only complete.
#pragma once
#include <windows.h>

class RedrawHold {
public:
    // A hidden window, or one already held (the hold takes its visibility away), is left alone:
    // its own show or the outer hold draws it.
    explicit RedrawHold(HWND window) : m_window(window && IsWindowVisible(window) ? window : nullptr)
    {
        if (m_window)
            SendMessageW(m_window, WM_SETREDRAW, FALSE, 0);
    }
    ~RedrawHold()
    {
        if (!m_window)
            return;
        SendMessageW(m_window, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(m_window, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    RedrawHold(const RedrawHold&) = delete;
    RedrawHold& operator=(const RedrawHold&) = delete;

private:
    HWND m_window;
};
