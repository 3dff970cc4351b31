// CQVInputReferFolderDlg: one reference folder of a format, relative ("..\Include") or absolute
// ("C:\SDK\Include") (dialog 270 "参照先フォルダの追加"), with a folder browser and a parent-folder
// button.
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"

// UI thread of its owner, with COM initialised (the folder browser).
class CQVInputReferFolderDlg : public DialogImpl<CQVInputReferFolderDlg> {
public:
    enum { IDD = IDD_QV_INPUT_REFER_FOLDER };

    CQVInputReferFolderDlg() = default;

    VM_BEGIN_MSG_MAP(CQVInputReferFolderDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_HANDLER(IDC_QV_REFER_PATH, EN_CHANGE, OnPathChange)
        VM_COMMAND_ID_HANDLER(IDC_QV_REFER_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_REFER_UP, OnUpFolder)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    // Preset by the caller; after OK the folder as NormalizePath left it.
    std::wstring m_path;

    // One trailing backslash goes, except where it makes the path a folder: a drive ("C:\")
    // keeps it, and so does a relative path ending in "." ("..\"). Empty stays empty.
    static std::wstring NormalizePath(const std::wstring& path);
    // The parent of a path: a drive path by GetParentFolder, any other by TrimToParentFolder, so
    // that ".." stays a folder with its backslash. Empty stays empty.
    static std::wstring GetUpFolder(const std::wstring& path);

protected:
    // The folder browser over the owner, starting at the path; false when nothing was chosen.
    virtual bool ChooseFolder(HWND owner, std::wstring& folder);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPathChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    // The edit shows the path; OK only for a path that is not empty.
    void ShowPath();
    void UpdateOkButton();
};
