// TabDockingBox: tabs, caption, strip and the box's answers to the docking messages.
#include "platform/TabDockingBox.h"
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include <algorithm>
#include <memory>

namespace {
// Keeps a list of tabs with one active index and derives the rest from it: the window title, the
// strip's items, the caption rectangle and which child window is visible. Methods that change the
// tabs or the caption's direction end in UpdateLayout, which rebuilds all of this from the list,
// so no partial updates are kept in step by hand. Mouse input goes either to the caption buttons
// or to the frame's tracker, which handles dragging. Larger moves such as floating, pinning and
// docking are handed to the frame, and closing is posted to the tab's window.
constexpr UINT kStripId = 1;
}  // namespace

// CS_DBLCLKS is needed for OnLButtonDblClk, since Windows sends double-click messages only to
// classes with that style. There is no background brush because OnPaint fills the whole client
// area itself.
WindowClassSpec TabDockingBox::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = QV_TAB_DOCKING_BOX_CLASS;
    spec.style = CS_DBLCLKS;
    spec.background = 0;
    return spec;
}

TabDockingBox* TabDockingBox::FromWindow(HWND hWnd)
{
    // The dynamic_cast also turns a window object of another class into null, so callers can pass
    // the handle of a window that may not be a box.
    return dynamic_cast<TabDockingBox*>(WindowImplRoot::FromHandle(hWnd));
}

HWND TabDockingBox::CreateDocked(HWND frame)
{
    // Set before Create, because messages sent during creation already reach handlers that ask
    // whether the box floats.
    m_floating = false;
    // The empty rectangle is only a start; a docked box gets its real place later.
    RECT r{0, 0, 0, 0};
    return Create(frame, &r, nullptr, kDockedStyle, 0);
}

HWND TabDockingBox::CreateFloating(HWND frame, const RECT& rect)
{
    // With WS_POPUP the frame passed to Create becomes the owner, not the parent, so rect is in
    // screen coordinates.
    m_floating = true;
    m_rcFloat = rect;
    return Create(frame, &rect, nullptr, kFloatingStyle, kFloatingExStyle);
}

void TabDockingBox::MakeFloating(const RECT& rect)
{
    // Stored even when the box already floats; in that case nothing else happens and the window is
    // not moved.
    m_rcFloat = rect;
    if (m_floating)
        return;
    HWND frame = m_frame ? m_frame->GetFrameWindow() : nullptr;
    // The box is hidden before its styles are swapped. The new style has no WS_VISIBLE, so the box
    // stays hidden until a caller shows it.
    ShowWindow(SW_HIDE);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, kFloatingStyle);
    ::SetParent(m_hWnd, nullptr);
    ::SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, (LONG_PTR)frame);  // the frame owns it
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, kFloatingExStyle);
    // Switched before SetWindowPos, so that a WM_SIZE sent from there is laid out without the
    // box's own caption.
    m_floating = true;
    // SWP_FRAMECHANGED makes Windows recompute the non-client area; without it the new caption and
    // border styles would not take effect.
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Called directly because WM_SIZE comes only when the size changes, while the loss of the
    // caption alters the layout in any case.
    UpdateLayout();
}

void TabDockingBox::MakeDocked()
{
    if (!m_floating)
        return;
    HWND frame = m_frame ? m_frame->GetFrameWindow() : nullptr;
    // Taken before the box is hidden, so that it can float here again. A box that is already
    // hidden keeps the rectangle recorded earlier.
    if (GetStyle() & WS_VISIBLE)
        GetWindowRect(&m_rcFloat);
    ShowWindow(SW_HIDE);
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, 0);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, kDockedStyle);
    ::SetParent(m_hWnd, frame);
    m_floating = false;
    // Neither moves nor resizes; it only applies the changed frame styles. The caller places the
    // box and shows it.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

