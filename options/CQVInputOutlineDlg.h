// CQVInputOutlineDlg: the dialog that asks for an outline rule (pattern, display form and the
// rule it hangs under); CQVInputReferFolderDlg: the one that asks for a reference folder.
#pragma once
#include <string>

#include "options/OptionsUi.h"
#include "platform/DialogImpl.h"
#include "resources/FormatDialogIds.h"

// Thread: the UI thread that runs it (both).
class CQVInputOutlineDlg : public DialogImpl<CQVInputOutlineDlg> {
public:
    enum { IDD = IDD_QV_INPUT_OUTLINE };

    explicit CQVInputOutlineDlg(const QV_OUTLINE_RULE_INPUT& rule) : m_rule(rule) {}

    VM_BEGIN_MSG_MAP(CQVInputOutlineDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    QV_OUTLINE_RULE_INPUT m_rule;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
};

class CQVInputReferFolderDlg : public DialogImpl<CQVInputReferFolderDlg> {
public:
    enum { IDD = IDD_QV_INPUT_REFER_FOLDER };

    explicit CQVInputReferFolderDlg(const std::wstring& folder) : m_folder(folder) {}

    VM_BEGIN_MSG_MAP(CQVInputReferFolderDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_REFER_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    std::wstring m_folder;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
};
