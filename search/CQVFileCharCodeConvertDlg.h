// CQVFileCharCodeConvertDlg: the modal dialog of the folder encoding conversion (dialog 305):
// file types, folder, exclusions, sub-folders, the target character code with its byte-order
// mark, and the target line end.
#pragma once
#include <string>
#include <vector>
#include "search/CQVFileCharCodeConvertThread.h"
#include "platform/DialogImpl.h"
#include "resources/DocumentIds.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"

// UI thread of the main frame that runs it.
class CQVFileCharCodeConvertDlg : public DialogImpl<CQVFileCharCodeConvertDlg> {
public:
    enum { IDD = IDD_QV_CHARCODE_CONVERT };

    // frame: the main frame, disabled while the folder browser is open.
    explicit CQVFileCharCodeConvertDlg(HWND frame);

    // Set before the dialog runs: the input histories of file types and folders (newest
    // first) with their current texts, and the folder to propose when the histories name none
    // (the active document's, or the one the user last opened a file from).
    std::vector<std::wstring> m_typeHistory, m_folderHistory;
    std::wstring m_typeCurrent, m_folderCurrent;
    std::wstring m_proposedFolder;
    // The exclusions, sub-folders, code, mark and line end to start with (the frame gives its
    // find settings' or its last run's); every value goes out.
    std::wstring m_fileTypes, m_folder, m_exclude;
    int m_subFolder = 0;
    int m_mark = 0;
    int m_charCode = 0;  // a choice 1-9; 0 starts with the standard format's code
    int m_lineEnd = 0;   // a line-end kind, 0 for no change

    // The run for the dialog's values on a copy of the frame's find condition.
    QV_CHARCODE_CONVERT_REQUEST MakeRequest(const CQVFindCondition& frameCondition) const;

    VM_BEGIN_MSG_MAP(CQVFileCharCodeConvertDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_HANDLER(IDC_QV_CONVERT_CHARCODE, CBN_SELCHANGE, OnCharCodeChange)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONVERT_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONVERT_PARENT, OnParentFolder)
        VM_COMMAND_ID_HANDLER(IDC_QV_CONVERT_EXCLUDE, OnExclude)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    VM_END_MSG_MAP()

    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = (UINT)-1) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCharCodeChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnParentFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnExclude(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);
    // The folder the dialog opens with: the history's current text, its first entry, the
    // proposed folder, the user's documents, whichever comes first. Never the process's current
    // folder: that is the program's own, whose files a run over "*.*" would convert.
    std::wstring InitialFolder() const;
    // OK with no file pattern, no folder or a folder that is not a full path: the user is told
    // what to fill in and the dialog stays. True when refused.
    bool RefuseRun();

    HWND m_hFrame;
    CQVComboBox m_types, m_folders, m_charCodes, m_lineEnds;
    CQVArrowButton m_parent{CQVArrowButton::kUp, CQVArrowButton::kCentre};
};
