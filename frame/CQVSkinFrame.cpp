// CQVSkinFrame: the skinned non-client area of the main frame.
#include "frame/CQVSkinFrame.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/DockTypes.h"
#include "platform/ThreadLocal.h"

namespace {

// Paints a window's caption, borders and caption buttons from skin pictures and answers the mouse
// on them, while moving and sizing stay with the system. ApplySkin attaches the window first;
// until then IsSkinned answers false and most handlers pass their message on. One layout built
// from the skin and the frame metrics gives the insets, the hit codes and the button places, so
// client area, painting and mouse agree. DrawNonClient composes the frame as one picture; the
// mouse handlers share the hot, pressed and captured members and repaint through it. The codes
// below are indexed by button number, so their order must stay that of the layout's buttons.
const int kButtonCodes[QV_SKIN_FRAME_BUTTON_COUNT] = {HTMINBUTTON, HTMAXBUTTON, HTCLOSE};

// One state of a caption button picture: three equal parts side by side (normal, hot, pressed).
void DrawButtonState(HDC dc, const CQVSkinImage& image, const RECT& place, int state)
{
    // A picture 50 wide gives parts of 16, so state 2 takes columns 32 to 47 and the last two are
    // never drawn. A picture narrower than 3 draws nothing.
    const int w = image.GetWidth() / 3;
    if (w <= 0)
        return;
    image.Draw(dc, place, RECT{state * w, 0, (state + 1) * w, image.GetHeight()});
}

// The icon of the frame whose system menu is open on this thread, and whether a press on it
// ended the menu. Only the menu's own loop on this thread reads and writes it.
struct IconMenuPress {
    // In screen coordinates, because it is compared with the pt of a MSG.
    RECT icon;
    bool pressed;
};
// Points to a local variable of OnNcLButtonDown, which sets it before the menu opens and puts the
// former value back before that variable goes out of scope.
const platform::ThreadValue<IconMenuPress*> t_iconMenuPress;

// Sees the messages of the open menu's loop: a mouse press on the icon is the second click of a
// double click on it. Keys, and clicks anywhere else, only end the menu.
LRESULT CALLBACK WatchIconPress(int code, WPARAM wParam, LPARAM lParam)
{
    IconMenuPress* const watched = t_iconMenuPress.Get();
    // A message filter hook is also called for dialog boxes and scroll bars; only the calls from a
    // menu loop count here.
    if (code == MSGF_MENU && watched && lParam) {
        const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
        // The second press of a double click can come as a plain press or as a double-click
        // message, so both forms are taken.
        const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
                           msg.message == WM_LBUTTONDBLCLK || msg.message == WM_NCLBUTTONDBLCLK;
        if (press && PtInRect(&watched->icon, msg.pt))
            watched->pressed = true;
    }
    // The hook only watches: the message goes on, so the press still ends the menu as usual.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

CQVSkinFrame::CQVSkinFrame() { ReadFrameMetrics(); }

void CQVSkinFrame::ReadFrameMetrics()
{
    // At the window's own DPI where the system says it: a monitor of another DPI, or a DPI
    // change, gives another overhang of the maximised window.
    using DpiForWindowFn = UINT(WINAPI*)(HWND);
    using MetricsForDpiFn = int(WINAPI*)(int, UINT);
    // The two functions are looked up at run time because older Windows versions lack them, and a
    // direct import would keep the program from starting there. The lookups are done once per
    // process.
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    static const auto dpiForWindow =
        user32 ? reinterpret_cast<DpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow"))) : nullptr;
    static const auto metricsForDpi =
        user32 ? reinterpret_cast<MetricsForDpiFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")))
               : nullptr;
    // 0 stands for "no window yet" or "no such function" and sends the lambda below to the
    // system-wide metrics.
    const UINT dpi = m_hWnd && dpiForWindow ? dpiForWindow(m_hWnd) : 0;
    auto metric = [&](int index) { return dpi && metricsForDpi ? metricsForDpi(index, dpi) : GetSystemMetrics(index); };
    // The visible sizing border is the frame plus the padding: 4 and 4 give 8. The padding metric
    // has no vertical counterpart, so the same one is added for both directions.
    m_frameX = metric(SM_CXFRAME) + metric(SM_CXPADDEDBORDER);
    m_frameY = metric(SM_CYFRAME) + metric(SM_CXPADDEDBORDER);
}

LRESULT CQVSkinFrame::OnMetricsChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;  // the frame lays itself out again too
    // The new values need no further step here: Layout() reads them each time it is called.
    ReadFrameMetrics();
    return 0;
}

// Only the pair (-1, -1) means the keyboard. A click at (-1, 300), on a monitor left of the main
// one, is returned unchanged.
POINT CQVSkinFrame::SystemMenuPoint(HWND window, POINT asked)
{
    // From the keyboard (-1, -1): at the corner of the client area, where the icon's menu opens.
    // Any other point stands as it is: monitors left of or above the main one have negative ones.
    if (asked.x != -1 || asked.y != -1)
        return asked;
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    return corner;
}

// Only the font is owned. The icon that ApplySkin takes from the window class is borrowed and must
// not be destroyed here.
CQVSkinFrame::~CQVSkinFrame()
{
    if (m_captionFont)
        DeleteObject(m_captionFont);
}

// Built anew on each call, so no copy has to be refreshed when the skin or the metrics change.
CQVSkinFrameLayout CQVSkinFrame::Layout() const
{
    return CQVSkinFrameLayout(*CQVSkinManager::GetInstance(), m_frameX, m_frameY);
}

bool CQVSkinFrame::IsSkinned() const
{
    if (!m_hWnd)
        return false;
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // WS_CAPTION consists of two bits, one of them WS_BORDER. Comparing with the whole value keeps
    // a window that has only a border from passing as one with a caption.
    return (style & WS_CAPTION) == WS_CAPTION && CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_FRAME);
}

