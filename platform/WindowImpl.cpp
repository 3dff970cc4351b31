// WindowImpl: class registration, binding a window to its object, and message routing.
#include "platform/WindowImpl.h"
#include "platform/CallbackException.h"
#include "platform/DispatchState.h"
#include "platform/ModuleInstance.h"
#include "platform/ThreadLocal.h"
#include "platform/WideFormat.h"
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
// Which object a window is bound to. A window property would do, but reading one costs a
// round trip to the window server on some systems, for every message.
SRWLOCK g_bindingLock = SRWLOCK_INIT;

std::unordered_map<HWND, WindowImplRoot*>& Bindings()
{
    // Never destroyed: windows may still get messages while statics are torn down.
    static auto* bindings = new std::unordered_map<HWND, WindowImplRoot*>();
    return *bindings;
}

struct RegisteredClass {
    ATOM atom;
    WNDPROC defaultProc;
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, RegisteredClass>& Registry()
{
    static std::map<std::wstring, RegisteredClass> classes;
    return classes;
}
}  // namespace

ATOM platform::RegisterWindowClass(const WindowClassSpec& spec, const void* owner,
                                   WNDPROC startProc, WNDPROC* defaultProc)
{
    std::wstring name;
    if (spec.name && *spec.name) {
        name = spec.name;
    } else {
        name = FormatText(L"Vemo:%p", owner);
    }
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto found = Registry().find(name);
    if (found != Registry().end()) {
        *defaultProc = found->second.defaultProc;
        return found->second.atom;
    }
    HINSTANCE inst = platform::ThisModule();
    WNDCLASSEXW wc{sizeof(wc)};
    WNDPROC def = ::DefWindowProcW;
    if (spec.superclassOf) {
        if (!::GetClassInfoExW(inst, spec.superclassOf, &wc)
            && !::GetClassInfoExW(nullptr, spec.superclassOf, &wc))
            return 0;
        def = wc.lpfnWndProc;
        wc.cbSize = sizeof(wc);
    } else {
        wc.style = spec.style;
        wc.hCursor = spec.cursor ? ::LoadCursorW(nullptr, spec.cursor) : nullptr;
        wc.hbrBackground = spec.background ? (HBRUSH)(INT_PTR)spec.background : nullptr;
        wc.hIcon = spec.icon;
        wc.hIconSm = spec.iconSmall;
        if (!wc.hIcon && spec.iconId) {
            wc.hIcon = (HICON)::LoadImageW(inst, MAKEINTRESOURCEW(spec.iconId), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED);
            wc.hIconSm = (HICON)::LoadImageW(inst, MAKEINTRESOURCEW(spec.iconId), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXSMICON),
                                             ::GetSystemMetrics(SM_CYSMICON), LR_SHARED);
        }
    }
    wc.lpfnWndProc = startProc;
    wc.hInstance = inst;
    wc.lpszClassName = name.c_str();
    ATOM atom = ::RegisterClassExW(&wc);
    if (!atom)
        return 0;  // also when a class of that name came from elsewhere: we cannot bind to it
    Registry()[name] = RegisteredClass{atom, def};
    *defaultProc = def;
    return atom;
}

namespace {
platform::ThreadValue<WindowImplRoot*> g_pendingObject;
}

WindowImplRoot* WindowImplRoot::GetPendingObject() { return g_pendingObject.Get(); }
void WindowImplRoot::SetPendingObject(WindowImplRoot* object) { g_pendingObject.Set(object); }

WindowImplRoot::~WindowImplRoot()
{
    // An object deleted before its window: leave the window to default processing rather
    // than to a dangling object.
    if (m_hWnd && FromHandle(m_hWnd) == this)
        Unbind(m_hWnd);
}

WindowImplRoot* WindowImplRoot::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    ::AcquireSRWLockShared(&g_bindingLock);
    auto it = Bindings().find(hWnd);
    WindowImplRoot* found = it == Bindings().end() ? nullptr : it->second;
    ::ReleaseSRWLockShared(&g_bindingLock);
    return found;
}

HWND WindowImplRoot::CreateImpl(LPCWSTR className, HWND hWndParent, const RECT* rect,
                                LPCWSTR windowName, DWORD style, DWORD exStyle,
                                UINT_PTR idOrMenu, void* createParam)
{
    if (m_hWnd)
        return nullptr;  // one object, one window
    m_destroyed = false;
    WindowImplRoot* saved = GetPendingObject();
    SetPendingObject(this);
    Window w;
    w.Create(className, hWndParent, rect, windowName, style, exStyle, idOrMenu, createParam);
    // A failed creation may never have sent a message: do not let the next window take us.
    SetPendingObject(saved);
    return w.m_hWnd ? m_hWnd : nullptr;
}

