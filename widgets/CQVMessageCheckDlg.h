// CQVMessageCheckDlg: a question box like the system's with one more check box ("今後、このダイアログ
// を表示しない"), whose state the caller reads back (dialog 301).
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"

// UI thread of its owner only.
class CQVMessageCheckDlg : public DialogImpl<CQVMessageCheckDlg> {
public:
    enum { IDD = IDD_QV_MESSAGE_CHECK };

    // Caption and message from the string table (the question whether to reload a file changed
    // on disk); a missing string leaves the text empty. The caller may change every field first.
    CQVMessageCheckDlg();

    VM_BEGIN_MSG_MAP(CQVMessageCheckDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_MESSAGE_CHECK_FIRST, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDC_QV_MESSAGE_CHECK_SECOND, OnAnswer)
        // Neither Esc nor the caption's close button answers the question.
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnIgnore)
    VM_END_MSG_MAP()

    // A MessageBox type value: with MB_YESNO the buttons answer IDYES and IDNO, with any other
    // set their own ids.
    int m_buttons = MB_YESNO;
    // A system icon id (LoadIcon without a module).
    LPCWSTR m_icon = IDI_INFORMATION;
    // 1 when the check box was ticked at the answer.
    int m_check = 0;
    std::wstring m_caption;
    std::wstring m_message;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnswer(WORD, WORD id, HWND, BOOL&);
    LRESULT OnIgnore(WORD, WORD, HWND, BOOL&) { return 0; }

    HICON m_hIcon = nullptr;
};
