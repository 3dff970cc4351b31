// CQVReplaceDlg: the modeless replace dialog of a main frame (dialog 217): a search text and a
// replacement with their histories, the search switches, searches up and down, and replacing the
// current match or every match (of the selection with SelectOnly) through the frame.
#pragma once
#include <cstdint>
#include <string>
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindBaseDlgT.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "widgets/CQVComboBox.h"

// Created hidden by its frame, then only shown and hidden until the frame ends. UI thread of the
// frame only; the frame's replace runs to its end before it returns.
class CQVReplaceDlg : public DialogImpl<CQVReplaceDlg>,
                      public CMessageFilter,
                      public CQVFindBaseDlgT<CQVReplaceDlg> {
public:
    enum { IDD = IDD_QV_REPLACE };

    explicit CQVReplaceDlg(IQVFindHost* host) : m_pHost(host) {}
    CQVReplaceDlg(const CQVReplaceDlg&) = delete;
    CQVReplaceDlg& operator=(const CQVReplaceDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVReplaceDlg)
        QV_FIND_DIALOG_SHARED_HANDLERS()
        VM_COMMAND_ID_HANDLER(IDC_QV_REPLACE_FIND_UP, OnFindButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_REPLACE_FIND_DOWN, OnFindButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_REPLACE_ONE, OnReplaceButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_REPLACE_ALL, OnReplaceButton)
    VM_END_MSG_MAP()

    IQVFindHost* GetFindHost() const { return m_pHost; }
    BOOL PreTranslateMessage(MSG* msg) override { return FilterDialogMessage(msg); }
    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = static_cast<UINT>(-1)) override;
    // Every showing: the switches from the frame's condition, SelectOnly from the view's
    // selection, the texts from the histories and the condition; the focus on the search text.
    void InitFromCondition();
    void GetCondition(CQVFindCondition& condition);
    // The replace buttons follow the text; the search buttons and the incremental box are off
    // while SelectOnly is set.
    void UpdateButtons();
    void LoadHistories();
    // Reads the dialog and replaces once (all: every match) through the frame.
    void ReplaceFromDialog(bool all);
    void FindFromDialog(bool up);
    const QV_REPLACE_REQUEST& GetRequest() const { return m_request; }

    // The keys of find previous and find next on the search buttons; every button widens.
    void ShowShortcutKeys();

private:
    friend class CQVFindBaseDlgT<CQVReplaceDlg>;

    LRESULT OnFindButton(WORD, WORD id, HWND, BOOL&);
    LRESULT OnReplaceButton(WORD, WORD id, HWND, BOOL&);
    // A picked list item of either box becomes its text.
    void TakeListItem(int id, const std::wstring& item);

    IQVFindHost* m_pHost;
    CQVComboBox m_replacementBox;
    std::wstring m_replacement;
    QV_REPLACE_REQUEST m_request;
    int32_t m_multiLineSelection = 0;
};
