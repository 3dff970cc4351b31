// CQVGrepCloseCurFolderDlg: "現在のフォルダの検索結果を閉じる" (dialog 275): asks for the folder
// whose search results the frame closes and whether its sub-folders count. Keeps its own folder
// history and the sub-folder choice ("Vemo.ini" [GrepClose] SubFolder).
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"
#include "widgets/CQVFolderSwitch.h"

class CQVHistoryData;

// UI thread of its owner only.
class CQVGrepCloseCurFolderDlg : public DialogImpl<CQVGrepCloseCurFolderDlg> {
public:
    enum { IDD = IDD_QV_GREP_CLOSE };

    // folder: the active document's folder, or empty; history: the frame's (not owned).
    CQVGrepCloseCurFolderDlg(std::wstring folder, CQVHistoryData* history);

    VM_BEGIN_MSG_MAP(CQVGrepCloseCurFolderDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnEnd)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
        VM_COMMAND_ID_HANDLER(IDC_QV_GREP_CLOSE_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_GREP_CLOSE_PARENT, OnParent)
        VM_COMMAND_HANDLER(IDC_QV_GREP_CLOSE_FOLDER, CBN_SELCHANGE, OnSelChange)
        VM_COMMAND_HANDLER(IDC_QV_GREP_CLOSE_FOLDER, CBN_EDITCHANGE, OnEditChange)
    VM_END_MSG_MAP()

    // After the dialog: the folder and the sub-folder state (0 or 1).
    const std::wstring& GetFolder() const { return m_switch.m_folder; }
    int GetSubFolder() const { return m_switch.m_subFolder; }

    static int LoadSubFolderOption();
    static void SaveSubFolderOption(int value);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnd(WORD, WORD id, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnParent(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&);
    void UpdateOk();

    CQVFolderSwitch m_switch;
    CQVHistoryData* m_pHistory;
};