BoxedDockingWindow* TabDockingBox::GetTab(int index) const
{
    // Out-of-range indexes give null, and ActiveWindow relies on this: m_active is -1 while there
    // is no tab.
    return index >= 0 && index < (int)m_tabs.size() ? m_tabs[(size_t)index].window : nullptr;
}

int TabDockingBox::FindTab(HWND window) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].window->m_hWnd == window)
            return (int)i;
    // Callers test for a negative result, so a window that is not a tab here is ignored rather
    // than treated as an error.
    return -1;
}

bool TabDockingBox::SetActive(int index)
{
    if (index < 0 || index >= (int)m_tabs.size())
        return false;
    // Activating a hidden tab also brings it back, since UpdateLayout displays the active tab only
    // if it is marked as shown.
    m_tabs[(size_t)index].shown = true;
    m_active = index;
    UpdateLayout();
    // Only this way of changing tabs tells the frame. InsertTab, RemoveTab and SetTabShown do not,
    // so their callers must do what follows.
    if (m_frame)
        m_frame->OnBoxTabsChanged(this);
    return true;
}

void TabDockingBox::InsertTab(BoxedDockingWindow* window, int position)
{
    // With two tabs, position 5 becomes 2 (append) and -1 becomes 0. The list keeps a plain
    // pointer and the box does not delete the window.
    position = std::max(0, std::min(position, (int)m_tabs.size()));
    m_tabs.insert(m_tabs.begin() + position, Tab{window, true});
    m_active = position;
    UpdateLayout();
}

void TabDockingBox::RemoveTab(BoxedDockingWindow* window)
{
    int index = FindTab(window->m_hWnd);
    if (index < 0)
        return;
    // Read before the erase, because m_active is an index and may point at another tab, or past
    // the end, afterwards.
    BoxedDockingWindow* active = ActiveWindow();
    m_tabs.erase(m_tabs.begin() + index);
    ::ShowWindow(window->m_hWnd, SW_HIDE);
    if (active == window) {
        // The next shown tab takes over, else the one before it.
        std::vector<int> shown = ShownTabs();
        m_active = -1;
        // After the erase, index is the place of the former next tab. With A, B, C shown and B (1)
        // removed, C is now at 1 and is chosen. With C (2) removed, no shown index reaches 2, so
        // shown.back() gives B at 1.
        for (int i : shown)
            if (i >= index) {
                m_active = i;
                break;
            }
        // If only hidden tabs are left, the first becomes active but stays hidden; -1 is left for
        // an empty list.
        if (m_active < 0)
            m_active = shown.empty() ? (m_tabs.empty() ? -1 : 0) : shown.back();
    } else {
        // The active window stays the same but its index may shift: with C active at 2, removing A
        // makes it 1.
        m_active = FindTab(active ? active->m_hWnd : nullptr);
    }
    // While the box is being destroyed the list is still kept right, but the windows are no longer
    // arranged.
    if (!m_destroying)
        UpdateLayout();
}

void TabDockingBox::SetTabShown(BoxedDockingWindow* window, bool shown)
{
    int index = FindTab(window->m_hWnd);
    if (index < 0)
        return;
    m_tabs[(size_t)index].shown = shown;
    if (shown) {
        m_active = index;
    } else if (m_active == index) {
        // Hiding the active tab activates the first one still shown. If none is left, the index
        // stays on the hidden tab, so caption and title still have a window to refer to.
        std::vector<int> visible = ShownTabs();
        m_active = visible.empty() ? index : visible.front();
    }
    UpdateLayout();
}

bool TabDockingBox::IsTabShown(BoxedDockingWindow* window) const
{
    int index = FindTab(window->m_hWnd);
    return index >= 0 && m_tabs[(size_t)index].shown;
}

bool TabDockingBox::HasShownTabs() const
{
    return !ShownTabs().empty();
}

std::vector<int> TabDockingBox::ShownTabs() const
{
    std::vector<int> shown;
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].shown)
            shown.push_back((int)i);
    return shown;
}

void TabDockingBox::SetCaptionHorizontal(bool horizontal)
{
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    UpdateLayout();
}

