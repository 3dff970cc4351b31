// Helpers of the frame tests.
#include "FrameTestSupport.h"
#include "frame/CQVMainFrameList.h"
#include "platform/AppModule.h"

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void InitTestAppModule()
{
    static bool done = false;
    if (!done) {
        g_appModule.Init();
        done = true;
    }
}

template <class TFrame>
ScopedFrame<TFrame>::ScopedFrame()
{
    m_frame = new TFrame;
    CQVMainFrameList::GetInstance()->AddFrame(m_frame);
    m_hwnd = m_frame->CreateEx();
}

template <class TFrame>
ScopedFrame<TFrame>::~ScopedFrame()
{
    if (IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    else
        CQVMainFrameList::GetInstance()->MarkClosed(m_frame);
    PumpMessages();
    CQVMainFrameList::GetInstance()->RemoveClosedFrames();
}

template class ScopedFrame<CMainFrame>;
template class ScopedFrame<CRecordingFrame>;
