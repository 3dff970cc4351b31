// CQVInfomationDlg: the small, borderless, half-transparent window that shows the update's current
// step while the helper's main thread downloads, unpacks and copies. The window lives on a thread
// of its own, so it keeps painting and can be dragged while the main thread is busy.
//
// Threads: the main thread calls Show, SetStatusText, GetStatusText and Close; the window thread
// (started by the constructor, ended by the destructor) creates, paints and destroys the window.
// The status text is the one datum both touch: it is read and written only under m_lock, which a
// paint holds from start to end. Show and Close reach the window thread through two auto-reset
// events, and a third tells WaitForWindow that the window was made; m_window is written by the
// window thread and read by the others.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/DialogImpl.h"
#include "resources/HelperIds.h"

namespace helper {

class CQVInfomationDlg : public DialogImpl<CQVInfomationDlg> {
public:
    enum { IDD = IDD_UPDATE_PROGRESS };

    CQVInfomationDlg();
    // Closes the window if it is open and ends the window thread, waiting for it to end.
    ~CQVInfomationDlg();
    CQVInfomationDlg(const CQVInfomationDlg&) = delete;
    CQVInfomationDlg& operator=(const CQVInfomationDlg&) = delete;

    // Has the window thread create and show the window.
    void Show();
    // The step shown under the title line; may be set before the window exists.
    void SetStatusText(const std::wstring& text);
    std::wstring GetStatusText() const;
    // Has the window thread destroy the window; a close right after Show leaves no window behind.
    void Close();
    // The window while it exists, else null (for tests and for owning message boxes).
    HWND GetShownWindow() const { return m_window.load(); }
    // After Show: waits up to timeoutMs for the window thread to have made the window, and
    // answers it (null when it could not be made, or not in time).
    HWND WaitForWindow(DWORD timeoutMs) const;

    VM_BEGIN_MSG_MAP(CQVInfomationDlg)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
    VM_END_MSG_MAP()

private:
    static DWORD WINAPI ThreadProc(void* self);
    // Waits for Show (runs Execute) or for the end.
    void ThreadMain();
    // Creates the window and runs its messages until Close.
    void Execute();

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&);

    mutable CRITICAL_SECTION m_lock;
    std::wstring m_status;        // guarded by m_lock
    HANDLE m_showEvent = nullptr;
    HANDLE m_closeEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_madeEvent = nullptr;  // set once a Show has made its window (or failed to), until Close
    HANDLE m_thread = nullptr;
    std::atomic<HWND> m_window{nullptr};
};

}  // namespace helper