bool TabDockingBox::ShowsStrip() const
{
    // Counts shown tabs, not all tabs: a box with three tabs of which two are hidden has no strip.
    return ShownTabs().size() > 1;
}

RECT TabDockingBox::GetCaptionRect() const
{
    RECT rc{};
    GetClientRect(&rc);
    // An empty rectangle at the client's corner, so that GetTabAreaRect subtracts nothing for a
    // floating box, which has the system's caption.
    if (!ShowsCaption())
        return RECT{rc.left, rc.top, rc.left, rc.top};
    int thickness = dock::CaptionThickness();
    // The active tab's window decides the thickness, so it can change with the tab; the general
    // value serves only a box without one.
    if (BoxedDockingWindow* active = ActiveWindow())
        thickness = active->m_captionThickness;
    if (IsCaptionHorizontal())
        rc.bottom = std::min(rc.bottom, rc.top + thickness);
    else
        rc.right = std::min(rc.right, rc.left + thickness);
    return rc;
}

RECT TabDockingBox::GetTabAreaRect() const
{
    RECT rc{};
    GetClientRect(&rc);
    RECT caption = GetCaptionRect();
    if (IsCaptionHorizontal())
        rc.top = caption.bottom;
    else
        rc.left = caption.right;
    // The max keeps the area from turning inside out when the box is lower than its strip; its
    // height is then zero.
    if (ShowsStrip() && m_strip.m_hWnd)
        rc.bottom = std::max(rc.top, rc.bottom - (LONG)m_strip.CalcTabAreaHeight(rc.right - rc.left));
    return rc;
}

int TabDockingBox::CaptionButtons() const
{
    int buttons = dock::kCaptionClose | dock::kCaptionPin;
    BoxedDockingWindow* active = ActiveWindow();
    if (active) {
        // Asked each time: the window shown may change its mind (the search results do).
        HWND client = active->GetCaptionClient();
        // SendMessage waits for the answer, and this runs during painting and mouse moves too, so
        // the receiver must answer quickly.
        if (client && ::SendMessageW(client, WM_DOCK_WANTS_MENU, 0, 0))
            buttons |= dock::kCaptionMenu;
    }
    return buttons;
}

void TabDockingBox::RebuildStrip()
{
    if (!m_strip.m_hWnd)
        return;
    // Deleting, inserting and selecting items can make the strip send selection notices. OnNotify
    // drops them while this is set; otherwise a rebuild would activate tabs by itself. The flag
    // must therefore stay set until after SetCurSel.
    m_rebuildingStrip = true;
    m_strip.DeleteAllItems();
    m_stripTabs.clear();
    int selected = -1;
    for (int i : ShownTabs()) {
        auto item = std::make_unique<CTabViewTabItem>();
        HWND window = m_tabs[(size_t)i].window->m_hWnd;
        item->m_text = m_tabs[(size_t)i].window->GetWindowText();
        item->m_icon = (HICON)::SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
        item->m_window = window;
        item->m_closeMark = false;
        m_strip.InsertItem(m_strip.GetItemCount(), std::move(item));
        // The strip holds only shown tabs, so its positions differ from tab indexes. With A, C
        // shown and B hidden between them, m_stripTabs is {0, 2}, and active tab 2 is strip item
        // 1.
        m_stripTabs.push_back(i);
        if (i == m_active)
            selected = (int)m_stripTabs.size() - 1;
    }
    m_strip.SetCurSel(selected);
    m_rebuildingStrip = false;
}

