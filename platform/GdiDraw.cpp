// Drawing helpers: fills, lines and the highlight look.
#include "platform/GdiDraw.h"

namespace {
int Blend(int h, int w, int k) { return h + (w - h) * k / 100; }
}  // namespace

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    if (!brush)
        return;
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    GdiSelect pen(dc, ::CreatePen(PS_SOLID, 1, colour), true);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

COLORREF BlendHighlightColour(COLORREF highlight, COLORREF window, bool strong)
{
    int k = strong ? 60 : 70;
    return RGB(Blend(GetRValue(highlight), GetRValue(window), k), Blend(GetGValue(highlight), GetGValue(window), k),
               Blend(GetBValue(highlight), GetBValue(window), k));
}

void DrawHighlightRect(HDC dc, const RECT& rect, bool strong, bool checkMark)
{
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF fill = BlendHighlightColour(highlight, GetSysColor(COLOR_WINDOW), strong);
    DrawFramed(dc, fill, highlight, [&] { Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom); });
    if (!checkMark)
        return;

    HBITMAP check = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    if (!check)
        return;
    BITMAP info{};
    if (GetObjectW(check, sizeof(info), &info)) {
        int x = rect.left + ((rect.right - rect.left) - info.bmWidth - 2) / 2 + 1;
        int y = rect.top + ((rect.bottom - rect.top) - info.bmHeight - 2) / 2 + 1;
        HBRUSH background = CreateSolidBrush(fill);
        DrawStateW(dc, background, nullptr, reinterpret_cast<LPARAM>(check), 0, x, y, info.bmWidth, info.bmHeight,
                   DST_BITMAP);
        if (background)
            DeleteObject(background);
    }
    DeleteObject(check);
}

