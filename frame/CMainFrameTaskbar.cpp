// The main frame's side of one taskbar button per document: the taskbar list, the stand-ins of
// the tabs and their order.
#include "frame/CMainFrame.h"

#include "frame/CChildFrame.h"
#include "frame/CQVMainFrameList.h"
#include "settings/CQVSettings.h"

namespace {

// [OptionFlag] Taskbar: every document has a taskbar button of its own.
constexpr int kTaskbarTabs = 0x1;

bool IsAloneInProgram()
{
    return CQVMainFrameList::GetInstance()->GetOpenEntries().size() <= 1;
}

}  // namespace

bool CMainFrame::UsesTaskbarTabs() const { return m_taskbarTabs.HasList() && IsAloneInProgram(); }

std::vector<HWND> CMainFrame::GetTaskbarProxies() const
{
    std::vector<HWND> proxies;
    for (HWND tab : GetTabWindows()) {
        CChildFrame* child = GetChildFrameOf(tab);
        CQVTaskbarButtonWnd* button = child ? child->GetTaskbarButton() : nullptr;
        proxies.push_back(button ? button->m_hWnd : nullptr);
    }
    return proxies;
}

void CMainFrame::OnTaskbarButtonCreated()
{
    if (m_taskbarTabs.HasList()) {
        // Announced again: the taskbar was made anew (Explorer restarted) and knows none of the
        // stand-ins any more.
        if (!IsAloneInProgram())
            return;
        for (HWND proxy : GetTaskbarProxies())
            if (proxy)
                RegisterTaskbarTab(proxy);
        RequestTaskbarButtons();
        ScheduleTaskbarTabOrder();
        return;
    }
    // Made once: switching the option off later, or a second frame, leaves it in place.
    if (!(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::taskbarFlag) & kTaskbarTabs) || !IsAloneInProgram())
        return;
    if (!m_taskbarTabs.CreateList())
        return;
    RequestTaskbarButtons();
    ScheduleTaskbarTabOrder();
}

void CMainFrame::RequestTaskbarButtons()
{
    // A document that has its stand-in already ignores the request.
    for (HWND tab : GetTabWindows()) {
        CChildFrame* child = GetChildFrameOf(tab);
        if (!child || !child->GetTaskbarButton())
            ::PostMessageW(tab, WM_QV_TASKBAR_BUTTON, 0, 0);
    }
}

HRESULT CMainFrame::RegisterTaskbarTab(HWND proxy)
{
    if (!m_taskbarTabs.HasList())
        return E_NOTIMPL;
    if (!IsAloneInProgram())
        return S_OK;
    return m_taskbarTabs.Register(proxy, m_hWnd, GetTaskbarProxies());
}

void CMainFrame::UnregisterTaskbarTab(HWND proxy) { m_taskbarTabs.Unregister(proxy); }

void CMainFrame::ScheduleTaskbarTabOrder()
{
    if (!UsesTaskbarTabs())
        return;
    // Documents opened since the taskbar's announcement ask for their stand-ins here.
    RequestTaskbarButtons();
    // Bursts of openings and activations settle into one update.
    KillTimer(kTaskbarTabTimer);
    SetTimer(kTaskbarTabTimer, kTaskbarTabDelayMs);
}

void CMainFrame::UpdateTaskbarTabOrder()
{
    if (UsesTaskbarTabs())
        m_taskbarTabs.UpdateOrder(GetTaskbarProxies());
}

void CMainFrame::OnTaskbarTabTimer()
{
    KillTimer(kTaskbarTabTimer);
    if (!UsesTaskbarTabs())
        return;
    RequestTaskbarButtons();
    UpdateTaskbarTabOrder();
    if (CChildFrame* child = GetChildFrameOf(GetActiveChild()))
        if (CQVTaskbarButtonWnd* button = child->GetTaskbarButton())
            m_taskbarTabs.Activate(button->m_hWnd, m_hWnd);
}
