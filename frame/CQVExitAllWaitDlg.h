// CQVExitAllWaitDlg: the notice an exit-all shows while another frame is in the middle of its own
// work (a dialog, a question) and cannot close yet: which window it waits for, and Cancel, which
// calls the exit-all off and leaves every document that is still open as it is.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "platform/DialogImpl.h"
#include "resources/MainFrameIds.h"

// Modeless, owned by the frame that runs the exit-all. UI thread of that frame only: the object,
// its window and the name shown are touched there alone; the waited window belongs to another
// thread, whose caption is read without a message to it.
class CQVExitAllWaitDlg : public DialogImpl<CQVExitAllWaitDlg> {
public:
    enum { IDD = IDD_EXIT_ALL_WAIT };

    // onCancel runs when the user cancels; it ends the wait and takes the notice down.
    explicit CQVExitAllWaitDlg(std::function<void()> onCancel) : m_onCancel(std::move(onCancel)) {}
    CQVExitAllWaitDlg(const CQVExitAllWaitDlg&) = delete;
    CQVExitAllWaitDlg& operator=(const CQVExitAllWaitDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVExitAllWaitDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    // Shows the notice over `owner` without taking the focus from the window the user answers,
    // naming `waited` as its caption reads now (it names its document); made on first use.
    void Show(HWND owner, HWND waited);
    // Put up by Show and not yet taken down: also while the system hides it with its minimised
    // owner.
    bool IsUp() const { return m_bUp && m_hWnd; }
    // Takes the notice down; Show brings it back.
    void Hide();

    // The caption of a window of another thread, read without waiting for that thread: empty
    // when the window has none.
    static std::wstring ReadCaption(HWND window);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    std::function<void()> m_onCancel;
    bool m_bUp = false;
};
