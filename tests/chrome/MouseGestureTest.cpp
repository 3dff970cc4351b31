// The arithmetic of gestures and auto-scroll as tables: angles and directions, sampling with its
// repeat rule, gesture look-up with the drag-scroll exclusions, the tip's candidates and place,
// assignment slots by modifiers, and the anchor's direction and speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chrome/CMouseAnchorWnd.h"
#include "chrome/CQVGestureTipWnd.h"
#include "chrome/QVGestureStroke.h"

namespace {

// Angles are whole degrees from 0 to 359, counted anticlockwise from the right, with the screen's
// downward y turned over. The direction is then taken from the truncated angle, so the truncation
// decides cases close to a diagonal.
TEST(MouseGesture, AngleAndDirection)
{
    struct Case {
        POINT from, to;
        int angle;
        int direction;
    } cases[] = {
        {{0, 0}, {0, 0}, 0, QV_DIR_RIGHT},         // no movement
        {{5, 5}, {5, 20}, 270, QV_DIR_DOWN},       // straight down the screen
        {{5, 20}, {5, 5}, 90, QV_DIR_UP},
        {{5, 5}, {20, 5}, 0, QV_DIR_RIGHT},
        {{20, 5}, {5, 5}, 180, QV_DIR_LEFT},
        {{0, 0}, {10, -10}, 45, QV_DIR_UP},        // exactly 45 is up
        {{0, 0}, {10, 10}, 315, QV_DIR_DOWN},      // exactly 315 is down
        {{0, 0}, {-10, -10}, 135, QV_DIR_UP},
        {{0, 0}, {100, -99}, 44, QV_DIR_RIGHT},    // 44.7 truncated
        {{0, 0}, {-100, -103}, 134, QV_DIR_UP},    // 134.2 truncated
        {{0, 0}, {-100, -96}, 136, QV_DIR_LEFT},   // 136.2 truncated
        {{0, 0}, {-100, 93}, 223, QV_DIR_LEFT},    // -137.1 truncated toward zero, +360
        {{0, 0}, {-100, 107}, 227, QV_DIR_DOWN},
        {{0, 0}, {100, 101}, 315, QV_DIR_DOWN},
        {{0, 0}, {100, 99}, 316, QV_DIR_RIGHT},
    };
    // Below the horizontal the raw angle is negative and is cut toward zero before 360 is added.
    // {100, 101} gives -45.3, then -45, then 315, which is down; {100, 99} gives -44.7, then -44,
    // then 316, which is right.
    for (const Case& c : cases) {
        const int angle = GetStrokeAngle(c.from, c.to);
        EXPECT_EQ(angle, c.angle) << c.to.x << "," << c.to.y;
        EXPECT_EQ(GetStrokeDirection(angle), c.direction) << angle;
    }
    // The boundaries of the direction table itself.
    struct Bound {
        // Pairs on either side of each boundary. Up owns 45 to 135 and down 225 to 315, both ends
        // included; left has 136 to 224, and right has the rest, across 0.
        int angle, direction;
    } bounds[] = {{44, QV_DIR_RIGHT}, {45, QV_DIR_UP},   {135, QV_DIR_UP},     {136, QV_DIR_LEFT},
                  {224, QV_DIR_LEFT}, {225, QV_DIR_DOWN}, {315, QV_DIR_DOWN}, {316, QV_DIR_RIGHT}};
    for (const Bound& b : bounds)
        EXPECT_EQ(GetStrokeDirection(b.angle), b.direction) << b.angle;
}

// Each accepted sample becomes the origin of the next, in place and in time. In "up then left" the
// second point lies at 135 degrees from the start, which would be up again; measured from the
// previous sample it is left.
TEST(MouseGesture, SamplingAndRepeatRule)
{
    struct Step {
        POINT point;
        // Milliseconds. The repeat rule compares them with the last accepted sample: 511 - 10 =
        // 501 repeats the arrow, 510 - 10 = 500 does not. In the long stroke the gaps are 390, 400
        // and 400, so it stays one arrow although it lasts over a second.
        DWORD tick;
    };
    struct Case {
        const char* name;
        // A finger needs 50 pixels for a sample where the mouse needs 10.
        bool touch;
        std::vector<Step> steps;
        std::wstring stroke;
    } cases[] = {
        {"9 pixels are no sample", false, {{{109, 100}, 10}}, L""},
        {"10 pixels are", false, {{{110, 100}, 10}}, L"→"},
        {"49 finger pixels are no sample", true, {{{149, 100}, 10}}, L""},
        {"50 finger pixels are", true, {{{100, 150}, 10}}, L"↓"},
        {"one long stroke is one arrow", false, {{{120, 100}, 10}, {{140, 100}, 400}, {{160, 100}, 800}, {{180, 100}, 1200}}, L"→"},
        {"a rest of more than half a second repeats it", false, {{{120, 100}, 10}, {{140, 100}, 511}}, L"→→"},
        {"exactly half a second does not", false, {{{120, 100}, 10}, {{140, 100}, 510}}, L"→"},
        {"short moves do not count as movement", false, {{{120, 100}, 10}, {{125, 100}, 300}, {{140, 100}, 700}}, L"→→"},
        {"up then left", false, {{{100, 80}, 10}, {{80, 80}, 20}}, L"↑←"},
        {"up, right, down, left", false, {{{100, 60}, 1}, {{140, 60}, 2}, {{140, 100}, 3}, {{100, 100}, 4}}, L"↑→↓←"},
    };
    for (const Case& c : cases) {
        // Begin takes no time, and the first sample has no earlier arrow to repeat. In the case of
        // short moves, the 5 pixels at 300 leave the last sample at tick 10, so 700 is 690 later
        // and repeats; counted from 300 it would be 400 and would not.
        QVStrokeSampler sampler;
        sampler.Begin({100, 100});
        for (const Step& s : c.steps)
            sampler.AddPoint(s.point, s.tick, c.touch);
        EXPECT_EQ(sampler.GetStroke(), c.stroke) << c.name;
    }
}

TEST(MouseGesture, FindGestureAndDragScrollExclusions)
{
    // Commands 2 and 4 share a stroke, so the order of the list decides which one is found.
    const std::vector<QV_GESTURE_ITEM> list = {{1, L"↑"}, {2, L"↑↓"}, {3, L"↓→"}, {4, L"↑↓"}, {5, L"↓"}};
    struct Case {
        std::wstring stroke;
        int flag;
        int command;
    } cases[] = {
        {L"↑", 0, 1},
        {L"↑", QV_MOUSE_FLAG_DRAG_SCROLL, 0},  // single up and down scroll instead
        {L"↓", QV_MOUSE_FLAG_DRAG_SCROLL, 0},
        {L"↑↓", QV_MOUSE_FLAG_DRAG_SCROLL, 2}, // the first of two equal entries
        {L"↓→", QV_MOUSE_FLAG_NO_TIP, 3},
        {L"→", 0, 0},
        {L"", 0, 0},
    };
    // The whole stroke must match, and 0 means no command. The drag-scroll flag takes out the
    // single up and down arrows but not longer strokes that begin with them; the no-tip flag does
    // not affect the look-up.
    for (const Case& c : cases)
        EXPECT_EQ(FindGesture(list, c.stroke, c.flag), c.command) << c.flag;
}

// A candidate is an entry that begins with the stroke drawn so far, including one equal to it. The
// numbers compared are command ids, not positions in the list.
TEST(MouseGesture, TipCandidatesSortedAndFiltered)
{
    const std::vector<QV_GESTURE_ITEM> list = {{1, L"↑↓←"}, {2, L"↑"}, {3, L"↓"}, {4, L"↑→"}, {5, L"↑↓"},
                                               {6, L"↑←"},  {7, L"←"}, {8, L"↑↓→→"}};
    auto commands = [&](const std::wstring& stroke, int flag) {
        std::vector<int> ids;
        for (const QV_GESTURE_ITEM& item : FindGestureCandidates(list, stroke, flag))
            ids.push_back(item.command);
        return ids;
    };
    // Shorter first; equal lengths in code-unit order (← U+2190, ↑ U+2191, → U+2192, ↓ U+2193).
    EXPECT_EQ(commands(L"↑", 0), (std::vector<int>{2, 6, 4, 5, 1, 8}));
    // Drag scrolling removes command 2, the lone up arrow; the longer strokes that start with it
    // stay.
    EXPECT_EQ(commands(L"↑", QV_MOUSE_FLAG_DRAG_SCROLL), (std::vector<int>{6, 4, 5, 1, 8}));
    EXPECT_EQ(commands(L"↑↓", 0), (std::vector<int>{5, 1, 8}));
    EXPECT_EQ(commands(L"→", 0), (std::vector<int>{}));
}

// The tip is 300 wide and normally starts 25 right of and 25 above the anchor. Its height is 10
// plus 20 for each line, with one to four lines: six candidates give 4 × 20 + 10 = 90, so it runs
// from 175 to 265.
TEST(MouseGesture, TipPlace)
{
    const RECT screen{0, 0, 1280, 1024};
    struct Case {
        const char* name;
        POINT anchor;
        std::wstring stroke;
        size_t candidates;
        RECT rect;
    } cases[] = {
        {"beside the pointer, one line for none", {100, 200}, L"→", 0, {125, 175, 425, 175 + 20 + 10}},
        {"four lines at most", {100, 200}, L"↑", 6, {125, 175, 425, 175 + 80 + 10}},
        {"a stroke downwards ends 70 below", {100, 200}, L"↓→", 2, {125, 270 - 50, 425, 270}},
        {"a stroke to the left starts at the anchor", {100, 200}, L"←", 1, {100, 175, 400, 205}},
        {"near the right edge it jumps left", {1000, 200}, L"→", 1, {675, 175, 975, 205}},
        {"exactly at the edge it stays", {955, 200}, L"→", 1, {980, 175, 1280, 205}},
    };
    // The 20 is the line height. Whether the tip jumps depends on its right edge: 955 + 25 + 300 =
    // 1280 just fits, while 1000 gives 1325, so the tip ends 25 left of the pointer, at 975.
    for (const Case& c : cases) {
        const RECT r = GetGestureTipRect(c.anchor, screen, c.stroke, 20, c.candidates);
        EXPECT_EQ(r.left, c.rect.left) << c.name;
        EXPECT_EQ(r.top, c.rect.top) << c.name;
        EXPECT_EQ(r.right, c.rect.right) << c.name;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.name;
    }
}

TEST(MouseGesture, AssignmentSlotsByModifiers)
{
    // Tables not filled below stay empty vectors, which is what Ctrl alone meets.
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> tables{};
    // The values tell the cells apart: here 10 plus the slot, in table 7 70 plus the slot. A
    // middle click without modifiers gives 14, so it is slot 4.
    tables[0] = {10, 11, 12, 13, 14, 15, 16, 17};
    tables[1] = {20};                      // Alt: a short table
    tables[6] = {0, 0, 0, 0, 0, 65, 66};   // Ctrl+Shift
    tables[7] = {70, 71, 72, 73, 74, 75, 76, 77};
    struct Case {
        QV_MOUSE_KEYS keys;
        int slot;
        int command;
    } cases[] = {
        {{}, QV_MOUSE_ASSIGN_MCLICK, 14},
        {{}, QV_MOUSE_ASSIGN_TRIPLECLICK, 17},
        {{false, false, true}, QV_MOUSE_ASSIGN_RIGHT_MCLICK, 20},
        {{false, false, true}, QV_MOUSE_ASSIGN_WHEELUP, 0},       // beyond the end
        {{true, true, false}, QV_MOUSE_ASSIGN_WHEELUP, 65},
        {{true, true, false}, QV_MOUSE_ASSIGN_MCLICK, 0},         // 0 is no command
        {{true, true, true}, QV_MOUSE_ASSIGN_RIGHT_LCLICK, 71},
        {{true, false, false}, QV_MOUSE_ASSIGN_MCLICK, 0},        // Ctrl alone: an empty table
    };
    // A slot past the end of its table gives 0, the same as a stored 0. The Alt table has one
    // entry, so its wheel-up, slot 5, is beyond it.
    for (const Case& c : cases)
        EXPECT_EQ(GetMouseAssign(tables, c.keys, c.slot), c.command) << GetMouseTableIndex(c.keys) << "/" << c.slot;
    // The first argument is wheel up, the second the right button held.
    EXPECT_EQ(GetWheelSlot(true, false), QV_MOUSE_ASSIGN_WHEELUP);
    EXPECT_EQ(GetWheelSlot(false, false), QV_MOUSE_ASSIGN_WHEELDOWN);
    EXPECT_EQ(GetWheelSlot(true, true), QV_MOUSE_ASSIGN_RIGHT_WHEELUP);
    EXPECT_EQ(GetWheelSlot(false, true), QV_MOUSE_ASSIGN_RIGHT_WHEELDOWN);
}

// Each axis counts the pixels beyond the nearer edge of the square, divided by 10 and cut toward
// zero; left and up are negative. {59, 80} lies 41 left and 20 above, which gives -4 columns and
// -2 rows.
TEST(MouseAnchor, DirectionAndSpeed)
{
    const RECT square{100, 100, 132, 132};
    struct Case {
        const char* name;
        int mode;
        POINT cursor;
        int cursorId, columns, rows;
    } cases[] = {
        {"over the square", IDC_QV_ANCHOR_BOTH, {116, 116}, 0, 0, 0},
        {"30 below scrolls 3 rows", IDC_QV_ANCHOR_BOTH, {116, 162}, IDC_QV_SCROLL_DOWN, 0, 3},
        {"5 beyond: a cursor, no scroll", IDC_QV_ANCHOR_BOTH, {116, 95}, IDC_QV_SCROLL_UP, 0, 0},
        {"25 above", IDC_QV_ANCHOR_BOTH, {116, 75}, IDC_QV_SCROLL_UP, 0, -2},
        {"left and up", IDC_QV_ANCHOR_BOTH, {59, 80}, IDC_QV_SCROLL_UP_LEFT, -4, -2},
        {"right and down", IDC_QV_ANCHOR_BOTH, {160, 150}, IDC_QV_SCROLL_DOWN_RIGHT, 2, 1},
        {"up and right", IDC_QV_ANCHOR_BOTH, {150, 60}, IDC_QV_SCROLL_UP_RIGHT, 1, -4},
        {"down and left", IDC_QV_ANCHOR_BOTH, {80, 150}, IDC_QV_SCROLL_DOWN_LEFT, -2, 1},
        {"left only", IDC_QV_ANCHOR_BOTH, {70, 116}, IDC_QV_SCROLL_LEFT, -3, 0},
        {"vertical only: sideways is nothing", IDC_QV_ANCHOR_VERTICAL, {200, 116}, 0, 0, 0},
        {"vertical only: diagonal is straight", IDC_QV_ANCHOR_VERTICAL, {200, 200}, IDC_QV_SCROLL_DOWN, 0, 6},
        {"horizontal only: up is nothing", IDC_QV_ANCHOR_HORIZONTAL, {116, 20}, 0, 0, 0},
        {"horizontal only", IDC_QV_ANCHOR_HORIZONTAL, {200, 20}, IDC_QV_SCROLL_RIGHT, 6, 0},
    };
    for (const Case& c : cases) {
        // The cursor shows a direction as soon as the pointer leaves the square, even when the
        // step is still 0. An axis the mode excludes counts as not left: with vertical only, {200,
        // 200} is 68 out both ways but gives 6 rows and the straight down cursor.
        const QV_ANCHOR_STEP step = GetAnchorStep(c.mode, square, c.cursor);
        EXPECT_EQ(step.cursor, c.cursorId) << c.name;
        EXPECT_EQ(step.columns, c.columns) << c.name;
        EXPECT_EQ(step.rows, c.rows) << c.name;
    }
}

}  // namespace
