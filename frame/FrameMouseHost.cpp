// The main frames as the mouse hook engine sees them.
#include "frame/FrameMouseHost.h"

#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "resources/MainFrameIds.h"

namespace {

class FrameMouseHost final : public IQVMouseHookHost {
public:
    HWND GetThreadFrame() override { return CQVMainFrameList::GetInstance()->GetCurrentThreadFrameWindow(); }
    HWND FindFrame(HWND window) override
    {
        CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(window);
        return frame ? frame->m_hWnd : nullptr;
    }
    void ShowGestureStatus(HWND frameWindow, const std::wstring& text) override
    {
        // The frame is one of the calling thread's: the engine asks only about its own input.
        CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(frameWindow);
        if (frame && frame->m_hWnd == frameWindow && !frame->IsStatusSuppressed())
            frame->SetPaneText(ID_PANE_DEFAULT, text);
    }
};

FrameMouseHost g_host;

}  // namespace

IQVMouseHookHost* GetFrameMouseHost() { return &g_host; }
