// CMainFramePanes: creating panes and their hosts, the search-result hosts, and the frame's
// bookkeeping when a host goes away.
#include "frame/CMainFramePanes.h"
#include "base/CUpdateCmdUI.h"
#include "panes/CQVClipboardWnd.h"
#include "panes/CQVExplorerWnd.h"
#include "panes/CQVFavoriteWnd.h"
#include "panes/CQVMacroWnd.h"
#include "panes/CQVOutlineWnd.h"
#include "panes/CQVTabHistoryWnd.h"
#include "panes/CQVEmptyPane.h"
#include "platform/TabDockingBox.h"
#include "resources/MainFrameIds.h"
#include "resources/PaneIds.h"
#include <algorithm>

namespace {
// Starting rectangle for a new pane's host window, 400 by 200. The docked size is worked out
// separately in CreatePane as rcDock.
const RECT kFloatingRect{0, 0, 400, 200};

// Pane windows carry these class bits besides the child styles.
constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x104;

// Reads a string from the program's own resources. An id with no string gives an empty result, not
// an error.
std::wstring LoadText(UINT id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource
    // text itself. That text need not end in a zero, so the string must be built from the returned
    // length.
    int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, (size_t)length) : std::wstring();
}

// Ties each pane to its two menu commands: one opens or closes it, the other moves the focus into
// it. PaneOfCommand, ProcessWindowMessage and UpdatePaneCommand all search this table, so a pane
// command without a row here is neither handled nor updated by them.
const struct {
    UINT toggle;
    UINT focus;
    int pane;
} kPaneCommands[] = {
    {ID_VIEW_OUTLINE, ID_FOCUS_OUTLINE, 1001},   {ID_VIEW_EXPLORER, ID_FOCUS_EXPLORER, 1002},
    {ID_VIEW_FAVORITE, ID_FOCUS_FAVORITE, 1003}, {ID_VIEW_MACRO, ID_FOCUS_MACRO, 1004},
    {ID_VIEW_CLIPBOARD, ID_FOCUS_CLIPBOARD, 1005}, {ID_VIEW_TABHISTORY, ID_FOCUS_TAB_HISTORY, 1006},
};
}  // namespace

CMainFramePanes::CMainFramePanes() = default;

CMainFramePanes::~CMainFramePanes() = default;

// Clamping keeps the index inside the array, but an id below kFirstPaneId then lands on the first
// slot and one above kLastPaneId on the last. An unknown id therefore reaches another pane's slot,
// so ids need checking with FindPaneKind first.
std::unique_ptr<CQVPanelWnd>& CMainFramePanes::Slot(int paneId)
{
    return m_panes[std::clamp(paneId, kFirstPaneId, kLastPaneId) - kFirstPaneId];
}

const std::unique_ptr<CQVPanelWnd>& CMainFramePanes::Slot(int paneId) const
{
    return m_panes[std::clamp(paneId, kFirstPaneId, kLastPaneId) - kFirstPaneId];
}

// The kind check comes first because Slot would clamp an unknown id to a neighbouring pane. Null
// means either an unknown id or a pane that is not open.
CQVPanelWnd* CMainFramePanes::GetPane(int paneId) const
{
    return FindPaneKind(paneId) ? Slot(paneId).get() : nullptr;
}

CQVOutlineWnd* CMainFramePanes::GetOutlinePane() const
{
    return dynamic_cast<CQVOutlineWnd*>(GetPane(kOutlinePaneId));
}

void CMainFramePanes::ScheduleOutlineRefresh()
{
    CQVOutlineWnd* pane = GetOutlinePane();
    // The request goes out only once the form and its window both exist; otherwise the refresh is
    // silently dropped.
    if (pane && pane->GetForm() && pane->GetForm()->m_hWnd)
        pane->GetForm()->RequestFollow();
}

void CMainFramePanes::FollowInExplorer() const
{
    if (auto* pane = dynamic_cast<CQVExplorerWnd*>(GetPane(kExplorerPaneId)))
        pane->FollowActiveDocument();
}

void CMainFramePanes::RefreshExplorerListing() const
{
    if (auto* pane = dynamic_cast<CQVExplorerWnd*>(GetPane(kExplorerPaneId)))
        pane->RefreshListedFolders();
}

