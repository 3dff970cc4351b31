// CQVToolConfigDlg: the external tools dialog (dialog 293 "外部ツールの設定"): the tool list and the
// four texts of the selected tool.
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/AutomationIds.h"
#include "widgets/CQVListBox.h"

// UI thread of its owner only.
class CQVToolConfigDlg : public DialogImpl<CQVToolConfigDlg> {
public:
    enum { IDD = IDD_QV_TOOL_CONFIG };

    VM_BEGIN_MSG_MAP(CQVToolConfigDlg)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // save FALSE fills the four edits from the strings (the first time also attaching the tool
    // list), TRUE reads them back; stops at the first exchange that fails and answers FALSE.
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;

    std::wstring m_title;      // 1001
    std::wstring m_command;    // 1002, the program path
    std::wstring m_arguments;  // 1003
    std::wstring m_workPath;   // 1004, the initial folder

protected:
    CQVListBox m_toolList;
};
