// Right-button drag scrolling: the integrator that turns pointer movement into whole rows (speed
// halved each step, inertia after the release), and the paced loop that drives it on a worker.
// Plain arithmetic; the loop reaches the pointer, the clock and the view through a port.
#pragma once
#include <windows.h>

// One look at the pointer.
struct QV_DRAG_SAMPLE {
    LONG y = 0;             // the cursor's or the finger's screen y
    bool held = false;      // the right button is down, or a finger is down
    bool leftDown = false;  // the left button is down (never with a finger)
    bool touch = false;     // a finger drives the scroll
};

// Thread: no lock of its own; the owner guards it (CQVMouseHook: its lock).
class QVDragScroller {
public:
    static constexpr double kInertiaStop = 4.0;

    // A new run is asked for: no remainder, nothing moved yet.
    void Start()
    {
        m_remainder = 0;
        m_moved = false;
    }
    // The run's first look: where the pointer is and whether it is held; no inertia yet.
    void Begin(LONG y, bool held);
    // One step. Returns the rows to scroll (positive when the pointer moved up); *last is set
    // when the inertia has run out.
    int Step(LONG y, bool held, int charHeight, bool* last);
    // Stopped from outside: no speed and no remainder are left.
    void Stop() { m_speed = m_remainder = 0; }

    double GetSpeed() const { return m_speed; }
    double GetRemainder() const { return m_remainder; }
    double GetInertia() const { return m_inertia; }
    bool HasMoved() const { return m_moved; }

private:
    // Whole rows of the amount; the rest of it stays for the next step.
    int TakeRows(double amount, int charHeight);

    double m_speed = 0;      // smoothed movement per held step, pixels
    double m_remainder = 0;  // pixels not yet scrolled, less than a row
    double m_inertia = 0;    // movement per released step, pixels
    double m_newer = 0;      // the last two held movements, newer first
    double m_older = 0;
    LONG m_prevY = 0;
    bool m_prevHeld = false;
    bool m_moved = false;    // the view moved noticeably: the right release opens no menu
};

// What the loop needs from its surroundings.
class IQVDragScrollPort {
public:
    virtual DWORD GetTick() = 0;
    // Dispatches one message waiting in the calling thread's queue; false when none waited.
    virtual bool PumpMessage() = 0;
    virtual void Sleep(DWORD ms) = 0;
    virtual bool IsRunning() = 0;
    virtual QV_DRAG_SAMPLE Read() = 0;
    // Begin and Step on the shared integrator, under its owner's lock. Step answers false when the
    // run was stopped meanwhile (nothing stepped).
    virtual void Begin(const QV_DRAG_SAMPLE& sample) = 0;
    virtual bool Step(const QV_DRAG_SAMPLE& sample, int* rows, bool* last) = 0;
    virtual void PostRows(int rows) = 0;

protected:
    ~IQVDragScrollPort() = default;
};

// One run: at most one step per 10 ms with 1 ms sleeps between looks, until the run is stopped,
// the left button is pressed (without a finger) or the inertia runs out.
void RunDragScrollLoop(IQVDragScrollPort& port);
