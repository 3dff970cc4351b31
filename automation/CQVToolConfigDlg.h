// CQVToolConfigDlg: the external tools dialog (dialog 293 "外部ツールの設定"): the tool list and the
// four texts of the selected tool, edited in a working copy that OK and 適用 put in place.
#pragma once
#include <functional>
#include <string>
#include "platform/DialogImpl.h"
#include "resources/AutomationIds.h"
#include "settings/CQVToolList.h"
#include "widgets/CQVListBox.h"

// UI thread of its owner only.
class CQVToolConfigDlg : public DialogImpl<CQVToolConfigDlg> {
public:
    enum { IDD = IDD_QV_TOOL_CONFIG };

    // list: the tools edited (the process's list by default).
    explicit CQVToolConfigDlg(CQVToolList* list = nullptr) : m_list(list) {}

    VM_BEGIN_MSG_MAP(CQVToolConfigDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_TOOL_TITLE, IDC_QV_TOOL_WORK_PATH, OnEditChange)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_APPLY, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_ADD, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_DELETE, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_UP, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_DOWN, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_BROWSE, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_ARGUMENT_MACRO, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_FOLDER_MACRO, OnButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_TOOL_PRESET, OnButton)
        VM_COMMAND_HANDLER(IDC_QV_TOOL_LIST, LBN_SELCHANGE, OnSelChange)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // save FALSE fills the four edits from the strings (the first time also attaching the tool
    // list), TRUE reads them back; stops at the first exchange that fails and answers FALSE.
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;

    // The editing steps, as the buttons run them.
    void LoadList();
    void AddTool();
    // Appends the ready-made tool of a command of the preset menu (33511-33517).
    void AddPreset(UINT id);
    void DeleteTool();
    void MoveUp();
    void MoveDown();
    // Replaces the selection of the edit with the macro of a command of the macro menu.
    void InsertMacro(int editId, UINT id);
    // Puts the working copy in place and writes it, then calls m_onApplied (the tool bars of
    // every frame follow); false when the file could not be written (the user was told; the
    // list in memory is the new one, and the bars show it too).
    bool ApplyList();
    std::function<void()> m_onApplied;

    std::wstring m_title;      // 1001
    std::wstring m_command;    // 1002, the program path
    std::wstring m_arguments;  // 1003
    std::wstring m_workPath;   // 1004, the initial folder
    QV_TOOL_ITEMS m_tools;     // the working copy, in list order

protected:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD code, WORD id, HWND, BOOL& handled);
    LRESULT OnButton(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);

    CQVToolList& List() { return m_list ? *m_list : CQVToolList::GetInstance(); }
    int GetSelection() const;
    void Select(int index);
    void LoadFields(int index);
    void StoreFields();
    void UpdateButtons();
    void AppendTool(const CQVToolItem& tool);
    // Shows popup of menu 288 below the button; the chosen command or 0.
    UINT TrackMenuBelow(int popup, int buttonId);
    void BrowseProgram();

    CQVListBox m_toolList;
    CQVToolList* m_list;
    bool m_loading = false;  // set while the dialog fills the edits itself
};