void TabDockingBox::UpdateLayout()
{
    if (!m_hWnd || m_destroying)
        return;
    BoxedDockingWindow* active = ActiveWindow();
    std::wstring title = active ? active->GetWindowText() : std::wstring();
    // Set only when it differs, which saves a title redraw on each layout. The title is what the
    // system's caption shows for a floating box.
    if (GetWindowText() != title)
        SetWindowText(title.c_str());

    RECT rc{};
    GetClientRect(&rc);
    if (m_strip.m_hWnd) {
        RebuildStrip();
        if (ShowsStrip()) {
            int height = m_strip.CalcTabAreaHeight(rc.right - rc.left);
            m_strip.SetWindowPos(nullptr, rc.left, rc.bottom - height, rc.right - rc.left, height,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else {
            m_strip.ShowWindow(SW_HIDE);
        }
    }
    RECT area = GetTabAreaRect();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        HWND w = m_tabs[i].window->m_hWnd;
        // Both conditions matter, because the active index may rest on a hidden tab. All other
        // tabs are hidden, so at most one window is visible in the area.
        if ((int)i == m_active && m_tabs[i].shown)
            ::SetWindowPos(w, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                           SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ::ShowWindow(w, SW_HIDE);
    }
    // No erase is needed, as OnPaint fills the background.
    Invalidate(FALSE);
}

LRESULT TabDockingBox::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT r{0, 0, 0, 0};
    // Created without WS_VISIBLE; UpdateLayout shows it once a second tab is shown.
    m_strip.Create(m_hWnd, &r, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | QV_TABS_BOTTOM | QV_TABS_TOOLTIPS,
                   0, kStripId);
    return 0;
}

LRESULT TabDockingBox::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // Set before the frame is told, so that calls it makes back into the box no longer lay out
    // windows. Clearing handled lets the normal destruction go on; the object itself is deleted
    // later, in OnFinalMessage.
    m_destroying = true;
    if (m_frame)
        m_frame->OnBoxDestroyed(this);
    return 0;
}

LRESULT TabDockingBox::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateLayout();
    return 0;
}

LRESULT TabDockingBox::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc{};
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    if (ShowsCaption()) {
        dock::CaptionLook look;
        look.horizontal = IsCaptionHorizontal();
        HWND focus = ::GetFocus();
        // The caption counts as active when the focus is anywhere inside the box, including
        // controls deep within the tab's window.
        look.active = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
        look.buttons = CaptionButtons();
        look.hot = m_buttons.Hot();
        look.pressed = m_buttons.Pressed();
        BoxedDockingWindow* active = ActiveWindow();
        dock::DrawCaption(dc, GetCaptionRect(), active ? active->GetWindowText() : std::wstring(), look);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT TabDockingBox::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    RECT caption = GetCaptionRect();
    if (!::PtInRect(&caption, pt))
        return 0;
    if (BoxedDockingWindow* active = ActiveWindow())
        ::SetFocus(active->m_hWnd);
    // The buttons get the press first; only if none takes it does a drag begin.
    if (m_buttons.ButtonDown(m_hWnd, caption, IsCaptionHorizontal(), CaptionButtons(), pt) || !m_frame)
        return 0;
    // The caption outside its buttons moves the box.
    ClientToScreen(&pt);
    m_frame->GetTracker().Press(m_hWnd, this, nullptr, pt);
    // With the capture, moves and the release arrive here even when the pointer is far outside the
    // box.
    SetCapture(m_hWnd);
    return 0;
}

LRESULT TabDockingBox::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A press belongs either to the tracker or to a button, so a tracked release must not reach
    // the buttons.
    if (m_frame && m_frame->GetTracker().IsPressed(m_hWnd)) {
        m_frame->GetTracker().Release(dock::CursorPoint(m_hWnd, lParam), dock::CtrlHeld());
        return 0;
    }
    int clicked = m_buttons.ButtonUp(m_hWnd, GetCaptionRect(), IsCaptionHorizontal(), CaptionButtons(),
                                     PointOf(lParam));
    if (clicked)
        ClickCaptionButton(clicked);
    return 0;
}

LRESULT TabDockingBox::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A double click on the caption floats the box where it floated last.
    POINT pt = PointOf(lParam);
    RECT caption = GetCaptionRect();
    if (!m_frame || !::PtInRect(&caption, pt)
        || dock::CaptionHitButton(caption, IsCaptionHorizontal(), CaptionButtons(), pt))
        return 0;
    RECT r = m_rcFloat;
    // A box that has never floated has an empty rectangle here and floats at its present place on
    // the screen.
    if (r.right <= r.left || r.bottom <= r.top) {
        GetWindowRect(&r);
    }
    m_frame->FloatBox(this, r, true);
    return 0;
}

