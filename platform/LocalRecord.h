// LocalRecord: the in-process guard for messages whose parameters are pointers. Any program can
// send a window of ours a message number it knows, so a pointer parameter is honoured only when
// it names a record that this process is sending right now.
#pragma once
#include <windows.h>

namespace platform {
// Registers a record for the lifetime of the guard.
class LocalRecordGuard {
public:
    explicit LocalRecordGuard(const void* record);
    ~LocalRecordGuard();
    LocalRecordGuard(const LocalRecordGuard&) = delete;
    LocalRecordGuard& operator=(const LocalRecordGuard&) = delete;

private:
    const void* m_record;
};

// SendMessageW with the record in wParam, registered while the message is handled.
LRESULT SendLocalRecord(HWND window, UINT message, const void* record, LPARAM lParam = 0);
// True while some thread of this process sends the record under a guard.
bool IsLocalRecord(const void* record);
}  // namespace platform
