// The cross-process lock of one settings file.
#include "settings/CQVSharedFileLock.h"

#include <cstdint>
#include <vector>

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
    m_mutex = CreateMutexW(nullptr, FALSE, MutexName(path).c_str());
    if (!m_mutex)
        return;
    const DWORD waited = WaitForSingleObject(m_mutex, waitMs);
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

CQVSharedFileLock::~CQVSharedFileLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}
