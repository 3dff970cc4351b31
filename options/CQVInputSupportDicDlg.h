// CQVInputSupportDicDlg: the list of a format's completion dictionaries ("辞書ファイル詳細"),
// opened from the completion page. The paths change only when the dialog ends with OK.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/DialogImpl.h"
#include "platform/ListViewCtrl.h"
#include "resources/FormatDialogIds.h"

// Thread: the UI thread of the format dialog.
class CQVInputSupportDicDlg : public DialogImpl<CQVInputSupportDicDlg> {
public:
    enum { IDD = IDD_QV_INPUT_SUPPORT_DIC };

    explicit CQVInputSupportDicDlg(std::vector<std::wstring>& paths) : m_paths(paths) {}

    VM_BEGIN_MSG_MAP(CQVInputSupportDicDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_DIC_ADD, OnAdd)
        VM_COMMAND_ID_HANDLER(IDC_QV_DIC_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_NOTIFY_HANDLER(IDC_QV_DIC_LIST, LVN_ITEMCHANGED, OnItemChanged)
    VM_END_MSG_MAP()

    // Adds the path as the last item, selected; a path listed already (the very same text) is
    // refused with a message. False when refused.
    bool AddPath(const std::wstring& path);
    // Asks for a file (the options' file chooser) and adds it.
    void Add();
    void DeleteSelected();
    std::vector<std::wstring> ListedPaths() const;
    HWND GetList() const { return m_list.m_hWnd; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&)
    {
        Add();
        return 0;
    }
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&)
    {
        DeleteSelected();
        return 0;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    LRESULT OnItemChanged(int, LPNMHDR, BOOL&)
    {
        UpdateDeleteButton();
        return 0;
    }
    void FitColumn();
    void UpdateDeleteButton();

    std::vector<std::wstring>& m_paths;
    ListViewCtrl m_list;
};
