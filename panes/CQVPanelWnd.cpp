// CQVPanelWnd: the Panel options on a pane's main control.
#include "panes/CQVPanelWnd.h"
#include "settings/CQVSettings.h"
#include "widgets/CQVTreeViewCtrl.h"

int CQVPanelWnd::PanelBehaviour(int treeFlags, int panelFlag)
{
    int flags = treeFlags & ~(CQVTreeViewCtrl::kClickToggles | CQVTreeViewCtrl::kClickRuns | CQVTreeViewCtrl::kDoubleClickRuns);
    if (panelFlag & 0x2)
        flags |= CQVTreeViewCtrl::kClickToggles;
    flags |= (panelFlag & 0x1) ? CQVTreeViewCtrl::kClickRuns : CQVTreeViewCtrl::kDoubleClickRuns;
    return flags;
}

void CQVPanelWnd::ApplyColors() const
{
    if (!m_pPanelCtrl || !m_pPanelCtrl->m_hWnd)
        return;
    const CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
    m_pPanelCtrl->SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(static_cast<COLORREF>(options.panelBkColor)));
    m_pPanelCtrl->SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(static_cast<COLORREF>(options.panelTextColor)));
}

void CQVPanelWnd::ApplyPanelFlags() const
{
    if (!m_pPanelCtrl)
        return;
    int flag = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::panelFlag);
    // A script started by a click meant only to select it runs with the user's full rights.
    if (m_runsOnlyOnPurpose)
        flag &= ~0x1;
    m_pPanelCtrl->m_flags = PanelBehaviour(m_pPanelCtrl->m_flags, flag);
}
