// CQVStatic: the caption bar's painting.
#include "platform/CQVStatic.h"
#include "platform/GdiDraw.h"
#include <string>

// Draws a caption bar in three steps: a frame line, a vertical gradient inside it, then white text
// on top. A paint message goes through OnPaint to PaintCaption, which insets the client rectangle
// by one pixel before it asks for the gradient. SubclassCaption has to succeed first, because the
// control's messages reach this class only through the subclass.
void DrawCaptionGradient(HDC dc, const RECT& rect)
{
    // GradientFill leaves out the right and bottom edges, hence the + 1, and takes 16-bit colour
    // channels, hence the shift: 153 becomes 39168.
    TRIVERTEX corners[2] = {
        {rect.left, rect.top, 153 << 8, 198 << 8, 241 << 8, 0},
        {rect.right + 1, rect.bottom + 1, 50 << 8, 80 << 8, 180 << 8, 0},
    };
    GRADIENT_RECT span{0, 1};
    ::GradientFill(dc, corners, 2, &span, 1, GRADIENT_FILL_RECT_V);
}

void CQVStatic::PaintCaption(HDC dc, const RECT& client) const
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(49, 106, 197));
    {
        GdiSelect selected(dc, pen, true);
        const POINT frame[5] = {{client.left, client.top}, {client.right, client.top}, {client.right, client.bottom},
                                {client.left, client.bottom}, {client.left, client.top}};
        ::Polyline(dc, frame, 5);
    }
    RECT inside = client;
    ::InflateRect(&inside, -1, -1);
    DrawCaptionGradient(dc, inside);
    const std::wstring text = GetWindowText();
    RECT words = inside;
    words.left += 5;
    GdiSelect font(dc, GetFont(), false);
    // Transparent mode keeps DrawTextW from filling a background box over the gradient.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, RGB(255, 255, 255));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &words, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

bool CQVStatic::SubclassCaption(HWND control)
{
    const LONG_PTR exStyle = GetWindowLongPtrW(control, GWL_EXSTYLE);
    if (exStyle & WS_EX_STATICEDGE) {
        // Windows caches frame styles, so the edge goes only with the SWP_FRAMECHANGED call that
        // follows.
        SetWindowLongPtrW(control, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_STATICEDGE));
        ::SetWindowPos(control, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return SubclassWindow(control) != FALSE;
}

LRESULT CQVStatic::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    if (HDC dc = ::BeginPaint(m_hWnd, &paint)) {
        RECT client{};
        GetClientRect(&client);
        PaintCaption(dc, client);
        ::EndPaint(m_hWnd, &paint);
    }
    return 0;
}
