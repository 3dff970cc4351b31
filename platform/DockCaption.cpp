// DockCaption: caption geometry, drawing and button tracking.
#include "platform/DockCaption.h"
#include "platform/GdiDraw.h"
#include <algorithm>

namespace dock {
namespace {
// Places, paints and tracks the buttons of a dock caption for a window that passes in its own
// rectangle. CaptionButtonRect is the single source of button positions: the hit test and the
// drawing both use it, so what is seen and what is clicked agree as long as callers pass the same
// caption, orientation and button mask. CaptionButtons runs mouse positions through that hit test,
// keeps the hot and pressed button, and invalidates the caption when they change.
constexpr int kButtonOrder[3] = {kCaptionClose, kCaptionPin, kCaptionMenu};
constexpr int kButtonMargin = 3;
constexpr int kCaptionTextMargin = 5;

// The side of a button is the caption's thickness less a margin on both sides, but at least 8: a
// thickness of 22 gives 16, while 10 gives 8 and leaves just one pixel on each side.
int ButtonSize(const RECT& caption, bool horizontal)
{
    int thickness = horizontal ? caption.bottom - caption.top : caption.right - caption.left;
    return std::max(8, thickness - 2 * kButtonMargin);
}

// The font of small captions, turned to read upwards for a caption down a box's left edge.
HFONT CreateCaptionFont(bool horizontal)
{
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    LOGFONTW lf{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        lf = ncm.lfSmCaptionFont;
    else
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfWeight = FW_NORMAL;
    if (!horizontal) {
        // Angles are in tenths of a degree, counterclockwise, so 900 makes the text run from
        // bottom to top.
        lf.lfEscapement = 900;
        lf.lfOrientation = 900;
    }
    return ::CreateFontIndirectW(&lf);
}

void DrawGlyph(HDC dc, int which, const RECT& r, bool pinned, COLORREF color)
{
    GdiSelect pen(dc, ::CreatePen(PS_SOLID, 1, color), true);
    GdiSelect brush(dc, ::GetStockObject(NULL_BRUSH), false);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (which) {
    case kCaptionClose:
        // Each diagonal is drawn twice, one pixel apart, to make the stroke two pixels thick.
        for (int d = 0; d < 2; ++d) {
            DrawLine(dc, cx - 4 + d, cy - 4, cx + 4 + d, cy + 4, color);
            DrawLine(dc, cx - 4 + d, cy + 3, cx + 4 + d, cy - 5, color);
        }
        break;
    case kCaptionPin:
        if (pinned) {
            // Lying pin: the window slides in and out; a click docks it again.
            ::Rectangle(dc, cx - 1, cy - 3, cx + 4, cy + 3);
            DrawLine(dc, cx + 2, cy - 3, cx + 2, cy + 3, color);
            DrawLine(dc, cx - 2, cy - 4, cx - 2, cy + 5, color);
            DrawLine(dc, cx - 6, cy, cx - 2, cy, color);
        } else {
            // Standing pin: the window stays; a click pins it to its auto-hide bar.
            ::Rectangle(dc, cx - 3, cy - 4, cx + 3, cy + 1);
            DrawLine(dc, cx + 1, cy - 4, cx + 1, cy + 1, color);
            DrawLine(dc, cx - 4, cy + 1, cx + 5, cy + 1, color);
            DrawLine(dc, cx, cy + 1, cx, cy + 6, color);
        }
        break;
    case kCaptionMenu:
        // Each row loses a pixel at both ends, giving spans of 7, 5, 3 and 1: a triangle that
        // points down.
        for (int i = 0; i < 4; ++i)
            DrawLine(dc, cx - 3 + i, cy - 1 + i, cx + 4 - i, cy - 1 + i, color);
        break;
    default:
        break;
    }
}
}  // namespace

int CaptionThickness()
{
    return ::GetSystemMetrics(SM_CYSMCAPTION) + 5;
}

RECT CaptionButtonRect(const RECT& caption, bool horizontal, int buttons, int which)
{
    if (!(buttons & which))
        return RECT{};
    int size = ButtonSize(caption, horizontal);
    int slot = 0;
    // Only buttons that are present take a slot, so without a close button the pin moves to the
    // outermost place.
    for (int b : kButtonOrder) {
        if (b == which)
            break;
        if (buttons & b)
            ++slot;
    }
    // In a horizontal caption 200 wide and 22 high with close and pin, the size is 16 and the pin
    // has slot 1: offset 3 + 17 = 20, so it spans x 164 to 180.
    int offset = kButtonMargin + slot * (size + 1);
    if (horizontal) {
        int right = caption.right - offset;
        int top = caption.top + ((caption.bottom - caption.top) - size) / 2;
        return RECT{right - size, top, right, top + size};
    }
    // Down the left edge the text reads upwards, so the buttons sit at the top.
    int top = caption.top + offset;
    int left = caption.left + ((caption.right - caption.left) - size) / 2;
    return RECT{left, top, left + size, top + size};
}

// An absent button has an empty rectangle, which PtInRect never matches. The margins and the
// one-pixel gaps between buttons answer 0 as well.
int CaptionHitButton(const RECT& caption, bool horizontal, int buttons, POINT pt)
{
    for (int b : kButtonOrder) {
        RECT r = CaptionButtonRect(caption, horizontal, buttons, b);
        if (::PtInRect(&r, pt))
            return b;
    }
    return 0;
}

void DrawCaption(HDC dc, const RECT& caption, const std::wstring& text, const CaptionLook& look)
{
    COLORREF back = ::GetSysColor(look.active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    COLORREF fore = ::GetSysColor(look.active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    FillSolidRect(dc, caption, back);
    if (!look.active) {
        RECT inner = caption;
        ::InflateRect(&inner, -1, -1);
        DrawFramed(dc, back, ::GetSysColor(COLOR_BTNSHADOW),
                   [&] { ::Rectangle(dc, inner.left, inner.top, inner.right, inner.bottom); });
    }

    // The text runs up to the first button.
    RECT textRect = caption;
    int buttonsEnd = 0;
    // The distance from the caption's end to the far edge of the innermost button. With the pin at
    // 164 in a caption ending at 200 it is 36, and the text stops 2 pixels before that, at 162.
    for (int b : kButtonOrder) {
        RECT r = CaptionButtonRect(caption, look.horizontal, look.buttons, b);
        if (r.right > r.left)
            buttonsEnd = look.horizontal ? std::max(buttonsEnd, (int)(caption.right - r.left))
                                         : std::max(buttonsEnd, (int)(r.bottom - caption.top));
    }
    // The font must be selected before the metrics are read below, since the vertical layout
    // centres by this font's height.
    GdiSelect font(dc, CreateCaptionFont(look.horizontal), true);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = ::SetTextColor(dc, fore);
    if (look.horizontal) {
        textRect.left += kCaptionTextMargin;
        textRect.right -= buttonsEnd + 2;
        if (textRect.right > textRect.left)
            ::DrawTextW(dc, text.c_str(), (int)text.size(), &textRect,
                        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    } else {
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        textRect.top += buttonsEnd + 2;
        textRect.bottom -= kCaptionTextMargin;
        // DrawText supports only unrotated fonts, so turned text goes through ExtTextOut. It
        // starts at the bottom and grows upwards, its height lies across the caption's width, and
        // a long title is clipped rather than given an ellipsis.
        int x = caption.left + ((caption.right - caption.left) - tm.tmHeight) / 2;
        ::ExtTextOutW(dc, x, textRect.bottom, ETO_CLIPPED, &textRect, text.c_str(), (UINT)text.size(), nullptr);
    }
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);

    for (int b : kButtonOrder) {
        RECT r = CaptionButtonRect(caption, look.horizontal, look.buttons, b);
        if (r.right <= r.left)
            continue;
        // A held button looks pressed only while the pointer is on it; sliding off shows that a
        // release there will not click.
        bool pressed = look.pressed == b && look.hot == b;
        if (look.hot == b || pressed)
            DrawFramed(dc, back, fore, [&] { ::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
        // Shifted after the frame is drawn, so only the glyph moves.
        if (pressed)
            ::OffsetRect(&r, 1, 1);
        DrawGlyph(dc, b, r, look.pinned, fore);
    }
}

// False means the press missed the buttons and nothing was captured or changed, so the caller can
// give the press another use.
bool CaptionButtons::ButtonDown(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt)
{
    int hit = CaptionHitButton(caption, horizontal, buttons, pt);
    if (!hit)
        return false;
    m_pressed = hit;
    // Set here too, so that the button is drawn pressed at once, without waiting for a mouse move.
    m_hot = hit;
    ::SetCapture(window);
    ::InvalidateRect(window, &caption, FALSE);
    return true;
}

int CaptionButtons::ButtonUp(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt)
{
    // Copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: a Reset
    // called from that handler must not lose the click.
    int pressed = m_pressed;
    if (!pressed)
        return 0;
    m_pressed = 0;
    if (::GetCapture() == window)
        ::ReleaseCapture();
    ::InvalidateRect(window, &caption, FALSE);
    return CaptionHitButton(caption, horizontal, buttons, pt) == pressed ? pressed : 0;
}

bool CaptionButtons::MouseMove(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt)
{
    // TrackMouseEvent delivers a single WM_MOUSELEAVE per request, so the flag stays set until
    // Reset. If the request fails, the next move tries again.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, window, 0};
        m_tracking = ::TrackMouseEvent(&tme) != FALSE;
    }
    int hit = CaptionHitButton(caption, horizontal, buttons, pt);
    if (hit == m_hot)
        return false;
    m_hot = hit;
    ::InvalidateRect(window, &caption, FALSE);
    return true;
}

// Clearing the tracking flag lets the next move ask for a leave message again. Nothing is
// invalidated or released here: true tells the caller that a highlighted button has to be redrawn.
bool CaptionButtons::Reset()
{
    m_tracking = false;
    bool changed = m_hot || m_pressed;
    m_hot = 0;
    m_pressed = 0;
    return changed;
}
}  // namespace dock
