// CQVPaneWnd: the common shape of a pane window: the plain child window the frame docks, which
// makes its form (a CQVForm) when it is created, keeps it one pixel inside a shadow-coloured
// border, and answers the command-UI protocol with an empty map.
//
// A pane window is declared as
//     class CQVXxxWnd : public CQVPaneWnd<CQVXxxWnd, CQVXxxForm> { ... };
// and may provide, hiding the defaults here:
//     std::unique_ptr<CQVXxxForm> MakeForm();   the form object (default: made with no arguments);
//     void OnFormCreated();                      after the form's dialog exists, before it shows
//                                               (set m_pPanelCtrl and call ApplyColors and
//                                               ApplyPanelFlags here for a pane with a tree);
//     BOOL PreTranslateMessage(MSG*);            the key messages the frame forwards while the
//                                               focus is in the pane (default: none taken);
//     static constexpr bool kFormTakesTheRest;   true: every message the pane window does not
//                                               handle (but its own destruction) goes to the
//                                               form's map (a pane whose form answers the frame's
//                                               commands); false: the notifications go up to the
//                                               docking host.
//
// Thread: the UI thread of the main frame that owns the pane; nothing is locked.
#pragma once
#include <memory>
#include "base/CUpdateCmdUI.h"
#include "panes/CQVForm.h"
#include "panes/CQVPanelWnd.h"
#include "platform/WindowImpl.h"

template <class T, class TForm>
class CQVPaneWnd : public WindowImpl<T>, public CUpdateCmdUI<T>, public CQVPanelWnd {
public:
    static constexpr bool kFormTakesTheRest = false;

    HWND GetPanelWindow() const override { return this->m_hWnd; }
    void FocusPanel() override
    {
        if (m_form && m_form->m_hWnd)
            m_form->FocusMainControl();
    }
    TForm* GetForm() const { return m_form.get(); }

    // The empty update map: nothing is answered, so nothing changes.
    BOOL ProcessUpdateCmdUI(UINT, CCmdUI*) { return FALSE; }

    std::unique_ptr<TForm> MakeForm() { return std::make_unique<TForm>(); }
    void OnFormCreated() {}
    BOOL PreTranslateMessage(MSG*) { return FALSE; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD mapId = 0) override
    {
        if (mapId != 0)
            return FALSE;
        if (CUpdateCmdUI<T>::ProcessWindowMessage(hWnd, message, wParam, lParam, result))
            return TRUE;
        T* self = static_cast<T*>(this);
        switch (message) {
        case WM_CREATE:
            result = OnCreate();
            return TRUE;
        case WM_SIZE:
            if (m_form && m_form->m_hWnd)
                ::MoveWindow(m_form->m_hWnd, 1, 0, LOWORD(lParam) - 2, HIWORD(lParam) - 1, TRUE);
            result = 0;
            return TRUE;
        case WM_ERASEBKGND:
            DrawBorder(reinterpret_cast<HDC>(wParam));
            result = 0;
            return TRUE;
        case WM_FORWARDMSG:
            result = self->PreTranslateMessage(reinterpret_cast<MSG*>(lParam));
            return TRUE;
        default:
            break;
        }
        // The pane window's own end is not the form's: the form hears of its own.
        if (T::kFormTakesTheRest && message != WM_DESTROY && message != WM_NCDESTROY)
            return m_form && m_form->m_hWnd && m_form->ProcessWindowMessage(m_form->m_hWnd, message, wParam, lParam, result);
        if (IsNotification(message)) {
            result = ::SendMessageW(::GetParent(hWnd), message, wParam, lParam);
            return TRUE;
        }
        return FALSE;
    }

    // The frame the border is drawn with: a one-pixel line through the client rectangle's corners.
    static void DrawBorder(HDC dc, const RECT& client)
    {
        HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = ::SelectObject(dc, pen);
        const POINT corners[5] = {{client.left, client.top}, {client.right - 1, client.top}, {client.right - 1, client.bottom - 1},
                                  {client.left, client.bottom - 1}, {client.left, client.top}};
        ::Polyline(dc, corners, 5);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }

protected:
    // The messages a pane hands up to its docking host when it does not answer them.
    static bool IsNotification(UINT message)
    {
        switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_PARENTNOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DELETEITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
            return true;
        default:
            return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
        }
    }

    std::unique_ptr<TForm> m_form;

private:
    LRESULT OnCreate()
    {
        T* self = static_cast<T*>(this);
        m_form = self->MakeForm();
        if (!m_form || !m_form->Create(this->m_hWnd))
            return -1;
        self->OnFormCreated();
        ::ShowWindow(m_form->m_hWnd, SW_SHOW);
        return 0;
    }

    void DrawBorder(HDC dc) const
    {
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        DrawBorder(dc, client);
    }
};
