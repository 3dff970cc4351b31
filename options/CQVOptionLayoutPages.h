// The layout page (ruler height and the gaps beside the text, in dots) and the edit page (how
// copy, cut and paste treat line ends and the current line) of the options dialog.
#pragma once
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"

// Thread: the dialog's UI thread only (both pages).
class CQVOptionLayoutPage : public CQVOptionDialogPageT<CQVOptionLayoutPage> {
public:
    enum { IDD = IDD_QV_OPTION_LAYOUT };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;
};

class CQVOptionEditPage : public CQVOptionDialogPageT<CQVOptionEditPage> {
public:
    enum { IDD = IDD_QV_OPTION_EDIT };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_CAPTION}); }
    void Load(const CQVOptionSet& options) override;
};