void CMainFramePanes::RefreshMacroListing() const
{
    if (auto* pane = dynamic_cast<CQVMacroWnd*>(GetPane(kMacroPaneId)))
        pane->Relist();
}

HWND CMainFramePanes::GetPaneWindow(int paneId) const
{
    CQVPanelWnd* pane = GetPane(paneId);
    return pane ? pane->GetPanelWindow() : nullptr;
}

namespace {
// Creates the window of a freshly built pane as a child of the host. The pane id is passed as the
// child's control id, which FindPaneHost later reads back with GetDlgCtrlID. If creation fails,
// the pane object is freed on return and the caller gets null.
template <class Pane>
std::unique_ptr<CQVPanelWnd> CreatePaneWindow(std::unique_ptr<Pane> pane, int paneId, HWND host)
{
    RECT empty{};
    if (!pane->Create(host, &empty, nullptr, kPaneStyle, 0, (UINT_PTR)paneId))
        return nullptr;
    return pane;
}
}  // namespace

// Builds the pane object that belongs to an id. An id with no class of its own gets a
// CQVEmptyPane, so null here means only that the window could not be created.
std::unique_ptr<CQVPanelWnd> CMainFramePanes::MakePane(int paneId, HWND host)
{
    if (paneId == kClipboardPaneId)
        return CreatePaneWindow(std::make_unique<CQVClipboardWnd>(GetPaneHost()), paneId, host);
    if (paneId == kOutlinePaneId)
        return CreatePaneWindow(std::make_unique<CQVOutlineWnd>(GetPaneHost()), paneId, host);
    if (paneId == kExplorerPaneId)
        return CreatePaneWindow(std::make_unique<CQVExplorerWnd>(GetPaneHost(), GetMenuHost()), paneId, host);
    if (paneId == kFavoritePaneId)
        return CreatePaneWindow(std::make_unique<CQVFavoriteWnd>(GetMenuHost()), paneId, host);
    if (paneId == kTabHistoryPaneId)
        return CreatePaneWindow(std::make_unique<CQVTabHistoryWnd>(GetMenuHost()), paneId, host);
    if (paneId == kMacroPaneId)
        return CreatePaneWindow(std::make_unique<CQVMacroWnd>(GetPaneHost(), GetMenuHost(), GetFrameHandle()), paneId, host);
    return CreatePaneWindow(std::make_unique<CQVEmptyPane>(), paneId, host);
}

HWND CMainFramePanes::CreatePane(int paneId, HWND target, int side)
{
    const QV_PANE_KIND* kind = FindPaneKind(paneId);
    if (!kind)
        return nullptr;
    // A pane exists at most once: if it is already open, its window is returned, and target and
    // side are ignored.
    if (Slot(paneId))
        return Slot(paneId)->GetPanelWindow();
    RECT client{};
    ::GetClientRect(GetFrameHandle(), &client);
    // The docked height is half the frame's client height, so a client area 800 high gives a pane
    // 400 high.
    RECT rcDock{0, 0, kDefaultPaneWidth, (client.bottom - client.top) / 2};
    HICON icon = m_paneIcons.GetIcon(kind->iconIndex);
    if (!CreatePaneHost(paneId, LoadText((UINT)kind->captionId), icon, kFloatingRect, rcDock, target, side))
        return nullptr;
    // CreatePaneHost returns the host's window, while callers of this method get the pane's own
    // window inside it.
    return GetPaneWindow(paneId);
}

// The host is returned as a raw pointer because, once it has a window, it frees itself when that
// window is destroyed. Callers that give up on it must call DestroyWindow and never delete it.
CTabbedAutoHideDockingWindow* CMainFramePanes::NewHost(const std::wstring& caption, const RECT& rcFloat)
{
    auto* host = new (std::nothrow) CTabbedAutoHideDockingWindow;
    if (!host)
        return nullptr;
    if (!host->CreateHost(GetFrameHandle(), rcFloat, caption.c_str())) {
        delete host;  // never had a window: no final message frees it
        return nullptr;
    }
    return host;
}

