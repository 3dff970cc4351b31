// The ghost window: a layered pop-up at half opacity, painted as a rectangle or a tab form.
#include "platform/CGhostWindow.h"
#include "platform/GdiDraw.h"

namespace {
constexpr int kTabWidth = 75;
constexpr int kTabHeight = 15;
constexpr int kBorder = 2;
const COLORREF kBorderColor = RGB(192, 192, 192);
const COLORREF kFillColor = RGB(0, 0, 255);

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    if (right > left && bottom > top)
        FillSolidRect(dc, RECT{left, top, right, bottom}, color);
}
}  // namespace

WindowClassSpec CGhostWindow::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = L"Vemo.GhostWindow";
    spec.background = 0;
    return spec;
}

void CGhostWindow::ShowAt(const RECT& rect, HWND keyReceiver)
{
    if (m_hWnd) {
        MoveWindow(rect, TRUE);
        return;
    }
    m_keyReceiver = keyReceiver;
    if (!Create(nullptr, &rect, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST))
        return;
    // Shown without taking the activation: the frame under the drag keeps its caption and the
    // strip keeps the keyboard, so Escape and Ctrl reach it directly.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void CGhostWindow::Hide()
{
    if (m_hWnd)
        DestroyWindow();
}

void CGhostWindow::SetTabShape(bool tabShape)
{
    m_tabShape = tabShape;
}

void CGhostWindow::ApplyRegion()
{
    if (!m_hWnd)
        return;
    if (!m_tabShape) {
        ::SetWindowRgn(m_hWnd, nullptr, TRUE);
        return;
    }
    RECT rc{};
    GetClientRect(&rc);
    const POINT shape[] = {{rc.left, rc.top},
                           {rc.left, rc.bottom},
                           {rc.left + kTabWidth, rc.bottom},
                           {rc.left + kTabWidth, rc.bottom - kTabHeight},
                           {rc.right, rc.bottom - kTabHeight},
                           {rc.right, rc.top},
                           {rc.left, rc.top}};
    HRGN region = ::CreatePolygonRgn(shape, ARRAYSIZE(shape), WINDING);
    // The window owns the region once it is set.
    if (region && !::SetWindowRgn(m_hWnd, region, TRUE))
        ::DeleteObject(region);
}

LRESULT CGhostWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 128, LWA_ALPHA);
    return 0;
}

LRESULT CGhostWindow::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_tabShape)
        ApplyRegion();
    handled = FALSE;
    return 0;
}

LRESULT CGhostWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc{};
    GetClientRect(&rc);
    Paint(dc, rc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

void CGhostWindow::Paint(HDC dc, const RECT& rc) const
{
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (!m_tabShape) {
        Fill(dc, l, t, r, b, kBorderColor);
        Fill(dc, l + kBorder, t + kBorder, r - kBorder, b - kBorder, kFillColor);
        return;
    }
    const int tabTop = b - kTabHeight - kBorder;  // the body's inside ends here
    Fill(dc, l, t, r, t + kBorder, kBorderColor);                                   // top
    Fill(dc, l, t, l + kBorder, b, kBorderColor);                                   // left edge
    Fill(dc, l + kTabWidth - kBorder, tabTop, l + kTabWidth, b, kBorderColor);      // tab's right edge
    Fill(dc, r - kBorder, t, r, b - kTabHeight, kBorderColor);                      // body's right edge
    Fill(dc, l, b - kBorder, l + kTabWidth, b, kBorderColor);                       // tab's bottom
    Fill(dc, l + kTabWidth, tabTop, r, b - kTabHeight, kBorderColor);               // body's bottom
    Fill(dc, l + kBorder, t + kBorder, r - kBorder, tabTop, kFillColor);            // body inside
    Fill(dc, l + kBorder, tabTop, l + kTabWidth - kBorder, b - kBorder, kFillColor);  // tab inside
}

LRESULT CGhostWindow::OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_keyReceiver && ::IsWindow(m_keyReceiver))
        ::PostMessageW(m_keyReceiver, uMsg, wParam, lParam);
    return 0;
}
