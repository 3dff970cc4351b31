// The in-process guard of the docking layer's record messages.
#include "platform/DockTypes.h"

namespace {
// Records this thread is sending now, innermost last. Plain data: no destructor runs at thread end.
constexpr int kMaxNested = 32;
thread_local const void* t_records[kMaxNested];
thread_local int t_count = 0;
}  // namespace

LRESULT dock::SendRecord(HWND window, UINT message, WPARAM wParam, const void* record)
{
    if (t_count >= kMaxNested)
        return 0;  // nesting this deep is a loop; refuse rather than overflow
    t_records[t_count++] = record;
    LRESULT result = ::SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(record));
    --t_count;
    return result;
}

bool dock::IsOwnRecord(const void* record)
{
    if (!record)
        return false;
    for (int i = 0; i < t_count; ++i)
        if (t_records[i] == record)
            return true;
    return false;
}

QV_DOCK_POSITION dock::MakeRequest(HWND window, HWND container, int32_t request)
{
    QV_DOCK_POSITION record{};
    record.hWnd = window;
    record.hBar = container;
    record.nRequest = request;
    return record;
}
