// CQVCommandBarCtrl: the MDI client's menu changes, the dynamic menus' items and the caption
// buttons of a maximised document window.
#include "chrome/CQVCommandBarCtrl.h"

#include <commctrl.h>

#include <algorithm>

#include <windowsx.h>

#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "base/WindowHelpers.h"
#include "platform/GdiDraw.h"
#include "platform/TabbedMdiMessages.h"
#include "widgets/CQVSkinManager.h"

namespace {

constexpr UINT_PTR kClientSubclassId = 0x4D42;  // the bar's subclass of the MDI client
constexpr int kGlyphButtonSize = 16;
// The left part while a child is maximised, from a settings refresh until the next resize.
constexpr int kLeftPartAfterSettings = 4;

// The theme library's drawing of a parent's background behind a child's whole client area (the
// DC's origin at the client's), looked up at run time; false when the library or the function is
// missing. Callers clip the DC to what they want drawn: a part given to the call itself is placed
// at the DC's origin by some versions of the library.
bool DrawParentBackground(HWND window, HDC dc)
{
    HMODULE theme = LoadSystemLibrary(L"uxtheme.dll");
    if (!theme)
        return false;
    using DrawFn = HRESULT(WINAPI*)(HWND, HDC, const RECT*);
    auto draw = reinterpret_cast<DrawFn>(reinterpret_cast<void*>(GetProcAddress(theme, "DrawThemeParentBackground")));
    const bool drawn = draw && SUCCEEDED(draw(window, dc, nullptr));
    FreeLibrary(theme);
    return drawn;
}

// Each channel of the colour moved towards the other by the percentage.
COLORREF Towards(COLORREF from, COLORREF to, int percent)
{
    const auto channel = [&](int a, int b) { return a + (b - a) * percent / 100; };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

}  // namespace

CQVCommandBarCtrl::~CQVCommandBarCtrl()
{
    DetachMDIClient();
}

bool CQVCommandBarCtrl::IsDynamicCommand(UINT id)
{
    return (id >= 0x1000 && id <= 0x2FFF) || (id >= 0x6000 && id <= 0x6FFF) || (id >= 33411 && id <= 33461)
           || (id >= 34300 && id <= 34499) || (id >= 35200 && id <= 35700);
}

void CQVCommandBarCtrl::DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    if (IsDynamicCommand(item.id))
        DrawDynamicItem(draw, item);
    else
        DrawOrdinaryItem(draw, item);
}

void CQVCommandBarCtrl::DrawDynamicImage(HDC dc, int x, int y, UINT id, bool grayed, COLORREF grayColour)
{
    if (m_drawDynamicImage)
        m_drawDynamicImage(dc, x, y, id, grayed, grayColour);
}

bool CQVCommandBarCtrl::AttachMDIClient(HWND client)
{
    DetachMDIClient();
    if (!client || !SetWindowSubclass(client, &CQVCommandBarCtrl::ClientProc, kClientSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_client = client;
    return true;
}

void CQVCommandBarCtrl::DetachMDIClient()
{
    if (m_client && ::IsWindow(m_client))
        RemoveWindowSubclass(m_client, &CQVCommandBarCtrl::ClientProc, kClientSubclassId);
    m_client = nullptr;
}

LRESULT CALLBACK CQVCommandBarCtrl::ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* bar = reinterpret_cast<CQVCommandBarCtrl*>(data);
    if (message == WM_MDISETMENU && bar->m_hWnd) {
        // The client keeps no menu on the frame; the bar shows the new one.
        DefSubclassProc(window, message, 0, lParam);
        HMENU old = bar->GetMenu();
        if (wParam)
            bar->SetMenu(reinterpret_cast<HMENU>(wParam));
        ::PostMessageW(::GetParent(window), UWM_MDICHILDMENUCHANGE_MSG, 0, 0);
        return reinterpret_cast<LRESULT>(old);
    }
    if (message == UWM_MDICHILDMAXIMIZED_MSG)
        bar->OnChildMaximized(reinterpret_cast<HWND>(wParam));
    else if (message == UWM_MDICHILDUNMAXIMIZED_MSG || message == WM_MDIDESTROY)
        bar->OnChildUnmaximized(reinterpret_cast<HWND>(wParam));
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &CQVCommandBarCtrl::ClientProc, kClientSubclassId);
        bar->m_client = nullptr;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// ---- the maximised document window's buttons: state and layout ----

LRESULT CQVCommandBarCtrl::OnCreateBar(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_bOldWindows = IsWindowsMajor5();
    m_bWindows8 = IsWindows6OrLater(2);
    m_bNoTheme = IsThemeUnavailable(m_hWnd);
    handled = FALSE;  // the bar's own creation reads the settings next
    return 0;
}

void CQVCommandBarCtrl::ReadSystemSettings()
{
    CQVSkinCommandBarCtrl::ReadSystemSettings();
    AdjustButtonSize();
    m_cxLeft = kLeftPartAfterSettings;
}

LRESULT CQVCommandBarCtrl::OnSizeBar(UINT, WPARAM, LPARAM, BOOL& handled)
{
    AdjustButtonSize();
    handled = FALSE;  // the items are laid out again by the bar itself
    return 0;
}

bool CQVCommandBarCtrl::HasSkinButtons() const
{
    return CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_MINI_BUTTONS);
}

