// Right-button drag scrolling's integrator and paced loop, driven by a script of pointer looks
// on a clock that moves only when the loop sleeps: rows from held movement (halved speed, the
// remainder carried), reversal, inertia after the release, catching it, and the ways a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chrome/QVDragScroll.h"

namespace {

QV_DRAG_SAMPLE Held(LONG y) { return QV_DRAG_SAMPLE{y, true, false, false}; }
QV_DRAG_SAMPLE Released(LONG y) { return QV_DRAG_SAMPLE{y, false, false, false}; }

// The first look starts the run; each later look is one step; the last look repeats.
class ScriptPort final : public IQVDragScrollPort {
public:
    ScriptPort(std::vector<QV_DRAG_SAMPLE> looks, int charHeight) : m_looks(std::move(looks)), m_charHeight(charHeight) {}

    DWORD GetTick() override { return m_tick; }
    bool PumpMessage() override { return false; }
    void Sleep(DWORD ms) override { m_tick += ms; }
    bool IsRunning() override { return running && (stopAfter < 0 || static_cast<int>(rows.size()) < stopAfter); }
    QV_DRAG_SAMPLE Read() override { return m_looks[std::min(m_next++, m_looks.size() - 1)]; }
    void Begin(const QV_DRAG_SAMPLE& s) override { scroller.Begin(s.y, s.held); }
    bool Step(const QV_DRAG_SAMPLE& s, int* r, bool* last) override
    {
        *r = scroller.Step(s.y, s.held, m_charHeight, last);
        rows.push_back(*r);
        ticks.push_back(m_tick);
        return true;
    }
    void PostRows(int r) override { posted.push_back(r); }

    QVDragScroller scroller;
    bool running = true;
    int stopAfter = -1;  // steps after which the run is stopped from outside
    std::vector<int> rows;  // every step's rows, 0 included
    std::vector<int> posted;
    std::vector<DWORD> ticks;

private:
    std::vector<QV_DRAG_SAMPLE> m_looks;
    size_t m_next = 0;
    int m_charHeight;
    DWORD m_tick = 0xFFFFFFF0;  // the clock wraps during the run
};

TEST(DragScroll, HeldMovementToRows)
{
    struct Case {
        const char* name;
        int charHeight;
        std::vector<LONG> ys;  // held looks, the first starting the run
        std::vector<int> rows;
    } cases[] = {
        // Speeds 5, 7.5, 8.75: amounts 5, 12.5, 21.25 against 16-pixel rows.
        {"less than a row waits for the remainder", 16, {500, 490, 480, 470}, {0, 0, 1}},
        {"moving down scrolls back", 4, {500, 516, 532}, {-2, -3}},
        // Speeds 10, 15, then the reversal: -8 halved.
        {"a reversal drops the speed at once", 1, {500, 480, 460, 468}, {10, 15, -4}},
        {"resting halves the speed away", 1, {500, 460, 460, 460, 460}, {20, 10, 5, 2}},
    };
    for (const Case& c : cases) {
        std::vector<QV_DRAG_SAMPLE> looks;
        for (LONG y : c.ys)
            looks.push_back(Held(y));
        ScriptPort port(looks, c.charHeight);
        port.stopAfter = static_cast<int>(c.ys.size()) - 1;
        RunDragScrollLoop(port);
        EXPECT_EQ(port.rows, c.rows) << c.name;
        EXPECT_TRUE(port.scroller.HasMoved()) << c.name;
    }
}

TEST(DragScroll, InertiaAfterReleaseRunsOutBelowFourPixels)
{
    ScriptPort port({Held(500), Held(480), Held(460), Released(460)}, 1);
    RunDragScrollLoop(port);
    // The loop ended by itself: the inertia 20 × 0.98^n falls below 4 at the 80th released step.
    ASSERT_EQ(port.rows.size(), 2u + 80u);
    EXPECT_EQ(port.rows[2], 9);  // 20 × 0.98 = 19.6, half of it
    for (size_t i = 3; i < port.rows.size(); ++i)
        EXPECT_GE(port.rows[i], 0) << i;  // still the same direction
    EXPECT_LT(port.scroller.GetInertia(), QVDragScroller::kInertiaStop);
    EXPECT_GE(port.scroller.GetInertia(), QVDragScroller::kInertiaStop * 0.98);
}

TEST(DragScroll, PressDuringInertiaCatchesIt)
{
    ScriptPort port({Held(500), Held(480), Held(460), Released(460), Released(460), Held(460), Held(460)}, 1);
    port.stopAfter = 7;
    RunDragScrollLoop(port);
    ASSERT_EQ(port.rows.size(), 7u);
    EXPECT_GT(port.rows[3], 0);  // coasting
    EXPECT_EQ(port.rows[4], 0);  // caught: no speed, the remainder under a row
    EXPECT_EQ(port.rows[5], 0);
    EXPECT_EQ(port.rows[6], 0);
    EXPECT_EQ(port.scroller.GetSpeed(), 0);
}

TEST(DragScroll, RunEnds)
{
    QV_DRAG_SAMPLE left = Held(440);
    left.leftDown = true;
    QV_DRAG_SAMPLE fingerWithLeft = left;
    fingerWithLeft.touch = true;
    struct Case {
        const char* name;
        std::vector<QV_DRAG_SAMPLE> looks;
        int stopAfter;
        size_t steps;
    } cases[] = {
        {"the left button stops it at once", {Held(500), Held(480), left}, -1, 1},
        {"a finger ignores the left button", {Held(500), Held(480), fingerWithLeft}, 3, 3},
        {"stopped from outside", {Held(500), Held(480)}, 2, 2},
        {"released without movement ends at the first step", {Held(500), Released(500)}, -1, 1},
    };
    for (const Case& c : cases) {
        ScriptPort port(c.looks, 1);
        port.stopAfter = c.stopAfter;
        RunDragScrollLoop(port);
        EXPECT_EQ(port.rows.size(), c.steps) << c.name;
    }
    // A press and release without movement leaves the moved flag clear: the context menu opens.
    ScriptPort still({Held(500), Held(500), Released(500)}, 1);
    RunDragScrollLoop(still);
    EXPECT_FALSE(still.scroller.HasMoved());
}

TEST(DragScroll, OneStepPerTenMilliseconds)
{
    ScriptPort port({Held(500), Held(400)}, 1);
    port.stopAfter = 20;
    RunDragScrollLoop(port);
    ASSERT_EQ(port.ticks.size(), 20u);
    for (size_t i = 1; i < port.ticks.size(); ++i)
        EXPECT_EQ(port.ticks[i] - port.ticks[i - 1], 10u) << i;
}

}  // namespace
