// A hidden top-level frame with a docking frame and a plain client window, and a docking window
// that records the docking notices it gets: the smallest setting the docking layer works in.
#pragma once
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include "platform/WindowImpl.h"
#include <vector>

class DockTestFrame : public WindowImpl<DockTestFrame>, public DockingSite {
public:
    VM_DECLARE_WND_CLASS(L"VemoDockTestFrame")

    DockingFrame m_dock;
    HWND m_client = nullptr;
    int m_collapsedNotices = 0;

    DockingFrame& GetDockingFrame() override { return m_dock; }

    // A hidden frame whose client area is width x height.
    HWND CreateHidden(int width, int height)
    {
        RECT r{0, 0, width, height};
        ::AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        RECT at{100, 100, 100 + r.right - r.left, 100 + r.bottom - r.top};
        return Create(nullptr, &at, L"dock test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    }
    void Layout()
    {
        RECT rc{};
        GetClientRect(&rc);
        m_dock.UpdateLayout(rc);
    }

    VM_BEGIN_MSG_MAP(DockTestFrame)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_DOCK_COLLAPSED, OnCollapsed)
        VM_CHAIN_MSG_MAP_MEMBER(m_dock)
    VM_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_dock.Attach(m_hWnd);
        m_client = ::CreateWindowExW(0, L"STATIC", L"client", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                                     nullptr, nullptr, nullptr);
        m_dock.SetClientWindow(m_client);
        return 0;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        Layout();
        return 0;
    }
    LRESULT OnCollapsed(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ++m_collapsedNotices;
        handled = FALSE;  // the docking frame repaints its bars
        return 0;
    }
};

class DockTestWindow : public WindowImpl<DockTestWindow, BoxedDockingWindow> {
public:
    VM_DECLARE_WND_CLASS(L"VemoDockTestWindow")

    struct Notice {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Notice> m_notices;

    // A hidden floating docking window of the frame, with the caption as its title.
    HWND CreateIn(HWND frame, LPCWSTR caption, RECT rect = RECT{0, 0, 400, 200})
    {
        return Create(frame, &rect, caption, kFloatingStyle, kFloatingExStyle);
    }

    VM_BEGIN_MSG_MAP(DockTestWindow)
        VM_MESSAGE_HANDLER(WM_DOCK_NOTICE, OnNotice)
        VM_CHAIN_MSG_MAP(BoxedDockingWindow)
    VM_END_MSG_MAP()

    LRESULT OnNotice(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        m_notices.push_back(Notice{wParam, lParam});
        return 0;
    }
};
