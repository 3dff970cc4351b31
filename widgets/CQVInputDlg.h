// CQVInputDlg: the modal one-line input dialog with a caption and a prompt (dialog 235).
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"

// UI thread of its owner only.
class CQVInputDlg : public DialogImpl<CQVInputDlg> {
public:
    enum { IDD = IDD_QV_INPUT };

    // Caption and prompt from the string table (an id without a string leaves them empty).
    CQVInputDlg(UINT titleId, UINT promptId, const std::wstring& text = std::wstring());
    // The caption is the product name (string 129).
    CQVInputDlg(const std::wstring& prompt, const std::wstring& text);

    VM_BEGIN_MSG_MAP(CQVInputDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    VM_END_MSG_MAP()

    std::wstring m_caption;
    std::wstring m_prompt;
    // The initial text, and after the dialog the text as the user left it (also on cancel).
    std::wstring m_text;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);
};