void CQVCommandBarCtrl::AdjustButtonSize()
{
    m_cxLeft = 0;
    if (HasSkinButtons()) {
        m_cxBtnWidth = CQVSkinManager::GetInstance()->GetMetric(QV_SKIN_METRIC_MINI_BUTTON_WIDTH);
        m_cyBtnHeight = CQVSkinManager::GetInstance()->GetMetric(QV_SKIN_METRIC_MINI_BUTTON_HEIGHT);
    } else {
        m_cxBtnWidth = kGlyphButtonSize;
        m_cyBtnHeight = kGlyphButtonSize;
    }
    m_cxRight = 3 * m_cxBtnWidth + m_cxyOffset;
}

int CQVCommandBarCtrl::GetNonClientWidth() const
{
    return m_bChildMaximized ? m_cxLeft + m_cxRight : 0;
}

void CQVCommandBarCtrl::OnChildMaximized(HWND child)
{
    const bool wasMaximized = m_bChildMaximized;
    const HICON oldIcon = m_hIconChildMaximized;
    m_bChildMaximized = true;
    if (child != m_hWndChildMaximized) {
        m_hWndChildMaximized = child;
        HICON icon = reinterpret_cast<HICON>(::SendMessageW(child, WM_GETICON, ICON_SMALL, 0));
        if (!icon)
            icon = reinterpret_cast<HICON>(GetClassLongPtrW(child, GCLP_HICONSM));
        if (!icon)
            icon = reinterpret_cast<HICON>(GetClassLongPtrW(child, GCLP_HICON));
        m_hIconChildMaximized = icon;
    }
    RefreshMaximizedState(!wasMaximized, m_hIconChildMaximized != oldIcon);
}

void CQVCommandBarCtrl::OnChildUnmaximized(HWND child)
{
    // Another window than the maximised one changes nothing.
    if (!child || child != m_hWndChildMaximized)
        return;
    const bool wasMaximized = m_bChildMaximized;
    const bool hadIcon = m_hIconChildMaximized != nullptr;
    m_bChildMaximized = false;
    m_hWndChildMaximized = nullptr;
    m_hIconChildMaximized = nullptr;
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    if (m_hWnd && GetCapture() == m_hWnd)
        ReleaseCapture();
    RefreshMaximizedState(wasMaximized, hadIcon);
}

void CQVCommandBarCtrl::RefreshMaximizedState(bool stateChanged, bool iconChanged)
{
    if (!m_hWnd)
        return;
    if (stateChanged)
        SetMaximizedBandWidth(m_bChildMaximized);
    if (!stateChanged && !iconChanged)
        return;
    // The non-client parts are measured again only when the window's size changes: a size of
    // one pixel and back, unseen.
    RECT rect{};
    GetWindowRect(&rect);
    SetRedraw(FALSE);
    SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetRedraw(TRUE);
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CQVCommandBarCtrl::SetMaximizedBandWidth(bool maximized)
{
    HWND rebar = GetParent();
    wchar_t name[32] = L"";
    if (!rebar || !GetClassNameW(rebar, name, 32) || lstrcmpiW(name, REBARCLASSNAMEW) != 0)
        return;
    const int count = static_cast<int>(::SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
        if (!::SendMessageW(rebar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band)) || band.hwndChild != m_hWnd)
            continue;
        // Only a band that shows a chevron hides what does not fit: it has to know the buttons.
        if (!(band.fStyle & RBBS_USECHEVRON))
            return;
        // The restore takes off what the maximise added, even when the parts changed meanwhile.
        const int change = maximized ? m_cxLeft + m_cxRight - m_bandWidthAdded : -m_bandWidthAdded;
        m_bandWidthAdded = maximized ? m_cxLeft + m_cxRight : 0;
        band.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
        band.cxMinChild = static_cast<UINT>(std::max(0, static_cast<int>(band.cxMinChild) + change));
        band.cxIdeal = static_cast<UINT>(std::max(0, static_cast<int>(band.cxIdeal) + change));
        ::SendMessageW(rebar, RB_SETBANDINFOW, i, reinterpret_cast<LPARAM>(&band));
        return;
    }
}

