// Drawing helpers: fills, lines and the highlight look.
#include "platform/GdiDraw.h"

#include <algorithm>

namespace {
// Paints fills, lines, the highlight box, silhouettes and a small arrow through GDI, and converts
// colours between RGB and packed hue, lightness and saturation. No state is kept between calls: a
// brush, pen, bitmap or icon is made, used and released within one call. The highlight fill runs
// this percentage step once per colour component; integer division drops the fraction, so 0 toward
// 255 by 70 gives 178.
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
    // The guard puts the old pen back before deleting this one, since GDI does not delete a pen
    // that is still selected.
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
        // The 2 and the 1 allow for a one-pixel frame on each side: a width of 20 and a bitmap of
        // 13 give 5 / 2 + 1 = 3.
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
    // Single precision and truncation throughout, so that every copy of the program tints alike.
    const float r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const float sum = mx + mn;
    const float l = sum / 510.0f;
    float h = 0, s = 0;
    if (mx != mn) {
        const float delta = mx - mn;
        // Neither divisor can be 0: mx differs from mn, so sum lies strictly between 0 and 510.
        s = l <= 0.5f ? delta / sum : delta / (510.0f - sum);
        if (b == mx)
            h = 60.0f * (4.0f + (r - g) / delta);
        else if (g == mx)
            h = 60.0f * (2.0f + (b - r) / delta);
        else
            h = 60.0f * (6.0f + (g - b) / delta);
        // Only the red branch can pass 360: (255, 128, 0) gives about 390 and becomes 30. Pure red
        // stays at exactly 360 and packs as hue 255.
        if (h > 360.0f)
            h -= 360.0f;
    }
    const int hue = static_cast<int>(h * 255.0f / 360.0f) & 0xFF;
    const int light = static_cast<int>(l * 255.0f) & 0xFF;
    const int sat = static_cast<int>(s * 255.0f) & 0xFF;
    return hue | (light << 8) | (sat << 16);
}

COLORREF HlsToRgb(int hls)
{
    const float s = ((hls >> 16) & 0xFF) / 255.0f;
    if (s == 0) {
        const BYTE grey = static_cast<BYTE>((hls >> 8) & 0xFF);
        return RGB(grey, grey, grey);
    }
    const float l = ((hls >> 8) & 0xFF) / 255.0f;
    // m2 is the highest component and m1 the lowest; value() chooses between them by hue angle.
    const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
    const float m1 = 2 * l - m2;
    const float h = (hls & 0xFF) * 360.0f / 255.0f;
    const auto value = [&](float x) {
        // h is 0 to 360 and is shifted by at most 120, so one turn either way is enough.
        if (x > 360.0f)
            x -= 360.0f;
        if (x < 0.0f)
            x += 360.0f;
        float v = m1;
        if (x < 60.0f)
            v = m1 + (m2 - m1) * x / 60.0f;
        else if (x < 180.0f)
            v = m2;
        else if (x < 240.0f)
            v = m1 + (m2 - m1) * (240.0f - x) / 60.0f;
        return static_cast<BYTE>(std::clamp(static_cast<int>(v * 255.0f), 0, 255));
    };
    return RGB(value(h + 120.0f), value(h), value(h - 120.0f));
}

void DrawImageSilhouette(HDC dc, HIMAGELIST images, int index, int x, int y, COLORREF colour)
{
    int cx = 0, cy = 0;
    if (!images || index < 0 || !::ImageList_GetIconSize(images, &cx, &cy))
        return;
    HICON icon = ::ImageList_GetIcon(images, index, ILD_NORMAL);
    HBRUSH brush = ::CreateSolidBrush(colour);
    if (icon && brush)
        ::DrawStateW(dc, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, cx, cy, DST_ICON | DSS_MONO);
    if (brush)
        ::DeleteObject(brush);
    if (icon)
        ::DestroyIcon(icon);
}

void DrawDropDownArrow(HDC dc, const RECT& rect)
{
    // A rectangle from 0, 0 to 20, 10 gives x = 8 and y = 4; LineTo leaves out its end point, so
    // the rows are 5, 3 and 1 pixels wide.
    const int x = (rect.left + rect.right) / 2 - 2, y = (rect.top + rect.bottom) / 2 - 1;
    for (int row = 0; row < 3; ++row)
        DrawLine(dc, x + row, y + row, x + 5 - row, y + row, RGB(0, 0, 0));
}
