// CQVMessageCheckDlg: a question box like the system's message box with one more check box
// ("do not show this again") whose state the caller reads afterwards (dialog 301).
#pragma once
#include <windows.h>
#include <string>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"

// UI thread of its owner only.
class CQVMessageCheckDlg : public DialogImpl<CQVMessageCheckDlg> {
public:
    enum { IDD = IDD_QV_MESSAGE_CHECK };

    // Caption and message from the string table (strings 5 and 6; a missing string leaves them
    // empty); the caller may change every field before DoModal.
    CQVMessageCheckDlg();

    VM_BEGIN_MSG_MAP(CQVMessageCheckDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_MESSAGE_FIRST, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDC_QV_MESSAGE_SECOND, OnAnswer)
    VM_END_MSG_MAP()

    // With MB_YESNO the first button ends the dialog with IDYES and the second with IDNO; with
    // any other set the result is the button's id. Neither Esc nor the caption ends it: the
    // question has no third answer.
    UINT m_buttons = MB_YESNO;
    // A system icon (IDI_INFORMATION, IDI_WARNING, ...).
    LPCWSTR m_icon = IDI_INFORMATION;
    // The button Enter presses and the focus starts on: the first or the second.
    int m_defaultButton = IDC_QV_MESSAGE_FIRST;
    // 1 when the box was ticked, read after the dialog.
    int m_check = 0;
    std::wstring m_caption;
    std::wstring m_message;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnswer(WORD, WORD id, HWND, BOOL&);
    // Makes the message's static as tall as its text and moves what lies below it down.
    void FitMessage();
};
