// The focus tracker: repaints docking captions on focus changes.
#include "platform/DockFocusTracker.h"
#include "platform/AutoHideWindow.h"
#include "platform/TabDockingBox.h"

namespace {
// Plain data: nothing runs when the thread ends (the thread removes its hook before that).
thread_local HHOOK t_hook = nullptr;

// Repaints the caption of the tab box or auto-hide window that holds the window.
void RepaintCaptionAround(HWND window)
{
    for (HWND w = window; w; w = ::GetParent(w)) {
        WindowImplRoot* bound = WindowImplRoot::FromHandle(w);
        RECT caption{};
        if (auto* box = dynamic_cast<TabDockingBox*>(bound))
            caption = box->GetCaptionRect();
        else if (auto* autoHide = dynamic_cast<AutoHideWindow*>(bound))
            caption = autoHide->GetCaptionRect();
        else
            continue;
        ::InvalidateRect(w, &caption, FALSE);
        return;
    }
}

LRESULT CALLBACK FocusHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_SETFOCUS) {
        RepaintCaptionAround((HWND)wParam);
        RepaintCaptionAround((HWND)lParam);
    }
    return ::CallNextHookEx(t_hook, code, wParam, lParam);
}
}  // namespace

bool dock::InstallFocusTracker()
{
    if (t_hook)
        return true;
    t_hook = ::SetWindowsHookExW(WH_CBT, &FocusHook, nullptr, ::GetCurrentThreadId());
    return t_hook != nullptr;
}

void dock::RemoveFocusTracker()
{
    if (t_hook)
        ::UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
}
