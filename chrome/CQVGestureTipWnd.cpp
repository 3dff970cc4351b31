// The gesture tip: candidates, placement, fading and painting.
#include "chrome/CQVGestureTipWnd.h"

#include <algorithm>
#include <cstddef>

#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "chrome/QVGestureStroke.h"
#include "resources/MenuIds.h"
#include "settings/CQVSettings.h"
#include "base/Folders.h"

namespace {

// Fade-in and fade-out share this one timer id, so setting the timer for one direction replaces
// the period of the other and the two can't run side by side.
constexpr UINT_PTR kFadeTimer = 0;
constexpr COLORREF kBorder = 0xC0C0C0;
constexpr COLORREF kBackground = 0xF0F0F0;
constexpr COLORREF kGrey = 0xA0A0A0;
// A COLORREF holds blue in its high byte, so this is a blue and not a red.
constexpr COLORREF kMatched = 0xFF4040;
constexpr COLORREF kDrawn = 0;

}  // namespace

std::wstring GetGestureCommandName(HMENU menu, int command)
{
    std::wstring caption;
    // Macro ids are tested first and take their name from the bound file alone; the menu isn't
    // asked for them, so they work with a null menu too.
    if (command >= QV_FIRST_MACRO_COMMAND && command <= QV_LAST_MACRO_COMMAND) {
        const std::wstring path = CQVSettings::GetInstance()->GetCommandFile(command);
        caption = FileNameOf(path);
    } else if (command != 0 && menu) {
        caption = GetMenuCommandText(menu, static_cast<UINT>(command), MF_BYCOMMAND);
    }
    // The brackets go on only around a real caption, so callers can take an empty result as "no
    // name".
    return caption.empty() ? std::wstring() : FillPlaceholder(L"[ %s ]", caption);
}

RECT GetGestureTipRect(POINT anchor, const RECT& screen, const std::wstring& stroke, int lineHeight,
                       size_t candidates)
{
    // No candidate still counts as one line, because OnPaint then draws the bare stroke. More than
    // kMaxLines are cut here just as OnPaint's loop cuts them, so the height and the rows drawn
    // agree.
    const int lines = static_cast<int>(std::clamp<size_t>(candidates, 1, CQVGestureTipWnd::kMaxLines));
    const int height = lineHeight * lines + 10;
    const bool down = !stroke.empty() && stroke[0] == L'↓';
    const bool left = !stroke.empty() && stroke[0] == L'←';
    int x = left ? anchor.x : anchor.x + 25;
    // Moving to 325 left of the anchor is the width of 300 plus the usual gap of 25. With the
    // anchor at 1700 and the screen's right edge at 1920, 1725 + 300 is too far, so the tip runs
    // from 1375 to 1675.
    if (x + CQVGestureTipWnd::kWidth > screen.right)
        x = anchor.x - 325;
    // With a line height of 18 and three candidates the height is 64. For an anchor at 500, a
    // downward stroke puts the top at 506 and the bottom at 570; other strokes put the top at 475.
    const int y = down ? anchor.y + 70 - height : anchor.y - 25;
    return RECT{x, y, x + CQVGestureTipWnd::kWidth, y + height};
}

CQVGestureTipWnd::~CQVGestureTipWnd()
{
    // The window goes before the font that OnPaint selects. An owned window is destroyed along
    // with its owner, so the handle may already be dead here.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_menu)
        ::DestroyMenu(m_menu);
    if (m_font)
        ::DeleteObject(m_font);
}

bool CQVGestureTipWnd::CreateTip(HWND frame)
{
    RECT rect{0, 0, kWidth, 10};
    // The layered window starts at alpha 0, so showing it later reveals nothing until OnTimer
    // raises the alpha.
    if (!Create(frame, &rect, L"", WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST))
        return false;
    ::SetLayeredWindowAttributes(m_hWnd, kKeyColour, 0, LWA_COLORKEY | LWA_ALPHA);
    // Font, line height and menu are made once and kept if the window is created again.
    if (!m_font) {
        // The structure's size before the padded border was added: every system fills that much.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
        LOGFONTW font{};
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
            font = metrics.lfCaptionFont;
        else
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        // A negative lfHeight is a character height, so adding 1 makes the font smaller: -12
        // becomes -11.
        font.lfHeight += 1;
        font.lfWeight = FW_HEAVY;
        m_font = ::CreateFontIndirectW(&font);
        HDC dc = ::GetDC(m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, m_font ? m_font : ::GetStockObject(DEFAULT_GUI_FONT));
        RECT measure{0, 0, 0, 0};
        ::DrawTextW(dc, L"A", 1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        // The 2 pixels are spacing between rows. GetGestureTipRect sizes the tip by this height
        // and OnPaint steps its rows by it.
        m_lineHeight = static_cast<int>(measure.bottom - measure.top) + 2;
    }
    // The menu serves only as a source of captions. It is attached to no window, so the destructor
    // has to free it.
    if (!m_menu)
        m_menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU_FULL));
    return true;
}

