// The panel page (colours and clicks of the pane trees) and the cursor-operation page (URL
// clicks, the browser, acceleration and the wheel's step) of the options dialog.
#pragma once
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "widgets/CQVColorControls.h"

// Thread: the dialog's UI thread only (both pages).
class CQVOptionPanelPage : public CQVOptionDialogPageT<CQVOptionPanelPage> {
public:
    enum { IDD = IDD_QV_OPTION_PANEL };
    VM_BEGIN_MSG_MAP(CQVOptionPanelPage)
        VM_COMMAND_ID_HANDLER(IDC_QV_OPT_BUTTON1, OnColorButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_OPT_BUTTON2, OnColorButton)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionPanelPage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;
    // Asks for the colour of a button (1101 text, 1102 background); nothing is stored until Apply.
    void ChooseColor(int button);

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnColorButton(WORD, WORD id, HWND, BOOL&)
    {
        ChooseColor(id);
        return 0;
    }

    CQVColorButton m_text, m_back;
};

class CQVOptionOperationPage : public CQVOptionDialogPageT<CQVOptionOperationPage> {
public:
    enum { IDD = IDD_QV_OPTION_OPERATION };
    VM_BEGIN_MSG_MAP(CQVOptionOperationPage)
        VM_COMMAND_ID_HANDLER(IDC_QV_OPT_BUTTON1, OnBrowse)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionOperationPage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;

protected:
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
};
