// CQVLiteComboBox: the entries, the box's painting and mouse, the pop-up list and its hooks.
#include "widgets/CQVLiteComboBox.h"
#include <algorithm>
#include <windowsx.h>
#include <climits>
#include "platform/ThreadLocal.h"

namespace {

// The hooks of the calling thread's open list.
struct LiteComboHooks {
    // The three handles live and die together: InstallHooks fills them when a list is shown, and
    // RemoveHooks takes them off and nulls them.
    HHOOK mouse = nullptr;
    HHOOK keyboard = nullptr;
    HHOOK callWindow = nullptr;
    // Null while the thread has no open list; each hook procedure then just passes its event on.
    HWND list = nullptr;
    HWND combo = nullptr;
    DWORD lastKey = 0;  // tick of the last key the list was given
};

// Hook procedures get no context argument, so they find their list here. Thread hooks run on the
// thread they were set for, so a set of its own per thread needs no lock.
platform::ThreadLocal<LiteComboHooks> g_liteHooks;

LiteComboHooks* LiteHooks()
{
    // The callers check the result for null and then act as if no list were open.
    return g_liteHooks.Get();
}

bool IsListKey(UINT key)
{
    return key == VK_UP || key == VK_DOWN || key == VK_ESCAPE || key == VK_RETURN;
}

// A hide is posted, not done inside the hook: the list takes its hooks off as it hides.
void PostClose(HWND list)
{
    // The escape key code makes the list's OnSelectKey hide it, the same path as a real Escape.
    if (list)
        ::PostMessageW(list, WM_QV_LITECOMBO_SELECT, VK_ESCAPE, 0);
}

LRESULT CALLBACK LiteMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    LiteComboHooks* hooks = LiteHooks();
    if (code == HC_ACTION && hooks && hooks->list) {
        const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        // Presses in the non-client area count too, so a click on a title bar or a scroll bar
        // elsewhere also closes the list.
        const bool press = wParam == WM_NCLBUTTONDOWN || wParam == WM_NCRBUTTONDOWN || wParam == WM_LBUTTONDOWN ||
                           wParam == WM_RBUTTONDOWN;
        // The box's own click opens and closes the list itself.
        if (press && mouse->hwnd != hooks->combo) {
            // The window rectangle and the hook's point are both in screen coordinates. It takes
            // in the border and the scroll bar, so a press on those leaves the list open.
            RECT rect{};
            ::GetWindowRect(hooks->list, &rect);
            if (!::PtInRect(&rect, mouse->pt))
                PostClose(hooks->list);
        }
    }
    // The press is passed on even when it closes the list, so it still reaches the window that was
    // clicked.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LiteKeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    LiteComboHooks* hooks = LiteHooks();
    if (code == HC_ACTION && hooks && hooks->list &&
        CQVLiteComboBoxList::TakeKey(static_cast<UINT>(wParam), lParam, ::GetTickCount()))
        return 1;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LiteCallWindowHook(int code, WPARAM wParam, LPARAM lParam)
{
    LiteComboHooks* hooks = LiteHooks();
    if (code == HC_ACTION && hooks && hooks->list) {
        // This hook sees sent messages before the window procedure does. The high word of wParam
        // holds the minimized state, so only the low word is compared.
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == WM_ACTIVATE && LOWORD(call->wParam) == WA_INACTIVE)
            PostClose(hooks->list);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

HFONT GuiFont()
{
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

// ---- The box ----------------------------------------------------------------------------------

COLORREF CQVLiteComboBox::HotTint()
{
    const COLORREF h = ::GetSysColor(COLOR_HIGHLIGHT), w = ::GetSysColor(COLOR_WINDOW);
    // Signed arithmetic lets the mix go either way: highlight 0 and window 255 give 0 + 21675 /
    // 100 = 216, while 255 and 0 give 255 - 216 = 39.
    auto mix = [](int high, int window) { return high + (window - high) * 85 / 100; };
    return RGB(mix(GetRValue(h), GetRValue(w)), mix(GetGValue(h), GetGValue(w)), mix(GetBValue(h), GetBValue(w)));
}

int CQVLiteComboBox::AddString(const std::wstring& text)
{
    m_texts.push_back(text);
    // m_texts and m_data are parallel: an index names the same entry in both, so each insertion or
    // removal must touch both.
    m_data.push_back(0);
    return GetCount() - 1;
}

void CQVLiteComboBox::InsertString(int index, const std::wstring& text)
{
    // With three entries, -1 inserts at the front and 10 is pulled back to 3, which appends.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, GetCount()));
    m_texts.insert(m_texts.begin() + static_cast<ptrdiff_t>(at), text);
    m_data.insert(m_data.begin() + static_cast<ptrdiff_t>(at), 0);
}

int CQVLiteComboBox::DeleteString(int index)
{
    // A negative index is ignored as well.
    if (index >= 0 && index < GetCount()) {
        m_texts.erase(m_texts.begin() + index);
        m_data.erase(m_data.begin() + index);
    }
    return GetCount();
}

void CQVLiteComboBox::Clear()
{
    m_texts.clear();
    m_data.clear();
}

void CQVLiteComboBox::SetSelection(int index)
{
    // The index is stored unchecked and works before the window exists; OnPaint does the range
    // check. The parent is not told from here, only from the list's Choose.
    m_selection = index;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CQVLiteComboBox::ToggleList()
{
    if (!m_list.m_hWnd) {
        // An empty rectangle will do, because the list's OnShowWindow sets its place and size on
        // every show.
        RECT empty{};
        if (!m_list.Create(m_hWnd, &empty, nullptr, WS_POPUP | WS_BORDER | WS_VSCROLL, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW))
            return;
    }
    ::ShowWindow(m_list.m_hWnd, ::IsWindowVisible(m_list.m_hWnd) ? SW_HIDE : SW_SHOWNA);
}

LRESULT CQVLiteComboBox::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    // One pixel less, so that the frame lines along the right and bottom edges fall inside the
    // client area: a width of 100 puts the right edge on column 99, the last visible one.
    rect.right -= 1;
    rect.bottom -= 1;
    const COLORREF frame = ::GetSysColor(m_hot ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
    HBRUSH fill = ::CreateSolidBrush(m_hot ? HotTint() : ::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &rect, fill);
    ::DeleteObject(fill);
    HPEN framePen = ::CreatePen(PS_SOLID, 1, frame);
    // Kept so that the original pen can go back into the device context before both created pens
    // are deleted; a pen must not be deleted while it is selected.
    HGDIOBJ oldPen = ::SelectObject(dc, framePen);
    // Polyline does not close a shape, so the first corner is repeated as the fifth point.
    const POINT edges[5] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                            {rect.left, rect.bottom}, {rect.left, rect.top}};
    ::Polyline(dc, edges, 5);

    // The arrow: three strokes of a "v" in the 17-pixel box at the right, one pixel in.
    HPEN arrowPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    ::SelectObject(dc, arrowPen);
    // For a client area of 100 x 22, rect ends at 99 and 21, so the box spans 81 to 98 and 1 to
    // 20, and the centre is (89, 10).
    const RECT box{rect.right - 1 - 17, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    for (int k = 0; k < 3; ++k) {
        // Polyline leaves out the last point, so the right arm is given one pixel more: it ends at
        // x + 3, y - 2 + k, level with the left arm's start. The three strokes, each one pixel
        // lower, make the arrow thick.
        const POINT stroke[3] = {{x - 3, y - 2 + k}, {x, y + 1 + k}, {x + 4, y - 3 + k}};
        ::Polyline(dc, stroke, 3);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(arrowPen);
    ::DeleteObject(framePen);

    // A selection of -1, or one left past the end after entries were removed, draws an empty box.
    if (m_selection >= 0 && m_selection < GetCount()) {
        HGDIOBJ oldFont = ::SelectObject(dc, GuiFont());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        RECT text{rect.left + 5, rect.top + 1, rect.right - 16, rect.bottom - 1};
        const std::wstring& s = m_texts[static_cast<size_t>(m_selection)];
        ::DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SelectObject(dc, oldFont);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CQVLiteComboBox::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Leave tracking is used up by one WM_MOUSELEAVE. Asking for it only on the change to hot
    // renews it once per visit, since OnMouseLeave clears m_hot.
    if (!m_hot && ::PtInRect(&client, point)) {
        m_hot = true;
        Invalidate();
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    return 0;
}

LRESULT CQVLiteComboBox::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hot = false;
    Invalidate();
    return 0;
}

LRESULT CQVLiteComboBox::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    // The second press of a double click comes here too, so two quick clicks open the list and
    // close it again.
    ToggleList();
    return 0;
}

LRESULT CQVLiteComboBox::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The list's WM_DESTROY handler takes off any hooks still set, while the box's own window
    // still exists.
    if (m_list.m_hWnd)
        m_list.DestroyWindow();
    handled = FALSE;
    return 0;
}

// ---- The list ---------------------------------------------------------------------------------

CQVLiteComboBoxList::~CQVLiteComboBoxList()
{
    // Destroying the window here, while the object is still whole, lets OnDestroy take the hooks
    // off before the members go.
    if (m_hWnd)
        DestroyWindow();
}

HWND CQVLiteComboBoxList::GetOpenList()
{
    LiteComboHooks* hooks = LiteHooks();
    return hooks ? hooks->list : nullptr;
}

bool CQVLiteComboBoxList::TakeKey(UINT key, LPARAM flags, DWORD now)
{
    LiteComboHooks* hooks = LiteHooks();
    if (!hooks || !hooks->list || !IsListKey(key))
        return false;
    // Bit 31 of the hook's flags marks a key going up; bit 30 says that the key was already down
    // before this event.
    const bool release = (flags & 0x80000000) != 0;
    const bool repeat = (flags & 0x40000000) != 0;
    // A release only ends a press the list took; a repeat counts once per interval.
    if (release || (repeat && now - hooks->lastKey <= kKeyIntervalMs))
        return true;
    // Only counted presses move the stamp. With a press at 1000, a repeat at 1030 is swallowed and
    // one at 1060 is posted; if swallowed repeats moved it too, repeats 30 ms apart would not get
    // through. The unsigned difference also holds when the tick count wraps.
    hooks->lastKey = now;
    ::PostMessageW(hooks->list, WM_QV_LITECOMBO_SELECT, key, 0);
    return true;
}

void CQVLiteComboBoxList::InstallHooks()
{
    LiteComboHooks* hooks = LiteHooks();
    if (!hooks)
        return;
    // This must come before the fields are overwritten: the other list's RemoveHooks needs its
    // handles and its own window in hooks->list.
    if (hooks->list && hooks->list != m_hWnd)
        ::ShowWindow(hooks->list, SW_HIDE);  // its own hide takes its hooks off
    // Already hooked; installing again would overwrite the handles and leave the first hooks in
    // place.
    if (hooks->list == m_hWnd)
        return;
    const DWORD thread = ::GetCurrentThreadId();
    hooks->list = m_hWnd;
    hooks->combo = m_owner.m_hWnd;
    hooks->lastKey = 0;
    hooks->mouse = ::SetWindowsHookExW(WH_MOUSE, &LiteMouseHook, nullptr, thread);
    hooks->keyboard = ::SetWindowsHookExW(WH_KEYBOARD, &LiteKeyboardHook, nullptr, thread);
    hooks->callWindow = ::SetWindowsHookExW(WH_CALLWNDPROC, &LiteCallWindowHook, nullptr, thread);
}

void CQVLiteComboBoxList::RemoveHooks()
{
    LiteComboHooks* hooks = LiteHooks();
    // A list that does not hold the hooks leaves them alone, so a call on destruction after a hide
    // does nothing.
    if (!hooks || hooks->list != m_hWnd)
        return;
    for (HHOOK* hook : {&hooks->mouse, &hooks->keyboard, &hooks->callWindow}) {
        if (*hook)
            ::UnhookWindowsHookEx(*hook);
        *hook = nullptr;
    }
    // From here on TakeKey and GetOpenList report no open list for the thread.
    hooks->list = nullptr;
    hooks->combo = nullptr;
}

LRESULT CQVLiteComboBoxList::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, GuiFont());
    RECT rect{};
    ::DrawTextW(dc, L"a", 1, &rect, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The measured line height plus two pixels: a 13-pixel line gives rows of 15.
    m_itemHeight = (rect.bottom - rect.top) + 2;
    return 0;
}

LRESULT CQVLiteComboBoxList::OnShowWindow(UINT, WPARAM show, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // Every ShowWindow that hides the list ends up here, so callers need not remove the hooks
    // themselves.
    if (!show) {
        RemoveHooks();
        return 0;
    }
    RECT combo{};
    ::GetWindowRect(m_owner.m_hWnd, &combo);
    m_hotIndex = m_owner.m_selection;
    // A snapshot: entries added while the list is open appear at the next show, when the height
    // and the scroll range are worked out again.
    m_count = m_owner.GetCount();
    // The 2 is for the one-pixel border above and below. With rows of 15, three entries give 47
    // pixels and thirty give 20 x 15 + 2 = 302.
    const int height = m_itemHeight * std::min(m_count, kVisibleRows) + 2;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, combo.left, combo.bottom, combo.right - combo.left, height, SWP_NOACTIVATE);
    // The range ends at the last index, not the count. With 30 entries and a page of 20 the
    // highest position is 29 - 20 + 1 = 10, so a selected entry 25 opens the list at rows 10 to
    // 29.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(m_count - 1, 0), kVisibleRows,
                    std::max(m_hotIndex, 0), 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    InstallHooks();
    return 0;
}

int CQVLiteComboBoxList::GetScrollPosition() const
{
    return m_hWnd ? ::GetScrollPos(m_hWnd, SB_VERT) : 0;
}

int CQVLiteComboBoxList::HitTest(POINT point) const
{
    RECT client{};
    GetClientRect(&client);
    if (!::PtInRect(&client, point) || m_itemHeight <= 0)
        return -1;
    // With rows of 15 and a scroll position of 10, y = 40 is row 2 on the page and so entry 12.
    // The check below turns the blank space after the last entry into -1.
    const int index = point.y / m_itemHeight + GetScrollPosition();
    return index >= 0 && index < m_count ? index : -1;
}

void CQVLiteComboBoxList::InvalidateRow(int index) const
{
    if (index < 0 || !m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    // A row scrolled off the page gets a rectangle outside the client area, and nothing visible is
    // repainted.
    const int top = (index - GetScrollPosition()) * m_itemHeight;
    RECT row{client.left, top, client.right, top + m_itemHeight};
    ::InvalidateRect(m_hWnd, &row, FALSE);
}

void CQVLiteComboBoxList::ScrollTo(int position) const
{
    // Only the position is set; the range and page from OnShowWindow stay and limit it.
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CQVLiteComboBoxList::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HGDIOBJ oldFont = ::SelectObject(dc, GuiFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A system brush is shared and must not be deleted, unlike the two created below.
    HBRUSH window = ::GetSysColorBrush(COLOR_WINDOW);
    HBRUSH tint = ::CreateSolidBrush(CQVLiteComboBox::HotTint());
    HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
    int top = client.top;
    // m_count keeps to the range the list was shown with; the owner's count guards GetText if
    // entries were removed since.
    for (int i = GetScrollPosition(); i < m_count && i < m_owner.GetCount() && top < client.bottom; ++i) {
        RECT row{client.left, top, client.right, top + m_itemHeight};
        if (i == m_hotIndex) {
            ::FillRect(dc, &row, tint);
            ::FrameRect(dc, &row, frame);
        } else {
            ::FillRect(dc, &row, window);
        }
        RECT text{row.left + 3, row.top, row.right - 3, row.bottom};
        const std::wstring& s = m_owner.GetText(i);
        ::DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        top += m_itemHeight;
    }
    // OnEraseBackground paints nothing, so the space below the last row has to be filled here.
    if (top < client.bottom) {
        RECT rest{client.left, top, client.right, client.bottom};
        ::FillRect(dc, &rest, window);
    }
    ::DeleteObject(tint);
    ::DeleteObject(frame);
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CQVLiteComboBoxList::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int index = HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (index != m_hotIndex) {
        // The old row is invalidated before the index changes and the new one after, so two rows
        // are repainted, not the whole list. Either index may be -1, which InvalidateRow ignores.
        InvalidateRow(m_hotIndex);
        m_hotIndex = index;
        InvalidateRow(m_hotIndex);
    }
    if (!m_tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        // If the request fails the flag stays false, and the next mouse move tries again.
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
    return 0;
}

LRESULT CQVLiteComboBoxList::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tracking = false;
    // A hot first entry stays hot.
    if (m_hotIndex > 0) {
        InvalidateRow(m_hotIndex);
        m_hotIndex = -1;
    }
    return 0;
}

void CQVLiteComboBoxList::Choose(int index)
{
    // Enter without a highlight, or a click below the last entry, arrives as -1 and leaves the
    // list open.
    if (index < 0 || index >= m_owner.GetCount())
        return;
    ::ShowWindow(m_hWnd, SW_HIDE);
    // Set before the message is posted, so the parent finds the new selection when it handles
    // CBN_SELCHANGE. Choosing the current entry again is reported too.
    m_owner.SetSelection(index);
    const HWND parent = m_owner.GetParent();
    // lParam is 0, so the parent has to recognise the box by its control ID, not by a window
    // handle.
    if (parent)
        ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(m_owner.GetDlgCtrlID(), CBN_SELCHANGE), 0);
}

LRESULT CQVLiteComboBoxList::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    Choose(HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
    return 0;
}

LRESULT CQVLiteComboBoxList::OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    int position = info.nPos;
    if (message == WM_MOUSEWHEEL) {
        // Just the direction of the wheel counts: a delta of 120 and one of 240 both move three
        // rows.
        position += GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3;
    } else {
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --position; break;
        case SB_LINEDOWN: ++position; break;
        // nPage is unsigned; the cast keeps the sum signed, so position 5 less a page of 20 is
        // -15, which ends up as 0.
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        // nTrackPos has the full 32-bit thumb position, while the message itself carries 16 bits.
        case SB_THUMBTRACK: position = info.nTrackPos; break;
        case SB_TOP: position = 0; break;
        case SB_BOTTOM: position = INT_MAX; break;
        default: break;
        }
    }
    ScrollTo(position);  // the scroll bar clamps it
    return 0;
}

void CQVLiteComboBoxList::OnSelectKey(UINT key)
{
    if (key == VK_ESCAPE) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    if (key == VK_RETURN) {
        Choose(m_hotIndex);
        return;
    }
    // The highlight stops at both ends instead of wrapping. From -1, Down goes to the first entry
    // and Up does nothing.
    const int before = m_hotIndex;
    if (key == VK_UP && m_hotIndex > 0)
        --m_hotIndex;
    else if (key == VK_DOWN && m_hotIndex < m_count - 1)
        ++m_hotIndex;
    if (m_hotIndex == before)
        return;
    // Scrolls just far enough to show the highlight: at position 0, moving from entry 19 to 20
    // scrolls to 20 - 19 = 1, with the highlight on the last visible row.
    const int position = GetScrollPosition();
    if (m_hotIndex < position)
        ScrollTo(m_hotIndex);
    else if (m_hotIndex >= position + kVisibleRows)
        ScrollTo(m_hotIndex - (kVisibleRows - 1));
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

LRESULT CQVLiteComboBoxList::OnSelectKeyMessage(UINT, WPARAM key, LPARAM, BOOL&)
{
    // Keys taken by the keyboard hook and closes posted by the other two hooks both arrive here,
    // after the hook has returned.
    OnSelectKey(static_cast<UINT>(key));
    return 0;
}

LRESULT CQVLiteComboBoxList::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // For a list destroyed while it is still open.
    RemoveHooks();
    handled = FALSE;
    return 0;
}
