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


int RgbToHls(COLORREF colour)
{
    const double r = GetRValue(colour) / 255.0, g = GetGValue(colour) / 255.0, b = GetBValue(colour) / 255.0;
    const double high = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double low = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double l = (high + low) / 2;
    double h = 0, s = 0;
    if (high > low) {
        const double d = high - low;
        s = l <= 0.5 ? d / (high + low) : d / (2 - high - low);
        if (high == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (high == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5) & 0xFF; };
    return byte(h) | (byte(l) << 8) | (byte(s) << 16);
}

namespace {
double HueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}
}  // namespace

COLORREF HlsToRgb(int hls)
{
    const double h = (hls & 0xFF) / 255.0, l = ((hls >> 8) & 0xFF) / 255.0, s = ((hls >> 16) & 0xFF) / 255.0;
    const auto byte = [](double v) { return static_cast<BYTE>(v * 255 + 0.5); };
    if (s == 0)
        return RGB(byte(l), byte(l), byte(l));
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGB(byte(HueChannel(p, q, h + 1.0 / 3)), byte(HueChannel(p, q, h)), byte(HueChannel(p, q, h - 1.0 / 3)));
}

void DrawDropDownArrow(HDC dc, const RECT& rect)
{
    const int x = (rect.left + rect.right) / 2 - 2, y = (rect.top + rect.bottom) / 2 - 1;
    for (int row = 0; row < 3; ++row)
        DrawLine(dc, x + row, y + row, x + 5 - row, y + row, RGB(0, 0, 0));
}
