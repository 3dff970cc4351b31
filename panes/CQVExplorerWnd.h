// CQVExplorerWnd: the explorer pane's window, which the main frame docks. It holds the form and
// gives the form's tree the Panel colours and click behaviour.
#pragma once
#include <memory>
#include "base/Folders.h"
#include "panes/CQVExplorerForm.h"
#include "panes/CQVPaneWnd.h"

// Thread: the UI thread of the main frame that owns the pane.
class CQVExplorerWnd : public CQVPaneWnd<CQVExplorerWnd, CQVExplorerForm> {
public:
    // settingsIni empty: the program's Vemo.ini.
    CQVExplorerWnd(IQVPaneHost* paneHost, IQVMenuHost* menuHost, std::wstring settingsIni = {},
                   QVExplorerListerFactory lister = nullptr)
        : m_paneHost(paneHost), m_menuHost(menuHost),
          m_settingsIni(settingsIni.empty() ? GetSettingsIniPath() : std::move(settingsIni)), m_lister(std::move(lister))
    {
    }

    VM_DECLARE_WND_CLASS(L"VemoExplorerPane")

    std::unique_ptr<CQVExplorerForm> MakeForm()
    {
        return std::make_unique<CQVExplorerForm>(m_paneHost, m_menuHost, m_settingsIni, m_lister);
    }
    void OnFormCreated()
    {
        m_pPanelCtrl = &GetForm()->GetTree();
        ApplyColors();
        ApplyPanelFlags();
    }
    // A document window became active: its file is selected when the pane follows the window.
    void FollowActiveDocument()
    {
        if (CQVExplorerForm* form = GetForm(); form && form->m_hWnd)
            form->FollowActiveDocument();
    }
    // The user came back to the program: the listed folders show what changed meanwhile.
    void RefreshListedFolders()
    {
        if (CQVExplorerForm* form = GetForm(); form && form->m_hWnd)
            form->RefreshListedFolders();
    }

private:
    IQVPaneHost* const m_paneHost;
    IQVMenuHost* const m_menuHost;
    const std::wstring m_settingsIni;
    QVExplorerListerFactory m_lister;
};