bool CQVSkinFrame::IsMaximised() const { return m_hWnd && IsZoomed(m_hWnd); }

// The active window is that of the calling thread alone; the foreground test adds that the user is
// working in this window and not in another program.
bool CQVSkinFrame::IsActive() const { return GetActiveWindow() == m_hWnd && GetForegroundWindow() == m_hWnd; }

// May be called again: the window and its metrics are taken anew, while font and icon are fetched
// only when missing. The window has to be stored before the metrics are read, since they depend on
// its DPI.
void CQVSkinFrame::ApplySkin(HWND frame)
{
    m_hWnd = frame;
    ReadFrameMetrics();
    if (!m_captionFont) {
        LOGFONTW font{};
        // When this fails the font stays null, and DrawNonClient writes the title in the default
        // font of its device context.
        if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0)) {
            font.lfWeight = FW_BOLD;
            m_captionFont = CreateFontIndirectW(&font);
        }
    }
    if (!m_icon)
        m_icon = reinterpret_cast<HICON>(GetClassLongPtrW(frame, GCLP_HICONSM));
}

// Takes screen coordinates. HTNOWHERE tells the callers that the point is not the skin's concern,
// also when no skin applies.
int CQVSkinFrame::HitTest(POINT screen) const
{
    if (!IsSkinned())
        return HTNOWHERE;
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    return Layout().HitTest(window, screen, IsMaximised());
}

void CQVSkinFrame::UpdateRegion(int width, int height, bool force)
{
    if (!m_hWnd)
        return;
    if (!IsSkinned()) {
        if (force) {
            // A null region gives the window its full rectangle back. The sizes of -1 match no
            // real window, so the next skinned call builds a region again.
            SetWindowRgn(m_hWnd, nullptr, TRUE);
            m_regionWidth = m_regionHeight = -1;
        }
        return;
    }
    // For a window that stays 800 by 600, the first call sets the region, the next two only
    // repaint the frame, and later ones do nothing until the size changes or force is set.
    if (force || width != m_regionWidth || height != m_regionHeight) {
        HRGN region = BuildSkinRegion(*CQVSkinManager::GetInstance(), width, height);
        // The system owns the region from here on.
        if (!SetWindowRgn(m_hWnd, region, TRUE) && region)
            DeleteObject(region);
        m_regionWidth = width;
        m_regionHeight = height;
        m_redrawCount = 0;
    } else if (m_redrawCount < 2) {
        ++m_redrawCount;
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
    }
}