HWND CMainFramePanes::CreatePaneHost(int paneId, const std::wstring& caption, HICON icon, const RECT& rcFloat,
                                     const RECT& rcDock, HWND target, int side)
{
    CTabbedAutoHideDockingWindow* host = NewHost(caption, rcFloat);
    if (!host)
        return nullptr;
    std::unique_ptr<CQVPanelWnd> pane = MakePane(paneId, host->m_hWnd);
    if (!pane) {
        // Destroying the window also frees the host. Nothing has been stored in a slot or in
        // m_paneHosts yet, so there is nothing else to undo.
        host->DestroyWindow();
        return nullptr;
    }
    HWND paneWindow = pane->GetPanelWindow();
    if (icon)
        ::SendMessageW(paneWindow, WM_SETICON, ICON_SMALL, (LPARAM)icon);
    // The pane moves into its slot here and the local pointer becomes null, which is why its
    // window handle was fetched beforehand. Whatever the slot held would be freed by this
    // assignment; CreatePane makes sure it is empty.
    Slot(paneId) = std::move(pane);
    m_paneHosts.push_back(host);
    host->SetClient(paneWindow);
    // Side 64: the caller places the host itself (a saved place, a layout being restored).
    if (side == kDockNoSide)
        return host->m_hWnd;
    // A target that is pinned or floats on its own has no box to join: the new host docks on
    // the side instead of staying a hidden floating window.
    if (!target || !host->AddAsTab(target, (int)m_paneHosts.size()))
        host->DockTo(side, rcDock.right - rcDock.left, rcDock.bottom - rcDock.top);
    return host->m_hWnd;
}

// Takes ownership of the view. If the host or the result window cannot be created, the view is
// freed on return and the result is null. Placement is tried in order: beside or in a tab with
// target, in a new floating box shared with it, at the saved position, and last at the bottom of
// the frame.
HWND CMainFramePanes::CreateGrepHost(std::unique_ptr<CQVResultView> view, const std::wstring& shortTitle,
                                     const std::wstring& caption, HICON icon, const RECT& rcFloat,
                                     const RECT& rcDock, HWND target)
{
    m_paneLayout.LoadPaneInfo(GetPaneIniPath());
    CTabbedAutoHideDockingWindow* host = view ? NewHost(caption, rcFloat) : nullptr;
    if (!host)
        return nullptr;
    host->SetName(shortTitle);
    HWND viewWindow = view->CreateResultWindow(host->m_hWnd, shortTitle);
    if (!viewWindow) {
        host->DestroyWindow();
        return nullptr;
    }
    if (icon)
        ::SendMessageW(viewWindow, WM_SETICON, ICON_SMALL, (LPARAM)icon);
    m_paneHosts.push_back(host);
    host->SetClient(viewWindow);
    m_grepViews.push_back(std::move(view));
    // The raw pointers stay valid when m_grepViews grows, since only the owning pointers move, not
    // the views. OnPaneDestroy must reset them when the view goes.
    m_currentGrepView = m_contextGrepView = m_grepViews.back().get();

    if (target) {
        // Beside an earlier result: in its auto-hide bunch, slid out, when that one is pinned.
        if (m_docking.FindPinnedSide(target) >= 0 && m_docking.PinBeside(host, target)) {
            ShowPinned(host, false);
            return host->m_hWnd;
        }
        if (host->AddAsTab(target, (int)m_paneHosts.size()))
            return host->m_hWnd;
        // One that floats on its own has no box to join: the two become tabs of a floating box
        // where it was, so that later results join them rather than pile up on the same spot.
        auto* alone = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(target));
        if (alone && alone->GetDockState() == DockState::Floating && ::IsWindowVisible(target)) {
            RECT at{};
            ::GetWindowRect(target, &at);
            if (TabDockingBox* box = m_docking.CreateFloatingBox(at)) {
                // The earlier result goes into the box first, so it comes before the new one.
                if (alone->AddAsTab(box->m_hWnd, 0)) {
                    bool joined = host->AddAsTab(box->m_hWnd, (int)m_paneHosts.size());
                    // The box is floated even if the new host failed to join, because the earlier
                    // result already lives in it. In that case the new host goes on to the saved
                    // position below.
                    m_docking.FloatBox(box, at, true);
                    if (joined)
                        return host->m_hWnd;
                } else {
                    // The box is still empty here, as the earlier result did not move into it.
                    box->DestroyWindow();
                }
            }
        }
    }
    // Reached with no target, or when none of the ways to join it worked.
    QV_PANE_INFO info{};
    if (!m_paneLayout.FindPaneInfo(kGrepPaneId, &info)) {
        host->DockTo(kDockBottom, rcDock.right - rcDock.left, rcDock.bottom - rcDock.top);
        return host->m_hWnd;
    }
    host->SetDockingPosition(info.position);
    // A host restored as pinned would otherwise stay collapsed at the frame's edge, so it is slid
    // out to show the new result.
    if ((info.position.nSide & kDockPinnedBit) && info.position.bDocked)
        ShowPinned(host, false);
    return host->m_hWnd;
}

