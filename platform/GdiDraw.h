// GdiDraw: small drawing helpers shared by the window layer and the program: solid fills and lines,
// objects selected for a scope, and the highlight look of hot buttons and menu items.
#pragma once
#include <windows.h>
#include <commctrl.h>

// Selects a GDI object into a device context for the scope, and deletes it afterwards when the
// scope owns it.
class GdiSelect {
public:
    GdiSelect(HDC dc, HGDIOBJ object, bool owned) : m_dc(dc), m_object(object), m_owned(owned)
    {
        m_old = object ? ::SelectObject(dc, object) : nullptr;
    }
    ~GdiSelect()
    {
        if (m_old)
            ::SelectObject(m_dc, m_old);
        if (m_owned && m_object)
            ::DeleteObject(m_object);
    }
    GdiSelect(const GdiSelect&) = delete;
    GdiSelect& operator=(const GdiSelect&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_object;
    HGDIOBJ m_old;
    bool m_owned;
};

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour);
// A one-pixel line from the first point to just before the second.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);

// Runs draw with a solid brush of the fill colour and a one-pixel pen of the frame colour
// selected, then puts the old objects back and deletes both; nothing is drawn when either
// cannot be made.
template <typename Draw>
void DrawFramed(HDC dc, COLORREF fill, COLORREF frame, Draw draw)
{
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, frame);
    if (brush && pen) {
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        draw();
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
    }
    if (pen)
        ::DeleteObject(pen);
    if (brush)
        ::DeleteObject(brush);
}

// The selection look's fill: every component of the highlight moved toward the window colour
// by 60 % (strong) or 70 %, truncated.
COLORREF BlendHighlightColour(COLORREF highlight, COLORREF window, bool strong);
// Fills with BlendHighlightColour of the system colours, framed in the highlight colour;
// optionally with the system check mark in the middle.
void DrawHighlightRect(HDC dc, const RECT& rect, bool strong, bool checkMark);

// Hue, lightness and saturation, each 0-255, packed in one int: hue in the low byte, lightness in
// the second, saturation in the third. A grey has saturation 0 (and hue 0).
int RgbToHls(COLORREF colour);
COLORREF HlsToRgb(int hls);
// The image of the list as a one-colour silhouette of its shape (what greyed items show), at its
// own size; nothing when the image or the brush cannot be made.
void DrawImageSilhouette(HDC dc, HIMAGELIST images, int index, int x, int y, COLORREF colour);
// A small black triangle pointing down, 5 pixels wide at the top, centred in the rectangle.
void DrawDropDownArrow(HDC dc, const RECT& rect);