// False means only that no skin applies and the system has to paint. A window without area or a
// failed GDI call still answers true, so that the system's own frame is not painted instead.
bool CQVSkinFrame::DrawNonClient(bool active)
{
    if (!IsSkinned())
        return false;
    CQVSkinLock lock;
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    const CQVSkinFrameLayout layout = Layout();
    if (!layout.IsSkinned())
        return false;
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (width <= 0 || height <= 0)
        return true;
    HDC windowDc = GetWindowDC(m_hWnd);
    if (!windowDc)
        return true;
    // Everything is drawn into a bitmap first and copied in one go, so the overlapping layers
    // never show on screen.
    HDC dc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    if (!dc || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        ReleaseDC(m_hWnd, windowDc);
        return true;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = m_captionFont ? SelectObject(dc, m_captionFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetStretchBltMode(dc, COLORONCOLOR);

    const bool maximised = IsMaximised();
    const RECT local{0, 0, width, height};
    // b is the width of the sides, c the height of the top band and d that of the caption. A
    // maximised window has no borders, so b and c become 0 and the caption fills the drawing area.
    const int b = maximised ? 0 : layout.GetBorderWidth();
    const int c = maximised ? 0 : layout.GetTopHeight();
    const int d = layout.GetCaptionHeight();
    // A maximised window hangs over its monitor by the frame on each side. With frames of 8, a
    // window of 1936 by 1056 is drawn from (8, 8) to (1928, 1048).
    const RECT draw = maximised ? RECT{m_frameX, m_frameY, width - m_frameX, height - m_frameY} : local;

    if (!maximised) {
        const CQVSkinImage& topLeft = skin->GetImage(QV_SKIN_PART_TOP_LEFT);
        const CQVSkinImage& topRight = skin->GetImage(QV_SKIN_PART_TOP_RIGHT);
        // Source and target have the same size, so the corners are not stretched. They end at the
        // picture's height or at the foot of the caption, whichever comes first.
        topLeft.Draw(dc, RECT{0, 0, b, std::min(c + d, topLeft.GetHeight())},
                     RECT{0, 0, b, std::min(c + d, topLeft.GetHeight())});
        // Taken from the right edge of the picture: with b = 4, a picture 10 wide gives its
        // columns 6 to 9.
        topRight.Draw(dc, RECT{width - b, 0, width, std::min(c + d, topRight.GetHeight())},
                      RECT{topRight.GetWidth() - b, 0, topRight.GetWidth(), std::min(c + d, topRight.GetHeight())});
        const CQVSkinImage& topCenter = skin->GetImage(QV_SKIN_PART_TOP_CENTER);
        topCenter.Draw(dc, RECT{b, 0, width - b, c}, RECT{0, 0, topCenter.GetWidth(), topCenter.GetHeight()});
    }
    // The caption band.
    const RECT caption{draw.left + b, draw.top + c, draw.right - b, draw.top + c + d};
    DrawSkinImage(dc, skin->GetImage(active ? QV_SKIN_PART_CAPTION : QV_SKIN_PART_CAPTION_INACTIVE),
                  skin->GetSkinType(QV_SKIN_ITEM_CAPTION), caption);
    // The icon and the title.
    const RECT windowAtZero = local;
    // The layout answers in the coordinates of the rectangle it is given. A window placed at (0,
    // 0) gives positions in the bitmap; HitTest passes the real window rectangle and works on the
    // screen.
    const RECT icon = layout.GetIconRect(windowAtZero, maximised);
    if (skin->GetFlag(QV_SKIN_ITEM_APP_ICON) && m_icon)
        DrawIconEx(dc, icon.left, icon.top, m_icon, 16, 16, 0, nullptr, DI_NORMAL);
    const int length = GetWindowTextLengthW(m_hWnd);
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    // The length asked for before can be larger than what is copied, so the string is cut to the
    // count returned. That also removes the place kept for the terminating zero.
    title.resize(static_cast<size_t>(GetWindowTextW(m_hWnd, title.data(), length + 1)));
    const RECT minButton = layout.GetButtonRect(windowAtZero, QV_SKIN_FRAME_MIN, maximised);
    RECT text{icon.right + 3, caption.top, minButton.left, caption.bottom};
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS;
    // In a very narrow window the buttons reach the icon and no room is left for a title.
    if (text.right > text.left) {
        if (skin->GetFlag(QV_SKIN_ITEM_REBAR_TEXT_SHADOW)) {
            // The shadow goes first, one pixel right and down, so that the title lies over it.
            RECT shadow = text;
            OffsetRect(&shadow, 1, 1);
            SetTextColor(dc, skin->GetColor(QV_SKIN_COLOR_TITLEBAR_TEXT_SHADOW));
            DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &shadow, format);
        }
        SetTextColor(dc, skin->GetColor(active ? QV_SKIN_COLOR_TITLEBAR_ACTIVE_TEXT : QV_SKIN_COLOR_TITLEBAR_INACTIVE_TEXT));
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, format);
    }
    if (!maximised) {
        const CQVSkinImage& left = skin->GetImage(QV_SKIN_PART_MIDDLE_LEFT);
        const CQVSkinImage& right = skin->GetImage(QV_SKIN_PART_MIDDLE_RIGHT);
        // The sides reach up to the corners: corners lower than the band and the caption leave
        // the sides of the caption to them.
        const int leftTop = std::min(c + d, skin->GetImage(QV_SKIN_PART_TOP_LEFT).GetHeight());
        const int rightTop = std::min(c + d, skin->GetImage(QV_SKIN_PART_TOP_RIGHT).GetHeight());
        // The bottom band is as high as the top one, which is why the sides end at height - c.
        left.Draw(dc, RECT{0, leftTop, b, height - c}, RECT{0, 0, std::min(b, left.GetWidth()), left.GetHeight()});
        right.Draw(dc, RECT{width - b, rightTop, width, height - c},
                   RECT{std::max(0, right.GetWidth() - b), 0, right.GetWidth(), right.GetHeight()});
        const CQVSkinImage& bottomLeft = skin->GetImage(QV_SKIN_PART_BOTTOM_LEFT);
        const CQVSkinImage& bottomRight = skin->GetImage(QV_SKIN_PART_BOTTOM_RIGHT);
        const CQVSkinImage& bottomCenter = skin->GetImage(QV_SKIN_PART_BOTTOM_CENTER);
        bottomCenter.Draw(dc, RECT{b, height - c, width - b, height},
                          RECT{0, 0, bottomCenter.GetWidth(), bottomCenter.GetHeight()});
        // The corners come last because they keep their own height: with c = 4, a corner 10 high
        // also covers the lowest 6 rows of the side.
        bottomLeft.Draw(dc, RECT{0, height - bottomLeft.GetHeight(), b, height}, RECT{0, 0, b, bottomLeft.GetHeight()});
        bottomRight.Draw(dc, RECT{width - b, height - bottomRight.GetHeight(), width, height},
                         RECT{bottomRight.GetWidth() - b, 0, bottomRight.GetWidth(), bottomRight.GetHeight()});
    }
    // The caption buttons, each in its state.
    for (int i = 0; i < QV_SKIN_FRAME_BUTTON_COUNT; ++i) {
        // An index that is neither minimise nor close is the middle button, which shows the
        // restore picture while the window is maximised.
        int part = i == QV_SKIN_FRAME_MIN ? QV_SKIN_PART_SYS_MIN : i == QV_SKIN_FRAME_CLOSE ? QV_SKIN_PART_SYS_CLOSE
                   : maximised                                                          ? QV_SKIN_PART_SYS_RESTORE
                                                                                        : QV_SKIN_PART_SYS_MAX;
        int state = 0;
        // A held button looks normal while the pointer is off it, because letting go there does
        // nothing.
        if (m_hot == kButtonCodes[i])
            state = m_pressed ? (m_pressedOutside ? 0 : 2) : 1;
        DrawButtonState(dc, skin->GetImage(part), layout.GetButtonRect(windowAtZero, i, maximised), state);
    }
    // Only the frame: the client area is the children's.
    const RECT insets = layout.GetInsets(maximised);
    // These are the insets OnNcCalcSize uses, so the hole is exactly the client area. Without it
    // the copy would cover the children with the part of the bitmap that was never drawn.
    ExcludeClipRect(windowDc, insets.left, insets.top, width - insets.right, height - insets.bottom);
    BitBlt(windowDc, 0, 0, width, height, dc, 0, 0, SRCCOPY);

    // The original objects go back first: a bitmap cannot be deleted while it is selected into a
    // device context.
    if (oldFont)
        SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(m_hWnd, windowDc);
    return true;
}

