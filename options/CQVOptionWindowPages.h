// The window page (start-up, window place, several instances, update notices, input method,
// tray and exit), and the taskbar and trouble-fix pages of the options dialog, each one check box.
#pragma once
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "widgets/CQVComboBox.h"

// Thread: the dialog's UI thread only (all three pages).
class CQVOptionWindowPage : public CQVOptionDialogPageT<CQVOptionWindowPage> {
public:
    enum { IDD = IDD_QV_OPTION_WINDOW };
    int Store(CQVOptionSet& options) override;

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    CQVComboBox m_startup, m_ime;
};

// A page of one caption and one check box over bit 0 of the option word T::kWord.
template <class T>
class CQVOptionOneCheckPageT : public CQVOptionDialogPageT<T> {
public:
    int Store(CQVOptionSet& options) override
    {
        this->ReadBit(IDC_QV_OPT_CHECK1, options.*T::kWord, 0x1);
        return 0;
    }

protected:
    void Prepare() override { this->AttachCaptions({IDC_QV_OPT_CAPTION}); }
    void Load(const CQVOptionSet& options) override { this->ShowBit(IDC_QV_OPT_CHECK1, options.*T::kWord, 0x1); }
};

class CQVOptionTaskbarPage : public CQVOptionOneCheckPageT<CQVOptionTaskbarPage> {
public:
    enum { IDD = IDD_QV_OPTION_TASKBAR };
    static constexpr int CQVOptionSet::*kWord = &CQVOptionSet::taskbarFlag;
};

class CQVOptionTroubleFixPage : public CQVOptionOneCheckPageT<CQVOptionTroubleFixPage> {
public:
    enum { IDD = IDD_QV_OPTION_TROUBLE_FIX };
    static constexpr int CQVOptionSet::*kWord = &CQVOptionSet::troubleFixFlag;
};
