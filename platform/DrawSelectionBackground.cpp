// The hot menu item background.
#include "platform/DrawSelectionBackground.h"

// Clips to a rounded region, fills it with the gradient, then restores the DC so that the outline
// is drawn unclipped. If the region cannot be made, the gradient fills the square corners too.
void DrawSelectionBackground(HDC dc, const RECT& rect)
{
    int saved = ::SaveDC(dc);
    HRGN clip = ::CreateRoundRectRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1, 3, 3);
    if (clip) {
        ::ExtSelectClipRgn(dc, clip, RGN_AND);
        ::DeleteObject(clip);
    }
    // Colour channels are 16 bits wide, so each 8-bit value moves up: 240 << 8 is 61440.
    TRIVERTEX vertices[2] = {
        {rect.left, rect.top, 240 << 8, 245 << 8, 255 << 8, 0},
        {rect.right, rect.bottom, 185 << 8, 205 << 8, 230 << 8, 0},
    };
    GRADIENT_RECT span{0, 1};
    ::GradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_V);
    ::RestoreDC(dc, saved);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(152, 181, 226));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 3, 3);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}