void CQVSkinFrame::RedrawCaptionButtons()
{
    // The frame is composed in one picture: the buttons are drawn again with what lies under them.
    DrawNonClient(IsActive());
}

// Mouse moves arrive in quick succession, so only a change of button repaints. HTNOWHERE stands
// for no button.
void CQVSkinFrame::SetHot(int code)
{
    if (code == m_hot)
        return;
    m_hot = code;
    RedrawCaptionButtons();
}

void CQVSkinFrame::Capture()
{
    if (GetCapture() != m_hWnd)
        SetCapture(m_hWnd);
    // Asked from the system rather than assumed, so the flag is set only when the window really
    // holds the mouse.
    m_captured = GetCapture() == m_hWnd;
}

void CQVSkinFrame::Release()
{
    // Only a capture taken by Capture() is given back; one that other code of this window took
    // stays.
    if (!m_captured)
        return;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once. With the
    // flag still set, OnCaptureChanged would take it for a loss to another window.
    m_captured = false;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
}

LRESULT CQVSkinFrame::DefaultWithoutSysMenu(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_default)
        return 0;
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // Without WS_SYSMENU the default handling has no caption buttons of its own to paint over the
    // skin's. The call below can run the whole move or size loop before it returns.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~WS_SYSMENU);
    const LRESULT result = m_default(message, wParam, lParam);
    // The window may be gone by now. The style is read again and only the one bit put back, so
    // changes made during the call survive.
    if (IsWindow(m_hWnd))
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | (style & WS_SYSMENU));
    return result;
}