LRESULT TabDockingBox::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_frame && m_frame->GetTracker().IsPressed(m_hWnd)) {
        m_frame->GetTracker().Move(dock::CursorPoint(m_hWnd, lParam), dock::CtrlHeld());
        return 0;
    }
    if (ShowsCaption())
        m_buttons.MouseMove(m_hWnd, GetCaptionRect(), IsCaptionHorizontal(), CaptionButtons(), PointOf(lParam));
    return 0;
}

LRESULT TabDockingBox::OnMouseLeave(UINT uMsg, WPARAM, LPARAM, BOOL&)
{
    // Shared by two messages. Losing the capture ends the drag, since the release might never
    // arrive; the pointer merely leaving does not.
    if (uMsg == WM_CAPTURECHANGED && m_frame && m_frame->GetTracker().IsPressed(m_hWnd))
        m_frame->GetTracker().Cancel();
    // Repaints the caption only if a button was actually drawn as hot or pressed.
    if (m_buttons.Reset()) {
        RECT caption = GetCaptionRect();
        InvalidateRect(&caption, FALSE);
    }
    return 0;
}

LRESULT TabDockingBox::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The box does not keep the focus while it has an active tab, so keys go to that tab's window.
    if (BoxedDockingWindow* active = ActiveWindow())
        ::SetFocus(active->m_hWnd);
    return 0;
}

LRESULT TabDockingBox::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The system's close button of a floating box closes the tab it shows.
    if (BoxedDockingWindow* active = ActiveWindow())
        ::PostMessageW(active->m_hWnd, WM_CLOSE, 0, 0);
    return 0;
}

void TabDockingBox::ClickCaptionButton(int button)
{
    BoxedDockingWindow* active = ActiveWindow();
    if (!active)
        return;
    switch (button) {
    // Posted, not sent: this handler returns before the window reacts, so a close that removes the
    // tab or the box does not happen beneath it.
    case dock::kCaptionClose:
        ::PostMessageW(active->m_hWnd, WM_CLOSE, 0, 0);
        break;
    case dock::kCaptionPin:
        if (m_frame)
            m_frame->Pin(active, true);
        break;
    case dock::kCaptionMenu: {
        // Must use the same button set as the drawing, because the set decides where each button
        // lies. The menu opens at the button's lower left corner.
        RECT r = dock::CaptionButtonRect(GetCaptionRect(), IsCaptionHorizontal(), CaptionButtons(), button);
        POINT pt{r.left, r.bottom};
        ClientToScreen(&pt);
        HWND client = active->GetCaptionClient();
        if (client)
            ::PostMessageW(client, WM_DOCK_CAPTION_MENU, MAKEWPARAM(pt.x, pt.y), (LPARAM)active->m_hWnd);
        break;
    }
    default:
        break;
    }
}

LRESULT TabDockingBox::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->hwndFrom != m_strip.m_hWnd || hdr->code != (UINT)QV_TABN_SELCHANGE) {
        handled = FALSE;
        return 0;
    }
    // These notices come from RebuildStrip and not from the user.
    if (m_rebuildingStrip)
        return 0;
    int item = reinterpret_cast<const QV_NMTABPAIR*>(lParam)->newIndex;
    if (item >= 0 && item < (int)m_stripTabs.size()) {
        // The strip item is translated to a tab index first, because SetActive rebuilds
        // m_stripTabs.
        SetActive(m_stripTabs[(size_t)item]);
        if (BoxedDockingWindow* active = ActiveWindow())
            ::SetFocus(active->m_hWnd);
    }
    return 0;
}

