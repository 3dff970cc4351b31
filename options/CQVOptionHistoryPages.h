// The history page (buttons that clear a history at once) and the history-save page (which
// histories are written to disk) of the options dialog.
#pragma once
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"

// Thread: the dialog's UI thread only (both pages).
class CQVOptionHistoryPage : public CQVOptionDialogPageT<CQVOptionHistoryPage> {
public:
    enum { IDD = IDD_QV_OPTION_HISTORY };
    VM_BEGIN_MSG_MAP(CQVOptionHistoryPage)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_OPT_CLEAR_FILES, IDC_QV_OPT_CLEAR_TABS, OnClear)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionHistoryPage>)
    VM_END_MSG_MAP()

    // Nothing to store: every button acted when pressed, and Cancel does not undo it.
    int Store(CQVOptionSet&) override { return 0; }
    void Clear(int button);

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_HISTORY_CAPTION1, IDC_QV_OPT_HISTORY_CAPTION2}); }
    void Load(const CQVOptionSet&) override {}

private:
    LRESULT OnClear(WORD code, WORD id, HWND, BOOL&)
    {
        if (code == BN_CLICKED)
            Clear(id);
        return 0;
    }
};

class CQVOptionHistorySavePage : public CQVOptionDialogPageT<CQVOptionHistorySavePage> {
public:
    enum { IDD = IDD_QV_OPTION_HISTORY_SAVE };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_HISTORY_CAPTION1, IDC_QV_OPT_HISTORY_CAPTION2}); }
    void Load(const CQVOptionSet& options) override;
};
