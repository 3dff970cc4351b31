// DockingFrame: layout of rows and bars, and every move of a docking window.
#include "platform/DockingFrame.h"
#include "platform/AutoHideWindow.h"
#include "platform/DockingWindow.h"
#include "platform/TabDockingBox.h"
#include <algorithm>
#include <cstring>

using dock::DockPlace;

namespace {
// A zeroed rectangle counts as empty, which callers take as "no floating rectangle given" and keep
// the one they have.
bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Null when the object bound to the handle is of another class, for example a tab box.
BoxedDockingWindow* DockingWindowOf(HWND hWnd)
{
    return dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(hWnd));
}
}  // namespace

DockingFrame::DockingFrame() : m_tracker(this) {}

DockingFrame::~DockingFrame()
{
    // Windows that outlive the frame object must not call back into it.
    for (BoxedDockingWindow* w : m_windows)
        w->m_frame = nullptr;
    // The frame object does not delete the boxes here; it just cuts their link back.
    for (TabDockingBox* b : m_boxes)
        b->m_frame = nullptr;
}

DockingFrame* DockingFrame::FromWindow(HWND frame)
{
    auto* site = dynamic_cast<DockingSite*>(WindowImplRoot::FromHandle(frame));
    return site ? &site->GetDockingFrame() : nullptr;
}

void DockingFrame::Attach(HWND frame)
{
    m_hWndFrame = frame;
    ::GetClientRect(frame, &m_area);
    // A second Attach keeps the auto-hide window that already exists.
    if (!m_autoHide.m_hWnd)
        m_autoHide.Create(frame);
}

HWND DockingFrame::GetAutoHideWindowHandle() const
{
    return m_autoHide.m_hWnd;
}

