// CQVStatic: the caption bar's painting.
#include "platform/CQVStatic.h"

bool CQVStatic::SubclassCaption(HWND control)
{
    const LONG_PTR exStyle = GetWindowLongPtrW(control, GWL_EXSTYLE);
    if (exStyle & WS_EX_STATICEDGE) {
        SetWindowLongPtrW(control, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_STATICEDGE));
        ::SetWindowPos(control, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return SubclassWindow(control) != FALSE;
}

LRESULT CQVStatic::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(49, 106, 197));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const POINT frame[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    Polyline(dc, frame, static_cast<int>(std::size(frame)));
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    InflateRect(&r, -1, -1);
    DrawCaptionGradient(dc, r);
    wchar_t text[256] = {};
    ::GetWindowTextW(m_hWnd, text, static_cast<int>(std::size(text)));
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    r.left += 5;
    DrawTextW(dc, text, -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CQVStatic::OnSetText(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    handled = FALSE;
    return 0;
}

void DrawCaptionGradient(HDC dc, const RECT& rect)
{
    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    vertices[0].Red = 153 << 8;
    vertices[0].Green = 198 << 8;
    vertices[0].Blue = 241 << 8;
    vertices[1].x = rect.right + 1;
    vertices[1].y = rect.bottom + 1;
    vertices[1].Red = 50 << 8;
    vertices[1].Green = 80 << 8;
    vertices[1].Blue = 180 << 8;
    GRADIENT_RECT area = {0, 1};
    GradientFill(dc, vertices, 2, &area, 1, GRADIENT_FILL_RECT_V);
}
