// MdiChildImpl: the base of an MDI child window: creation inside an MDI client and the
// child's default processing.
#pragma once
#include "platform/WindowImpl.h"

template <class T, class TBase = WindowImplRoot>
class MdiChildImpl : public WindowImpl<T, TBase> {
public:
    // style 0 means a visible, sizable child with caption and system buttons; rect null lets
    // the MDI client place it. param arrives in WM_CREATE as the MDICREATESTRUCT's lParam.
    HWND Create(HWND hWndMDIClient, const RECT* rect = nullptr, LPCWSTR title = nullptr,
                DWORD style = 0, DWORD exStyle = 0, LPARAM param = 0)
    {
        if (!hWndMDIClient)
            return nullptr;
        if (style == 0)
            style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        // A new window takes the place of a maximised active one maximised. Maximised through the
        // client, not by its style: the client then also names the new window in the frame's caption.
        BOOL maximized = FALSE;
        ::SendMessageW(hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&maximized);
        HWND created = WindowImpl<T, TBase>::Create(hWndMDIClient, rect, title, style | WS_CHILD,
                                                    exStyle | WS_EX_MDICHILD, 0, (void*)param);
        if (created && maximized)
            ::SendMessageW(hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)created, 0);
        return created;
    }

    HWND GetMDIClient() const { return this->GetParent(); }
    HWND GetMDIFrame() const { return ::GetParent(GetMDIClient()); }
    void MDIActivate() const { ::SendMessageW(GetMDIClient(), WM_MDIACTIVATE, (WPARAM)this->m_hWnd, 0); }
    void MDIMaximize() const { ::SendMessageW(GetMDIClient(), WM_MDIMAXIMIZE, (WPARAM)this->m_hWnd, 0); }
    void MDIRestore() const { ::SendMessageW(GetMDIClient(), WM_MDIRESTORE, (WPARAM)this->m_hWnd, 0); }
    // Destroys the child through its client, which keeps the window menu and activation right.
    void MDIDestroy() const { ::SendMessageW(GetMDIClient(), WM_MDIDESTROY, (WPARAM)this->m_hWnd, 0); }
    // Puts a menu on the frame through the client (the window menu stays as it is) and draws the
    // frame's menu bar again.
    void MDISetMenu(HMENU frameMenu) const
    {
        ::SendMessageW(GetMDIClient(), WM_MDISETMENU, (WPARAM)frameMenu, 0);
        ::DrawMenuBar(GetMDIFrame());
    }

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        return ::DefMDIChildProcW(this->m_hWnd, uMsg, wParam, lParam);
    }
    using WindowImplRoot::DefWindowProc;
};
