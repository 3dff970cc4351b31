// CQVMouseHook: the mouse engine of one UI thread: right-button gestures drawn as arrows and run as
// commands, commands bound to buttons and the wheel by modifier keys, the wheel sent to the window
// under the pointer, touch strokes and pinch zoom, and right-button drag scrolling on a worker.
// It watches the thread's input through three thread hooks, needing no window's cooperation.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "chrome/IQVMouseHookHost.h"
#include "chrome/QVDragScroll.h"
#include "chrome/QVGestureStroke.h"

class CQVGestureTipWnd;

// Threads: one engine per UI thread, reached only through GetInstance on that thread (a
// per-thread slot: no engine is shared, and no table of engines exists for two threads to
// touch). Everything below belongs to that thread, except the drag-scroll state marked "lock":
// the drag-scroll worker reads and writes it, and both threads take m_lock for it. The worker
// never touches a window; it posts steps to the view. Uninstall stops the worker and waits for
// its end before the engine is freed.
class CQVMouseHook {
public:
    // Extra information the system gives mouse messages it makes from pen and touch input.
    static constexpr ULONG_PTR kPenSignature = 0xFF515700;
    // WM_COMMAND's high word for commands of mouse assignments and right-button gestures.
    static constexpr WORD kMouseCommandCode = 0x10;
    // Pinch: font commands per step of more than 10 pixels.
    static constexpr int kPinchStep = 10;
    static constexpr UINT kFontLarger = 33046;
    static constexpr UINT kFontSmaller = 33047;
    // Touch: a horizontal scroll step once the finger moved more than this sideways.
    static constexpr int kTouchColumnStep = 16;

    // The calling thread's engine, made on first use.
    static CQVMouseHook* GetInstance();
    // The calling thread's engine when it has one; null otherwise.
    static CQVMouseHook* GetExisting();

    // Sets the three hooks for the calling thread (once) and loads the menu that names commands.
    // The host is not owned and must outlive the engine.
    void Install(IQVMouseHookHost* host);
    // The calling thread's engine: the tip goes, drag scrolling stops and its worker is waited
    // for, the hooks are removed and the engine is freed. Nothing when the thread has none.
    static void Uninstall();
    bool IsInstalled() const { return m_mouseHook != nullptr; }

    // ---- What the hooks hand over (also the entry points of tests) ----
    // A mouse message about to reach a window; true when it is swallowed.
    bool OnMouseMessage(UINT message, HWND window, POINT screenPoint, ULONG_PTR extraInfo);
    // A wheel message taken from the queue; true when it is swallowed.
    bool OnWheel(const MSG& msg);
    // A message sent to a window of the thread (the view's triple click, touch input).
    void OnSentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Touch points already read from a WM_TOUCH (screen pixels).
    struct TouchPoint {
        POINT point;
        DWORD flags;  // TOUCHEVENTF_DOWN, _MOVE, _UP
    };
    void OnTouch(HWND window, const std::vector<TouchPoint>& inputs);

    // ---- State, for the frame and for tests ----
    bool IsGestureActive() const { return m_gestureActive; }
    const std::wstring& GetStroke() const { return m_sampler.GetStroke(); }
    bool IsDragScrollRunning() const;
    bool HasDragScrollMoved() const;
    CQVGestureTipWnd* GetTip() const { return m_tip.get(); }
    // The name a command shows in the status bar and the tip: "[ caption ]", or empty.
    std::wstring GetCommandName(int command) const;

    // Drag scrolling (also stopped by commands, the wheel and presses).
    void StartDragScroll(POINT screenPoint);
    void StopDragScroll();

private:
    CQVMouseHook();
    ~CQVMouseHook();
    CQVMouseHook(const CQVMouseHook&) = delete;
    CQVMouseHook& operator=(const CQVMouseHook&) = delete;

    static LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CallWndProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK GetMsgProc(int code, WPARAM wParam, LPARAM lParam);
    static unsigned __stdcall SmoothScrollThreadProc(void* self);
    class WorkerPort;

    void BeginGesture(HWND window, POINT point, bool touch);
    void AddStrokePoint(POINT point);
    int EndGesture();
    // Ends a gesture without running anything (its release may never come).
    void CancelGesture();
    void RunCommand(HWND window, int command, WORD code);
    void UpdateGestureDisplay(bool end);
    bool SwallowPress();
    void OnTouchInput(HWND window, WPARAM wParam, LPARAM lParam);

    int GetAssign(int slot) const;
    int GetLeftAssign() const;
    int GetMiddleAssign(POINT point) const;
    // -1 when a tab strip took the turn.
    int GetWheelAssign(POINT point, bool forward) const;
    void StopWorker();

    IQVMouseHookHost* m_host = nullptr;
    HHOOK m_mouseHook = nullptr;
    HHOOK m_callWndHook = nullptr;
    HHOOK m_getMsgHook = nullptr;
    HMENU m_menu = nullptr;  // the main menu, to name commands

    // Gesture state (UI thread).
    bool m_swallowNextRightUp = false;  // a command ran during the gesture: its right release is eaten
    bool m_gestureActive = false;
    HWND m_root = nullptr;              // the main frame window of the gesture
    HWND m_captured = nullptr;          // the window the gesture captured the mouse to
    QVStrokeSampler m_sampler;
    POINT m_pointer{0, 0};              // the pointer at the last mouse message
    int m_pendingAssign = 0;            // bound to a left or middle press, run at its release
    POINT m_touchReference{0, 0};       // x of the last horizontal touch scroll step
    int m_lastPinch = -1;
    bool m_menuLoop = false;            // a menu of the thread is open
    bool m_sizeMoveLoop = false;        // a window of the thread is being moved or sized
    std::unique_ptr<CQVGestureTipWnd> m_tip;

    // Drag scrolling.
    mutable CRITICAL_SECTION m_lock;
    QVDragScroller m_scroller;          // lock
    bool m_running = false;             // lock
    bool m_touchActive = false;         // lock (written by the UI thread only)
    POINT m_touchPoint{0, 0};           // lock (written by the UI thread only)
    QV_DRAG_VIEW m_view;                // lock
    unsigned m_run = 0;                 // lock: counts the runs asked for; a run ends only itself
    HANDLE m_thread = nullptr;          // UI thread; made on first use, with the two events
    HANDLE m_startEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
};