void CQVSkinFrame::UpdateSystemMenu(HMENU menu) const
{
    if (!menu)
        return;
    // The menu keeps its state between openings, so everything is enabled before the items that do
    // not fit the current state are greyed.
    for (UINT item : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
        EnableMenuItem(menu, item, MF_BYCOMMAND | MF_ENABLED);
    auto grey = [&](UINT item) { EnableMenuItem(menu, item, MF_BYCOMMAND | MF_GRAYED); };
    if (IsIconic(m_hWnd)) {
        grey(SC_SIZE);
        grey(SC_MINIMIZE);
        SetMenuDefaultItem(menu, SC_RESTORE, FALSE);
    } else if (IsZoomed(m_hWnd)) {
        grey(SC_MOVE);
        grey(SC_SIZE);
        grey(SC_MAXIMIZE);
        SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    } else {
        grey(SC_RESTORE);
        SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    }
}

void CQVSkinFrame::ShowSystemMenu(POINT point)
{
    point = SystemMenuPoint(m_hWnd, point);
    // This is the window's own copy of the menu; it belongs to the window and is not destroyed
    // here.
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (!menu)
        return;
    UpdateSystemMenu(menu);
    const UINT command = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON, point.x, point.y, m_hWnd, nullptr));
    // With TPM_RETURNCMD the menu only returns the choice, 0 when it was cancelled. Posting lets
    // the caller finish first: OnNcLButtonDown still has to remove its hook before a command such
    // as closing runs.
    if (command)
        PostMessageW(m_hWnd, WM_SYSCOMMAND, command, MAKELPARAM(point.x, point.y));
}

