// CQVTabHistoryWnd: the tab history pane's window, which the main frame docks. It holds the form,
// gives the form's tree the Panel colours and click behaviour, passes the options dialog's clear
// command on to the form, and leaves the store's listeners when the frame closes.
#pragma once
#include <memory>
#include "base/Folders.h"
#include "panes/CQVPaneWnd.h"
#include "panes/CQVTabHistoryForm.h"

// Thread: the UI thread of the main frame that owns the pane.
class CQVTabHistoryWnd : public CQVPaneWnd<CQVTabHistoryWnd, CQVTabHistoryForm> {
public:
    static constexpr bool kFormTakesTheRest = true;

    // host: the frame; store null: the process's store; settingsIni empty: the program's Vemo.ini.
    explicit CQVTabHistoryWnd(IQVMenuHost* host = nullptr, CQVTabHistory* store = nullptr, std::wstring settingsIni = {})
        : m_host(host), m_store(store), m_settingsIni(settingsIni.empty() ? GetSettingsIniPath() : std::move(settingsIni))
    {
    }

    VM_DECLARE_WND_CLASS(L"VemoTabHistoryPane")

    std::unique_ptr<CQVTabHistoryForm> MakeForm() { return std::make_unique<CQVTabHistoryForm>(m_host, m_store, m_settingsIni); }
    void OnFormCreated()
    {
        m_pPanelCtrl = &GetForm()->GetTree();
        ApplyColors();
        ApplyPanelFlags();
    }
    void Detach() override
    {
        if (CQVTabHistoryForm* form = GetForm())
            form->Detach();
    }

private:
    IQVMenuHost* const m_host;
    CQVTabHistory* const m_store;
    const std::wstring m_settingsIni;
};
