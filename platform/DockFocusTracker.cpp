// The focus tracker: repaints docking captions on focus changes.
#include "platform/DockFocusTracker.h"
#include "platform/AutoHideWindow.h"
#include "platform/TabDockingBox.h"
#include "platform/ThreadLocal.h"

namespace {
// Per thread: each UI thread hooks its own focus changes (and removes its hook before it ends).
platform::ThreadValue<HHOOK> t_hook;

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
    return ::CallNextHookEx(t_hook.Get(), code, wParam, lParam);
}
}  // namespace

bool dock::InstallFocusTracker()
{
    if (t_hook.Get())
        return true;
    t_hook.Set(::SetWindowsHookExW(WH_CBT, &FocusHook, nullptr, ::GetCurrentThreadId()));
    return t_hook.Get() != nullptr;
}

void dock::RemoveFocusTracker()
{
    if (HHOOK hook = t_hook.Get())
        ::UnhookWindowsHookEx(hook);
    t_hook.Set(nullptr);
}
