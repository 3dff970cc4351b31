// The mouse engine of a UI thread: the hooks, gestures, assignments, wheel routing and touch.
// Drag scrolling's worker is in CQVMouseHookScroll.cpp.
#include "chrome/CQVMouseHook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "chrome/CQVGestureTipWnd.h"
#include "platform/LocalRecord.h"
#include "platform/TabStripTypes.h"
#include "platform/ThreadLocal.h"
#include "resources/ChromeIds.h"
#include "resources/MainFrameIds.h"
#include "resources/MenuIds.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorView.h"

namespace {

// The engine of each UI thread, in a slot of that thread alone.
platform::ThreadValue<CQVMouseHook*> g_engine;



int MouseFlag() { return CQVSettings::GetInstance()->GetOption(&CQVOptionSet::mouseFlag); }

std::vector<QV_GESTURE_ITEM> Gestures()
{
    // The list is returned as a copy, so callers can search it after ReadOptions has finished.
    return CQVSettings::GetInstance()->ReadOptions([](const CQVOptionSet& o) { return o.gestures; });
}

// The high bit of GetKeyState means "down", as of the message the thread last took from its queue.
bool IsDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// The top of the window's chain: owners of owned windows, parents of child windows.
HWND ClimbToRoot(HWND window)
{
    HWND desktop = ::GetDesktopWindow();
    // The guard bounds the walk should the chain change or loop while it is being climbed.
    for (int guard = 0; window && guard < 1000; ++guard) {
        HWND next = ::GetWindow(window, GW_OWNER);
        // The owner is asked first, and the parent only for a WS_CHILD window. A control in a
        // dialog thus climbs to the dialog, and from there to the frame that owns it.
        if (!next && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
            next = ::GetAncestor(window, GA_PARENT);
        if (!next || next == desktop)
            break;
        window = next;
    }
    return window;
}

bool HasClassName(HWND window, const wchar_t* name)
{
    // A longer class name is cut to 63 characters, which is ample for the names compared here.
    wchar_t buffer[64];
    return window && ::GetClassNameW(window, buffer, 64) > 0 && wcscmp(buffer, name) == 0;
}

bool IsTabStripWindow(HWND window)
{
    return HasClassName(window, L"CFlyingTabCtrl") || HasClassName(window, L"WTL_DotNetTabCtrl");
}

// Whether the window was made by the calling thread (so also by this process).
bool IsCallingThreadWindow(HWND window)
{
    DWORD process = 0;
    return window && ::GetWindowThreadProcessId(window, &process) == ::GetCurrentThreadId() &&
           process == ::GetCurrentProcessId();
}

// Whether the window belongs to the tree of one of the calling thread's visible top-level windows.
bool IsOwnThreadWindow(HWND window)
{
    // EnumThreadWindows takes a plain function, so the lambda captures nothing and gets its state
    // through the LPARAM. Returning FALSE after a match ends the enumeration early.
    struct Search {
        HWND root;
        bool found;
    } search{ClimbToRoot(window), false};
    if (!search.root)
        return false;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND top, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (::IsWindowVisible(top) && ClimbToRoot(top) == s->root)
                s->found = true;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// ---- The host's defaults --------------------------------------------------------------------------

QV_MOUSE_KEYS IQVMouseHookHost::GetMouseKeys()
{
    return QV_MOUSE_KEYS{IsDown(VK_CONTROL), IsDown(VK_SHIFT), IsDown(VK_MENU), IsDown(VK_RBUTTON)};
}

bool IQVMouseHookHost::QueryEditorView(HWND window, QV_DRAG_VIEW* view)
{
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_VIEW;
    // A non-zero result or an empty pAnswer both mean that the window gave no editor view, and the
    // caller's view record stays untouched.
    if (!window || platform::SendLocalRecord(window, WM_QV_QUERY, &query) != 0 || !query.pAnswer)
        return false;
    auto* editor = static_cast<CQVEditorView*>(query.pAnswer);
    view->window = editor->m_hWnd;
    // Both sizes are raised to at least 1 because they serve as divisors: OnTouch divides a
    // distance by cellWidth.
    view->charHeight = std::max(editor->GetLineHeight(), 1);
    view->cellWidth = std::max(editor->GetCellWidth(), 1);
    return view->window != nullptr;
}

// ---- Life -----------------------------------------------------------------------------------------

CQVMouseHook::CQVMouseHook() { ::InitializeCriticalSection(&m_lock); }

CQVMouseHook::~CQVMouseHook()
{
    // The worker is stopped before anything else, because m_lock guards the state shared with it
    // and must outlive it.
    StopWorker();
    if (m_menu)
        ::DestroyMenu(m_menu);
    ::DeleteCriticalSection(&m_lock);
}

// This one never creates an engine. The hook procedures use it, so a message that arrives after
// Uninstall finds null and is simply passed on.
CQVMouseHook* CQVMouseHook::GetExisting() { return g_engine.Get(); }

CQVMouseHook* CQVMouseHook::GetInstance()
{
    // The first call on a thread creates that thread's engine and later calls return the same one.
    // Uninstall deletes it, so a pointer must not be kept past that.
    CQVMouseHook* engine = g_engine.Get();
    if (!engine) {
        engine = new CQVMouseHook;
        g_engine.Set(engine);
    }
    return engine;
}

void CQVMouseHook::Install(IQVMouseHookHost* host)
{
    // A second call does nothing and keeps the first host, so the thread never has two sets of
    // hooks.
    if (m_mouseHook)
        return;
    m_host = host;
    if (!m_menu)
        m_menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU_FULL));
    const DWORD thread = ::GetCurrentThreadId();
    // The hooks are bound to the calling thread and their procedures lie in this process, which is
    // why the module handle is null.
    m_mouseHook = ::SetWindowsHookExW(WH_MOUSE, &MouseProc, nullptr, thread);
    m_callWndHook = ::SetWindowsHookExW(WH_CALLWNDPROC, &CallWndProc, nullptr, thread);
    m_getMsgHook = ::SetWindowsHookExW(WH_GETMESSAGE, &GetMsgProc, nullptr, thread);
}

void CQVMouseHook::Uninstall()
{
    CQVMouseHook* engine = g_engine.Get();
    if (!engine)
        return;
    // The tip goes while the engine is still whole, since destroying a window sends messages that
    // pass through the hooks.
    if (engine->m_tip) {
        engine->m_tip->DestroyWindow();
        engine->m_tip.reset();
    }
    engine->StopWorker();
    // The loop runs over the addresses of the handles, so each one can be nulled after it is
    // unhooked.
    for (HHOOK* hook : {&engine->m_getMsgHook, &engine->m_callWndHook, &engine->m_mouseHook}) {
        if (*hook)
            ::UnhookWindowsHookEx(*hook);
        *hook = nullptr;
    }
    // The slot is emptied before the delete, so GetExisting can't hand out an engine that is being
    // destroyed.
    g_engine.Set(nullptr);
    delete engine;
}

// ---- Hook procedures ------------------------------------------------------------------------------

LRESULT CALLBACK CQVMouseHook::MouseProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Only a message being taken from the queue counts: one that is merely looked at
    // (HC_NOREMOVE) comes again when it is taken, and acting twice would end a gesture twice.
    CQVMouseHook* engine = GetExisting();
    if (code == HC_ACTION && engine && lParam) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        // Returning 1 without calling the next hook keeps the message from its window;
        // OnMouseMessage decides that with its result.
        if (engine->OnMouseMessage(static_cast<UINT>(wParam), info->hwnd, info->pt, info->dwExtraInfo))
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CQVMouseHook::CallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    CQVMouseHook* engine = GetExisting();
    if (code == HC_ACTION && engine && lParam) {
        const auto* info = reinterpret_cast<const CWPSTRUCT*>(lParam);
        engine->OnSentMessage(info->hwnd, info->message, info->wParam, info->lParam);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CQVMouseHook::GetMsgProc(int code, WPARAM wParam, LPARAM lParam)
{
    CQVMouseHook* engine = GetExisting();
    // A message that is only peeked at would be seen again on removal, and one wheel step would
    // then run its command twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && engine && lParam) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (msg->message == WM_MOUSEWHEEL) {
            // A WH_GETMESSAGE hook can change a message but not drop it, so a handled wheel
            // message is turned into WM_NULL, which windows ignore.
            if (engine->OnWheel(*msg))
                msg->message = WM_NULL;
        } else if (msg->message == WM_TOUCH) {
            // WM_TOUCH is posted: it reaches its window through the queue, never as a sent message.
            engine->OnTouchInput(msg->hwnd, msg->wParam, msg->lParam);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- Buttons --------------------------------------------------------------------------------------

bool CQVMouseHook::OnMouseMessage(UINT message, HWND window, POINT point, ULONG_PTR extraInfo)
{
    // True means that the message is swallowed, false that its window gets it as usual.
    if (!m_host)
        return false;
    HWND frame = m_host->GetThreadFrame();
    if (!frame || !::IsWindowEnabled(frame) || (extraInfo & kPenSignature) == kPenSignature) {
        // A box came up while the right button was held: its release ends the gesture, which
        // runs nothing.
        if (message == WM_RBUTTONUP) {
            CancelGesture();
            m_swallowNextRightUp = false;
        }
        return false;
    }
    switch (message) {
    case WM_MOUSEMOVE:
        m_pointer = point;
        AddStrokePoint(point);
        return false;
    case WM_RBUTTONDOWN:
        // A new press: a release that was to be eaten was seen elsewhere, or never came.
        m_swallowNextRightUp = false;
        m_pointer = point;
        // The gesture begins first: BeginGesture stops a scroll that is at rest and drops a
        // pending assignment before StartDragScroll begins a new run.
        BeginGesture(window, point, false);
        StartDragScroll(point);
        return false;
    case WM_LBUTTONDOWN:
        // The press only notes the command and the release runs it. The value is 0 unless the
        // right button is held, so plain left clicks pass through.
        m_pendingAssign = GetLeftAssign();
        return SwallowPress();
    case WM_MBUTTONDOWN:
        m_pendingAssign = GetMiddleAssign(point);
        return SwallowPress();
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        // A press that noted no command went to its window, so its release has to go there too.
        if (!m_pendingAssign)
            return false;
        // The pending command is cleared as it is taken, so one press can't run it twice.
        RunCommand(window, std::exchange(m_pendingAssign, 0), kMouseCommandCode);
        return true;
    case WM_RBUTTONUP: {
        m_pointer = point;
        const int command = EndGesture();
        // Letting go of the right button also drops a left or middle press whose release hasn't
        // come yet.
        m_pendingAssign = 0;
        // EndGesture has already cleared m_gestureActive, so RunCommand leaves
        // m_swallowNextRightUp false and the next right click behaves normally.
        if (command) {
            RunCommand(window, command, kMouseCommandCode);
            return true;
        }
        if (m_swallowNextRightUp) {
            m_swallowNextRightUp = false;
            return true;
        }
        // A drag that scrolled the view opens no context menu; a plain right click does. With drag
        // scrolling turned off no run starts to clear what the last one left.
        return (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::mouseFlag) & QV_MOUSE_FLAG_DRAG_SCROLL) &&
               HasDragScrollMoved();
    }
    default:
        return false;
    }
}

bool CQVMouseHook::SwallowPress()
{
    if (m_pendingAssign)
        return true;
    // With no command bound, a click during a drag scroll serves only to stop it and doesn't reach
    // the window.
    if (IsDragScrollRunning()) {
        StopDragScroll();
        return true;
    }
    return false;
}

void CQVMouseHook::RunCommand(HWND window, int command, WORD code)
{
    // The command is posted, not sent, so the hook returns before the frame acts on it.
    StopDragScroll();
    if (HWND frame = m_host ? m_host->FindFrame(window) : nullptr)
        ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(command, code), 0);
    // The right button may still be down: its release belongs to this command, and further
    // movement draws a new stroke.
    m_swallowNextRightUp = m_gestureActive;
    m_sampler.Restart();
    UpdateGestureDisplay(true);
}

// ---- Gestures -------------------------------------------------------------------------------------

void CQVMouseHook::BeginGesture(HWND window, POINT point, bool touch)
{
    HWND root = ClimbToRoot(window);
    // Gestures start only in windows whose chain ends at a main frame; a press elsewhere changes
    // nothing here.
    if (!HasClassName(root, QV_MAIN_FRAME_CLASS))
        return;
    // This is cleared before SetCapture, because that call notifies the previous holder with
    // WM_CAPTURECHANGED, which must not match m_captured in OnSentMessage and cancel the gesture.
    // A touch gesture takes no capture and leaves it null.
    m_captured = nullptr;
    if (!touch) {
        ::SetCapture(window);
        m_captured = window;
    }
    m_gestureActive = true;
    m_root = root;
    m_sampler.Begin(point);
    m_pendingAssign = 0;
    // A scroll still coasting goes on, so that this press catches it; a resting one stops.
    ::EnterCriticalSection(&m_lock);
    if (m_scroller.GetSpeed() == 0)
        m_running = false;
    ::LeaveCriticalSection(&m_lock);
}

void CQVMouseHook::AddStrokePoint(POINT point)
{
    if (!m_gestureActive)
        return;
    ::EnterCriticalSection(&m_lock);
    // The flag is copied under the lock and the lock is released before the sampler and the
    // display do their work, so it is held only briefly.
    const bool touch = m_touchActive;
    ::LeaveCriticalSection(&m_lock);
    // The tip and the status text are refreshed only when the point gave the stroke a direction,
    // not on every mouse move.
    if (m_sampler.AddPoint(point, ::GetTickCount(), touch) != QV_DIR_NONE)
        UpdateGestureDisplay(false);
}

int CQVMouseHook::EndGesture()
{
    // Returning 0 here makes a right release without a gesture count as a plain click.
    if (!m_gestureActive)
        return 0;
    // Only the capture the gesture took is given back, not one a window took since. The state
    // is cleared first: giving the capture back is seen by the hook as a capture change.
    HWND captured = std::exchange(m_captured, nullptr);
    m_gestureActive = false;
    if (captured && ::GetCapture() == captured)
        ::ReleaseCapture();
    // The lookup only returns the command. OnMouseMessage and OnTouch run it themselves, and
    // OnTouch ignores it when a second finger ends the gesture.
    const int command = FindGesture(Gestures(), m_sampler.GetStroke(), MouseFlag());
    UpdateGestureDisplay(true);
    return command;
}

void CQVMouseHook::CancelGesture()
{
    // Several messages can report the same loss, such as WM_ACTIVATE and WM_ACTIVATEAPP. The first
    // one cancels and the others stop here.
    if (!m_gestureActive)
        return;
    HWND captured = std::exchange(m_captured, nullptr);
    m_gestureActive = false;
    if (captured && ::GetCapture() == captured)
        ::ReleaseCapture();
    // Unlike EndGesture, this looks up no command, and it stops a drag scroll and empties the
    // stroke.
    StopDragScroll();
    m_sampler.Restart();
    UpdateGestureDisplay(true);
}

std::wstring CQVMouseHook::GetCommandName(int command) const { return GetGestureCommandName(m_menu, command); }

void CQVMouseHook::UpdateGestureDisplay(bool end)
{
    // The frame is found through the root noted by BeginGesture, so before the first gesture there
    // is nothing to update.
    HWND frame = m_host && m_root ? m_host->FindFrame(m_root) : nullptr;
    if (!frame)
        return;
    const int flag = MouseFlag();
    // The tip is made on first use and then kept. If creating it fails, m_tip stays empty, the
    // status text still works, and the next update tries again.
    if (!(flag & QV_MOUSE_FLAG_NO_TIP) && !m_tip) {
        auto tip = std::make_unique<CQVGestureTipWnd>();
        if (tip->CreateTip(frame))
            m_tip = std::move(tip);
    }
    ::EnterCriticalSection(&m_lock);
    const POINT at = m_touchActive ? m_touchPoint : m_pointer;
    ::LeaveCriticalSection(&m_lock);
    const std::vector<QV_GESTURE_ITEM> gestures = Gestures();
    // The empty stroke passed to SetText is what starts the tip's fade-out.
    if (end) {
        m_host->ShowGestureStatus(frame, LoadResourceString(IDS_IDLE_MESSAGE));
        if (m_tip)
            m_tip->SetText(at, std::wstring(), gestures, flag);
        return;
    }
    const std::wstring& stroke = m_sampler.GetStroke();
    // When the stroke so far matches no gesture the name is empty, and the status shows the stroke
    // alone.
    const std::wstring name = GetCommandName(FindGesture(gestures, stroke, flag));
    m_host->ShowGestureStatus(frame, FillPlaceholders(LoadResourceString(IDS_QV_GESTURE_STATUS), {stroke, name}));
    if (m_tip)
        m_tip->SetText(at, stroke, gestures, flag);
}

// ---- Assignments ----------------------------------------------------------------------------------

int CQVMouseHook::GetAssign(int slot) const
{
    // This uses m_host unchecked; OnMouseMessage, OnWheel and OnSentMessage test it before they
    // get here.
    const QV_MOUSE_KEYS keys = m_host->GetMouseKeys();
    return CQVSettings::GetInstance()->ReadOptions(
        [&](const CQVOptionSet& o) { return GetMouseAssign(o.mouseAssign, keys, slot); });
}

int CQVMouseHook::GetLeftAssign() const
{
    return m_host->GetMouseKeys().right ? GetAssign(QV_MOUSE_ASSIGN_RIGHT_LCLICK) : 0;
}

int CQVMouseHook::GetMiddleAssign(POINT point) const
{
    // With the right button held, the assignment applies over a tab strip as well; only the plain
    // middle click is left to the strip.
    if (m_host->GetMouseKeys().right)
        return GetAssign(QV_MOUSE_ASSIGN_RIGHT_MCLICK);
    // A tab strip keeps its own middle click.
    if (IsTabStripWindow(::WindowFromPoint(point)))
        return 0;
    return GetAssign(QV_MOUSE_ASSIGN_MCLICK);
}

int CQVMouseHook::GetWheelAssign(POINT point, bool forward) const
{
    // The result has three meanings: a command to run, 0 for nothing bound, or -1 when a tab strip
    // was given the wheel and OnWheel has only to swallow the message.
    const int command = GetAssign(GetWheelSlot(forward, m_host->GetMouseKeys().right));
    if (command != 0 || !(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::tabFlag) & 0x10))
        return command;
    HWND under = ::WindowFromPoint(point);
    RECT rect;
    // The notice carries a pointer: only a strip of this thread may have it, never another
    // program's window that happens to use the class name.
    if (!IsTabStripWindow(under) || !IsCallingThreadWindow(under) || !::GetWindowRect(under, &rect) || !::PtInRect(&rect, point))
        return 0;
    // The notice lives on the stack, which works because SendMessage returns only after the strip
    // has handled it.
    QV_NMTABWHEEL notice{};
    notice.hdr.hwndFrom = under;
    notice.hdr.idFrom = 0;
    notice.hdr.code = static_cast<UINT>(QV_TABN_WHEEL);
    notice.direction = forward ? 1 : 0;
    ::SendMessageW(under, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    return -1;
}

// ---- The wheel ------------------------------------------------------------------------------------

bool CQVMouseHook::OnWheel(const MSG& msg)
{
    // Turning the wheel stops a drag scroll even when one of the checks below leaves the message
    // alone.
    StopDragScroll();
    if (!m_host)
        return false;
    // Behind a modal dialog or box (the frame is disabled) or during a menu or move/size loop
    // the wheel is left to the window that has it: no bound command, no pane behind the box.
    HWND threadFrame = m_host->GetThreadFrame();
    if ((threadFrame && !::IsWindowEnabled(threadFrame)) || m_menuLoop || m_sizeMoveLoop)
        return false;
    // The high word is signed: 0xFF88 is -120, one notch backwards. The coordinates are signed as
    // well, since a monitor left of the primary one has negative x values.
    const short delta = static_cast<short>(HIWORD(msg.wParam));
    const POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    const int command = GetWheelAssign(point, delta >= 0);
    if (command == -1)
        return true;
    HWND under = ::WindowFromPoint(point);
    if (command != 0) {
        // The frame under the pointer is preferred; the one of the window that got the message is
        // the fallback.
        HWND frame = under ? m_host->FindFrame(under) : nullptr;
        if (!frame)
            frame = m_host->FindFrame(msg.hwnd);
        if (!frame)
            return false;
        RunCommand(frame, command, kMouseCommandCode);
        return true;
    }
    // Windows of other threads and programs are left alone, so the wheel then goes wherever the
    // system sent it.
    if (!under || !IsOwnThreadWindow(under))
        return false;
    RECT rect;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE};
    // The pointer has to be in the bottom strip where a horizontal scroll bar lies. With the
    // window's bottom at 800 and a bar 17 high, that is y from 783 to 799. A page smaller than the
    // range means that there is something to scroll.
    if (::GetWindowRect(under, &rect) && point.y >= rect.bottom - ::GetSystemMetrics(SM_CYHSCROLL) &&
        point.y < rect.bottom && ::GetScrollInfo(under, SB_HORZ, &info) && static_cast<int>(info.nPage) < info.nMax) {
        ::PostMessageW(under, WM_HSCROLL, delta <= 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
        ::PostMessageW(under, WM_HSCROLL, SB_ENDSCROLL, 0);
        return true;
    }
    // The wheel goes to the window under the pointer instead of the one with the focus. The posted
    // copy passes through GetMsgProc again, but now names that window itself, so it isn't
    // forwarded a second time.
    if (under != msg.hwnd) {
        ::PostMessageW(under, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(point.x, point.y));
        return true;
    }
    return false;
}

// ---- Sent messages and touch ----------------------------------------------------------------------

void CQVMouseHook::OnSentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // CallWndProc sees these sent messages before their window does. OnWheel reads the two flags
    // and keeps out while either loop runs.
    case WM_ENTERMENULOOP: m_menuLoop = true; return;
    case WM_EXITMENULOOP: m_menuLoop = false; return;
    case WM_ENTERSIZEMOVE: m_sizeMoveLoop = true; return;
    case WM_EXITSIZEMOVE: m_sizeMoveLoop = false; return;
    // A gesture whose release may never come: the capture went elsewhere, a mode was cancelled,
    // or the frame or the program lost the activation.
    case WM_CAPTURECHANGED:
        // The lParam names the window that gains the capture. EndGesture and CancelGesture clear
        // m_captured before they release it, so a release of their own doesn't come back here as a
        // cancel.
        if (m_gestureActive && window == m_captured && reinterpret_cast<HWND>(lParam) != window)
            CancelGesture();
        return;
    case WM_CANCELMODE:
        CancelGesture();
        return;
    case WM_ACTIVATE:
        // Only the frame the gesture began in counts; another window losing the activation doesn't
        // end it.
        if (LOWORD(wParam) == WA_INACTIVE && m_gestureActive && window == m_root)
            CancelGesture();
        return;
    case WM_ACTIVATEAPP:
        if (!wParam)
            CancelGesture();
        return;
    default:
        break;
    }
    if (message == WM_TOUCH) {
        OnTouchInput(window, wParam, lParam);
    } else if (message == WM_QV_VIEW_MOUSE && m_host) {
        // The command is posted directly and not through RunCommand, so a gesture or drag scroll
        // in progress isn't disturbed.
        if (const int command = GetAssign(QV_MOUSE_ASSIGN_TRIPLECLICK))
            if (HWND frame = m_host->FindFrame(window))
                ::PostMessageW(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
    }
}

