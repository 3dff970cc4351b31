// Middle-button auto-scroll: the anchor window, its ticks and the two targets.
#include "chrome/CMouseAnchorWnd.h"

#include "base/ProgramMessages.h"
#include "platform/ThreadLocal.h"
#include "view/CQVEditorView.h"
#include "widgets/CQVTreeViewCtrl.h"

namespace {

// The anchor up on each thread (one at a time: it holds the mouse).
platform::ThreadValue<CMouseAnchorWnd*> g_activeAnchor;

constexpr int kPixelsPerStep = 10;

// LoadCursorW returns a shared cursor, so callers must not destroy it. That is why Tick can load
// one on each scroll.
HCURSOR LoadProgramCursor(int id) { return ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

// The constructor wants client coordinates, and Start turns them back into screen ones. Until
// Start succeeds the object belongs to this function; afterwards its window does, and
// OnFinalMessage deletes it.
HWND OpenEditorAnchor(CQVEditorView& view, POINT screenPoint, int mode)
{
    POINT client = screenPoint;
    ::ScreenToClient(view.m_hWnd, &client);
    auto* anchor = new CMouseAnchorEditorWnd(&view, client, mode);
    if (!anchor->Start(view.m_hWnd)) {
        delete anchor;
        return nullptr;
    }
    return anchor->m_hWnd;
}

HWND OpenTreeAnchor(CQVTreeViewCtrl& tree, POINT screenPoint, int mode)
{
    POINT client = screenPoint;
    ::ScreenToClient(tree.m_hWnd, &client);
    auto* anchor = new CMouseAnchorTreeWnd(&tree, client, mode);
    if (!anchor->Start(tree.m_hWnd)) {
        delete anchor;
        return nullptr;
    }
    return anchor->m_hWnd;
}

}  // namespace

// Distances are measured from the edge of the square, not from its centre, and a pointer exactly
// on an edge counts as inside. With a square from 100 to 132 and the pointer at y = 157, dy is 25
// and the step is two rows down.
QV_ANCHOR_STEP GetAnchorStep(int mode, const RECT& square, POINT cursor)
{
    const bool vertical = mode == IDC_QV_ANCHOR_BOTH || mode == IDC_QV_ANCHOR_VERTICAL;
    const bool horizontal = mode == IDC_QV_ANCHOR_BOTH || mode == IDC_QV_ANCHOR_HORIZONTAL;
    QV_ANCHOR_STEP step;
    int dx = 0, dy = 0;
    if (vertical) {
        if (cursor.y < square.top) {
            step.cursor = IDC_QV_SCROLL_UP;
            dy = cursor.y - square.top;
        } else if (cursor.y > square.bottom) {
            step.cursor = IDC_QV_SCROLL_DOWN;
            dy = cursor.y - square.bottom;
        }
    }
    if (horizontal) {
        // With a vertical direction the diagonal cursor is the one before (left) or after it.
        const bool diagonal = mode == IDC_QV_ANCHOR_BOTH && step.cursor != 0;
        if (cursor.x < square.left) {
            // This relies on the resource ids: the diagonal to the left must be numbered one below
            // its vertical cursor, the one to the right one above.
            step.cursor = diagonal ? step.cursor - 1 : IDC_QV_SCROLL_LEFT;
            dx = cursor.x - square.left;
        } else if (cursor.x > square.right) {
            step.cursor = diagonal ? step.cursor + 1 : IDC_QV_SCROLL_RIGHT;
            dx = cursor.x - square.right;
        }
    }
    // The division truncates toward zero: -25 gives -2, and anything from -9 to 9 gives 0. In that
    // band the direction cursor already shows but nothing scrolls yet.
    step.columns = horizontal ? dx / kPixelsPerStep : 0;
    step.rows = vertical ? dy / kPixelsPerStep : 0;
    return step;
}

CMouseAnchorWnd::CMouseAnchorWnd(POINT anchor, int mode) : m_anchor(anchor), m_mode(mode)
{
    // A copy of its own, not the shared one: the destructor destroys it.
    m_anchorCursor = static_cast<HCURSOR>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(mode), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    // The same handle under a second name; only m_anchorCursor is destroyed.
    m_icon = m_anchorCursor;
}

CMouseAnchorWnd::~CMouseAnchorWnd()
{
    // Still set only if the window went away without End, for example together with its owner.
    if (m_keyHook)
        ::UnhookWindowsHookEx(m_keyHook);
    // A newer anchor may have taken the slot, and its entry must stay.
    if (g_activeAnchor.Get() == this)
        g_activeAnchor.Set(nullptr);
    if (m_anchorCursor)
        ::DestroyCursor(m_anchorCursor);
}

bool CMouseAnchorWnd::Start(HWND target)
{
    m_target = target;
    ::ClientToScreen(target, &m_anchor);
    const int cx = ::GetSystemMetrics(SM_CXDOUBLECLK), cy = ::GetSystemMetrics(SM_CYDOUBLECLK);
    // With a double-click width of 4 the zone reaches 4 pixels to each side of the press point, so
    // it is 8 wide.
    m_deadZone = RECT{m_anchor.x - cx, m_anchor.y - cy, m_anchor.x + cx, m_anchor.y + cy};
    RECT rect{m_anchor.x - kHalfSize, m_anchor.y - kHalfSize, m_anchor.x + kHalfSize, m_anchor.y + kHalfSize};
    // Nothing shared has been touched up to here, so a failure leaves the caller with just the
    // object to delete.
    if (!Create(target, &rect, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST))
        return false;
    ::SetWindowRgn(m_hWnd, ::CreateEllipticRgn(0, 0, 2 * kHalfSize, 2 * kHalfSize), FALSE);
    // The earlier anchor is only flagged; its own next tick ends it. By then the slot holds this
    // object, which its End leaves alone.
    if (CMouseAnchorWnd* earlier = g_activeAnchor.Get())
        earlier->m_stop = true;
    g_activeAnchor.Set(this);
    // A hook procedure gets no user data, so KeyboardProc finds the object through g_activeAnchor.
    // The hook covers this thread only and therefore needs no module handle.
    m_keyHook = ::SetWindowsHookExW(WH_KEYBOARD, &KeyboardProc, nullptr, ::GetCurrentThreadId());
    ::SetCapture(m_hWnd);
    ::SetTimer(m_hWnd, kTimer, kTickMs, nullptr);
    // Shown without activation, so the target keeps the focus.
    ShowWindow(SW_SHOWNA);
    return true;
}

LRESULT CALLBACK CMouseAnchorWnd::KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    CMouseAnchorWnd* anchor = g_activeAnchor.Get();
    // HC_ACTION means the key message is really being taken from the queue; for a mere peek the
    // key is passed on. Releases count as well as presses.
    if (code == HC_ACTION && anchor) {
        anchor->m_stop = true;
        return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CMouseAnchorWnd::OnStopInput(UINT, WPARAM, LPARAM, BOOL&)
{
    // Input handlers only set the flag. The window is destroyed in Tick alone, at most about one
    // timer interval later.
    m_stop = true;
    return 0;
}

LRESULT CMouseAnchorWnd::OnMButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A release away from the anchor ends a press-drag-release; one near it leaves the anchor up.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &point);
    // The zone is in screen coordinates, hence the conversion above. As the window holds the
    // mouse, releases outside it arrive here too.
    if (!::PtInRect(&m_deadZone, point))
        m_stop = true;
    return 0;
}

