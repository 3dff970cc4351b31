// The arithmetic of mouse gestures: angles, sampling, look-ups and assignment slots.
#include "chrome/QVGestureStroke.h"

#include <algorithm>
#include <cmath>

namespace {

// Reduces pointer movement to a text of arrows and looks that text up. The sampler measures each
// point against its last accepted one, turns the angle into one of four directions and appends an
// arrow; the finished text is then matched whole for a command or as a prefix for candidates. The
// wheel and modifier functions stand apart and keep no state.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

wchar_t GetStrokeArrow(int direction)
{
    switch (direction) {
    case QV_DIR_UP: return L'↑';
    case QV_DIR_DOWN: return L'↓';
    case QV_DIR_LEFT: return L'←';
    case QV_DIR_RIGHT: return L'→';
    default: return 0;
    }
}

int GetStrokeAngle(POINT from, POINT to)
{
    if (from.x == to.x) {
        if (from.y == to.y)
            return 0;
        return from.y < to.y ? 270 : 90;
    }
    if (from.y == to.y)
        return from.x < to.x ? 0 : 180;
    // Screen y grows downwards, so it is subtracted the other way round: (0,0) to (10,10) gives
    // -45, returned as 315.
    double degrees = std::atan2(double(from.y) - to.y, double(to.x) - from.x) * 180.0 / kPi;
    // An exact diagonal must stay on its whole degree (45 is up, 315 down), not fall just below
    // it by a rounding of the arc tangent.
    if (const double whole = std::round(degrees); std::fabs(degrees - whole) < 1e-9)
        degrees = whole;
    int angle = static_cast<int>(degrees);  // toward zero
    return angle < 0 ? angle + 360 : angle;
}

int GetStrokeDirection(int angle)
{
    // The limits give exact diagonals to up and down: 135 is up, 225 is down.
    if (angle < 45 || angle > 315)
        return QV_DIR_RIGHT;
    if (angle <= 135)
        return QV_DIR_UP;
    if (angle <= 224)
        return QV_DIR_LEFT;
    return QV_DIR_DOWN;
}

void QVStrokeSampler::Begin(POINT point)
{
    m_lastSample = point;
    m_lastDirection = QV_DIR_NONE;
    m_lastDirectionTick = 0;
    m_stroke.clear();
}

int QVStrokeSampler::AddPoint(POINT point, DWORD tick, bool touch)
{
    const double dx = double(point.x) - m_lastSample.x, dy = double(point.y) - m_lastSample.y;
    const auto distance = static_cast<long long>(std::sqrt(dx * dx + dy * dy));
    // The last sample stays put on a short move, so slow movement adds up until it reaches the
    // step. The distance is cut to whole pixels: 7 by 7 gives 9 and is too short for the mouse.
    if (distance < (touch ? kTouchStep : kMouseStep))
        return QV_DIR_NONE;
    const int direction = GetStrokeDirection(GetStrokeAngle(m_lastSample, point));
    m_lastSample = point;
    if (direction == m_lastDirection && tick - m_lastDirectionTick > kRepeatRestMs)
        m_lastDirection = QV_DIR_NONE;
    // Refreshed even by samples that add no arrow, so a long unbroken movement never repeats its
    // arrow.
    m_lastDirectionTick = tick;
    if (direction == m_lastDirection)
        return QV_DIR_NONE;
    m_stroke += GetStrokeArrow(direction);
    m_lastDirection = direction;
    return direction;
}

bool IsDragScrollStroke(const std::wstring& stroke) { return stroke == L"↑" || stroke == L"↓"; }

int FindGesture(const std::vector<QV_GESTURE_ITEM>& gestures, const std::wstring& stroke, int mouseFlag)
{
    // Without the test for empty, a gesture stored with no stroke would match.
    if (stroke.empty() || ((mouseFlag & QV_MOUSE_FLAG_DRAG_SCROLL) && IsDragScrollStroke(stroke)))
        return 0;
    for (const QV_GESTURE_ITEM& item : gestures)
        if (item.stroke == stroke)
            return item.command;
    return 0;
}

std::vector<QV_GESTURE_ITEM> FindGestureCandidates(const std::vector<QV_GESTURE_ITEM>& gestures,
                                                   const std::wstring& stroke, int mouseFlag)
{
    std::vector<QV_GESTURE_ITEM> found;
    for (const QV_GESTURE_ITEM& item : gestures) {
        // Tests the gesture's own stroke, so "↑→" is still offered after "↑".
        if ((mouseFlag & QV_MOUSE_FLAG_DRAG_SCROLL) && IsDragScrollStroke(item.stroke))
            continue;
        if (item.stroke.compare(0, stroke.size(), stroke) == 0 && item.stroke.size() >= stroke.size())
            found.push_back(item);
    }
    // Stable, so of equal strokes the one FindGesture would pick stays first.
    std::stable_sort(found.begin(), found.end(), [](const QV_GESTURE_ITEM& a, const QV_GESTURE_ITEM& b) {
        return a.stroke.size() != b.stroke.size() ? a.stroke.size() < b.stroke.size() : a.stroke < b.stroke;
    });
    return found;
}

// The right button does not count here; Ctrl with Shift gives 6.
int GetMouseTableIndex(const QV_MOUSE_KEYS& keys) { return (keys.alt ? 1 : 0) + (keys.shift ? 2 : 0) + (keys.ctrl ? 4 : 0); }

int GetMouseAssign(const std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>& tables, const QV_MOUSE_KEYS& keys,
                   int slot)
{
    const std::vector<int>& table = tables[static_cast<size_t>(GetMouseTableIndex(keys))];
    return slot >= 0 && static_cast<size_t>(slot) < table.size() ? table[static_cast<size_t>(slot)] : 0;
}

int GetWheelSlot(bool forward, bool rightHeld)
{
    if (rightHeld)
        return forward ? QV_MOUSE_ASSIGN_RIGHT_WHEELUP : QV_MOUSE_ASSIGN_RIGHT_WHEELDOWN;
    return forward ? QV_MOUSE_ASSIGN_WHEELUP : QV_MOUSE_ASSIGN_WHEELDOWN;
}
