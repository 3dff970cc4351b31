// The registry of records this process is sending.
#include "platform/LocalRecord.h"
#include <mutex>
#include <set>

namespace {
std::mutex& RecordsLock()
{
    static std::mutex lock;
    return lock;
}
// A multiset counts overlapping sends of one record: after two inserts and one erase it still
// counts as registered.
std::multiset<const void*>& Records()
{
    static std::multiset<const void*> records;
    return records;
}
}  // namespace

platform::LocalRecordGuard::LocalRecordGuard(const void* record) : m_record(record)
{
    // Released before the message is sent, so a handler can call IsLocalRecord without deadlock.
    std::lock_guard<std::mutex> hold(RecordsLock());
    Records().insert(record);
}

platform::LocalRecordGuard::~LocalRecordGuard()
{
    std::lock_guard<std::mutex> hold(RecordsLock());
    auto& records = Records();
    auto it = records.find(m_record);
    // Erasing by iterator drops one entry; erasing by value would also end other guards'
    // registrations.
    if (it != records.end())
        records.erase(it);
}

LRESULT platform::SendLocalRecord(HWND window, UINT message, const void* record, LPARAM lParam)
{
    LocalRecordGuard guard(record);
    // SendMessageW returns after handling, so the guard outlasts it.
    return ::SendMessageW(window, message, reinterpret_cast<WPARAM>(record), lParam);
}

bool platform::IsLocalRecord(const void* record)
{
    // Null is refused even while a guard holds it.
    if (!record)
        return false;
    std::lock_guard<std::mutex> hold(RecordsLock());
    return Records().count(record) != 0;
}
