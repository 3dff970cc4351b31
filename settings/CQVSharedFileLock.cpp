// The cross-process lock of one settings file.
#include "settings/CQVSharedFileLock.h"

#include <cstdint>
#include <vector>

#include "base/ThisUserAccess.h"
#include "platform/WideFormat.h"

std::wstring CQVSharedFileLock::MutexName(const std::wstring& path)
{
    std::wstring full = path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::vector<wchar_t> buffer(needed + 1);
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length > 0 && length < buffer.size())
            full.assign(buffer.data(), length);
    }
    if (!full.empty())
        CharUpperBuffW(&full[0], static_cast<DWORD>(full.size()));
    // A backslash would name a namespace, and a path can be longer than a name may be: the name
    // carries a hash of the path instead (FNV-1a over the UTF-16 units).
    uint64_t hash = 0xcbf29ce484222325ull;
    for (wchar_t c : full) {
        hash = (hash ^ (static_cast<uint16_t>(c) & 0xFF)) * 0x100000001b3ull;
        hash = (hash ^ (static_cast<uint16_t>(c) >> 8)) * 0x100000001b3ull;
    }
    return FormatText(L"Vemo.SettingsFile.%016llX", static_cast<unsigned long long>(hash));
}

CQVSharedFileLock::CQVSharedFileLock(const std::wstring& path, DWORD waitMs)
{
    const std::wstring name = MutexName(path);
    // Made with an access list that lets every process of this user in, whatever its level: a
    // Vemo run as administrator would otherwise give it the administrators' default list.
    CQVThisUserAccess access(MUTEX_ALL_ACCESS);
    m_mutex = CreateMutexW(access.Get(), FALSE, name.c_str());
    // A mutex another process made first may not grant every right (a Vemo run at another level,
    // or of an older build): waiting on it and letting it go are all this lock needs.
    if (!m_mutex && GetLastError() == ERROR_ACCESS_DENIED)
        m_mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    if (!m_mutex)
        return;
    // Messages sent to this thread by other threads are handled while it waits: the holder may
    // be a window's thread that sends to one of this thread's windows before it lets go (a UI
    // thread that did not answer would wait out the whole limit, and the holder with it).
    const ULONGLONG end = GetTickCount64() + waitMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = waitMs == INFINITE ? INFINITE : now >= end ? 0 : static_cast<DWORD>(end - now);
        const DWORD waited = MsgWaitForMultipleObjects(1, &m_mutex, FALSE, left, QS_SENDMESSAGE);
        if (waited == WAIT_OBJECT_0 + 1 && left > 0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0;
        break;
    }
}

CQVSharedFileLock::~CQVSharedFileLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}