void CQVMouseHook::OnTouchInput(HWND window, WPARAM wParam, LPARAM lParam)
{
    using GetTouchInputInfoFn = BOOL(WINAPI*)(HTOUCHINPUT, UINT, PTOUCHINPUT, int);
    // The function is looked up at run time, and on a system without it touch input is just
    // ignored. GetModuleHandle adds no reference, so nothing has to be freed.
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto getInfo = user32 ? reinterpret_cast<GetTouchInputInfoFn>(
                                reinterpret_cast<void*>(::GetProcAddress(user32, "GetTouchInputInfo")))
                          : nullptr;
    const UINT count = LOWORD(wParam);
    if (!getInfo || count == 0)
        return;
    std::vector<TOUCHINPUT> raw(count);
    if (!getInfo(reinterpret_cast<HTOUCHINPUT>(lParam), count, raw.data(), sizeof(TOUCHINPUT)))
        return;
    std::vector<TouchPoint> inputs;
    // Touch coordinates come in hundredths of a pixel: 12345 becomes 123.
    for (const TOUCHINPUT& input : raw)
        inputs.push_back({POINT{input.x / 100, input.y / 100}, input.dwFlags});
    OnTouch(window, inputs);
}

void CQVMouseHook::OnTouch(HWND window, const std::vector<TouchPoint>& inputs)
{
    // The pinch distance is valid only while exactly two fingers are down, so a later pinch starts
    // from a fresh reference.
    if (inputs.size() != 2)
        m_lastPinch = -1;
    if (inputs.size() == 1) {
        const POINT point = inputs[0].point;
        const DWORD flags = inputs[0].flags;
        ::EnterCriticalSection(&m_lock);
        // The point is stored before the phase is examined, so the gesture display has the current
        // place even on the first contact.
        m_touchPoint = point;
        const bool active = m_touchActive;
        ::LeaveCriticalSection(&m_lock);
        if (!active && (flags & TOUCHEVENTF_DOWN)) {
            ::EnterCriticalSection(&m_lock);
            // The flag is set before BeginGesture, so AddStrokePoint and the display already treat
            // what follows as touch.
            m_touchActive = true;
            ::LeaveCriticalSection(&m_lock);
            m_touchReference = point;
            BeginGesture(window, point, true);
            StartDragScroll(point);
        } else if (flags & TOUCHEVENTF_UP) {
            ::EnterCriticalSection(&m_lock);
            m_touchActive = false;
            ::LeaveCriticalSection(&m_lock);
            if (m_gestureActive) {
                // The finger's release ends the stroke as the right button's does, but the command
                // is posted with code 0 and no press or release has to be swallowed.
                const int command = EndGesture();
                HWND frame = m_host ? m_host->FindFrame(window) : nullptr;
                if (command && frame)
                    ::PostMessageW(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
            }
        } else if ((flags & TOUCHEVENTF_MOVE) && IsDragScrollRunning()) {
            AddStrokePoint(point);
            if (std::abs(m_touchReference.x - point.x) > kTouchColumnStep) {
                ::EnterCriticalSection(&m_lock);
                // The view is copied under the lock and the message is posted after the lock is
                // released.
                const QV_DRAG_VIEW view = m_view;
                ::LeaveCriticalSection(&m_lock);
                ::PostMessageW(view.window, WM_QV_SMOOTH_SCROLL, 0,
                               static_cast<LPARAM>((m_touchReference.x - point.x) / view.cellWidth));
                // The reference moves along, so the next message covers only the new distance.
                // Once past the step, a finger 40 pixels left of the reference with cells 8 wide
                // sends 5 columns; to the right the count is negative.
                m_touchReference.x = point.x;
            }
        }
    } else if (inputs.size() == 2) {
        // A second finger turns the touch into a pinch: the scroll stops and the stroke drawn so
        // far runs no command, because the result is ignored.
        StopDragScroll();
        EndGesture();
        const double dx = double(inputs[0].point.x) - inputs[1].point.x;
        const double dy = double(inputs[0].point.y) - inputs[1].point.y;
        // This is the straight distance between the fingers: 300 across and 400 down give 500.
        const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        // The first two-finger message only sets the reference, so putting the second finger down
        // changes no font size.
        if (m_lastPinch == -1) {
            m_lastPinch = distance;
        } else if (std::abs(distance - m_lastPinch) > kPinchStep) {
            if (HWND frame = m_host ? m_host->FindFrame(window) : nullptr)
                ::PostMessageW(frame, WM_COMMAND, distance < m_lastPinch ? kFontSmaller : kFontLarger, 0);
            // The reference moves only after a step was sent, so slow movement adds up until it
            // passes kPinchStep, and a long pinch gives several steps.
            m_lastPinch = distance;
        }
    }
}
