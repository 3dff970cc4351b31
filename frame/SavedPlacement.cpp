// Saved window placements: storage, monitor clamping, restored show command.
#include "frame/SavedPlacement.h"

#include <algorithm>

#include "settings/CQVProfile.h"

namespace {

// Placements are 44 bytes in both 32- and 64-bit programs; the file format depends on it.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "stored placements are 44 bytes");

// A rectangle in 64-bit numbers: a stored placement comes from a file, and its sizes, sums and
// squares may not fit in a LONG.
struct Box {
    long long left, top, right, bottom;
};

long long Overlap(const RECT& area, const Box& box)
{
    const long long width = std::min<long long>(area.right, box.right) - std::max<long long>(area.left, box.left);
    const long long height = std::min<long long>(area.bottom, box.bottom) - std::max<long long>(area.top, box.top);
    return width > 0 && height > 0 ? width * height : 0;
}

double DistanceSquared(const Box& box, const RECT& area)
{
    const double x = (static_cast<double>(box.left) + box.right) / 2, y = (static_cast<double>(box.top) + box.bottom) / 2;
    const double dx = x < area.left ? area.left - x : x > area.right ? x - area.right : 0;
    const double dy = y < area.top ? area.top - y : y > area.bottom ? y - area.bottom : 0;
    return dx * dx + dy * dy;
}

bool Contains(const RECT& outer, const Box& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Most overlap first; among monitors the rectangle does not touch, the nearest.
bool Better(const QV_MONITOR_AREA& candidate, const QV_MONITOR_AREA& best, const Box& box)
{
    const long long a = Overlap(candidate.monitor, box), b = Overlap(best.monitor, box);
    if (a != b)
        return a > b;
    return DistanceSquared(box, candidate.monitor) < DistanceSquared(box, best.monitor);
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{sizeof(info)};
    if (GetMonitorInfoW(monitor, &info)) {
        reinterpret_cast<std::vector<QV_MONITOR_AREA>*>(data)->push_back(
            {info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

std::vector<QV_MONITOR_AREA> GetMonitorAreas()
{
    std::vector<QV_MONITOR_AREA> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

void ClampPlacementToMonitors(WINDOWPLACEMENT& placement, const std::vector<QV_MONITOR_AREA>& monitors)
{
    if (monitors.empty())
        return;
    // Workspace coordinates count from the primary monitor's work area, not from its corner.
    auto primaryAt = std::find_if(monitors.begin(), monitors.end(), [](const QV_MONITOR_AREA& m) { return m.primary; });
    const QV_MONITOR_AREA& primary = primaryAt == monitors.end() ? monitors.front() : *primaryAt;
    const LONG dx = primary.work.left - primary.monitor.left, dy = primary.work.top - primary.monitor.top;
    const RECT& saved = placement.rcNormalPosition;
    const Box box{static_cast<long long>(saved.left) + dx, static_cast<long long>(saved.top) + dy,
                  static_cast<long long>(saved.right) + dx, static_cast<long long>(saved.bottom) + dy};
    // An empty or upside-down rectangle is a damaged value: the window would have no size.
    if (box.right <= box.left || box.bottom <= box.top) {
        const RECT& work = primary.work;
        placement.rcNormalPosition = {work.left - dx, work.top - dy, work.right - dx, work.bottom - dy};
        return;
    }

    const QV_MONITOR_AREA* best = &monitors.front();
    for (const QV_MONITOR_AREA& m : monitors) {
        if (Contains(m.monitor, box))
            return;
        if (Better(m, *best, box))
            best = &m;
    }
    const RECT& work = best->work;
    const long long width = std::min<long long>(box.right - box.left, work.right - work.left);
    const long long height = std::min<long long>(box.bottom - box.top, work.bottom - work.top);
    const LONG left = static_cast<LONG>(std::clamp<long long>(box.left, work.left, work.right - width));
    const LONG top = static_cast<LONG>(std::clamp<long long>(box.top, work.top, work.bottom - height));
    placement.rcNormalPosition = {left - dx, top - dy, static_cast<LONG>(left - dx + width),
                                  static_cast<LONG>(top - dy + height)};
}

bool ReadPlacement(const wchar_t* section, const wchar_t* key, const wchar_t* iniPath, WINDOWPLACEMENT& placement)
{
    if (!CQVProfile::GetInstance()->GetBinary(section, key, &placement, sizeof(placement), iniPath))
        return false;
    // SetWindowPlacement refuses a record whose length is not its own size.
    placement.length = sizeof(placement);
    return true;
}

void WritePlacement(const wchar_t* section, const wchar_t* key, const wchar_t* iniPath, const WINDOWPLACEMENT& placement)
{
    CQVProfile::GetInstance()->WriteBinary(section, key, &placement, sizeof(placement), iniPath);
}

UINT RestoredShowCommand(const WINDOWPLACEMENT& placement)
{
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE ||
        placement.showCmd == SW_SHOWMINNOACTIVE || placement.showCmd == SW_FORCEMINIMIZE)
        return (placement.flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // A damaged value, or a frame saved hidden, would leave the only frame invisible.
    if (placement.showCmd == SW_HIDE || placement.showCmd > SW_MAX)
        return SW_SHOWNORMAL;
    return placement.showCmd;
}

void AdjustPlacementForSave(WINDOWPLACEMENT& placement, const QV_PLACEMENT_SAVE_STATE& state)
{
    if (state.keepSnappedRect && placement.showCmd == SW_SHOWNORMAL)
        placement.rcNormalPosition = state.windowRect;
    if (state.fullScreen && !state.maximizedBeforeFullScreen)
        placement.showCmd = SW_SHOWNORMAL;
}
