// The file page (exclusive access, change checks, what opening restores), the save page
// (auto-save, backups, extensions of new names) and the encoding page (how much of a file the
// code detection reads) of the options dialog. The file and save pages share the File word,
// each writing only the bits it shows.
#pragma once
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"

// Thread: the dialog's UI thread only (all three pages).
class CQVOptionFilePage : public CQVOptionDialogPageT<CQVOptionFilePage> {
public:
    enum { IDD = IDD_QV_OPTION_FILE };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_FILE_LOCK_CAPTION, IDC_QV_OPT_FILE_OPEN_CAPTION}); }
    void Load(const CQVOptionSet& options) override;
};

class CQVOptionFileSavePage : public CQVOptionDialogPageT<CQVOptionFileSavePage> {
public:
    enum { IDD = IDD_QV_OPTION_FILE_SAVE };
    VM_BEGIN_MSG_MAP(CQVOptionFileSavePage)
        VM_COMMAND_HANDLER(IDC_QV_OPT_SAVE_INTERVAL, EN_CHANGE, OnIntervalChanged)
        VM_COMMAND_HANDLER(IDC_QV_OPT_BUTTON1, BN_CLICKED, OnBrowse)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionFileSavePage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnIntervalChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
};

class CQVOptionEncodePage : public CQVOptionDialogPageT<CQVOptionEncodePage> {
public:
    enum { IDD = IDD_QV_OPTION_ENCODE };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override { AttachCaptions({IDC_QV_OPT_CAPTION}); }
    void Load(const CQVOptionSet& options) override;
};