LRESULT CQVSkinFrame::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    handled = FALSE;  // the frame lays out its bars too
    if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE || !m_hWnd)
        return 0;
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    UpdateRegion(window.right - window.left, window.bottom - window.top, false);
    // Posted, so that the repaint comes after the frame has laid out its bars for the new size.
    if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
        PostMessageW(m_hWnd, WM_QV_SKINFRAME_REDRAW, 0, 0);
    return 0;
}

LRESULT CQVSkinFrame::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    // Child windows pass this message up to their parents; wParam tells whether the pointer is
    // really over the frame itself.
    if (reinterpret_cast<HWND>(wParam) != m_hWnd || !IsSkinned())
        return 0;
    LPCWSTR cursor = nullptr;
    switch (LOWORD(lParam)) {
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        cursor = IDC_SIZENWSE;
        break;
    case HTLEFT:
    case HTRIGHT:
        cursor = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        cursor = IDC_SIZENS;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        cursor = IDC_SIZENESW;
        break;
    default:
        return 0;
    }
    if (IsMaximised())
        cursor = IDC_ARROW;  // a maximised window is not sized by its borders
    SetCursor(LoadCursorW(nullptr, cursor));
    handled = TRUE;
    return TRUE;
}

LRESULT CQVSkinFrame::OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    if (reinterpret_cast<HWND>(wParam) != m_hWnd || !IsSkinned())
        return 0;
    POINT point = PointOf(lParam);
    // From the keyboard (-1, -1), or on the frame's own caption and borders.
    const bool keyboard = point.x == -1 && point.y == -1;
    if (!keyboard && HitTest(point) == HTNOWHERE)
        return 0;
    handled = TRUE;
    ShowSystemMenu(point);
    return 0;
}

LRESULT CQVSkinFrame::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!IsSkinned()) {
        // Only the refusing path writes handled; the skinned one relies on it coming in as TRUE.
        handled = FALSE;
        return 0;
    }
    // Both forms hold the proposed window rectangle on entry and must hold the client rectangle on
    // return.
    RECT* proposed = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    const RECT insets = Layout().GetInsets(IsMaximised());
    proposed->left += insets.left;
    proposed->top += insets.top;
    proposed->right -= insets.right;
    proposed->bottom -= insets.bottom;
    // A window smaller than its frame gets an empty client area, not an inverted one: 6 wide with
    // insets of 4 and 4 gives left 4 and right 2, and right is raised to 4.
    if (proposed->right < proposed->left)
        proposed->right = proposed->left;
    if (proposed->bottom < proposed->top)
        proposed->bottom = proposed->top;
    return 0;
}

LRESULT CQVSkinFrame::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const int code = HitTest(PointOf(lParam));
    handled = code != HTNOWHERE;
    return code;
}

LRESULT CQVSkinFrame::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The update region is ignored: the frame is always painted whole.
    handled = DrawNonClient(IsActive());
    return 0;
}

LRESULT CQVSkinFrame::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (IsSkinned()) {
        // The default handling keeps the active child's caption in step; -1 keeps it from
        // painting the frame's own. The skin paints it once the activation has settled.
        if (m_default)
            m_default(WM_NCACTIVATE, wParam, static_cast<LPARAM>(-1));
        PostMessageW(m_hWnd, WM_QV_SKINFRAME_REDRAW, 0, 0);
        // TRUE lets the change go on; FALSE would stop a deactivation.
        return TRUE;
    }
    if (!wParam && m_hWnd)
        PostMessageW(m_hWnd, WM_QV_SKINFRAME_REDRAW, 0, 0);
    handled = FALSE;
    return 0;
}