// Only one pinned host is shown at a time: another one that is slid out is collapsed first, while
// the same host is left as it is.
void CMainFramePanes::ShowPinned(CTabbedAutoHideDockingWindow* host, bool focus)
{
    if (m_docking.GetSlidOut() && m_docking.GetSlidOut() != host)
        m_docking.Collapse();
    m_docking.SlideOut(host, focus);
}

CQVResultView* CMainFramePanes::ViewOfWindow(HWND window) const
{
    // The null test matters: without it, a null handle would match a view that has no window.
    for (const auto& view : m_grepViews)
        if (window && view->GetResultWindow() == window)
            return view.get();
    return nullptr;
}

// Accepts the host's client window itself or a window nested inside the host.
CTabbedAutoHideDockingWindow* CMainFramePanes::HostOfWindow(HWND window) const
{
    for (CTabbedAutoHideDockingWindow* host : m_paneHosts)
        if (window && (host->GetClient() == window || host->IsChild(window)))
            return host;
    return nullptr;
}

// The order matters. The host is taken off the list and its view or pane moved into locals before
// the window is destroyed, so messages sent during destruction no longer find them in the lists,
// while the objects themselves outlive their windows until the method returns.
LRESULT CMainFramePanes::OnPaneDestroy(HWND hostWindow)
{
    HWND client = nullptr;
    auto listed = std::find_if(m_paneHosts.begin(), m_paneHosts.end(),
                               [&](CTabbedAutoHideDockingWindow* h) { return h->m_hWnd == hostWindow; });
    if (listed != m_paneHosts.end()) {
        client = (*listed)->GetClient();
        m_paneHosts.erase(listed);
    } else {
        // Any program can post the notice: only a pane host of this frame is destroyed.
        auto* host = dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(hostWindow));
        if (!host || host->GetDockingFrame() != &m_docking)
            return 0;
    }
    std::unique_ptr<CQVResultView> view;
    std::unique_ptr<CQVPanelWnd> pane;
    if (client) {
        auto v = std::find_if(m_grepViews.begin(), m_grepViews.end(),
                              [&](const auto& g) { return g->GetResultWindow() == client; });
        if (v != m_grepViews.end()) {
            view = std::move(*v);
            m_grepViews.erase(v);
        }
        // Moving out leaves the slot null, which marks the pane as closed and lets CreatePane
        // build it again.
        for (auto& slot : m_panes)
            if (slot && slot->GetPanelWindow() == client)
                pane = std::move(slot);
    }
    ::DestroyWindow(hostWindow);  // the host frees itself
    if (view) {
        // The newest remaining view takes over. With views A, B and C and B current, closing B
        // makes C both the current and the context view; closing the last view leaves both null.
        CQVResultView* newest = m_grepViews.empty() ? nullptr : m_grepViews.back().get();
        if (m_currentGrepView == view.get())
            m_currentGrepView = m_contextGrepView = newest;
        // A context view that goes must not be left behind either.
        if (m_contextGrepView == view.get())
            m_contextGrepView = m_currentGrepView;
    }
    return 0;  // the view and the pane are freed here, their windows gone with the host
}

LRESULT CMainFramePanes::StorePaneState(HWND host)
{
    m_paneLayout.RememberPanePlacement(host);
    return 0;
}

