// Docking requests: the guarded send and the request record.
#include "platform/DockTypes.h"
#include "platform/LocalRecord.h"

LRESULT dock::SendRecord(HWND window, UINT message, WPARAM wParam, const void* record)
{
    // The guard lives until the return, and SendMessageW returns only after the receiver has
    // handled the message, so a record on the caller's stack is enough.
    platform::LocalRecordGuard guard(record);
    return ::SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(record));
}

bool dock::IsOwnRecord(const void* record)
{
    return platform::IsLocalRecord(record);
}

QV_DOCK_POSITION dock::MakeRequest(HWND window, HWND container, int32_t request)
{
    QV_DOCK_POSITION record{};
    record.hWnd = window;
    record.hBar = container;
    record.nRequest = request;
    return record;
}