LRESULT CQVSkinFrame::OnNcMouseMove(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // While a button is held, OnMouseMove follows the pointer, since captured mouse messages come
    // as client ones.
    if (!IsSkinned() || m_pressed) {
        handled = FALSE;
        return 0;
    }
    const int code = static_cast<int>(wParam);
    SetHot(IsButton(code) ? code : HTNOWHERE);
    // Hovering a button holds the mouse, so that leaving it is seen wherever the pointer goes.
    if (IsButton(m_hot))
        Capture();
    else
        Release();
    handled = IsButton(m_hot);
    return 0;
}

LRESULT CQVSkinFrame::OnNcLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!IsSkinned()) {
        handled = FALSE;
        return 0;
    }
    const int code = static_cast<int>(wParam);
    if (IsButton(code)) {
        // The press only arms the button; the command is sent by OnLButtonUp. The capture brings
        // that release here even when the pointer has left the window.
        m_pressed = true;
        m_pressedOutside = false;
        m_hot = code;
        Capture();
        RedrawCaptionButtons();
        return 0;
    }
    if (code == HTSYSMENU) {
        // Taken before the menu opens, because ShowSystemMenu returns only once the menu has
        // ended. The unsigned difference also holds when the tick count wraps: from 0xFFFFFF00 to
        // 0x100 are 512 ms.
        const DWORD pressed = GetTickCount();
        RECT client{};
        GetClientRect(m_hWnd, &client);
        POINT corner{client.left, client.top};
        ClientToScreen(m_hWnd, &corner);
        RECT window{};
        GetWindowRect(m_hWnd, &window);
        IconMenuPress press{Layout().GetIconRect(window, IsMaximised()), false};
        // Kept and put back afterwards, so that an outer menu on this thread would find its own
        // record again.
        IconMenuPress* const outer = t_iconMenuPress.Get();
        t_iconMenuPress.Set(&press);
        // Limited to this thread and removed as soon as the menu ends. If it cannot be set, the
        // menu still works, but a second click does not close the window.
        HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, &WatchIconPress, nullptr, GetCurrentThreadId());
        ShowSystemMenu(corner);
        if (hook)
            UnhookWindowsHookEx(hook);
        t_iconMenuPress.Set(outer);
        // A second click on the icon (it ended the menu) closes the window; Esc or an item's
        // letter only ends the menu.
        if (press.pressed && GetTickCount() - pressed < GetDoubleClickTime() && IsWindow(m_hWnd))
            PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    }
    // The caption moves the window and the borders size it, as the system does it.
    DefaultWithoutSysMenu(message, wParam, lParam);
    if (IsWindow(m_hWnd) && code == HTCAPTION)
        DrawNonClient(IsActive());
    return 0;
}

LRESULT CQVSkinFrame::OnNcLButtonDblClk(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!IsSkinned() || IsButton(static_cast<int>(wParam))) {
        handled = FALSE;
        return 0;
    }
    SendMessageW(m_hWnd, WM_SYSCOMMAND, IsMaximised() ? SC_RESTORE : SC_MAXIMIZE, lParam);
    return 0;
}

LRESULT CQVSkinFrame::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    if (!IsSkinned() || (!m_captured && !m_pressed && m_hot == HTNOWHERE))
        return 0;
    POINT point = PointOf(lParam);
    // Client coordinates come in, while HitTest expects screen ones.
    ClientToScreen(m_hWnd, &point);
    const int code = HitTest(point);
    if (m_pressed) {
        // m_hot stays the pressed button for the whole press; only the pointer's being on or off
        // it changes, and only that change repaints.
        const bool outside = code != m_hot;
        if (outside != m_pressedOutside) {
            m_pressedOutside = outside;
            RedrawCaptionButtons();
        }
        handled = TRUE;
        return 0;
    }
    SetHot(IsButton(code) ? code : HTNOWHERE);
    if (IsButton(m_hot))
        Capture();
    else
        Release();
    return 0;
}

