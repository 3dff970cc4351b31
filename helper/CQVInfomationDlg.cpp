// The update's progress window on its own thread.
#include "helper/CQVInfomationDlg.h"

#include "base/Utility.h"

namespace helper {

CQVInfomationDlg::CQVInfomationDlg()
{
    InitializeCriticalSection(&m_lock);
    // The show and close events reset when one wait takes them; stop and made stay set, so later
    // waits see them too.
    m_showEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_closeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_madeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Started last, since the thread uses the events at once. Without a thread, Show opens nothing
    // and WaitForWindow answers null immediately.
    if (m_showEvent && m_closeEvent && m_stopEvent && m_madeEvent)
        m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

CQVInfomationDlg::~CQVInfomationDlg()
{
    if (m_thread) {
        // Both are needed: Execute's loop watches only the close event, ThreadMain's wait only
        // stop and show.
        SetEvent(m_closeEvent);
        SetEvent(m_stopEvent);
        // Without a time limit: the thread uses the events, the lock and this object to its end.
        // It waits on nothing but them, and a paint holds the lock only briefly.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    for (HANDLE event : {m_showEvent, m_closeEvent, m_stopEvent, m_madeEvent})
        if (event)
            CloseHandle(event);
    DeleteCriticalSection(&m_lock);
}

void CQVInfomationDlg::Show()
{
    if (m_showEvent)
        SetEvent(m_showEvent);
}

HWND CQVInfomationDlg::WaitForWindow(DWORD timeoutMs) const
{
    if (m_thread)
        WaitForSingleObject(m_madeEvent, timeoutMs);
    return m_window.load();
}

void CQVInfomationDlg::SetStatusText(const std::wstring& text)
{
    EnterCriticalSection(&m_lock);
    m_status = text;
    LeaveCriticalSection(&m_lock);
    // InvalidateRect with a null window would repaint all windows on the desktop, hence the test.
    // Nothing is erased, as OnPaint fills the whole client area.
    if (HWND window = m_window.load())
        ::InvalidateRect(window, nullptr, FALSE);
}

std::wstring CQVInfomationDlg::GetStatusText() const
{
    EnterCriticalSection(&m_lock);
    std::wstring copy = m_status;
    LeaveCriticalSection(&m_lock);
    return copy;
}

void CQVInfomationDlg::Close()
{
    // The event stays set until Execute's loop takes it, so a Close that comes while the window is
    // being made is not lost.
    if (m_closeEvent)
        SetEvent(m_closeEvent);
}

DWORD WINAPI CQVInfomationDlg::ThreadProc(void* self)
{
    static_cast<CQVInfomationDlg*>(self)->ThreadMain();
    return 0;
}

void CQVInfomationDlg::ThreadMain()
{
    // Stop comes first because the lowest signalled index is reported: with a Show pending too,
    // the thread still ends.
    const HANDLE events[] = {m_stopEvent, m_showEvent};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        Execute();
}

void CQVInfomationDlg::Execute()
{
    if (!Create(nullptr)) {
        // Set on failure too, so that a waiter gets its null at once and need not sit out the
        // timeout.
        SetEvent(m_madeEvent);
        return;
    }
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 220, LWA_ALPHA);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowTextW(m_hWnd, ::LoadResourceString(IDS_UPDATE_CAPTION).c_str());
    ::SetForegroundWindow(m_hWnd);
    // Stored before the event is set, so that a woken WaitForWindow reads the handle.
    m_window.store(m_hWnd);
    SetEvent(m_madeEvent);
    for (;;) {
        // MWMO_INPUTAVAILABLE also counts messages already seen but not removed. Input and the 100
        // ms timeout both go on to the message loop below.
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &m_closeEvent, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    ResetEvent(m_madeEvent);
    // Taken back before the window is destroyed, so that other threads stop picking up a handle
    // about to die.
    m_window.store(nullptr);
    ::DestroyWindow(m_hWnd);
}

LRESULT CQVInfomationDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    EnterCriticalSection(&m_lock);
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    HBRUSH brush = ::CreateSolidBrush(RGB(50, 50, 50));
    HPEN pen = ::CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::Rectangle(dc, client.left, client.top, client.right, client.bottom);
    RECT measure = client;
    ::DrawTextW(dc, L" ", 1, &measure, DT_CALCRECT | DT_SINGLELINE);
    const int h = measure.bottom - measure.top;
    // Both texts are centred in the client area and then shifted. With h = 16 the title sits 8
    // pixels above the middle and the status, moved down by 16 + 4, sits 12 below it.
    RECT line = client;
    ::OffsetRect(&line, 0, -(h / 2));
    const std::wstring title = ::LoadResourceString(IDS_UPDATE_TITLE);
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &line, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    ::OffsetRect(&line, 0, h + h / 4);
    ::DrawTextW(dc, m_status.c_str(), static_cast<int>(m_status.size()), &line,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    LeaveCriticalSection(&m_lock);
    return 0;
}

// Dragging runs the system's own message loop inside DispatchMessageW, so a Close during a drag
// takes effect once the drag ends.
LRESULT CQVInfomationDlg::OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&)
{
    // The whole window drags like a caption.
    return HTCAPTION;
}

}  // namespace helper