void CQVGestureTipWnd::SetText(POINT point, const std::wstring& stroke, const std::vector<QV_GESTURE_ITEM>& gestures,
                               int mouseFlag)
{
    if ((mouseFlag & QV_MOUSE_FLAG_NO_TIP) || !m_hWnd)
        return;
    m_stroke = stroke;
    m_candidates.clear();
    // An empty stroke only starts the fade. Nothing is repainted, so the last picture stays while
    // it fades, and OnTimer hides the window at the end.
    if (stroke.empty()) {
        ::SetTimer(m_hWnd, kFadeTimer, kFadeOutMs, nullptr);
        return;
    }
    for (const QV_GESTURE_ITEM& item : FindGestureCandidates(gestures, stroke, mouseFlag))
        m_candidates.push_back({item.stroke, GetGestureCommandName(m_menu, item.command)});
    // The anchor is taken once per showing, so the tip stays put while the pointer draws on. A
    // stroke that arrives during a fade-out finds m_shown still set: it keeps the old anchor and
    // the running timer, and OnTimer turns the alpha upwards again.
    if (!m_shown) {
        m_anchor = point;
        TakeScreenBounds();
    }
    Reposition();
    if (!m_shown) {
        m_shown = true;
        ShowWindow(SW_SHOWNA);
        m_alpha = 0;
        ApplyAlpha();
        ::SetTimer(m_hWnd, kFadeTimer, kFadeInMs, nullptr);
    }
    Invalidate();
}

void CQVGestureTipWnd::TakeScreenBounds()
{
    if (::GetSystemMetrics(SM_CMONITORS) > 0) {
        // The virtual screen's origin is negative when a monitor lies left of or above the primary
        // one, so the right and bottom edges are origin plus size.
        const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        m_screen = RECT{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    } else {
        m_screen = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
}

void CQVGestureTipWnd::Reposition()
{
    const RECT r = GetGestureTipRect(m_anchor, m_screen, m_stroke, m_lineHeight, m_candidates.size());
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CQVGestureTipWnd::ApplyAlpha() { ::SetLayeredWindowAttributes(m_hWnd, kKeyColour, m_alpha, LWA_COLORKEY | LWA_ALPHA); }

LRESULT CQVGestureTipWnd::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kFadeTimer) {
        handled = FALSE;
        return 0;
    }
    // Each step follows the stroke of the moment: a new stroke while fading out fades in again.
    if (!m_stroke.empty()) {
        // The sum is computed as int, so it can't wrap a BYTE before the cap applies: 0, 25 and so
        // on to 225, then 240 on the tenth step.
        m_alpha = static_cast<BYTE>(std::min(m_alpha + kAlphaStep, int(kMaxAlpha)));
        ApplyAlpha();
        if (m_alpha >= kMaxAlpha)
            ::KillTimer(m_hWnd, kFadeTimer);
    } else {
        // Anything up to kAlphaStep drops straight to 0 and can't wrap below it: from 240 nine
        // steps lead to 15, and the tenth gives 0.
        m_alpha = m_alpha >= kAlphaStep + 1 ? static_cast<BYTE>(m_alpha - kAlphaStep) : 0;
        ApplyAlpha();
        if (m_alpha == 0) {
            ::KillTimer(m_hWnd, kFadeTimer);
            // Clearing this makes the next stroke take a fresh anchor and fresh screen bounds.
            m_shown = false;
            ShowWindow(SW_HIDE);
        }
    }
    return 0;
}

LRESULT CQVGestureTipWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(&client);
    // These are the last pixels inside the client area. GDI rectangles exclude their right and
    // bottom edges, hence the + 1 where the border is drawn.
    const int right = client.right - 1, bottom = client.bottom - 1;

    HPEN pen = ::CreatePen(PS_SOLID, 1, kBorder);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, 0, 0, right + 1, bottom + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    // Corners cut off: the corner and its two neighbours on the border become transparent, and
    // the pixel diagonally inside takes the border colour.
    const POINT corners[4] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (const POINT& c : corners) {
        // The steps point inwards from the corner, so one loop body serves all four corners.
        const int sx = c.x == 0 ? 1 : -1, sy = c.y == 0 ? 1 : -1;
        ::SetPixel(dc, c.x, c.y, kKeyColour);
        ::SetPixel(dc, c.x + sx, c.y, kKeyColour);
        ::SetPixel(dc, c.x, c.y + sy, kKeyColour);
        ::SetPixel(dc, c.x + sx, c.y + sy, kBorder);
    }
    RECT inside{1, 1, right, bottom};
    HBRUSH background = ::CreateSolidBrush(kBackground);
    ::FillRect(dc, &inside, background);
    ::DeleteObject(background);

    HGDIOBJ oldFont = ::SelectObject(dc, m_font ? m_font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    // Without DT_NOPREFIX an "&" in a macro's file name would be taken as an underline mark.
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    RECT line{5, 5 + 1, client.right - 5, 5 + 1 + m_lineHeight};
    auto draw = [&](const std::wstring& text, COLORREF colour) {
        ::SetTextColor(dc, colour);
        RECT r = line;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    };
    if (m_candidates.empty()) {
        draw(m_stroke, kGrey);
    } else {
        for (size_t i = 0; i < m_candidates.size() && i < kMaxLines; ++i) {
            const Candidate& c = m_candidates[i];
            const std::wstring text = c.stroke + L" " + c.name;
            if (c.stroke == m_stroke) {
                draw(text, kMatched);
            } else {
                // The part still to be drawn stays grey; what is drawn so far is black over it.
                draw(text, kGrey);
                // This overlay fits because the candidate's text begins with the stroke and both
                // are drawn from the same left edge in the same font.
                draw(m_stroke, kDrawn);
            }
            ::OffsetRect(&line, 0, m_lineHeight);
        }
    }
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
