// A hidden frame that makes panes the way a main frame does (a pane host with a plain window as
// its client, the pane id as the client's control id), records the pane notices it gets, and
// keeps a pane layout.
#pragma once
#include "frame/CQVPaneLayout.h"
#include "frame/CTabbedAutoHideDockingWindow.h"
#include "tests/support/DockTestFrame.h"
#include <map>
#include <vector>

class PaneTestFrame : public DockTestFrame, public CQVPaneSite {
public:
    struct Notice {
        UINT message;
        HWND host;
    };
    std::vector<Notice> m_notices;
    std::map<int, HWND> m_panes;  // open panes by id
    CQVPaneLayout m_layout{*this};
    HWND m_grepHost = nullptr;
    int m_created = 0;  // panes made by CreatePane

    DockingFrame& GetDockingFrame() override { return m_dock; }

    // A host floating hidden at (0, 0, 400, 200) with a plain client of the given id.
    CTabbedAutoHideDockingWindow* NewHost(int id, LPCWSTR caption)
    {
        auto* host = new CTabbedAutoHideDockingWindow;
        if (!host->CreateHost(m_hWnd, RECT{0, 0, 400, 200}, caption)) {
            delete host;
            return nullptr;
        }
        HWND client = ::CreateWindowExW(0, L"STATIC", caption, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, host->m_hWnd,
                                        (HMENU)(INT_PTR)id, nullptr, nullptr);
        host->SetClient(client);
        return host;
    }

    HWND CreatePane(int id, HWND target, int side) override
    {
        if (m_panes.count(id))
            return m_panes[id];
        CTabbedAutoHideDockingWindow* host = NewHost(id, FindPaneKind(id) ? FindPaneKind(id)->key : L"pane");
        if (!host)
            return nullptr;
        ++m_created;
        m_panes[id] = host->GetClient();
        RECT rc{};
        GetClientRect(&rc);
        if (side == kDockNoSide)
            return host->GetClient();
        if (target)
            host->AddAsTab(target, 1 << 20);
        else
            host->DockTo(side, 200, (rc.bottom - rc.top) / 2);
        return host->GetClient();
    }
    HWND GetPaneWindow(int id) const override
    {
        auto it = m_panes.find(id);
        return it == m_panes.end() ? nullptr : it->second;
    }
    HWND GetLastGrepHost() const override { return m_grepHost; }
    CTabbedAutoHideDockingWindow* HostOfPane(int id) const
    {
        return dynamic_cast<CTabbedAutoHideDockingWindow*>(CQVPaneLayout::HostOf(GetPaneWindow(id)));
    }

    VM_BEGIN_MSG_MAP(PaneTestFrame)
        VM_MESSAGE_HANDLER(WM_QV_PANE_CLOSING, OnPaneNotice)
        VM_MESSAGE_HANDLER(WM_QV_PANE_DESTROY, OnPaneNotice)
        VM_MESSAGE_HANDLER(WM_QV_PANE_ACTIVATED, OnPaneNotice)
        VM_CHAIN_MSG_MAP(DockTestFrame)
    VM_END_MSG_MAP()

    LRESULT OnPaneNotice(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
    {
        HWND host = (HWND)wParam;
        m_notices.push_back(Notice{uMsg, host});
        if (uMsg == WM_QV_PANE_CLOSING)
            m_layout.RememberPanePlacement(host);
        if (uMsg == WM_QV_PANE_DESTROY) {
            for (auto it = m_panes.begin(); it != m_panes.end(); ++it)
                if (::GetParent(it->second) == host) {
                    m_panes.erase(it);
                    break;
                }
            ::DestroyWindow(host);
        }
        return 0;
    }
};

// Delivers what was posted.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}
