// Window: the wrapper calls that need more than one system call.
#include "platform/Window.h"
#include "platform/ModuleInstance.h"
#include <vector>

// With a null rect, a plain child starts at 0,0 with no size, so its owner has to place it later;
// other windows get the system's default placement.
HWND Window::Create(LPCWSTR className, HWND hWndParent, const RECT* rect, LPCWSTR windowName,
                    DWORD style, DWORD exStyle, UINT_PTR idOrMenu, void* createParam)
{
    RECT r = rect ? *rect : RECT{};
    // A side at CW_USEDEFAULT asks the system for the place and size along it (their difference
    // would overflow).
    int x = r.left, y = r.top;
    int cx = r.left == CW_USEDEFAULT ? CW_USEDEFAULT : r.right - r.left;
    int cy = r.top == CW_USEDEFAULT ? CW_USEDEFAULT : r.bottom - r.top;
    // MDI children take the default placement of the MDI client, like top-level windows.
    if (!rect && (!(style & WS_CHILD) || (exStyle & WS_EX_MDICHILD)))
        x = y = cx = cy = CW_USEDEFAULT;
    // The assignment runs only after the window has handled its creation messages. A failed
    // creation stores null.
    m_hWnd = ::CreateWindowExW(exStyle, className, windowName, style, x, y, cx, cy, hWndParent,
                               (HMENU)idOrMenu, platform::ThisModule(), createParam);
    return m_hWnd;
}

BOOL Window::DestroyWindow()
{
    // The handle is cleared only on success, so after a failure the object still refers to the
    // live window.
    if (!::DestroyWindow(m_hWnd))
        return FALSE;
    m_hWnd = nullptr;
    return TRUE;
}

BOOL Window::CenterWindow(HWND hWndCenter) const
{
    if (!hWndCenter)
        hWndCenter = (GetStyle() & WS_CHILD) ? GetParent() : GetOwner();
    RECT area{};
    HMONITOR mon = ::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{sizeof(mi)};
    if (mon && ::GetMonitorInfoW(mon, &mi))
        area = mi.rcWork;
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT center = area;
    // A hidden or minimised centre window has no useful place on screen, so the work area stands
    // in for it.
    if (hWndCenter && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
        ::GetWindowRect(hWndCenter, &center);
    RECT self{};
    if (!GetWindowRect(&self))
        return FALSE;
    int w = self.right - self.left, h = self.bottom - self.top;
    // For a centre window spanning 100 to 900 and a width of 300, x is (1000 - 300) / 2 = 350.
    int x = (center.left + center.right - w) / 2;
    int y = (center.top + center.bottom - h) / 2;
    // Keep the window on the work area when the centre window sits near its edge.
    if (x + w > area.right) x = area.right - w;
    // The left and top limits come last so that they win for a window larger than the work area:
    // 1200 wide on 0 to 1000 gives -200, then 0.
    if (x < area.left) x = area.left;
    if (y + h > area.bottom) y = area.bottom - h;
    if (y < area.top) y = area.top;
    if (GetStyle() & WS_CHILD) {
        // A child is positioned in its parent's client coordinates, while everything so far was in
        // screen coordinates.
        POINT pt{x, y};
        ::ScreenToClient(GetParent(), &pt);
        x = pt.x;
        y = pt.y;
    }
    return SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Window::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    // The style is tested before each step because GetParent answers the owner for a popup, and
    // the climb must stop at the popup itself.
    while (h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(h);
        if (!parent)
            break;
        h = parent;
    }
    return h;
}

static BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD old = (DWORD)::GetWindowLongPtrW(hWnd, index);
    // Removal comes first, so a bit in both masks ends up set. FALSE below means nothing changed.
    DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, index, (LONG_PTR)now);
    // Frame styles take visible effect only with SWP_FRAMECHANGED, which the caller passes here;
    // zero skips the call.
    if (swpFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL Window::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) const
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL Window::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) const
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

std::wstring Window::GetWindowText() const
{
    int len = ::GetWindowTextLengthW(m_hWnd);
    if (len <= 0)
        return std::wstring();
    // One extra unit holds the terminator. The reported length can exceed the real one, so the
    // string is cut to the count actually copied.
    std::vector<wchar_t> buf(len + 1);
    int got = ::GetWindowTextW(m_hWnd, buf.data(), len + 1);
    return std::wstring(buf.data(), got > 0 ? got : 0);
}