LRESULT CQVCommandBarCtrl::OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const LRESULT result = DefWindowProc(message, wParam, lParam);
    if (m_bChildMaximized && lParam) {
        RECT& client = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : *reinterpret_cast<RECT*>(lParam);
        const bool rightToLeft = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
        client.left += rightToLeft ? m_cxRight : m_cxLeft;
        client.right -= rightToLeft ? m_cxLeft : m_cxRight;
        client.right = std::max(client.right, client.left);
    }
    return result;
}

LRESULT CQVCommandBarCtrl::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_bChildMaximized) {
        handled = FALSE;
        return 0;
    }
    const POINT at = ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
    RECT window{};
    GetWindowRect(&window);
    const bool rightToLeft = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    const int left = rightToLeft ? m_cxRight : m_cxLeft;
    const int right = rightToLeft ? m_cxLeft : m_cxRight;
    if (at.x < left || at.x >= window.right - window.left - right)
        return HTBORDER;
    handled = FALSE;
    return 0;
}

// ---- the buttons' places ----

void CQVCommandBarCtrl::CalcButtonRects(const QV_CAPTION_BUTTON_LOOK& look, int width, int height, RECT& close,
                                        RECT& restore, RECT& minimize)
{
    // A bar with a visual style keeps two pixels free at its right end.
    if (!look.oldWindows && !look.noTheme)
        width -= 2;
    const int top = std::max(0, (height - look.height) / 2);
    close = RECT{width - look.width, top, width, top + look.height};
    restore = close;
    OffsetRect(&restore, -(look.noTheme ? look.width + look.offset : look.width), 0);
    minimize = restore;
    OffsetRect(&minimize, -look.width, 0);
    if (look.oldWindows)
        return;
    if (look.skin && !look.noTheme) {
        // The skin's pictures sit a little higher on a themed bar.
        for (RECT* button : {&close, &restore, &minimize}) {
            button->top -= 2;
            button->bottom -= 3;
        }
    } else if (look.noTheme) {
        OffsetRect(&close, -2, 0);
    }
    if (look.windows8)
        for (RECT* button : {&close, &restore, &minimize})
            OffsetRect(button, 0, 2);
}

QV_CAPTION_BUTTON_LOOK CQVCommandBarCtrl::GetButtonLook() const
{
    QV_CAPTION_BUTTON_LOOK look;
    look.oldWindows = m_bOldWindows;
    look.windows8 = m_bWindows8;
    look.noTheme = m_bNoTheme;
    look.skin = HasSkinButtons();
    look.width = m_cxBtnWidth;
    look.height = m_cyBtnHeight;
    look.offset = m_cxyOffset;
    return look;
}

void CQVCommandBarCtrl::CalcButtonRects(int width, int height, RECT& close, RECT& restore, RECT& minimize) const
{
    CalcButtonRects(GetButtonLook(), width, height, close, restore, minimize);
}

int CQVCommandBarCtrl::HitTestButtons(POINT window) const
{
    if (!m_bChildMaximized || !m_hWnd)
        return 0;
    RECT bounds{}, close{}, restore{}, minimize{};
    ::GetWindowRect(m_hWnd, &bounds);
    CalcButtonRects(bounds.right - bounds.left, bounds.bottom - bounds.top, close, restore, minimize);
    if (PtInRect(&close, window))
        return HTCLOSE;
    if (PtInRect(&restore, window))
        return HTMAXBUTTON;
    if (PtInRect(&minimize, window))
        return HTMINBUTTON;
    return 0;
}

