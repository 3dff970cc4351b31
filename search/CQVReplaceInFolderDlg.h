// CQVReplaceInFolderDlg: the modeless replace-in-folder dialog (dialog 220): the text, the
// replacement, the file types with the exclusion list, the target (a folder or one of the two
// fixed document targets) and the switches. Its start button asks first when the user wants that,
// then hands the condition and the replacement to the frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindBaseDlgT.h"
#include "search/CQVFindCondition.h"
#include "search/IQVFolderReplaceHost.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"

// Created hidden by its frame, then shown and hidden until the frame ends; the confirmation switch
// lives in the dialog and goes to "dlg.ini" when the dialog is destroyed. UI thread of the frame.
class CQVReplaceInFolderDlg : public DialogImpl<CQVReplaceInFolderDlg>,
                              public CMessageFilter,
                              public CQVFindBaseDlgT<CQVReplaceInFolderDlg> {
public:
    enum { IDD = IDD_QV_REPLACE_IN_FOLDER };

    explicit CQVReplaceInFolderDlg(IQVFolderReplaceHost* host) : m_pHost(host) {}
    CQVReplaceInFolderDlg(const CQVReplaceInFolderDlg&) = delete;
    CQVReplaceInFolderDlg& operator=(const CQVReplaceInFolderDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVReplaceInFolderDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        VM_COMMAND_ID_HANDLER(IDOK, OnReplaceAll)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_ID_HANDLER(IDC_QV_RFOLDER_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_RFOLDER_CURRENT, OnCurrent)
        VM_COMMAND_ID_HANDLER(IDC_QV_RFOLDER_PARENT, OnParent)
        VM_COMMAND_ID_HANDLER(IDC_QV_RFOLDER_EXCLUDE, OnExclude)
        VM_COMMAND_HANDLER(IDC_QV_RFOLDER_REGEXP, BN_CLICKED, OnSwitchClicked)
        VM_COMMAND_CODE_HANDLER(CBN_EDITCHANGE, OnSwitchClicked)
        VM_COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelChange)
    VM_END_MSG_MAP()

    IQVFolderReplaceHost* GetFindHost() const { return m_pHost; }
    BOOL PreTranslateMessage(MSG* msg) override { return FilterDialogMessage(msg); }
    // The four texts and the five boxes (a value above 2 shows as off).
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;

    // Each showing: the frame's condition, the histories, the target list.
    void InitFromCondition();
    // The start button: a text, types and target, and a target that is an existing folder or,
    // for the two document targets, a frame with a document; with Regexp, a pattern the engine
    // takes. The types mean nothing for the document targets.
    bool CanReplace() const;
    bool IsDocumentTarget() const;
    void UpdateButtons();
    // Asks (when the switch says so) and starts; false when the user said no or nothing can start.
    bool ReplaceAll();

    // "dlg.ini" [ReplaceInFolder] ExecuteConfirm: 1 (the default) asks before replacing.
    static int LoadConfirmSwitch();
    static void SaveConfirmSwitch(int value);

    // The members, for the frame and the tests.
    std::wstring m_text, m_replacement, m_types, m_target;
    int m_matchCase = 0, m_wordLap = 0, m_regexp = 0, m_subFolder = 0, m_confirm = 1;
    const CQVFindCondition& GetWorkingCondition() const { return m_condition; }
    // The question before a replace; a test answers it instead of a message box.
    std::function<int(const std::wstring& text)> m_ask;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReplaceAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnCurrent(WORD, WORD, HWND, BOOL&);
    LRESULT OnParent(WORD, WORD, HWND, BOOL&);
    LRESULT OnExclude(WORD, WORD, HWND, BOOL&);
    LRESULT OnSwitchClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD id, HWND, BOOL&);

    IQVFolderReplaceHost* m_pHost;
    CQVComboBox m_textBox, m_replacementBox, m_typesBox, m_targetBox;
    CQVArrowButton m_parentButton{CQVArrowButton::kUp, CQVArrowButton::kCentre};
    CQVFindCondition m_condition;
};
