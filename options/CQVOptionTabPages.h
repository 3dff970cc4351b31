// The tab page (where new tabs go, which tab follows a closed one, what clicks on a tab run) and
// the tab display page (rows, icons, extensions, sizes and marks) of the options dialog.
#pragma once
#include <string>

#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "widgets/CQVComboBox.h"

// The caption of a command of the tab-command menu ("ポップアップメニュー(&P)" shows as
// ポップアップメニュー); empty for a command the menu does not hold.
std::wstring TabCommandCaption(int command);

// Thread: the dialog's UI thread only (both pages).
class CQVOptionTabPage : public CQVOptionDialogPageT<CQVOptionTabPage> {
public:
    enum { IDD = IDD_QV_OPTION_TAB };
    VM_BEGIN_MSG_MAP(CQVOptionTabPage)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_OPT_TAB_CHOOSE_R, IDC_QV_OPT_TAB_CHOOSE_M, OnChooseCommand)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionTabPage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;
    // Drops the tab-command menu under a choose button (1370-1372) and takes what is chosen.
    void ChooseCommand(int button);

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnChooseCommand(WORD code, WORD id, HWND, BOOL&)
    {
        if (code == BN_CLICKED)
            ChooseCommand(id);
        return 0;
    }
    void ShowCommand(int slot);

    CQVComboBox m_insert, m_closing;
    int m_commands[3] = {};  // right click, double click, wheel click
};

class CQVOptionTabDisplayPage : public CQVOptionDialogPageT<CQVOptionTabDisplayPage> {
public:
    enum { IDD = IDD_QV_OPTION_TAB_DISPLAY };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_TABD_CAPTION}); }
    void Load(const CQVOptionSet& options) override;
};