LRESULT CMouseAnchorWnd::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Without the mouse no input would reach the anchor to end it: another window took it.
    if (reinterpret_cast<HWND>(lParam) != m_hWnd)
        m_stop = true;
    return 0;
}

LRESULT CMouseAnchorWnd::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetCursor(m_anchorCursor);
    return TRUE;
}

LRESULT CMouseAnchorWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    if (m_icon)
        ::DrawIconEx(dc, 0, 0, m_icon, 0, 0, 0, nullptr, DI_NORMAL);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMouseAnchorWnd::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kTimer) {
        handled = FALSE;
        return 0;
    }
    Tick();
    return 0;
}

// Timer, hook and slot go first, so nothing can call back into an object that is about to be
// freed. ReleaseCapture sends WM_CAPTURECHANGED at once, which merely sets m_stop again.
void CMouseAnchorWnd::End()
{
    ::KillTimer(m_hWnd, kTimer);
    if (m_keyHook) {
        ::UnhookWindowsHookEx(m_keyHook);
        m_keyHook = nullptr;
    }
    if (g_activeAnchor.Get() == this)
        g_activeAnchor.Set(nullptr);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(nullptr);
    // Copied because DestroyWindow deletes the object and the message is posted after that.
    const HWND target = m_target;
    DestroyWindow();  // frees this
    ::PostMessageW(target, WM_QV_ANCHOR_SCROLL, 0, 0);
}

void CMouseAnchorWnd::Tick()
{
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    RECT square;
    GetWindowRect(&square);
    if (m_stop) {
        // The object no longer exists when End returns, so nothing may follow but the return.
        End();
        return;
    }
    const QV_ANCHOR_STEP step = GetAnchorStep(m_mode, square, cursor);
    if (step.cursor == 0) {
        ::SetCursor(m_anchorCursor);
        return;
    }
    if (HCURSOR direction = LoadProgramCursor(step.cursor))
        ::SetCursor(direction);
    // Hidden while the target scrolls, so that the scroll does not carry the window's image along.
    ShowWindow(SW_HIDE);
    // Scrolling runs the target's code, which may destroy this window and with it the object. The
    // local handle allows the test below without touching a member.
    const HWND self = m_hWnd;
    ScrollTarget(step.columns, step.rows);
    if (!::IsWindow(self))
        return;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_anchor.x - kHalfSize, m_anchor.y - kHalfSize, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CMouseAnchorEditorWnd::ScrollTarget(int columns, int rows)
{
    // The view is not owned and may have closed since the press, so its window is checked before
    // the pointer is used.
    if (m_view && ::IsWindow(GetTarget()))
        m_view->ScrollBy(columns, rows);
}

void CMouseAnchorTreeWnd::ScrollTarget(int columns, int rows)
{
    if (m_tree && ::IsWindow(GetTarget()))
        m_tree->ScrollByAnchor(columns, rows);
}

// The openers return the anchor's window, or null when it could not be created.
void EnableAnchorScrolling()
{
    CQVEditorView::s_openAnchor = &OpenEditorAnchor;
    CQVTreeViewCtrl::s_openAnchor = &OpenTreeAnchor;
}
