// CQVFindDlg: the modeless find dialog of a main frame (dialog 216): a text with the find
// history, the search switches, and buttons that search up or down in the view that last had the
// focus, optionally as the text is typed. It never searches itself: it hands its condition to the
// frame and sends it to the view.
#pragma once
#include <cstdint>
#include <string>
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindBaseDlgT.h"
#include "search/CQVFindCondition.h"
#include "widgets/CQVComboBox.h"

// Created hidden by its frame, then only shown and hidden until the frame ends. UI thread of the
// frame only; WM_QV_FIND goes to the view synchronously on the same thread.
class CQVFindDlg : public DialogImpl<CQVFindDlg>, public CMessageFilter, public CQVFindBaseDlgT<CQVFindDlg> {
public:
    enum { IDD = IDD_QV_FIND };

    explicit CQVFindDlg(IQVFindHost* host) : m_pHost(host) {}
    CQVFindDlg(const CQVFindDlg&) = delete;
    CQVFindDlg& operator=(const CQVFindDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVFindDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        VM_COMMAND_ID_HANDLER(IDC_QV_FIND_UP, OnFindButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_FIND_DOWN, OnFindButton)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_QV_FIND_REGEXP, BN_CLICKED, OnSwitchClicked)
        VM_COMMAND_HANDLER(IDC_QV_FIND_SELECT_ONLY, BN_CLICKED, OnSwitchClicked)
        VM_COMMAND_CODE_HANDLER(CBN_EDITCHANGE, OnEditChange)
        VM_COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelChange)
    VM_END_MSG_MAP()

    IQVFindHost* GetFindHost() const { return m_pHost; }
    BOOL PreTranslateMessage(MSG* msg) override { return FilterDialogMessage(msg); }
    // The text and the eight switches between the members and the controls.
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;
    // Fills the dialog from the frame's condition, with SelectOnly set exactly when the view's
    // selection spans lines, and gives the text box the focus.
    void InitFromCondition();
    // Reads the controls into the condition's dialog fields; the other fields keep their values.
    void GetCondition(CQVFindCondition& condition);
    // The search buttons need a text (and, with Regexp, one the engine takes); the incremental
    // box needs SelectOnly off.
    void UpdateButtons();
    void LoadFindHistory();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFindButton(WORD, WORD id, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSwitchClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD id, HWND, BOOL&);
    // Sends WM_QV_FIND with the condition to the frame's view, when there is one.
    void SendFind(int incremental);

    IQVFindHost* m_pHost;
    CQVComboBox m_textBox;
    std::wstring m_text;
    int m_matchCase = 0, m_wordLap = 0, m_regexp = 0, m_hilight = 1, m_loop = 1, m_selectOnly = 0, m_autoClose = 0,
        m_incremental = 0;
    CQVFindCondition m_condition;
};
