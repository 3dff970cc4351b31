// CQVArrowButton: the button's own painting, then the triangle.
#include "widgets/CQVArrowButton.h"

// Lets the button paint itself, then lays a small black triangle over it, whose corners are worked
// out from the client rectangle, direction and placement anew at each paint.
bool CQVArrowButton::GetArrow(const RECT& client, POINT corners[3]) const
{
    RECT box = client;
    if (m_placement >= kLeft && m_placement <= kRight) {
        // For a client from 0 to 30 this gives bottom 25 and top 5, a 20-pixel box centred
        // vertically. Any other placement keeps the whole client as the box.
        box.bottom = (client.top + client.bottom) / 2 + 10;
        box.top = box.bottom - 20;
        if (m_placement == kLeft) {
            box.right = client.left + 21;
        } else if (m_placement == kCentre) {
            LONG c = (client.left + client.right) / 2;
            box.left = c - 10;
            box.right = c + 10;
        } else {
            box.left = client.right - 21;
        }
    }
    const LONG cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    if (m_direction == kDown) {
        corners[0] = {cx - 3, cy - 2};
        corners[1] = {cx + 3, cy - 2};
        corners[2] = {cx, cy + 1};
        return true;
    }
    if (m_direction == kUp) {
        corners[0] = {cx - 4, cy + 2};
        corners[1] = {cx + 4, cy + 2};
        corners[2] = {cx, cy - 2};
        return true;
    }
    return false;
}

LRESULT CQVArrowButton::OnPaint(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The default painting comes first: it would cover the triangle, and it validates the update
    // region, so the drawing below uses GetDC rather than BeginPaint.
    LRESULT result = DefWindowProc(WM_PAINT, wParam, lParam);
    RECT client;
    POINT corners[3];
    if (!GetClientRect(&client) || !GetArrow(client, corners))
        return result;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        HGDIOBJ brush = ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
        ::Polygon(dc, corners, 3);
        ::SelectObject(dc, brush);
        ::SelectObject(dc, pen);
        ::ReleaseDC(m_hWnd, dc);
    }
    return result;
}
