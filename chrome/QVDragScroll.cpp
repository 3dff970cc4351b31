// Right-button drag scrolling: the integrator and its paced loop.
#include "chrome/QVDragScroll.h"

#include <cmath>

namespace {

// Turns pointer looks into whole rows to scroll. The loop drains messages, takes a look and hands
// it to the integrator through the port, while speed, inertia and the sub-row remainder carry over
// between steps. Begin must come before the first Step, because movement is measured from the
// position stored last.
constexpr DWORD kStepMs = 10;
// The inertia's decay per released step, a single-precision constant widened to double.
constexpr double kDecay = static_cast<double>(0.98f);

}  // namespace

void QVDragScroller::Begin(LONG y, bool held)
{
    m_prevY = y;
    m_prevHeld = held;
    m_inertia = m_newer = m_older = 0;
}

int QVDragScroller::TakeRows(double amount, int charHeight)
{
    const int height = charHeight < 1 ? 1 : charHeight;
    // The remainder keeps the amount's sign: -50 pixels at 20 per row give -2 rows and leave -10.
    const int rows = static_cast<int>(amount / height);  // toward zero
    m_remainder = amount - double(rows) * height;
    return rows;
}

int QVDragScroller::Step(LONG y, bool held, int charHeight, bool* last)
{
    *last = false;
    int rows = 0;
    if (held) {
        if (!m_prevHeld) {
            // Pressed again while coasting: the press catches the inertia.
            m_speed = m_inertia = m_newer = m_older = 0;
        } else {
            const double movement = double(m_prevY) - y;
            if ((m_speed < 0 && movement > 0) || (m_speed > 0 && movement < 0)) {
                m_speed = movement;
                m_inertia = m_newer = m_older = 0;
            } else {
                m_speed += movement;
                m_older = m_newer;
                m_newer = movement;
            }
        }
        // Halving after adding spreads a movement over later steps: a steady 10 pixels gives 5,
        // 7.5, 8.75 and nears 10.
        m_speed *= 0.5;
        rows = TakeRows(m_speed + m_remainder, charHeight);
        if (std::fabs(m_speed) > 0.1)
            m_moved = true;
    } else {
        // The older movement stands in when the pointer was still at the last held step.
        if (m_prevHeld)
            m_inertia = m_newer != 0 ? m_newer : m_older;
        m_inertia *= kDecay;
        rows = TakeRows(m_inertia * 0.5 + m_remainder, charHeight);
        if (std::fabs(m_inertia) < kInertiaStop)
            *last = true;
        else
            m_moved = true;
    }
    m_prevY = y;
    m_prevHeld = held;
    return rows;
}

void RunDragScrollLoop(IQVDragScrollPort& port)
{
    port.Begin(port.Read());
    DWORD lastStep = 0;
    bool stepped = false;
    for (;;) {
        const DWORD tick = port.GetTick();
        if (port.PumpMessage())
            continue;
        if (!port.IsRunning())
            break;
        // The unsigned difference survives a tick wrap; the first step does not wait.
        if (stepped && tick - lastStep < kStepMs) {
            port.Sleep(1);
            continue;
        }
        const QV_DRAG_SAMPLE sample = port.Read();
        if (!sample.touch && sample.leftDown)
            break;
        int rows = 0;
        bool last = false;
        if (!port.Step(sample, &rows, &last))
            break;
        // Posted before the check of last, since the final step can still yield rows.
        if (rows != 0)
            port.PostRows(rows);
        if (last)
            break;
        port.Sleep(1);
        lastStep = tick;
        stepped = true;
    }
}