POINT CQVCommandBarCtrl::ToWindow(POINT point, bool screen) const
{
    if (!screen)
        ::ClientToScreen(m_hWnd, &point);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    return POINT{point.x - window.left, point.y - window.top};
}

// ---- painting ----

LRESULT CQVCommandBarCtrl::OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Only the frame: the items are drawn transparently over an erased background, and a client
    // area painted again without erasing would draw each text over itself (a new layout of the
    // parts resizes the client area, which erases and paints it anyway).
    const LRESULT result = DefWindowProc(message, wParam, lParam);
    if (m_bChildMaximized)
        PaintButtons();
    return result;
}

LRESULT CQVCommandBarCtrl::OnEraseBar(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The buttons outside the client area are painted again once the erasing is through.
    if (m_bChildMaximized)
        PostMessage(WM_QV_CMDBAR_GETWND_);
    handled = FALSE;
    return 0;
}

LRESULT CQVCommandBarCtrl::OnRepaintButtons(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bChildMaximized)
        PaintButtons();
    return reinterpret_cast<LRESULT>(m_hWnd);
}

void CQVCommandBarCtrl::RedrawFrame()
{
    // At once and the buttons alone: the client area's items have not changed.
    if (m_bChildMaximized)
        PaintButtons();
}

void CQVCommandBarCtrl::PaintButtons()
{
    HDC dc = GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window{};
    GetWindowRect(&window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    const RECT area{width - m_cxRight, 0, width, height};
    const bool skin = HasSkinButtons();
    if (skin) {
        // The parent (the rebar and its skin) erases its own background into the area.
        HWND parent = GetParent();
        POINT origin{window.left, window.top};
        ::ScreenToClient(parent, &origin);
        const int saved = SaveDC(dc);
        SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
        IntersectClipRect(dc, area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y);
        ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, saved);
    } else {
        bool drawn = false;
        if (!m_bNoTheme) {
            // The theme library draws relative to the client area, m_cxLeft to the right.
            const int saved = SaveDC(dc);
            SetViewportOrgEx(dc, m_cxLeft, 0, nullptr);
            IntersectClipRect(dc, area.left - m_cxLeft, area.top, area.right - m_cxLeft, area.bottom);
            drawn = DrawParentBackground(m_hWnd, dc);
            RestoreDC(dc, saved);
        }
        if (!drawn)
            FillSolidRect(dc, area, GetSysColor(COLOR_3DFACE));
    }
    RECT rects[3]{};
    CalcButtonRects(width, height, rects[2], rects[1], rects[0]);
    const int codes[3] = {HTMINBUTTON, HTMAXBUTTON, HTCLOSE};
    if (skin) {
        CQVSkinManager* manager = CQVSkinManager::GetInstance();
        CQVSkinLock lock;
        const int parts[3] = {QV_SKIN_PART_MINI_MIN, QV_SKIN_PART_MINI_RESTORE, QV_SKIN_PART_MINI_CLOSE};
        for (int i = 0; i < 3; ++i) {
            const CQVSkinImage& image = manager->GetImage(parts[i]);
            const int column = image.GetWidth() / 3;
            int state = 0;  // normal, and pressed with the pointer off the button
            if (m_nHotButton == codes[i])
                state = !m_bButtonPressed ? 1 : m_bPressedOutside ? 0 : 2;
            image.Draw(dc, rects[i], RECT{column * state, 0, column * (state + 1), image.GetHeight()});
        }
    } else {
        for (int i = 0; i < 3; ++i)
            DrawButtonGlyph(dc, rects[i], codes[i]);
    }
    ReleaseDC(m_hWnd, dc);
}

