// CQVCommandBarCtrl: the MDI client's menu changes and the dynamic menus' items.
#include "chrome/CQVCommandBarCtrl.h"

#include <commctrl.h>

#include <algorithm>

#include <windowsx.h>

#include "platform/GdiDraw.h"
#include "platform/TabbedMdiMessages.h"
#include "widgets/CQVSkinManager.h"

namespace {
// Together with ClientProc this id names the subclass, so attaching and removing must use the same
// pair.
constexpr UINT_PTR kClientSubclassId = 0x4D42;  // the bar's subclass of the MDI client
constexpr int kButtonGap = 2;                   // between restore and close, and at the right end
constexpr int kGlyphButtonSize = 16;
}  // namespace

// The client may outlive the bar, and its subclass carries a raw pointer to this object.
CQVCommandBarCtrl::~CQVCommandBarCtrl()
{
    DetachMDIClient();
}

// The ranges include both ends: 0x2FFF is dynamic, 0x3000 is not. DrawMenuItem picks the drawing
// routine by this test alone.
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

// Without a callback no image is drawn.
void CQVCommandBarCtrl::DrawDynamicImage(HDC dc, int x, int y, UINT id, bool grayed, COLORREF grayColour)
{
    if (m_drawDynamicImage)
        m_drawDynamicImage(dc, x, y, id, grayed, grayColour);
}

