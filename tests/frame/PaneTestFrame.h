// A hidden frame with the main frame's panes: docking frame, pane slots and hosts, search-result
// views and the pane layout, with a plain window for a client area; it records the pane notices
// it gets and keeps its layout in an ini file of its own.
#pragma once
#include "frame/CMainFramePanes.h"
#include "tests/frame/FrameTestSupport.h"
#include "platform/WindowImpl.h"
#include <string>
#include <vector>

class PaneTestFrame : public WindowImpl<PaneTestFrame>, public CMainFramePanes {
public:
    VM_DECLARE_WND_CLASS(L"VemoPaneTestFrame")

    struct Notice {
        UINT message;
        HWND host;
    };
    std::vector<Notice> m_notices;
    std::wstring m_ini;
    HWND m_client = nullptr;
    int m_created = 0;  // pane windows made

    explicit PaneTestFrame(std::wstring ini = std::wstring()) : m_ini(std::move(ini)) {}

    // A hidden frame whose client area is width x height.
    HWND CreateHidden(int width, int height)
    {
        RECT r{0, 0, width, height};
        ::AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        RECT at{100, 100, 100 + r.right - r.left, 100 + r.bottom - r.top};
        return Create(nullptr, &at, L"panes", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    }
    void Layout()
    {
        RECT rc{};
        GetClientRect(&rc);
        GetDockingFrame().UpdateLayout(rc);
    }
    CTabbedAutoHideDockingWindow* HostOfPane(int id) const { return FindPaneHost(id); }

    VM_BEGIN_MSG_MAP(PaneTestFrame)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_QV_PANE_CLOSING, OnPaneNotice)
        VM_MESSAGE_HANDLER(WM_QV_PANE_DESTROY, OnPaneNotice)
        VM_MESSAGE_HANDLER(WM_QV_PANE_ACTIVATED, OnPaneNotice)
        VM_CHAIN_MSG_MAP_MEMBER(GetDockingFrame())
    VM_END_MSG_MAP()

protected:
    HWND GetFrameHandle() const override { return m_hWnd; }
    std::wstring GetPaneIniPath() const override { return m_ini; }
    std::unique_ptr<CQVPanelWnd> MakePane(int paneId, HWND host) override
    {
        ++m_created;
        return CMainFramePanes::MakePane(paneId, host);
    }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        GetDockingFrame().Attach(m_hWnd);
        m_client = ::CreateWindowExW(0, L"STATIC", L"client", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, nullptr,
                                     nullptr, nullptr);
        GetDockingFrame().SetClientWindow(m_client);
        return 0;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        Layout();
        return 0;
    }
    LRESULT OnPaneNotice(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
    {
        HWND host = (HWND)wParam;
        m_notices.push_back(Notice{uMsg, host});
        switch (uMsg) {
        case WM_QV_PANE_CLOSING: return StorePaneState(host);
        case WM_QV_PANE_DESTROY: return OnPaneDestroy(host);
        default: return OnPaneActivated(host);
        }
    }
};

// A search-result view that is a plain window.
class TestResultView : public CQVResultView {
public:
    HWND CreateResultWindow(HWND host, const std::wstring& title) override
    {
        m_hWnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"STATIC", title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                   host, (HMENU)1000, nullptr, nullptr);
        return m_hWnd;
    }
    HWND GetResultWindow() const override { return m_hWnd; }
    HWND m_hWnd = nullptr;
};
