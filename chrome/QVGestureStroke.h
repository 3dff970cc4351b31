// The arithmetic of mouse gestures: the angle and direction of a movement, the sampler that turns
// pointer positions into a stroke of arrows, the look-up of a stroke in the gesture list, the
// candidates the gesture tip shows, and the mouse-assignment slots. Plain data, no windows.
#pragma once
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "settings/CQVOptionSet.h"

// Directions of a stroke sample; 0 is none.
enum QV_STROKE_DIR : int { QV_DIR_NONE = 0, QV_DIR_UP = 1, QV_DIR_DOWN = 2, QV_DIR_LEFT = 3, QV_DIR_RIGHT = 4 };

// The arrow a direction adds to the stroke text ("↑" "↓" "←" "→"); 0 for none.
wchar_t GetStrokeArrow(int direction);

// Degrees 0-359 from one screen point to another, the y axis pointing up, truncated toward zero;
// 0 for two equal points.
int GetStrokeAngle(POINT from, POINT to);
// Right below 45 or above 315, up 45-135, left 136-224, down 225-315.
int GetStrokeDirection(int angle);

// [Mouse] "Flag" bits.
enum : int {
    QV_MOUSE_FLAG_DRAG_SCROLL = 0x1,  // right-button drag scrolling is on
    QV_MOUSE_FLAG_NO_TIP = 0x2,       // no gesture tip
};

// Turns sampled pointer positions into arrows. A movement shorter than the step (10 pixels, 50 for
// a finger) is not a sample; a sample in the direction of the last one adds nothing, unless the
// pointer rested for more than 500 ms since that direction was last seen.
class QVStrokeSampler {
public:
    static constexpr int kMouseStep = 10;
    static constexpr int kTouchStep = 50;
    static constexpr DWORD kRepeatRestMs = 500;

    void Begin(POINT point);
    // The arrow's direction when the sample added one, else QV_DIR_NONE.
    int AddPoint(POINT point, DWORD tick, bool touch);
    // A command ran in the middle of the gesture: further movement draws a new stroke.
    void Restart() { m_lastDirection = QV_DIR_NONE; m_stroke.clear(); }

    const std::wstring& GetStroke() const { return m_stroke; }
    POINT GetLastSample() const { return m_lastSample; }

private:
    POINT m_lastSample{0, 0};
    int m_lastDirection = QV_DIR_NONE;
    DWORD m_lastDirectionTick = 0;
    std::wstring m_stroke;
};

// The single-arrow strokes "↑" and "↓", which scroll while drag scrolling is on.
bool IsDragScrollStroke(const std::wstring& stroke);

// The command of the first gesture whose stroke equals the stroke exactly; 0 for none, for an
// empty stroke, and for "↑" or "↓" while drag scrolling is on.
int FindGesture(const std::vector<QV_GESTURE_ITEM>& gestures, const std::wstring& stroke, int mouseFlag);

// The gestures whose stroke begins with the stroke (without "↑" and "↓" while drag scrolling is
// on), shorter strokes first, equal lengths in code-unit order.
std::vector<QV_GESTURE_ITEM> FindGestureCandidates(const std::vector<QV_GESTURE_ITEM>& gestures,
                                                   const std::wstring& stroke, int mouseFlag);

// Mouse-assignment slots: an event's place in a modifier table.
enum QV_MOUSE_ASSIGN_SLOT : int {
    QV_MOUSE_ASSIGN_RIGHT_MCLICK = 0,
    QV_MOUSE_ASSIGN_RIGHT_LCLICK = 1,
    QV_MOUSE_ASSIGN_RIGHT_WHEELUP = 2,
    QV_MOUSE_ASSIGN_RIGHT_WHEELDOWN = 3,
    QV_MOUSE_ASSIGN_MCLICK = 4,
    QV_MOUSE_ASSIGN_WHEELUP = 5,
    QV_MOUSE_ASSIGN_WHEELDOWN = 6,
    QV_MOUSE_ASSIGN_TRIPLECLICK = 7,
};

// Which keys were down at the event.
struct QV_MOUSE_KEYS {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool right = false;  // the right mouse button
};

// The table of a modifier combination: 1 for Alt, 2 for Shift, 4 for Ctrl.
int GetMouseTableIndex(const QV_MOUSE_KEYS& keys);
// The command bound to the slot in the keys' table; 0 when the table is shorter or empty there.
int GetMouseAssign(const std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>& tables, const QV_MOUSE_KEYS& keys,
                   int slot);
// The slot of a wheel turn: forward when the delta is 0 or more; the right button held picks the
// right-button slots.
int GetWheelSlot(bool forward, bool rightHeld);