LRESULT CMainFramePanes::OnPaneActivated(HWND hostWindow)
{
    for (CTabbedAutoHideDockingWindow* host : m_paneHosts) {
        if (host->m_hWnd != hostWindow)
            continue;
        // A host that holds an ordinary pane has no result view, so activating it leaves the
        // current result view unchanged.
        if (CQVResultView* view = ViewOfWindow(host->GetClient()))
            m_currentGrepView = m_contextGrepView = view;
        break;
    }
    return 0;
}

// Finds the host by its client's control id, which is the pane id given in CreatePaneWindow.
CTabbedAutoHideDockingWindow* CMainFramePanes::FindPaneHost(int paneId) const
{
    for (CTabbedAutoHideDockingWindow* host : m_paneHosts)
        if (host->GetClient() && ::GetDlgCtrlID(host->GetClient()) == paneId)
            return host;
    return nullptr;
}

// The views stay owned by the frame, so these pointers are good only until a view's host is
// destroyed. They come in order of creation.
std::vector<CQVResultView*> CMainFramePanes::GetGrepViews() const
{
    std::vector<CQVResultView*> views;
    for (const auto& view : m_grepViews)
        views.push_back(view.get());
    return views;
}

HWND CMainFramePanes::GetGrepHostWindow(const CQVResultView* view) const
{
    CTabbedAutoHideDockingWindow* host = view ? HostOfWindow(view->GetResultWindow()) : nullptr;
    return host ? host->m_hWnd : nullptr;
}

HWND CMainFramePanes::GetLastGrepHost() const
{
    // Walks backwards so that the newest view with a listed host wins.
    for (auto v = m_grepViews.rbegin(); v != m_grepViews.rend(); ++v)
        for (CTabbedAutoHideDockingWindow* host : m_paneHosts)
            if (host->GetClient() == (*v)->GetResultWindow())
                return host->m_hWnd;
    return nullptr;
}

LRESULT CMainFramePanes::ShowPaneHost(CTabbedAutoHideDockingWindow* host)
{
    if (!host)
        return 0;
    // A host that cannot be brought forward is tried as a pinned one. The result is 1 only if it
    // really ended up slid out.
    if (host->BringForward())
        return 1;
    ShowPinned(host, false);
    return m_docking.GetSlidOut() == host ? 1 : 0;
}

void CMainFramePanes::HideGrepPane()
{
    if (!m_currentGrepView)
        return;
    HWND viewWindow = m_currentGrepView->GetResultWindow();
    // Loops over a copy of the list, so a change to m_paneHosts while a host is being hidden
    // cannot upset the iteration.
    for (CTabbedAutoHideDockingWindow* host : std::vector<CTabbedAutoHideDockingWindow*>(m_paneHosts))
        if (viewWindow && host->IsChild(viewWindow))
            host->HideHost();
    ::SetActiveWindow(GetFrameHandle());
}

void CMainFramePanes::ActivateNextGrepView(bool forward)
{
    if (!m_currentGrepView || m_grepViews.size() < 2)
        return;
    auto it = std::find_if(m_grepViews.begin(), m_grepViews.end(),
                           [&](const auto& v) { return v.get() == m_currentGrepView; });
    if (it == m_grepViews.end())
        return;
    size_t count = m_grepViews.size();
    size_t index = (size_t)(it - m_grepViews.begin());
    // Wraps at both ends. With three views, forward from index 2 gives 0, and backward from index
    // 0 gives (0 + 3 - 1) % 3 = 2. Adding count first keeps the unsigned value from dropping below
    // zero.
    size_t next = forward ? (index + 1) % count : (index + count - 1) % count;
    // The view becomes current when its host reports its activation.
    ShowPaneHost(HostOfWindow(m_grepViews[next]->GetResultWindow()));
}

