// Saved window placements: storage, monitor clamping, restored show command.
#include "frame/SavedPlacement.h"

#include <algorithm>

#include "core/CQVProfile.h"

namespace {

// Placements are 44 bytes in both 32- and 64-bit programs; the file format depends on it.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "stored placements are 44 bytes");

LONG Overlap(const RECT& a, const RECT& b)
{
    RECT both;
    if (!IntersectRect(&both, &a, &b))
        return 0;
    return (both.right - both.left) * (both.bottom - both.top);
}

LONG DistanceSquared(const RECT& rect, const RECT& area)
{
    const LONG x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    const LONG dx = x < area.left ? area.left - x : x > area.right ? x - area.right : 0;
    const LONG dy = y < area.top ? area.top - y : y > area.bottom ? y - area.bottom : 0;
    return dx * dx + dy * dy;
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Most overlap first; among monitors the rectangle does not touch, the nearest.
bool Better(const QV_MONITOR_AREA& candidate, const QV_MONITOR_AREA& best, const RECT& rect)
{
    const LONG a = Overlap(candidate.monitor, rect), b = Overlap(best.monitor, rect);
    if (a != b)
        return a > b;
    return DistanceSquared(rect, candidate.monitor) < DistanceSquared(rect, best.monitor);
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
    RECT rect = placement.rcNormalPosition;
    OffsetRect(&rect, dx, dy);

    const QV_MONITOR_AREA* best = &monitors.front();
    for (const QV_MONITOR_AREA& m : monitors) {
        if (Contains(m.monitor, rect))
            return;
        if (Better(m, *best, rect))
            best = &m;
    }
    const RECT& work = best->work;
    const LONG width = std::min(rect.right - rect.left, work.right - work.left);
    const LONG height = std::min(rect.bottom - rect.top, work.bottom - work.top);
    const LONG left = std::clamp(rect.left, work.left, work.right - width);
    const LONG top = std::clamp(rect.top, work.top, work.bottom - height);
    placement.rcNormalPosition = {left - dx, top - dy, left - dx + width, top - dy + height};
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