void CQVCommandBarCtrl::DrawButtonGlyph(HDC dc, const RECT& button, int which) const
{
    if (m_nHotButton == which) {
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        HPEN outline = CreatePen(PS_SOLID, 1, highlight);
        HBRUSH fill = CreateSolidBrush(Towards(highlight, GetSysColor(COLOR_WINDOW), 70));
        HGDIOBJ oldPen = SelectObject(dc, outline);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Rectangle(dc, button.left, button.top, button.right, button.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(fill);
        DeleteObject(outline);
    }
    const bool pressed = m_nHotButton == which && m_bButtonPressed && !m_bPressedOutside;
    RECT g = button;
    InflateRect(&g, -2, -2);
    if (pressed)
        OffsetRect(&g, 1, 1);
    const COLORREF pen = GetSysColor(pressed ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int l = g.left, t = g.top, r = g.right, b = g.bottom;
    if (which == HTCLOSE) {
        DrawLine(dc, l + 2, t + 3, r - 4, b - 3, pen);
        DrawLine(dc, l + 3, t + 3, r - 3, b - 3, pen);
        DrawLine(dc, l + 2, b - 4, r - 4, t + 2, pen);
        DrawLine(dc, l + 3, b - 4, r - 3, t + 2, pen);
    } else if (which == HTMAXBUTTON) {
        const POINT front[] = {{l + 1, t + 5}, {r - 5, t + 5}, {r - 5, b - 2}, {l + 1, b - 2}, {l + 1, t + 5}};
        for (int k = 0; k + 1 < 5; ++k)
            DrawLine(dc, front[k].x, front[k].y, front[k + 1].x, front[k + 1].y, pen);
        DrawLine(dc, l + 1, t + 6, r - 5, t + 6, pen);
        const POINT back[] = {{l + 4, t + 5}, {l + 4, t + 2}, {r - 2, t + 2}, {r - 2, b - 5}, {r - 5, b - 5}};
        for (int k = 0; k + 1 < 5; ++k)
            DrawLine(dc, back[k].x, back[k].y, back[k + 1].x, back[k + 1].y, pen);
        DrawLine(dc, l + 4, t + 3, r - 2, t + 3, pen);
    } else {
        DrawLine(dc, l + 2, b - 3, r - 4, b - 3, pen);
        DrawLine(dc, l + 2, b - 4, r - 4, b - 4, pen);
    }
}

// ---- the mouse over the buttons ----

void CQVCommandBarCtrl::TrackHover(int hit)
{
    if (hit == m_nHotButton)
        return;
    const bool wasHot = m_nHotButton != 0;
    m_nHotButton = hit;
    RedrawFrame();
    // Held while a button is hot, so that leaving it is seen wherever the pointer goes.
    if (!wasHot && hit)
        SetCapture(m_hWnd);
    else if (wasHot && !hit && GetCapture() == m_hWnd)
        ReleaseCapture();
}

LRESULT CQVCommandBarCtrl::OnNcMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_bChildMaximized) {
        handled = FALSE;
        return 0;
    }
    TrackHover(HitTestButtons(ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true)));
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_bChildMaximized) {
        handled = FALSE;
        return 0;
    }
    const int hit = HitTestButtons(ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false));
    if (m_bButtonPressed) {
        const bool outside = hit != m_nHotButton;
        if (outside != m_bPressedOutside) {
            m_bPressedOutside = outside;
            RedrawFrame();
        }
        return 0;
    }
    TrackHover(hit);
    // Over no button the bar's own hot tracking goes on.
    handled = m_nHotButton != 0;
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonDown(UINT message, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_bChildMaximized) {
        handled = FALSE;
        return 0;
    }
    const bool screen = message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK;
    const int hit = HitTestButtons(ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, screen));
    if (!hit) {
        handled = FALSE;
        return 0;
    }
    m_nHotButton = hit;
    m_bButtonPressed = true;
    m_bPressedOutside = false;
    RedrawFrame();
    if (GetCapture() != m_hWnd)
        SetCapture(m_hWnd);
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_bButtonPressed)
        return 0;
    const int hit = HitTestButtons(ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false));
    // Taken before the capture goes: losing it clears the pressed button.
    const int pressed = m_nHotButton;
    HWND child = m_hWndChildMaximized;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    RedrawFrame();
    // A press that moved off its button and was let go elsewhere does nothing.
    if (hit && hit == pressed && child) {
        const WPARAM command = hit == HTMINBUTTON ? SC_MINIMIZE : hit == HTMAXBUTTON ? SC_RESTORE : SC_CLOSE;
        ::SendMessageW(child, WM_SYSCOMMAND, command, 0);
    }
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // Our own release, or another window taking the mouse: no button stays hot or pressed.
    const bool wasHot = m_nHotButton != 0;
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    if (wasHot)
        RedrawFrame();
    return 0;
}