LRESULT CQVSkinFrame::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    // A press on the frame comes as a client message only because hovering took the capture;
    // without it this is an ordinary click in the client area.
    if (!IsSkinned() || !m_captured)
        return 0;
    POINT point = PointOf(lParam);
    ClientToScreen(m_hWnd, &point);
    const int code = HitTest(point);
    if (IsButton(code)) {
        m_pressed = true;
        m_pressedOutside = false;
        m_hot = code;
        RedrawCaptionButtons();
        handled = TRUE;
        return 0;
    }
    // Held for a button the pointer has left: the press goes where it fell.
    Release();
    SetHot(HTNOWHERE);
    if (code != HTNOWHERE) {
        handled = TRUE;
        // Sent on as the non-client press it would have been without the capture, which has to be
        // released before the system starts its own move or size loop.
        DefaultWithoutSysMenu(WM_NCLBUTTONDOWN, static_cast<WPARAM>(code), MAKELPARAM(point.x, point.y));
    }
    return 0;
}

LRESULT CQVSkinFrame::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_pressed) {
        handled = FALSE;
        return 0;
    }
    POINT point = PointOf(lParam);
    ClientToScreen(m_hWnd, &point);
    // Button and hit are noted before the members are cleared, since the decision below depends on
    // them.
    const int button = m_hot;
    const bool over = HitTest(point) == button;
    m_pressed = false;
    m_pressedOutside = false;
    m_hot = HTNOWHERE;
    Release();
    RedrawCaptionButtons();
    // Only a release over the button that was pressed acts.
    if (!over)
        return 0;
    UINT command = SC_CLOSE;
    if (button == HTMINBUTTON)
        command = SC_MINIMIZE;
    else if (button == HTMAXBUTTON)
        command = IsMaximised() ? SC_RESTORE : SC_MAXIMIZE;
    // Kept as the last step: SC_CLOSE can destroy the window before the call returns, so no member
    // is touched after it.
    SendMessageW(m_hWnd, WM_SYSCOMMAND, command, MAKELPARAM(point.x, point.y));
    return 0;
}

LRESULT CQVSkinFrame::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the docking frame follows its own capture too
    // Release() clears the flag beforehand, so giving the mouse back on purpose ends here and
    // leaves the state alone.
    if (!m_captured || reinterpret_cast<HWND>(lParam) == m_hWnd)
        return 0;
    // Another window took the mouse: nothing is hot or held any more.
    m_captured = false;
    m_pressed = false;
    m_pressedOutside = false;
    SetHot(HTNOWHERE);
    return 0;
}

LRESULT CQVSkinFrame::OnSetText(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!IsSkinned() || !m_default) {
        handled = FALSE;
        return 0;
    }
    // The system paints its own caption with a new title when the window is visible.
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // Only the style bit changes, so the window stays on the screen while the default handling
    // stores the title without painting it.
    if (style & WS_VISIBLE)
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~WS_VISIBLE);
    const LRESULT result = m_default(message, wParam, lParam);
    if (style & WS_VISIBLE) {
        // Put back only if it was set before, so a hidden window stays hidden; the new title is
        // then drawn in the skin's caption.
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | WS_VISIBLE);
        DrawNonClient(IsActive());
    }
    return result;
}

LRESULT CQVSkinFrame::OnRedraw(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The sender can pass RedrawWindow flags in wParam; 0, as the handlers here post it, repaints
    // the frame and all children at once.
    const UINT flags =
        wParam ? static_cast<UINT>(wParam) : RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME;
    RedrawWindow(m_hWnd, nullptr, nullptr, flags);
    return 0;
}
