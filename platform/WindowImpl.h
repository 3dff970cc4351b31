// WindowImpl: a C++ object bound to a window it created or subclassed, whose messages go
// through the object's message map; WindowClassSpec says how its window class is registered.
#pragma once
#include "platform/MessageMap.h"
#include "platform/Window.h"

// How a window class is registered. A null name gets a generated one; superclassOf names a
// system or other class whose procedure handles what the map leaves.
struct WindowClassSpec {
    LPCWSTR name = nullptr;
    UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    int background = COLOR_WINDOW + 1;  // system colour index + 1, or 0 for none
    LPCWSTR cursor = IDC_ARROW;         // a system cursor, or null
    LPCWSTR superclassOf = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    int iconId = 0;  // an icon resource of the program, loaded large and small when icon is null
};

// Declares the class a WindowImpl registers for its windows.
#define VM_DECLARE_WND_CLASS(className)                                                      \
    static WindowClassSpec GetWindowClassSpec()                                              \
    {                                                                                        \
        WindowClassSpec spec;                                                                \
        spec.name = className;                                                               \
        return spec;                                                                         \
    }

#define VM_DECLARE_WND_CLASS_EX(className, classStyle, bkgnd)                                \
    static WindowClassSpec GetWindowClassSpec()                                              \
    {                                                                                        \
        WindowClassSpec spec;                                                                \
        spec.name = className;                                                               \
        spec.style = classStyle;                                                             \
        spec.background = bkgnd;                                                             \
        return spec;                                                                         \
    }

#define VM_DECLARE_WND_SUPERCLASS(className, originalClass)                                  \
    static WindowClassSpec GetWindowClassSpec()                                              \
    {                                                                                        \
        WindowClassSpec spec;                                                                \
        spec.name = className;                                                               \
        spec.superclassOf = originalClass;                                                   \
        return spec;                                                                         \
    }

namespace platform {
// Registers the class once per process; gives back its atom and the procedure that handles
// what the map leaves (the original class's for a superclass). 0 when registration failed.
ATOM RegisterWindowClass(const WindowClassSpec& spec, const void* owner, WNDPROC startProc,
                         WNDPROC* defaultProc);
}  // namespace platform

// The non-template part: binding, routing, default processing and the final message.
class WindowImplRoot : public Window, public MessageMap {
public:
    WindowImplRoot() = default;
    ~WindowImplRoot() override;
    WindowImplRoot(const WindowImplRoot&) = delete;
    WindowImplRoot& operator=(const WindowImplRoot&) = delete;

    // Routes an existing window's messages through this object until it is destroyed or
    // unsubclassed. Fails for a null handle, a window of another thread or one already bound.
    BOOL SubclassWindow(HWND hWnd);
    // Gives the window its previous procedure back; null when it cannot (another procedure
    // was put over ours since).
    HWND UnsubclassWindow();

    // The object bound to a window, or null.
    static WindowImplRoot* FromHandle(HWND hWnd);
    // The procedure bound windows run, to tell whether a window's procedure is still ours.
    static WNDPROC GetWindowProc() { return &WindowProc; }

    // Processing for what the map leaves: the class's own procedure or DefWindowProc.
    virtual LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc();  // for the message being processed
    // Called after the window is gone (its handle is already cleared); may delete this.
    virtual void OnFinalMessage(HWND /*hWnd*/) {}

    // The message being processed, for handlers that want the whole record.
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

protected:
    HWND CreateImpl(LPCWSTR className, HWND hWndParent, const RECT* rect, LPCWSTR windowName,
                    DWORD style, DWORD exStyle, UINT_PTR idOrMenu, void* createParam);

    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // One message's pass through the map, shared by windows and dialogs: the message is the
    // current one until EndDispatch, and an exception from a handler is kept for the message loop
    // (it must not cross the system's frames), the message counting as handled. The nesting depth
    // stays raised until EndDispatch, so a window destroyed in a nested call is finished only by
    // the outermost one.
    BOOL BeginDispatch(const MSG& msg, const MSG*& savedMsg, LRESULT& result);
    // Ends what BeginDispatch began; may delete this (only locals may be used after it).
    void EndDispatch(HWND hWnd, UINT uMsg, const MSG* savedMsg);
    void Bind(HWND hWnd);
    void Unbind(HWND hWnd);
    // Ends the binding after WM_NCDESTROY, once no handler of this object is on the stack.
    void FinishWindow(HWND hWnd);

    // The object waiting for its window's first message, per thread (set around creation).
    static WindowImplRoot* GetPendingObject();
    static void SetPendingObject(WindowImplRoot* object);

    WNDPROC m_defaultProc = ::DefWindowProcW;
    WNDPROC m_subclassedProc = nullptr;  // the procedure we replaced when subclassing
    const MSG* m_pCurrentMsg = nullptr;
    int m_depth = 0;           // nesting of RouteMessage calls on the stack
    bool m_destroyed = false;  // WM_NCDESTROY seen; final clean-up when m_depth drops to 0
};

// T derives from WindowImpl<T> and declares its class with VM_DECLARE_WND_CLASS (or takes the
// generated one) and its map with VM_BEGIN_MSG_MAP.
template <class T, class TBase = WindowImplRoot>
class WindowImpl : public TBase {
public:
    static WindowClassSpec GetWindowClassSpec() { return WindowClassSpec(); }

    // One address per window type, for naming a class that declares no name.
    static const void* ClassKey()
    {
        static const char key = 0;
        return &key;
    }

    // style 0 means a visible child for a parent, else an overlapped top-level window;
    // rect null means the system's default position for a top-level window, else empty.
    HWND Create(HWND hWndParent, const RECT* rect = nullptr, LPCWSTR windowName = nullptr,
                DWORD style = 0, DWORD exStyle = 0, UINT_PTR idOrMenu = 0,
                void* createParam = nullptr)
    {
        ATOM atom = platform::RegisterWindowClass(T::GetWindowClassSpec(), ClassKey(),
                                                  &WindowImplRoot::StartWindowProc,
                                                  &this->m_defaultProc);
        if (!atom)
            return nullptr;
        if (style == 0)
            style = hWndParent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
                               : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        return this->CreateImpl(MAKEINTATOM(atom), hWndParent, rect, windowName, style, exStyle,
                                idOrMenu, createParam);
    }
};
