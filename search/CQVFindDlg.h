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
        QV_FIND_DIALOG_SHARED_HANDLERS()
        VM_COMMAND_ID_HANDLER(IDC_QV_FIND_UP, OnFindButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_FIND_DOWN, OnFindButton)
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
    // The keys of find previous and find next on the search buttons.
    void ShowShortcutKeys();

private:
    friend class CQVFindBaseDlgT<CQVFindDlg>;

    LRESULT OnFindButton(WORD, WORD id, HWND, BOOL&);

    IQVFindHost* m_pHost;
    int m_autoClose = 0;
};