LRESULT TabDockingBox::OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Must be passed on: the default handling of this message is what sends WM_SIZE, and without
    // it OnSize would not run.
    handled = FALSE;
    // Hidden and minimized positions are not recorded, so m_rcFloat keeps a place the box can
    // return to.
    if (m_floating && !IsIconic() && (GetStyle() & WS_VISIBLE))
        GetWindowRect(&m_rcFloat);
    return 0;
}

LRESULT TabDockingBox::OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // A floating box is moved by its caption like a docked one: with the ghost, to dock it.
    if (wParam != HTCAPTION || !m_floating || !m_frame) {
        handled = FALSE;
        return 0;
    }
    // Screen coordinates are signed, and the casts keep that on monitors left of or above the
    // primary one: 0xFF38 means -200, not 65336. Since the message counts as handled, the system's
    // own move loop does not start.
    m_frame->GetTracker().Press(m_hWnd, this, nullptr, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
    SetCapture(m_hWnd);
    return 0;
}

LRESULT TabDockingBox::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != VK_ESCAPE || !m_frame || !m_frame->GetTracker().IsPressed(m_hWnd)) {
        handled = FALSE;
        return 0;
    }
    m_frame->GetTracker().Cancel();
    return 0;
}

LRESULT TabDockingBox::OnNcLButtonDblClk(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A double click on a floating box's caption docks it where its active tab was docked last.
    BoxedDockingWindow* active = ActiveWindow();
    QV_DOCK_POSITION last{};
    // Without an earlier dock position the message goes to the default handling, as it does for
    // clicks on other parts of the border.
    if (wParam != HTCAPTION || !m_floating || !m_frame || !active || !active->GetLastDockPosition(&last)) {
        handled = FALSE;
        return 0;
    }
    QV_DOCK_POSITION position = last;
    // The last position may carry the pinned bit; it is cleared so that the box returns docked.
    // The current floating rectangle goes along, so that it is not replaced by the old one.
    position.nSide &= ~kDockPinnedBit;
    position.rcFloat = m_rcFloat;
    position.bDocked = 1;
    position.bShown = 1;
    m_frame->SetBoxPosition(this, position);
    return 0;
}

LRESULT TabDockingBox::OnDockMessage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* request = reinterpret_cast<QV_DOCK_POSITION*>(lParam);
    // Nothing in the record is read until this check has accepted the pointer.
    if (!dock::IsOwnRecord(request))
        return 0;
    // Answered before the tab lookup, since the question concerns the box and names no tab.
    if (request->nRequest == kDockQueryIsTabBox)
        return 1;
    int index = FindTab(request->hWnd);
    if (index < 0 || !m_frame)
        return 0;
    BoxedDockingWindow* window = GetTab(index);
    switch (request->nRequest) {
    case kDockRequestShow: return m_frame->BringForward(window) ? 1 : 0;
    case kDockRequestHideTab: return m_frame->Hide(window) ? 1 : 0;
    default: return 0;
    }
}

LRESULT TabDockingBox::OnTabBoxQuery(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // What lParam holds depends on wParam: a vector, a position record or a plain index.
    switch (wParam) {
    case kTabBoxGetTabs: {
        auto* tabs = reinterpret_cast<std::vector<HWND>*>(lParam);
        if (!dock::IsOwnRecord(tabs))
            return 0;
        tabs->clear();
        // Hidden tabs are listed too, so positions in the result match the indexes of the
        // active-tab queries.
        for (const Tab& t : m_tabs)
            tabs->push_back(t.window->m_hWnd);
        return 1;
    }
    case kTabBoxGetPosition: {
        auto* position = reinterpret_cast<QV_DOCK_POSITION*>(lParam);
        if (!dock::IsOwnRecord(position) || !m_frame)
            return 0;
        return m_frame->GetBoxPosition(this, position) ? 1 : 0;
    }
    case kTabBoxGetActive:
        return m_active;
    case kTabBoxSetActive:
        return SetActive((int)lParam) ? 1 : 0;
    default:
        return 0;
    }
}