// Handles the three pane notices, whose wParam is the host window, and the commands in
// kPaneCommands. FALSE leaves the message to other handlers, as happens with a WM_COMMAND that
// names no pane.
BOOL CMainFramePanes::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lResult, DWORD mapId)
{
    if (mapId != 0)
        return FALSE;
    switch (uMsg) {
    case WM_QV_PANE_DESTROY:
        lResult = OnPaneDestroy((HWND)wParam);
        return TRUE;
    case WM_QV_PANE_CLOSING:
        lResult = StorePaneState((HWND)wParam);
        return TRUE;
    case WM_QV_PANE_ACTIVATED:
        lResult = OnPaneActivated((HWND)wParam);
        return TRUE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    // The high word of wParam carries the notification code, so only the low word is compared.
    UINT command = LOWORD(wParam);
    int paneId = PaneOfCommand(command);
    if (!paneId)
        return FALSE;
    bool toggle = std::any_of(std::begin(kPaneCommands), std::end(kPaneCommands),
                              [&](const auto& c) { return c.toggle == command; });
    if (toggle) {
        TogglePane(paneId);
        lResult = 0;
    } else {
        lResult = FocusPane(command);
    }
    return TRUE;
}

int CMainFramePanes::PaneOfCommand(UINT command)
{
    for (const auto& c : kPaneCommands)
        if (c.toggle == command || c.focus == command)
            return c.pane;
    return 0;
}

void CMainFramePanes::TogglePane(int paneId)
{
    if (!FindPaneKind(paneId))
        return;
    // An open pane is closed by posting WM_CLOSE to its parent, the host. Being posted, it is
    // handled later, so the pane still exists when this method returns.
    if (HWND window = GetPaneWindow(paneId)) {
        ::PostMessageW(::GetParent(window), WM_CLOSE, 0, 0);
        return;
    }
    ShowPane(paneId);
    if (paneId == kOutlinePaneId)
        ScheduleOutlineRefresh();
}

LRESULT CMainFramePanes::FocusPane(UINT command)
{
    CQVPanelWnd* pane = GetPane(PaneOfCommand(command));
    if (!pane)
        return 0;
    if (CTabbedAutoHideDockingWindow* host = HostOfWindow(pane->GetPanelWindow())) {
        // Another slid-out host is collapsed even when this one is docked or floating, which
        // ShowPinned alone would not cover.
        if (m_docking.GetSlidOut() && m_docking.GetSlidOut() != host)
            m_docking.Collapse();
        // A pinned host is slid out before FocusPanel runs, so the focus goes to a pane that is on
        // screen.
        if (host->IsPinned())
            m_docking.SlideOut(host, false);
    }
    pane->FocusPanel();
    return 0;
}

bool CMainFramePanes::UpdatePaneCommand(UINT id, CCmdUI* ui) const
{
    for (const auto& c : kPaneCommands) {
        if (c.toggle == id) {
            // The check mark means the pane exists, not that it is visible: one whose host is
            // merely hidden or collapsed still counts as open.
            ui->SetCheck(GetPane(c.pane) ? 1 : 0);
            return true;
        }
        // Moving the focus into a closed pane would do nothing: greyed until the pane is open.
        if (c.focus == id) {
            ui->Enable(GetPane(c.pane) != nullptr);
            return true;
        }
    }
    return false;
}

void CMainFramePanes::ApplyPanelOptions()
{
    // A pane without a tree (the clipboard pane) has no control to apply them to.
    for (const auto& pane : m_panes) {
        // Slots of closed panes are null, here and in the loops below.
        if (pane) {
            pane->ApplyColors();
            pane->ApplyPanelFlags();
        }
    }
}

void CMainFramePanes::ApplyPanelColors()
{
    for (const auto& pane : m_panes) {
        if (pane)
            pane->ApplyColors();
    }
}

void CMainFramePanes::ApplyPanelFlags()
{
    for (const auto& pane : m_panes) {
        if (pane)
            pane->ApplyPanelFlags();
    }
}

void CMainFramePanes::DetachPanes()
{
    for (auto& pane : m_panes)
        if (pane)
            pane->Detach();
}

// Destroys only the windows. The pane and view objects stay in m_panes and m_grepViews, so GetPane
// can still return a pane whose window is gone.
void CMainFramePanes::DestroyPanes()
{
    for (auto& pane : m_panes)
        if (pane && pane->GetPanelWindow())
            ::DestroyWindow(pane->GetPanelWindow());
    for (auto& view : m_grepViews)
        if (view->GetResultWindow())
            ::DestroyWindow(view->GetResultWindow());
}