void WindowImplRoot::Bind(HWND hWnd)
{
    m_hWnd = hWnd;
    m_destroyed = false;
    ::AcquireSRWLockExclusive(&g_bindingLock);
    Bindings()[hWnd] = this;
    ::ReleaseSRWLockExclusive(&g_bindingLock);
}

void WindowImplRoot::Unbind(HWND hWnd)
{
    if (m_subclassedProc) {
        if ((WNDPROC)::GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == &WindowProc)
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)m_subclassedProc);
        m_subclassedProc = nullptr;
        m_defaultProc = ::DefWindowProcW;
    }
    ::AcquireSRWLockExclusive(&g_bindingLock);
    auto it = Bindings().find(hWnd);
    if (it != Bindings().end() && it->second == this)
        Bindings().erase(it);
    ::ReleaseSRWLockExclusive(&g_bindingLock);
    m_hWnd = nullptr;
}

LRESULT CALLBACK WindowImplRoot::StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowImplRoot* self = FromHandle(hWnd);
    if (!self) {
        self = GetPendingObject();
        SetPendingObject(nullptr);
        if (!self)
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        self->Bind(hWnd);
        // From here on the window calls WindowProc directly.
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)&WindowProc);
    }
    return self->RouteMessage(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK WindowImplRoot::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowImplRoot* self = FromHandle(hWnd);
    if (!self)
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    return self->RouteMessage(hWnd, uMsg, wParam, lParam);
}

BOOL WindowImplRoot::BeginDispatch(const MSG& msg, const MSG*& savedMsg, LRESULT& result)
{
    savedMsg = m_pCurrentMsg;
    m_pCurrentMsg = &msg;
    ++m_depth;
    platform::EnterThreadDispatch();
    result = 0;
    try {
        return ProcessWindowMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam, result, 0);
    } catch (...) {
        platform::KeepCallbackException();  // thrown again by the message loop or by DoModal
        result = 0;
        return TRUE;
    }
}

void WindowImplRoot::EndDispatch(HWND hWnd, UINT uMsg, const MSG* savedMsg)
{
    if (uMsg == WM_NCDESTROY)
        m_destroyed = true;
    --m_depth;
    platform::LeaveThreadDispatch();
    m_pCurrentMsg = savedMsg;
    if (m_destroyed && m_depth == 0)
        FinishWindow(hWnd);  // may delete this
}

LRESULT WindowImplRoot::RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    const MSG* savedMsg = nullptr;
    LRESULT result = 0;
    BOOL handled = BeginDispatch(msg, savedMsg, result);
    if (!handled || uMsg == WM_NCDESTROY) {
        // The system's own clean-up runs after the map's, whatever the map answered.
        LRESULT def = DefWindowProc(uMsg, wParam, lParam);
        if (!handled)
            result = def;
    }
    EndDispatch(hWnd, uMsg, savedMsg);  // may delete this: only locals below
    return result;
}

void WindowImplRoot::FinishWindow(HWND hWnd)
{
    m_destroyed = false;
    Unbind(hWnd);
    OnFinalMessage(hWnd);  // last: it may delete this
}

LRESULT WindowImplRoot::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcW(m_defaultProc, m_hWnd, uMsg, wParam, lParam);
}

LRESULT WindowImplRoot::DefWindowProc()
{
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

BOOL WindowImplRoot::SubclassWindow(HWND hWnd)
{
    if (m_hWnd || !::IsWindow(hWnd) || FromHandle(hWnd)
        || ::GetWindowThreadProcessId(hWnd, nullptr) != ::GetCurrentThreadId())
        return FALSE;
    WNDPROC old = (WNDPROC)::GetWindowLongPtrW(hWnd, GWLP_WNDPROC);
    if (!old)
        return FALSE;
    Bind(hWnd);
    m_subclassedProc = old;
    m_defaultProc = old;
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)&WindowProc);
    return TRUE;
}

HWND WindowImplRoot::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd || !m_subclassedProc)
        return nullptr;
    if ((WNDPROC)::GetWindowLongPtrW(hWnd, GWLP_WNDPROC) != &WindowProc)
        return nullptr;  // someone subclassed over us; pulling out now would cut them off
    Unbind(hWnd);
    return hWnd;
}
