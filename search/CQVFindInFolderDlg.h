// CQVFindInFolderDlg: the modeless find-in-folder dialog (dialog 218): the text, the file types
// with the exclusion list, the target (a folder, one of the two fixed targets, or a result view
// while refining), the switches, and the advanced panel (refine, file names only with or without
// line numbers, file-name search). Its start button hands the condition to the frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "base/ProgramMessages.h"
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindBaseDlgT.h"
#include "search/CQVFindCondition.h"
#include "search/FolderCheck.h"
#include "search/IQVFolderFindHost.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"

// Created hidden by its frame, then shown and hidden until the frame ends; a hidden dialog keeps
// its switches. UI thread of the frame only.
class CQVFindInFolderDlg : public DialogImpl<CQVFindInFolderDlg>,
                           public CMessageFilter,
                           public CQVFindBaseDlgT<CQVFindInFolderDlg> {
public:
    enum { IDD = IDD_QV_FIND_IN_FOLDER };

    explicit CQVFindInFolderDlg(IQVFolderFindHost* host) : m_pHost(host) {}
    CQVFindInFolderDlg(const CQVFindInFolderDlg&) = delete;
    CQVFindInFolderDlg& operator=(const CQVFindInFolderDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVFindInFolderDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        VM_MESSAGE_HANDLER(WM_QV_FOLDER_CHECKED, OnFolderChecked)
        VM_COMMAND_ID_HANDLER(IDOK, OnStart)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_CURRENT, OnCurrent)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_PARENT, OnParent)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_ADVANCED, OnAdvanced)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_EXCLUDE, OnExclude)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_REGEXP, OnSwitchClicked)
        VM_COMMAND_HANDLER(IDC_QV_FOLDER_WHOLE_WORD, BN_CLICKED, OnSwitchClicked)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_REFINE, OnOption)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_FILE_NAMES, OnOption)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_NAMES_ONLY, OnOption)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_NO_LINE_NUMBER, OnOption)
        VM_COMMAND_ID_HANDLER(IDC_QV_FOLDER_LINE_NUMBER, OnOption)
        VM_COMMAND_CODE_HANDLER(CBN_EDITCHANGE, OnSwitchClicked)
        VM_COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelChange)
    VM_END_MSG_MAP()

    IQVFolderFindHost* GetFindHost() const { return m_pHost; }
    BOOL PreTranslateMessage(MSG* msg) override { return FilterDialogMessage(msg); }
    // The text, types and target, the seven boxes (a value above 2 shows as off) and the
    // line-number radio index (-1 for neither).
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;

    // Each showing: the frame's condition, the histories, the target list, the panel.
    void InitFromCondition();
    // The controls into the condition's dialog fields; the other fields keep their values.
    void GetCondition(CQVFindCondition& condition);
    // The start button follows the texts and the target; whether a folder exists is asked off
    // this thread (a share may be slow to answer), and the button waits greyed for the answer.
    void UpdateButtons();
    // Whether the check of the typed folder is on its way (tests wait for it).
    bool IsCheckingFolder() const { return m_folderCheck && m_folderCheck->IsChecking(); }
    // The target list after the panel and refine switches; force rebuilds a list of the right
    // kind too.
    void RefreshTargetList(bool force);
    void FillFolderList();
    void FillResultList();
    void ShowAdvancedPanel(bool open);
    // Refine, file-name search and names only exclude each other.
    void OnOptionClicked(int id);

    // The members, for the frame and the tests.
    std::wstring m_text, m_types, m_target;
    int m_matchCase = 0, m_wordLap = 0, m_regexp = 0, m_subFolder = 0, m_advance = 0, m_refine = 0,
        m_fileNames = 0, m_namesOnly = 0, m_lineNumber = -1;
    const CQVFindCondition& GetWorkingCondition() const { return m_condition; }

private:
    enum TargetMode { kNoTargets, kFolderTargets, kResultTargets };

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFolderChecked(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStart(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnCurrent(WORD, WORD, HWND, BOOL&);
    LRESULT OnParent(WORD, WORD, HWND, BOOL&);
    LRESULT OnAdvanced(WORD, WORD, HWND, BOOL&);
    LRESULT OnExclude(WORD, WORD, HWND, BOOL&);
    LRESULT OnSwitchClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnOption(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD id, HWND, BOOL&);

    bool IsFixedTarget(const std::wstring& target) const;
    bool Refining() const { return m_advance && m_refine; }
    // The separator's height, halfway between the regular-expression box and the panel.
    int SeparatorY() const;
    RECT ItemRect(int id) const;

    IQVFolderFindHost* m_pHost;
    CQVComboBox m_textBox, m_typesBox, m_targetBox;
    CQVArrowButton m_parentButton{CQVArrowButton::kUp, CQVArrowButton::kCentre};
    CQVFindCondition m_condition;
    TargetMode m_targetMode = kNoTargets;
    std::vector<std::wstring> m_resultCaptions;
    std::unique_ptr<CQVFolderCheck> m_folderCheck;  // made with the window, closed with it
};
