// CQVMacroWnd: the macro pane's window, which the main frame docks. It holds the form and gives
// the form's tree the Panel colours and click behaviour, save that a single click never runs a
// macro file.
#pragma once
#include <memory>
#include <string>
#include "panes/CQVMacroForm.h"
#include "panes/CQVPaneWnd.h"

// Thread: the UI thread of the main frame that owns the pane.
class CQVMacroWnd : public CQVPaneWnd<CQVMacroWnd, CQVMacroForm> {
public:
    // See CQVMacroForm for the arguments.
    CQVMacroWnd(IQVPaneHost* paneHost, IQVMenuHost* menuHost, HWND frame, std::wstring macroFolder = {})
        : m_paneHost(paneHost), m_menuHost(menuHost), m_frame(frame), m_macroFolder(std::move(macroFolder))
    {
        m_runsOnlyOnPurpose = true;
    }

    VM_DECLARE_WND_CLASS(L"VemoMacroPane")

    std::unique_ptr<CQVMacroForm> MakeForm()
    {
        return std::make_unique<CQVMacroForm>(m_paneHost, m_menuHost, m_frame, m_macroFolder);
    }
    // The folder may have changed: see CQVMacroForm::Relist.
    void Relist()
    {
        if (CQVMacroForm* form = GetForm(); form && form->m_hWnd)
            form->Relist();
    }
    void OnFormCreated()
    {
        m_pPanelCtrl = &GetForm()->GetTree();
        ApplyColors();
        ApplyPanelFlags();
    }

private:
    IQVPaneHost* const m_paneHost;
    IQVMenuHost* const m_menuHost;
    const HWND m_frame;
    const std::wstring m_macroFolder;
};
