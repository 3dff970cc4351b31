// Window: a thin, non-owning wrapper of a window handle with the calls the program makes often.
#pragma once
#include <windows.h>
#include <string>

// Keeps one HWND and passes it to Win32, so callers need not repeat it. The inline forwarders call
// through ::, since the unqualified name would find the member itself. There is no destructor and
// no check of the handle: the object's end leaves the window open, and on a null handle the system
// call decides the outcome. Conversions run implicitly both ways, so a Window and an HWND can
// stand in for each other. WindowImplRoot derives from this and sets m_hWnd while a window is
// bound.
class Window {
public:
    HWND m_hWnd = nullptr;

    Window(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    Window& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }
    operator HWND() const { return m_hWnd; }

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    // Only forgets the handle; the window lives on and the caller holds the sole copy this object
    // had.
    HWND Detach()
    {
        HWND h = m_hWnd;
        m_hWnd = nullptr;
        return h;
    }

    HWND Create(LPCWSTR className, HWND hWndParent, const RECT* rect, LPCWSTR windowName,
                DWORD style, DWORD exStyle = 0, UINT_PTR idOrMenu = 0, void* createParam = nullptr);
    BOOL DestroyWindow();

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsChild(HWND hWnd) const { return ::IsChild(m_hWnd, hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, msg, wParam, lParam);
    }
    // Returns once the message is queued, so anything lParam points to must outlive this call;
    // TRUE does not mean it was handled.
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, msg, wParam, lParam);
    }

    // The result is whether the window was visible before, not whether the call succeeded.
    BOOL ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }
    BOOL UpdateWindow() const { return ::UpdateWindow(m_hWnd); }
    BOOL Invalidate(BOOL erase = TRUE) const { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL InvalidateRect(const RECT* rect, BOOL erase = TRUE) const
    {
        return ::InvalidateRect(m_hWnd, rect, erase);
    }
    // Switching redraw back on does not repaint what changed meanwhile; follow it with Invalidate.
    void SetRedraw(BOOL redraw) const { SendMessage(WM_SETREDRAW, redraw); }
    HWND SetFocus() const { return ::SetFocus(m_hWnd); }
    BOOL SetForegroundWindow() const { return ::SetForegroundWindow(m_hWnd); }

    BOOL GetClientRect(RECT* rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(RECT* rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL ScreenToClient(POINT* pt) const { return ::ScreenToClient(m_hWnd, pt); }
    BOOL ClientToScreen(POINT* pt) const { return ::ClientToScreen(m_hWnd, pt); }
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) const
    {
        return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    BOOL MoveWindow(const RECT& r, BOOL repaint = TRUE) const
    {
        // Win32 wants a size, not the far corner: left 10, right 110 gives a width of 100.
        return ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) const
    {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    // Centres on the given window, or on the owner (else the work area) when none is given.
    BOOL CenterWindow(HWND hWndCenter = nullptr) const;

    // For a top-level popup this gives the owner, not a parent; GetOwner asks for the owner alone.
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetOwner() const { return ::GetWindow(m_hWnd, GW_OWNER); }
    HWND GetTopLevelParent() const;
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    // Returns FALSE when the style already was as asked (nothing changed).
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0) const;
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0) const;

    std::wstring GetWindowText() const;
    BOOL SetWindowText(LPCWSTR text) const { return ::SetWindowTextW(m_hWnd, text ? text : L""); }
    std::wstring GetDlgItemText(int id) const { return Window(GetDlgItem(id)).GetWindowText(); }
    BOOL SetDlgItemText(int id, LPCWSTR text) const
    {
        return ::SetDlgItemTextW(m_hWnd, id, text ? text : L"");
    }

    // The window does not take over the font: the caller must keep it alive while in use and
    // delete it afterwards.
    void SetFont(HFONT font, BOOL redraw = TRUE) const { SendMessage(WM_SETFONT, (WPARAM)font, redraw); }
    HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU menu) const { return ::SetMenu(m_hWnd, menu); }
    // With a null proc the ticks arrive as WM_TIMER; reusing an id on the same window replaces
    // that timer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) const
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
    DWORD GetWindowThreadID() const { return ::GetWindowThreadProcessId(m_hWnd, nullptr); }
};

// The signed client or screen point that mouse messages carry in lParam (windowsx.h's macros
// without that header, whose SubclassWindow macro breaks the window layer's member of that name).
inline POINT PointFromLParam(LPARAM lParam)
{
    // The casts to short restore the sign: x = -5, left of the primary monitor, travels as 0xFFFB
    // and would otherwise read as 65531.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