bool CQVCommandBarCtrl::AttachMDIClient(HWND client)
{
    // One client at a time: the old one is let go even if the new one is null or cannot be
    // subclassed, and m_client then stays null.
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

// Runs for each message of the client, with the bar in data. Except for a menu change the bar
// takes over, messages go on to the client after the bar has noted them.
LRESULT CALLBACK CQVCommandBarCtrl::ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* bar = reinterpret_cast<CQVCommandBarCtrl*>(data);
    if (message == WM_MDISETMENU && bar->m_hWnd) {
        // The client keeps no menu on the frame; the bar shows the new one.
        DefSubclassProc(window, message, 0, lParam);
        // Read before SetMenu replaces it, because the sender of WM_MDISETMENU expects the
        // previous menu as the answer. A null wParam leaves the bar's menu as it is, yet the frame
        // is still notified.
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
    // The last message of the window: the subclass must come off now, and clearing m_client keeps
    // a later detach away from a handle that may be reused.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &CQVCommandBarCtrl::ClientProc, kClientSubclassId);
        bar->m_client = nullptr;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// ---- the maximised document window's buttons ----

void CQVCommandBarCtrl::OnChildMaximized(HWND child)
{
    if (child == m_hWndChildMaximized)
        return;
    m_hWndChildMaximized = child;
    // GetReservedRight changes from 0 to the width of three buttons, so the items need a new
    // layout.
    UpdateItemLayout();
}

void CQVCommandBarCtrl::OnChildUnmaximized(HWND child)
{
    // Another window than the maximised one changes nothing.
    if (!child || child != m_hWndChildMaximized)
        return;
    m_hWndChildMaximized = nullptr;
    // The buttons vanish, so a hover or press on one of them must not survive to the next
    // maximised child.
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    UpdateItemLayout();
}

// Asked anew on each use, so layout, hit test and drawing follow the skin loaded at the moment.
bool CQVCommandBarCtrl::HasSkinButtons() const
{
    return CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_MINI_BUTTONS);
}

int CQVCommandBarCtrl::GetReservedRight() const
{
    if (!m_hWndChildMaximized)
        return 0;
    const int width = HasSkinButtons() ? CQVSkinManager::GetInstance()->GetMetric(QV_SKIN_METRIC_MINI_BUTTON_WIDTH) : kGlyphButtonSize;
    // Two gaps for three buttons, since minimize and restore touch. Without a skin this is 3 * 16
    // + 2 * 2 = 52, and it must match CalcButtonRects.
    return 3 * width + 2 * kButtonGap;
}

// Placed from the right end. A bar 300 wide and 22 high without a skin gives top 3, close from 282
// to 298, restore from 264 to 280 and minimize from 248 to 264; 248 is 300 less the reserved 52.
void CQVCommandBarCtrl::CalcButtonRects(int width, int height, RECT& close, RECT& restore, RECT& minimize) const
{
    const bool skin = HasSkinButtons();
    const int w = skin ? CQVSkinManager::GetInstance()->GetMetric(QV_SKIN_METRIC_MINI_BUTTON_WIDTH) : kGlyphButtonSize;
    const int h = skin ? CQVSkinManager::GetInstance()->GetMetric(QV_SKIN_METRIC_MINI_BUTTON_HEIGHT) : kGlyphButtonSize;
    // In a bar lower than the buttons they start at the top edge instead of above it.
    const int top = std::max(0, (height - h) / 2);
    const int right = width - kButtonGap;
    close = RECT{right - w, top, right, top + h};
    restore = close;
    OffsetRect(&restore, -(w + kButtonGap), 0);
    minimize = restore;
    OffsetRect(&minimize, -w, 0);
}

// Returns the HT code that m_nHotButton also holds, with 0 for no button, so the two can be
// compared directly.
int CQVCommandBarCtrl::HitTestButtons(POINT client) const
{
    if (!m_hWndChildMaximized || !m_hWnd)
        return 0;
    RECT bounds{}, close{}, restore{}, minimize{};
    ::GetClientRect(m_hWnd, &bounds);
    CalcButtonRects(bounds.right, bounds.bottom, close, restore, minimize);
    if (PtInRect(&close, client))
        return HTCLOSE;
    if (PtInRect(&restore, client))
        return HTMAXBUTTON;
    if (PtInRect(&minimize, client))
        return HTMINBUTTON;
    return 0;
}

void CQVCommandBarCtrl::DrawReserved(HDC dc, const RECT& client)
{
    if (!m_hWndChildMaximized)
        return;
    RECT rects[3]{};
    // Filled from the back so that index 0 is minimize, the order of codes and parts below.
    CalcButtonRects(client.right, client.bottom, rects[2], rects[1], rects[0]);
    const int codes[3] = {HTMINBUTTON, HTMAXBUTTON, HTCLOSE};
    if (HasSkinButtons()) {
        CQVSkinManager* skin = CQVSkinManager::GetInstance();
        CQVSkinLock lock;
        const int parts[3] = {QV_SKIN_PART_MINI_MIN, QV_SKIN_PART_MINI_RESTORE, QV_SKIN_PART_MINI_CLOSE};
        for (int i = 0; i < 3; ++i) {
            const CQVSkinImage& image = skin->GetImage(parts[i]);
            // The image holds three states side by side: normal, hot and pressed. At a width of 48
            // the pressed state is the strip from 32 to 48.
            const int column = image.GetWidth() / 3;
            int state = 0;
            if (m_nHotButton == codes[i])
                state = m_bButtonPressed ? (m_bPressedOutside ? 0 : 2) : 1;
            image.Draw(dc, rects[i], RECT{column * state, 0, column * (state + 1), image.GetHeight()});
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        DrawButtonGlyph(dc, rects[i], codes[i]);
}

void CQVCommandBarCtrl::DrawButtonGlyph(HDC dc, const RECT& button, int which) const
{
    // The highlight follows m_nHotButton alone, so it stays while a press is dragged off the
    // button; only the pressed look goes.
    if (m_nHotButton == which)
        DrawHighlightRect(dc, button, false, false);
    const bool pressed = m_nHotButton == which && m_bButtonPressed && !m_bPressedOutside;
    RECT g = button;
    InflateRect(&g, -2, -2);
    if (pressed)
        OffsetRect(&g, 1, 1);
    const COLORREF pen = GetSysColor(pressed ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int l = g.left, t = g.top, r = g.right, b = g.bottom;
    if (which == HTCLOSE) {
        // Each diagonal is drawn twice, one pixel apart, to make the stroke thicker.
        DrawLine(dc, l + 2, t + 3, r - 4, b - 3, pen);
        DrawLine(dc, l + 3, t + 3, r - 3, b - 3, pen);
        DrawLine(dc, l + 2, b - 4, r - 4, t + 2, pen);
        DrawLine(dc, l + 3, b - 4, r - 3, t + 2, pen);
    } else if (which == HTMAXBUTTON) {
        // Five points give four sides, the last repeating the first to close the front window. The
        // extra line below its top edge forms the title bar.
        const POINT front[] = {{l + 1, t + 5}, {r - 5, t + 5}, {r - 5, b - 2}, {l + 1, b - 2}, {l + 1, t + 5}};
        for (int k = 0; k + 1 < 5; ++k)
            DrawLine(dc, front[k].x, front[k].y, front[k + 1].x, front[k + 1].y, pen);
        DrawLine(dc, l + 1, t + 6, r - 5, t + 6, pen);
        // This outline stays open: the part hidden behind the front window is left out.
        const POINT back[] = {{l + 4, t + 5}, {l + 4, t + 2}, {r - 2, t + 2}, {r - 2, b - 5}, {r - 5, b - 5}};
        for (int k = 0; k + 1 < 5; ++k)
            DrawLine(dc, back[k].x, back[k].y, back[k + 1].x, back[k + 1].y, pen);
        DrawLine(dc, l + 4, t + 3, r - 2, t + 3, pen);
    } else {
        DrawLine(dc, l + 2, b - 3, r - 4, b - 3, pen);
        DrawLine(dc, l + 2, b - 4, r - 4, b - 4, pen);
    }
}

LRESULT CQVCommandBarCtrl::OnButtonMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int hit = HitTestButtons(at);
    // During a press m_nHotButton stays on the button that was pressed; only the outside flag
    // changes. Dragging off and back on therefore presses it again, and other buttons do not light
    // up.
    if (m_bButtonPressed) {
        const bool outside = hit != m_nHotButton;
        if (outside != m_bPressedOutside) {
            m_bPressedOutside = outside;
            Invalidate(FALSE);
        }
        return 0;
    }
    if (hit != m_nHotButton) {
        const bool wasHot = m_nHotButton != 0;
        m_nHotButton = hit;
        Invalidate(FALSE);
        // The mouse is captured from the first hover, since otherwise no move would arrive once
        // the pointer leaves the bar and the button would stay hot. Going straight from one button
        // to another keeps the capture.
        if (!wasHot && hit)
            SetCapture(m_hWnd);
        else if (wasHot && !hit && GetCapture() == m_hWnd)
            ReleaseCapture();
    }
    // Over no button the bar's own hot tracking goes on.
    handled = hit != 0;
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const int hit = HitTestButtons(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (!hit) {
        handled = FALSE;
        return 0;
    }
    m_nHotButton = hit;
    m_bButtonPressed = true;
    m_bPressedOutside = false;
    // Usually the hover has taken the capture already; a press without a move before it has not.
    if (GetCapture() != m_hWnd)
        SetCapture(m_hWnd);
    Invalidate(FALSE);
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_bButtonPressed) {
        handled = FALSE;
        return 0;
    }
    const int hit = HitTestButtons(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // Both values are copied first: ReleaseCapture sends WM_CAPTURECHANGED at once, and the state
    // is cleared before the child gets its command, which may itself change m_hWndChildMaximized.
    const int pressed = m_nHotButton;
    HWND child = m_hWndChildMaximized;
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    Invalidate(FALSE);
    // Only a release over the button that was pressed counts, so dragging off it cancels the
    // click.
    if (hit && hit == pressed && child) {
        // The middle button is HTMAXBUTTON but restores, because the buttons exist only while the
        // child is maximised.
        const WPARAM command = hit == HTMINBUTTON ? SC_MINIMIZE : hit == HTMAXBUTTON ? SC_RESTORE : SC_CLOSE;
        ::SendMessageW(child, WM_SYSCOMMAND, command, 0);
    }
    return 0;
}

LRESULT CQVCommandBarCtrl::OnButtonCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // Our own release (after the click was handled) or another window taking the mouse: no
    // button stays pressed.
    const bool wasHot = m_nHotButton != 0;
    m_nHotButton = 0;
    m_bButtonPressed = false;
    m_bPressedOutside = false;
    // After a normal click OnButtonUp has cleared the state and asked for the repaint already.
    if (wasHot)
        Invalidate(FALSE);
    // Passed on to the bar's other handling only when the bar itself is the new owner of the
    // mouse.
    handled = reinterpret_cast<HWND>(lParam) != m_hWnd;
    return 0;
}