RECT DockingFrame::UpdateLayout(const RECT& area)
{
    // Stored even when the method returns early, so that a later Relayout works with the newest
    // area.
    m_area = area;
    if (!m_hWndFrame || m_destroying)
        return area;
    UpdateLabelTexts();
    // Each stage feeds the next: the bars leave m_inner, the rows divide m_inner, and the client
    // window gets the remainder. m_layout also answers later questions about places, so it has to
    // be refreshed after a change to the rows.
    m_inner = m_barsModel.LayoutBars(area, m_bars);
    m_labels = m_barsModel.LayoutLabels(m_bars);
    m_layout = m_rows.Layout(m_inner);

    for (int side = 0; side < 4; ++side) {
        for (const dock::DockRow& row : m_rows.Rows(side)) {
            for (const dock::DockPackage& p : row.packages) {
                // The walk goes over the stored rows, not over the layout's boxes, because hidden
                // boxes are missing from the layout and still need hiding.
                const dock::DockBoxRect* laid = m_layout.Find(p.box);
                if (laid)
                    ::SetWindowPos(p.box, nullptr, laid->rect.left, laid->rect.top, laid->rect.right - laid->rect.left,
                                   laid->rect.bottom - laid->rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                else
                    ::ShowWindow(p.box, SW_HIDE);
            }
        }
    }
    const RECT& client = m_layout.client;
    if (m_hWndClient)
        ::SetWindowPos(m_hWndClient, nullptr, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // A slid-out window lies over the rows, so it is fitted to the new inner area and raised to
    // the top afterwards.
    if (BoxedDockingWindow* out = GetSlidOut()) {
        RECT r = FlyOutRect(out);
        ::SetWindowPos(m_autoHide.m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWndFrame, nullptr, FALSE);
    return client;
}

// Needed after a change to m_rows or m_barsModel, which by themselves move no window.
void DockingFrame::Relayout()
{
    UpdateLayout(m_area);
}

// ---- moves -------------------------------------------------------------------------------

TabDockingBox* DockingFrame::NewDockedBox()
{
    // The box is in m_boxes but in no row yet; the caller must give it a place. On failure nothing
    // is left behind, so callers create the box before they disturb anything else.
    auto* box = new TabDockingBox(this);
    if (!box->CreateDocked(m_hWndFrame)) {
        delete box;
        return nullptr;
    }
    m_boxes.push_back(box);
    return box;
}

TabDockingBox* DockingFrame::CreateFloatingBox(const RECT& rect)
{
    if (!m_hWndFrame)
        return nullptr;
    auto* box = new TabDockingBox(this);
    if (!box->CreateFloating(m_hWndFrame, rect)) {
        delete box;
        return nullptr;
    }
    // A floating box is tracked in m_boxes only. It enters m_rows when DockBoxAt docks it.
    m_boxes.push_back(box);
    return box;
}

void DockingFrame::MakeChildOf(HWND child, HWND parent)
{
    ::ShowWindow(child, SW_HIDE);
    // The style turns into that of a child before SetParent, the order Win32 asks for. WS_VISIBLE
    // is dropped too, so the window stays hidden until its new container shows it.
    LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
    style &= ~(LONG_PTR)(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE);
    ::SetWindowLongPtrW(child, GWL_STYLE, style | WS_CHILD);
    // The new styles take effect on the window's borders with the SWP_FRAMECHANGED call at the
    // end.
    LONG_PTR ex = ::GetWindowLongPtrW(child, GWL_EXSTYLE);
    ::SetWindowLongPtrW(child, GWL_EXSTYLE, ex & ~(LONG_PTR)(WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_APPWINDOW));
    ::SetParent(child, parent);
    ::SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

void DockingFrame::MakeFloatingWindow(BoxedDockingWindow* window)
{
    HWND hWnd = window->m_hWnd;
    ::ShowWindow(hWnd, SW_HIDE);
    // A window that is not a child is already top-level and is merely hidden. For a child, the
    // owner is set after SetParent has made it top-level, since the same slot means the parent
    // while it is a child. The window is left hidden; showing it is up to the caller.
    if (!(::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD))
        return;
    ::SetWindowLongPtrW(hWnd, GWL_STYLE, window->m_floatStyle & ~WS_VISIBLE);
    ::SetParent(hWnd, nullptr);
    ::SetWindowLongPtrW(hWnd, GWLP_HWNDPARENT, (LONG_PTR)m_hWndFrame);  // owned by the frame
    ::SetWindowLongPtrW(hWnd, GWL_EXSTYLE, window->m_floatExStyle);
    const RECT& r = window->m_rcFloat;
    ::SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void DockingFrame::RememberPlace(BoxedDockingWindow* window)
{
    QV_DOCK_POSITION position{};
    // GetDockPosition fails for a tab of a floating box, so the place remembered earlier survives.
    // This has to run while the box is still in its row.
    if (window->m_state == DockState::Boxed && GetDockPosition(window, &position)) {
        position.hWnd = window->m_hWnd;
        window->m_lastDock = position;
        window->m_hasLastDock = true;
    }
}

// Detaches the window from its box or bar and leaves it floating and hidden. No notice is sent
// here, because callers usually put the window somewhere else at once. A window that already
// floats is left untouched.
void DockingFrame::Release(BoxedDockingWindow* window)
{
    switch (window->m_state) {
    case DockState::Boxed: {
        TabDockingBox* box = window->m_box;
        // Remembered before RemoveTab, as the place is read through the box.
        RememberPlace(window);
        if (box)
            box->RemoveTab(window);
        MakeFloatingWindow(window);
        window->m_box = nullptr;
        window->m_state = DockState::Floating;
        if (box) {
            // This may free the box. The call after it is still valid because OnBoxTabsChanged
            // looks the pointer up in m_boxes before using it.
            DestroyBoxIfEmpty(box);
            OnBoxTabsChanged(box);
        }
        break;
    }
    case DockState::Pinned:
        // No place is remembered for a pinned window: m_lastDock was filled when it was pinned and
        // is to stay as it is.
        m_autoHide.Forget(window);
        m_barsModel.Remove(window->m_hWnd);
        window->m_state = DockState::Floating;
        MakeFloatingWindow(window);
        break;
    default:
        break;
    }
}

void DockingFrame::PutIntoBox(BoxedDockingWindow* window, TabDockingBox* box, int position)
{
    // Expects a window that Release or an equivalent step has detached, since the old container is
    // not told here. State and box are set before InsertTab so that the box sees the window as its
    // own.
    MakeChildOf(window->m_hWnd, box->m_hWnd);
    window->m_state = DockState::Boxed;
    window->m_box = box;
    box->InsertTab(window, position);
}

void DockingFrame::DestroyBoxIfEmpty(TabDockingBox* box)
{
    if (box->GetTabCount() > 0 || box->IsDestroying())
        return;
    // Taken out of both lists before the window goes, so that OnBoxDestroyed finds no row to
    // remove and does not lay out a second time. After this call the caller's pointer is dead.
    m_rows.Remove(box->m_hWnd);
    m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), box), m_boxes.end());
    box->DestroyWindow();  // the box deletes itself
}

bool DockingFrame::Dock(BoxedDockingWindow* window, int side, int thickness, int length)
{
    // With kInnermostRow the thickness counts only if the side has no row; otherwise the box joins
    // the existing row at that row's thickness.
    return DockAt(window, DockPlace{side & kDockSideMask, dock::kInnermostRow, 0, 0.0f, thickness, length});
}

bool DockingFrame::DockNewRow(BoxedDockingWindow* window, int side, bool outermost, int thickness, int length)
{
    return DockAt(window, DockPlace{side & kDockSideMask, outermost ? dock::kNewOuterRow : dock::kNewInnerRow, 0,
                                    0.0f, thickness, length});
}

bool DockingFrame::DockAt(BoxedDockingWindow* window, const DockPlace& place)
{
    if (!window || !window->m_hWnd || !m_hWndFrame)
        return false;
    // Created before Release, so that a failure leaves the window where it was.
    TabDockingBox* box = NewDockedBox();
    if (!box)
        return false;
    // Releasing can drop an emptied row and renumber its side, so place.row is matched against the
    // rows that remain afterwards.
    Release(window);
    m_rows.DockAt(box->m_hWnd, place);
    // On the left and right the caption runs horizontally, across the box's width.
    box->SetCaptionHorizontal(IsWidthSizedSide(place.side));
    PutIntoBox(window, box, 0);
    Relayout();
    // Sent last, when parent, state and size are final, because the window's handler runs during
    // the call.
    NotifyContainer(window);
    return true;
}

bool DockingFrame::AddAsTab(BoxedDockingWindow* window, HWND target, int position)
{
    if (!window || !window->m_hWnd || target == window->m_hWnd)
        return false;
    // The target may be a box itself or a docking window inside one. A target that floats by
    // itself or is pinned yields no box, and the call fails.
    TabDockingBox* box = TabDockingBox::FromWindow(target);
    if (!box) {
        BoxedDockingWindow* t = DockingWindowOf(target);
        if (t && t->m_state == DockState::Boxed)
            box = t->m_box;
    }
    if (!box || box->IsDestroying())
        return false;
    // Already a tab there: reports success without moving the tab to the requested position.
    if (window->m_box == box)
        return true;
    // The target box survives this, since Release can only empty the window's own box, which is a
    // different one.
    Release(window);
    PutIntoBox(window, box, position);
    OnBoxTabsChanged(box);
    NotifyContainer(window);
    return true;
}

bool DockingFrame::Float(BoxedDockingWindow* window, const RECT& rect, bool show)
{
    if (!window || !window->m_hWnd)
        return false;
    // Read before Release, which turns the state into Floating.
    bool wasFloating = window->m_state == DockState::Floating;
    Release(window);
    // An empty rectangle means the window returns to where it floated before.
    if (!IsEmptyRect(rect))
        window->m_rcFloat = rect;
    const RECT& r = window->m_rcFloat;
    ::SetWindowPos(window->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // A window that was floating already just moves; the rows are unaffected and its container is
    // the same.
    if (!wasFloating) {
        Relayout();
        NotifyContainer(window);
    }
    return true;
}

bool DockingFrame::Hide(BoxedDockingWindow* window)
{
    return SetShownInPlace(window, false);
}

bool DockingFrame::Show(BoxedDockingWindow* window)
{
    return SetShownInPlace(window, true);
}

bool DockingFrame::SetShownInPlace(BoxedDockingWindow* window, bool shown)
{
    if (!window || !window->m_hWnd)
        return false;
    switch (window->m_state) {
    case DockState::Boxed:
        // Hiding the last shown tab makes OnBoxTabsChanged mark the whole box as hidden, and its
        // row gives up the room while the place is kept.
        window->m_box->SetTabShown(window, shown);
        OnBoxTabsChanged(window->m_box);
        break;
    case DockState::Pinned:
        // Collapsed first, while its entry is still shown, so that no fly-out remains for a window
        // without a label.
        if (!shown && GetSlidOut() == window)
            Collapse();
        if (dock::PinnedEntry* entry = m_barsModel.Find(window->m_hWnd))
            entry->shown = shown;
        Relayout();
        break;
    default:
        ::ShowWindow(window->m_hWnd, shown ? SW_SHOWNOACTIVATE : SW_HIDE);
        break;
    }
    return true;
}

bool DockingFrame::BringForward(BoxedDockingWindow* window)
{
    if (!window || !window->m_hWnd)
        return false;
    switch (window->m_state) {
    case DockState::Boxed: {
        TabDockingBox* box = window->m_box;
        box->SetActive(box->FindTab(window->m_hWnd));
        return true;
    }
    // A pinned window comes into view through SlideOut, so the caller learns from false that
    // nothing was brought forward.
    case DockState::Pinned:
        return false;
    default:
        ::ShowWindow(window->m_hWnd, SW_SHOWNOACTIVATE);
        return true;
    }
}

bool DockingFrame::Pin(BoxedDockingWindow* window, bool slideOut)
{
    if (!window || !window->m_hWnd)
        return false;
    switch (window->m_state) {
    case DockState::Pinned:
        if (slideOut)
            return SlideOut(window, false);
        if (GetSlidOut() == window)
            Collapse();
        return true;
    case DockState::Boxed:
        // Pinning applies to the whole box: its other tabs go to the bar together with this
        // window. Side -1 means the box's own side.
        return PinBox(window->m_box, slideOut, -1);
    default: {
        // A floating window goes back to its last docked place first.
        if (!window->m_hasLastDock)
            return false;
        QV_DOCK_POSITION last = window->m_lastDock;
        // Docking first gives the window a box and a laid-out place, from which PinBox takes side
        // and width.
        if (!DockAt(window, PlaceOf(last)))
            return false;
        return PinBox(window->m_box, slideOut, -1);
    }
    }
}

bool DockingFrame::PinBox(TabDockingBox* box, bool slideOut, int side)
{
    if (!box || box->GetTabCount() == 0 || !m_autoHide.m_hWnd)
        return false;
    DockPlace place;
    // Uses the last layout, so the pinned width matches what was on screen.
    bool docked = !box->IsFloating() && m_rows.GetPlace(box->m_hWnd, m_layout, &place);
    QV_DOCK_POSITION boxPlace{};
    if (docked) {
        FillPlace(place, &boxPlace);
    } else {
        // A floating box goes to the given side, else where its active tab was docked last.
        BoxedDockingWindow* active = box->GetTab(std::max(0, box->GetActive()));
        if (active->m_hasLastDock)
            boxPlace = active->m_lastDock;
        else
            boxPlace.nWidth = boxPlace.nHeight = 200;
        // The side argument has a say for floating boxes only; a docked box is pinned to the side
        // it is on.
        if (side >= 0)
            boxPlace.nSide = side;
        boxPlace.nSide &= kDockSideMask;
        place = PlaceOf(boxPlace);
    }
    side = place.side;
    // The fly-out is as wide as the row was thick, but at least 24. A top box 600 wide and 150
    // high gets 150.
    int width = std::max(dock::kMinRowSize, place.thickness);

    // Windows and entries are collected first because RemoveTab below changes the list being read.
    std::vector<dock::PinnedEntry> entries;
    std::vector<BoxedDockingWindow*> windows;
    for (int i = 0; i < box->GetTabCount(); ++i) {
        BoxedDockingWindow* w = box->GetTab(i);
        windows.push_back(w);
        entries.push_back(dock::PinnedEntry{w->m_hWnd, width, 0, 0, box->IsTabShown(w)});
    }
    // Read before the tabs are removed, for the same reason. It also indexes windows, which has
    // the box's tab order.
    int active = std::max(0, box->GetActive());
    for (BoxedDockingWindow* w : windows) {
        box->RemoveTab(w);
        MakeChildOf(w->m_hWnd, m_autoHide.m_hWnd);
        w->m_state = DockState::Pinned;
        w->m_box = nullptr;
        w->m_autoHideWidth = width;
        // Every tab remembers the box's place, so any of them can lead the bunch back to it.
        w->m_lastDock = boxPlace;
        w->m_lastDock.hWnd = w->m_hWnd;
        w->m_hasLastDock = true;
    }
    // All tabs are gone, so this destroys the box; it must not be used below.
    DestroyBoxIfEmpty(box);
    m_barsModel.AddBunch(side, entries, active);
    Relayout();
    for (BoxedDockingWindow* w : windows)
        NotifyContainer(w);
    if (slideOut)
        SlideOut(windows[(size_t)active], false);
    return true;
}

bool DockingFrame::Unpin(BoxedDockingWindow* window)
{
    int side = -1, bunchIndex = -1;
    if (!window || window->m_state != DockState::Pinned || !m_barsModel.Find(window->m_hWnd, &side, &bunchIndex))
        return false;
    // A copy, because the loop below removes the entries from the original bunch one at a time.
    dock::Bunch bunch = m_barsModel.Bunches(side)[(size_t)bunchIndex];
    TabDockingBox* box = NewDockedBox();
    if (!box)
        return false;
    QV_DOCK_POSITION last = window->m_lastDock;
    // Without a remembered place the fly-out width serves for both dimensions.
    if (!window->m_hasLastDock) {
        last.nSide = side;
        last.nWidth = last.nHeight = bunch.entries.front().width;
    }
    last.nSide = side;  // a bunch docks on the side of its bar
    DockPlace place = PlaceOf(last);
    // A fly-out that was widened keeps its size: remembered 150 and width 220 give 220. It shows
    // when the place starts a new row; an existing row keeps its thickness.
    place.thickness = std::max(place.thickness, bunch.entries.front().width);
    m_rows.DockAt(box->m_hWnd, place);
    box->SetCaptionHorizontal(IsWidthSizedSide(side));
    std::vector<BoxedDockingWindow*> windows;
    for (const dock::PinnedEntry& e : bunch.entries) {
        BoxedDockingWindow* w = DockingWindowOf(e.host);
        if (!w)
            continue;
        // The auto-hide window lets go before the window gets its new parent in PutIntoBox.
        m_autoHide.Forget(w);
        m_barsModel.Remove(e.host);
        PutIntoBox(w, box, box->GetTabCount());
        if (!e.shown)
            box->SetTabShown(w, false);
        windows.push_back(w);
    }
    // Entries without a docking window were skipped, so the stored index may lie past the last
    // tab.
    box->SetActive(std::min(bunch.active, box->GetTabCount() - 1));
    // DockAt put the box in as shown; if all its tabs are hidden it must take no room.
    m_rows.SetShown(box->m_hWnd, box->HasShownTabs());
    Relayout();
    for (BoxedDockingWindow* w : windows)
        NotifyContainer(w);
    return true;
}

bool DockingFrame::PinBeside(BoxedDockingWindow* window, HWND target)
{
    if (!window || !window->m_hWnd || !m_autoHide.m_hWnd || FindPinnedSide(target) < 0 || target == window->m_hWnd)
        return false;
    const dock::PinnedEntry* targetEntry = m_barsModel.Find(target);
    BoxedDockingWindow* targetWindow = DockingWindowOf(target);
    // Copied out because Release and AddToBunchOf change the bars, after which the entry pointer
    // may no longer hold.
    int width = targetEntry->width;
    Release(window);
    m_barsModel.AddToBunchOf(target, dock::PinnedEntry{window->m_hWnd, width, 0, 0, true});
    MakeChildOf(window->m_hWnd, m_autoHide.m_hWnd);
    window->m_state = DockState::Pinned;
    window->m_autoHideWidth = width;
    // Taking over the target's place makes the bunch return to one spot, whichever window it is
    // unpinned through.
    if (targetWindow && targetWindow->m_hasLastDock) {
        window->m_lastDock = targetWindow->m_lastDock;
        window->m_lastDock.hWnd = window->m_hWnd;
        window->m_hasLastDock = true;
    }
    m_barsModel.Activate(window->m_hWnd);
    Relayout();
    NotifyContainer(window);
    return true;
}

int DockingFrame::FindPinnedSide(HWND window) const
{
    return m_barsModel.FindSide(window);
}

bool DockingFrame::SlideOut(BoxedDockingWindow* window, bool focus)
{
    dock::PinnedEntry* entry = window ? m_barsModel.Find(window->m_hWnd) : nullptr;
    if (!entry || !m_autoHide.m_hWnd)
        return false;
    // Sliding out a hidden entry also shows it again, label included.
    if (!entry->shown) {
        entry->shown = true;
        Relayout();
    }
    // There is a single auto-hide window, so another window in it has to leave first.
    if (GetSlidOut() && GetSlidOut() != window)
        Collapse();
    m_barsModel.Activate(window->m_hWnd);
    // Has to precede FlyOutRect, which is computed from the m_inner of the latest layout.
    Relayout();
    m_autoHide.SlideOut(window, FindPinnedSide(window->m_hWnd), FlyOutRect(window));
    if (focus)
        ::SetFocus(window->m_hWnd);
    return true;
}

void DockingFrame::Collapse()
{
    m_autoHide.Collapse();
}

BoxedDockingWindow* DockingFrame::GetSlidOut() const
{
    return m_autoHide.GetShown();
}

// ---- records -----------------------------------------------------------------------------

void DockingFrame::FillPlace(const DockPlace& place, QV_DOCK_POSITION* position)
{
    // Fills the place fields alone; handles, floating rectangle and flags are the caller's.
    // Thickness 200 and length 600 become 200 by 600 on the left, but 600 by 200 at the bottom.
    position->nSide = place.side;
    position->nRow = place.row;
    position->fPosition = place.fraction;
    position->nIndex = place.index;
    if (IsWidthSizedSide(place.side)) {
        position->nWidth = place.thickness;
        position->nHeight = place.length;
    } else {
        position->nWidth = place.length;
        position->nHeight = place.thickness;
    }
}

DockPlace DockingFrame::PlaceOf(const QV_DOCK_POSITION& position)
{
    DockPlace place;
    place.side = position.nSide & kDockSideMask;
    // A negative row from a record becomes 0, so a record cannot select the special codes such as
    // kNewOuterRow.
    place.row = std::max(0, position.nRow);
    place.index = position.nIndex;
    place.fraction = position.fPosition;
    place.thickness = IsWidthSizedSide(place.side) ? position.nWidth : position.nHeight;
    place.length = IsWidthSizedSide(place.side) ? position.nHeight : position.nWidth;
    return place;
}

bool DockingFrame::GetDockPosition(const BoxedDockingWindow* window, QV_DOCK_POSITION* position) const
{
    if (!window)
        return false;
    // A tab of a floating box has no place on a side, so it falls through to false.
    if (window->m_state == DockState::Boxed && window->m_box && !window->m_box->IsFloating()) {
        DockPlace place;
        if (!m_rows.GetPlace(window->m_box->m_hWnd, m_layout, &place))
            return false;
        FillPlace(place, position);
        return true;
    }
    if (window->m_state == DockState::Pinned) {
        int side = FindPinnedSide(window->m_hWnd);
        if (window->m_hasLastDock) {
            // Copies the 24 bytes from nSide through nIndex. Handles, request and floating
            // rectangle in the caller's record stay as they were.
            memcpy(&position->nSide, &window->m_lastDock.nSide,
                   offsetof(QV_DOCK_POSITION, rcFloat) - offsetof(QV_DOCK_POSITION, nSide));
        }
        // The current bar and fly-out width replace the remembered ones. Pinned on the left gives
        // 3 | 0x20 = 35.
        position->nSide = side | kDockPinnedBit;
        if (IsWidthSizedSide(side))
            position->nWidth = window->m_autoHideWidth;
        else
            position->nHeight = window->m_autoHideWidth;
        return true;
    }
    return false;
}

void DockingFrame::SetDockingPosition(BoxedDockingWindow* window, const QV_DOCK_POSITION& position)
{
    if (!window || !window->m_hWnd)
        return;
    QV_DOCK_POSITION last = position;
    last.hWnd = window->m_hWnd;
    // The remembered place goes without the pinned bit, as it says where the window docks once
    // unpinned.
    last.nSide &= ~kDockPinnedBit;
    if (!IsEmptyRect(position.rcFloat))
        window->m_rcFloat = position.rcFloat;
    // A record that is hidden or not docked ends up floating; bShown then decides whether it is
    // visible.
    if (position.bShown && position.bDocked)
        DockAt(window, PlaceOf(position));
    else
        Float(window, window->m_rcFloat, position.bShown != 0);
    // Moving away from an earlier place remembered that one; the record's place is the one kept.
    window->m_lastDock = last;
    window->m_hasLastDock = true;
    if (position.nSide & kDockPinnedBit) {
        // Runs after m_lastDock is set, because Pin docks a floating window there first. PinBox
        // then overwrites m_lastDock with the laid-out place, so the record's own is put back.
        Pin(window, false);
        window->m_lastDock = last;
        OnAutoHideWidthChanged(window, IsWidthSizedSide(position.nSide) ? position.nWidth : position.nHeight);
    }
}

bool DockingFrame::GetBoxPosition(TabDockingBox* box, QV_DOCK_POSITION* position) const
{
    if (!box || !box->m_hWnd)
        return false;
    position->hWnd = box->m_hWnd;
    if (!box->IsFloating()) {
        DockPlace place;
        if (!m_rows.GetPlace(box->m_hWnd, m_layout, &place))
            return false;
        FillPlace(place, position);
        position->rcFloat = box->GetFloatingRect();
        position->bDocked = 1;
        position->bShown = box->HasShownTabs() ? 1 : 0;
        return true;
    }
    // For a floating box the side, row and size fields are left as the caller passed them.
    box->GetWindowRect(&position->rcFloat);
    position->bDocked = 0;
    position->bShown = (box->GetStyle() & WS_VISIBLE) ? 1 : 0;
    return true;
}

void DockingFrame::SetBoxPosition(TabDockingBox* box, const QV_DOCK_POSITION& position)
{
    if (!box || !box->m_hWnd)
        return;
    if (!IsEmptyRect(position.rcFloat))
        box->SetFloatingRect(position.rcFloat);
    if (position.bShown && position.bDocked)
        DockBoxAt(box, PlaceOf(position));
    else
        FloatBox(box, box->GetFloatingRect(), position.bShown != 0);
    // Pinned last, once the box has its place. The side passed here matters if the box was left
    // floating.
    if (position.nSide & kDockPinnedBit)
        PinBox(box, false, position.nSide & kDockSideMask);
}

bool DockingFrame::DockBoxAt(TabDockingBox* box, const DockPlace& place)
{
    if (!box || !box->m_hWnd || box->IsDestroying())
        return false;
    // Removed first so that a docked box does not end up in two rows. For a floating box this does
    // nothing.
    m_rows.Remove(box->m_hWnd);
    box->MakeDocked();
    m_rows.DockAt(box->m_hWnd, place);
    box->SetCaptionHorizontal(IsWidthSizedSide(place.side));
    // Has to follow DockAt, which always inserts the box as shown.
    m_rows.SetShown(box->m_hWnd, box->HasShownTabs());
    Relayout();
    for (int i = 0; i < box->GetTabCount(); ++i)
        NotifyContainer(box->GetTab(i));
    return true;
}

bool DockingFrame::FloatBox(TabDockingBox* box, const RECT& rect, bool show)
{
    if (!box || !box->m_hWnd || box->IsDestroying())
        return false;
    // Read before MakeFloating changes the answer.
    bool wasDocked = !box->IsFloating();
    if (wasDocked) {
        // Each tab remembers the place while the box is still in its row; after the removal it
        // could not be found.
        for (int i = 0; i < box->GetTabCount(); ++i)
            RememberPlace(box->GetTab(i));
        m_rows.Remove(box->m_hWnd);
    }
    box->MakeFloating(rect);
    box->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOZORDER | SWP_NOACTIVATE
                          | (show && box->HasShownTabs() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (wasDocked) {
        Relayout();
        for (int i = 0; i < box->GetTabCount(); ++i)
            NotifyContainer(box->GetTab(i));
    }
    return true;
}

// ---- notices from the windows ------------------------------------------------------------

void DockingFrame::OnWindowCreated(BoxedDockingWindow* window)
{
    // The list does not own the window. It lets the destructor clear the window's pointer to the
    // frame.
    m_windows.push_back(window);
}

void DockingFrame::OnWindowDestroyed(BoxedDockingWindow* window)
{
    // A drag in progress must drop its pointer before the window object goes.
    m_tracker.Forget(window);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    switch (window->m_state) {
    case DockState::Boxed:
        if (TabDockingBox* box = window->m_box) {
            box->RemoveTab(window);
            // When the box or the whole frame is going down, neither destroying the box nor a new
            // layout is wanted.
            if (!box->IsDestroying() && !m_destroying) {
                DestroyBoxIfEmpty(box);
                OnBoxTabsChanged(box);
            }
        }
        break;
    case DockState::Pinned:
        m_autoHide.Forget(window);
        m_barsModel.Remove(window->m_hWnd);
        if (!m_destroying)
            Relayout();
        break;
    default:
        break;
    }
    // Leaves the object without a container, so nothing later follows a stale box pointer.
    window->m_state = DockState::Floating;
    window->m_box = nullptr;
}

void DockingFrame::OnBoxDestroyed(TabDockingBox* box)
{
    m_tracker.Forget(box);
    // False for a floating box and for one DestroyBoxIfEmpty has already taken out; no layout is
    // needed then.
    bool wasDocked = m_rows.Remove(box->m_hWnd);
    m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), box), m_boxes.end());
    if (wasDocked && !m_destroying)
        Relayout();
}

void DockingFrame::OnBoxTabsChanged(TabDockingBox* box)
{
    // Looked up first: the box may have been destroyed (and freed) just now.
    if (!box || std::find(m_boxes.begin(), m_boxes.end(), box) == m_boxes.end() || box->IsDestroying())
        return;
    // A floating box is in no row, so it is hidden directly when its last shown tab goes. It is
    // not shown again here.
    if (box->IsFloating()) {
        if (!box->HasShownTabs())
            box->ShowWindow(SW_HIDE);
        return;
    }
    m_rows.SetShown(box->m_hWnd, box->HasShownTabs());
    if (!m_destroying)
        Relayout();
}

void DockingFrame::OnWindowTextChanged(BoxedDockingWindow* window)
{
    if (window->m_state == DockState::Boxed && window->m_box)
        window->m_box->UpdateLayout();
    // The text is also the label on the bar, so the labels are laid out anew, and the open fly-out
    // is repainted.
    if (window->m_state == DockState::Pinned) {
        Relayout();
        if (GetSlidOut() == window)
            m_autoHide.Invalidate(FALSE);
    }
}

void DockingFrame::OnAutoHideWidthChanged(BoxedDockingWindow* window, int width)
{
    window->m_autoHideWidth = width;
    // Updated before the fly-out is resized, because FlyOutRect reads the entry's width. The rows
    // need no layout, as the fly-out takes no room from them.
    if (dock::PinnedEntry* entry = m_barsModel.Find(window->m_hWnd))
        entry->width = width;
    if (GetSlidOut() == window) {
        RECT r = FlyOutRect(window);
        m_autoHide.SetWindowPos(HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    }
}

void DockingFrame::NotifyContainer(BoxedDockingWindow* window)
{
    if (!window || !window->m_hWnd)
        return;
    // The handler runs inside this call, so state, parent and layout must be settled before it.
    switch (window->m_state) {
    case DockState::Boxed:
        ::SendMessageW(window->m_hWnd, WM_DOCK_NOTICE,
                       MAKEWPARAM(1, window->m_box->IsCaptionHorizontal() ? 1 : 0), (LPARAM)window->m_box->m_hWnd);
        break;
    case DockState::Pinned:
        ::SendMessageW(window->m_hWnd, WM_DOCK_NOTICE, MAKEWPARAM(1, 1), (LPARAM)GetAutoHideWindowHandle());
        break;
    default:
        ::SendMessageW(window->m_hWnd, WM_DOCK_NOTICE, 0, 0);
        break;
    }
}

RECT DockingFrame::FlyOutRect(BoxedDockingWindow* window) const
{
    int side = FindPinnedSide(window->m_hWnd);
    const dock::PinnedEntry* entry = m_barsModel.Find(window->m_hWnd);
    // An empty rectangle for a window that is not pinned.
    if (side < 0 || !entry)
        return RECT{};
    return dock::AutoHideBars::FlyOutRect(side, m_inner, std::max(dock::kMinRowSize, entry->width));
}

RECT DockingFrame::GetLabelRect(HWND window) const
{
    // The labels hold indices into the bunches, so they are valid only while the bars have not
    // changed since the last UpdateLayout.
    for (const dock::LabelRect& label : m_labels) {
        const dock::Bunch& bunch = m_barsModel.Bunches(label.side)[(size_t)label.bunch];
        if (bunch.entries[(size_t)label.entry].host == window)
            return label.rect;
    }
    return RECT{};
}

dock::DropGeometry DockingFrame::GetDropGeometry() const
{
    // Mapping the rectangle as two points turns client coordinates of the given window into screen
    // coordinates.
    auto toScreen = [&](HWND from, RECT r) {
        ::MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    dock::DropGeometry geometry;
    geometry.inner = toScreen(m_hWndFrame, m_inner);
    geometry.client = toScreen(m_hWndFrame, m_layout.client);
    for (const dock::DockBoxRect& laid : m_layout.boxes) {
        TabDockingBox* box = TabDockingBox::FromWindow(laid.box);
        if (!box)
            continue;
        dock::DropBox target;
        target.box = laid.box;
        target.rect = toScreen(m_hWndFrame, laid.rect);
        // The caption is relative to the box, not to the frame, hence the different source window.
        target.caption = toScreen(laid.box, box->GetCaptionRect());
        // Without a visible strip the rectangle stays empty. The style bit is the strip's own and
        // says nothing about its parents.
        if (box->GetStrip() && (::GetWindowLongPtrW(box->GetStrip(), GWL_STYLE) & WS_VISIBLE))
            ::GetWindowRect(box->GetStrip(), &target.strip);
        geometry.boxes.push_back(target);
    }
    return geometry;
}
