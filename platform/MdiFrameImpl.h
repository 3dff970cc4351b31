// MdiFrameImpl: the base of a top-level MDI frame: its MDI client, the bars at top and bottom,
// the layout that fits the client between them, and the frame's default processing.
#pragma once
#include <vector>
#include "platform/WindowImpl.h"
#include "platform/ModuleInstance.h"

template <class T, class TBase = WindowImplRoot>
class MdiFrameImpl : public WindowImpl<T, TBase> {
public:
    HWND m_hWndMDIClient = nullptr;
    HWND m_hWndToolBar = nullptr;    // the rebar (or tool bar) along the top, or null
    HWND m_hWndStatusBar = nullptr;  // the status bar along the bottom, or null
    HMENU m_hMenu = nullptr;         // the frame's own menu, kept also while a menu bar shows it
    HACCEL m_hAccel = nullptr;

    // Creates the MDI client over the area between the bars. windowMenu gets the list of
    // children; child windows get ids from firstChildId on.
    HWND CreateMDIClient(HMENU windowMenu = nullptr, UINT id = 0xE900, UINT firstChildId = 0xFF00)
    {
        CLIENTCREATESTRUCT ccs{windowMenu, firstChildId};
        RECT rc{};
        this->GetClientRect(&rc);
        m_hWndMDIClient = ::CreateWindowExW(
            WS_EX_CLIENTEDGE, L"MDIClient", nullptr,
            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL
                | MDIS_ALLCHILDSTYLES,
            rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, this->m_hWnd,
            (HMENU)(UINT_PTR)id, platform::ThisModule(), &ccs);
        return m_hWndMDIClient;
    }

    HWND MDIGetActive(BOOL* maximized = nullptr) const
    {
        return m_hWndMDIClient ? (HWND)::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                      (LPARAM)maximized)
                               : nullptr;
    }
    void MDIActivate(HWND child) const { MdiSend(WM_MDIACTIVATE, (WPARAM)child, 0); }
    // The children of the MDI client in its order (the active one first). The icon titles of
    // minimised children are owned windows, not children, and are left out.
    std::vector<HWND> MDIChildren() const
    {
        std::vector<HWND> children;
        for (HWND w = m_hWndMDIClient ? ::GetWindow(m_hWndMDIClient, GW_CHILD) : nullptr; w;
             w = ::GetWindow(w, GW_HWNDNEXT))
            if (!::GetWindow(w, GW_OWNER))
                children.push_back(w);
        return children;
    }
    void MDINext(HWND child = nullptr, BOOL previous = FALSE) const
    {
        MdiSend(WM_MDINEXT, (WPARAM)child, previous);
    }
    void MDIMaximize(HWND child) const { MdiSend(WM_MDIMAXIMIZE, (WPARAM)child, 0); }
    void MDIRestore(HWND child) const { MdiSend(WM_MDIRESTORE, (WPARAM)child, 0); }
    void MDICascade(UINT flags = 0) const { MdiSend(WM_MDICASCADE, flags, 0); }
    void MDITile(UINT flags = MDITILE_HORIZONTAL) const { MdiSend(WM_MDITILE, flags, 0); }
    void MDIIconArrange() const { MdiSend(WM_MDIICONARRANGE, 0, 0); }
    // Puts a menu on the frame through the MDI client (so the child's system buttons follow).
    HMENU MDISetMenu(HMENU frameMenu, HMENU windowMenu) const
    {
        HMENU old = (HMENU)MdiSend(WM_MDISETMENU, (WPARAM)frameMenu, (LPARAM)windowMenu);
        ::DrawMenuBar(this->m_hWnd);
        return old;
    }

    // The frame's accelerators, then the MDI system keys (Ctrl+F4, Ctrl+F6).
    BOOL TranslateMdiAccelerator(MSG* msg)
    {
        if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
            return FALSE;
        if (m_hAccel && ::TranslateAcceleratorW(this->m_hWnd, m_hAccel, msg))
            return TRUE;
        return m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, msg);
    }

    // Lets the top bar and the status bar size themselves; the area left between them, in
    // client coordinates.
    RECT LayOutBars(BOOL resizeBars)
    {
        RECT rc{};
        this->GetClientRect(&rc);
        if (m_hWndToolBar && ::IsWindowVisible(m_hWndToolBar)) {
            if (resizeBars)
                ::SendMessageW(m_hWndToolBar, WM_SIZE, 0, 0);
            RECT bar{};
            ::GetWindowRect(m_hWndToolBar, &bar);
            rc.top += bar.bottom - bar.top;
        }
        if (m_hWndStatusBar && ::IsWindowVisible(m_hWndStatusBar)) {
            if (resizeBars)
                ::SendMessageW(m_hWndStatusBar, WM_SIZE, 0, 0);
            RECT bar{};
            ::GetWindowRect(m_hWndStatusBar, &bar);
            rc.bottom -= bar.bottom - bar.top;
        }
        if (rc.bottom < rc.top)
            rc.bottom = rc.top;
        return rc;
    }

    // Fits the MDI client between the bars.
    virtual void UpdateLayout(BOOL resizeBars = TRUE)
    {
        RECT rc = LayOutBars(resizeBars);
        if (m_hWndMDIClient)
            ::SetWindowPos(m_hWndMDIClient, nullptr, rc.left, rc.top, rc.right - rc.left,
                           rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        return ::DefFrameProcW(this->m_hWnd, m_hWndMDIClient, uMsg, wParam, lParam);
    }
    using WindowImplRoot::DefWindowProc;

    VM_BEGIN_MSG_MAP(MdiFrameImpl)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    VM_END_MSG_MAP()

    // Not passed on: the default frame processing would stretch the client over the bars.
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam != SIZE_MINIMIZED)
            UpdateLayout();
        return 0;
    }
    // The client and the bars cover the frame: erasing it would only flicker.
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        handled = m_hWndMDIClient != nullptr;
        return 1;
    }

private:
    LRESULT MdiSend(UINT msg, WPARAM wParam, LPARAM lParam) const
    {
        return m_hWndMDIClient ? ::SendMessageW(m_hWndMDIClient, msg, wParam, lParam) : 0;
    }
};
