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

namespace {

// Makes the mutex with an access list that lets every process of this user in, whatever its
// level: a Vemo run as administrator would otherwise give it the administrators' default list,
// and a Vemo of the same user run normally could not take it while that one runs. Falls back to
// the default list when the user cannot be read.
HANDLE CreateForThisUser(const std::wstring& name)
{
    HANDLE token = nullptr;
    BYTE userBuffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    bool haveUser = false;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        haveUser = GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size) != FALSE;
        CloseHandle(token);
    }
    alignas(DWORD) BYTE aclBuffer[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    const bool ownList = haveUser && InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) &&
                         AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS,
                                             reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid) &&
                         InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
                         SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    return CreateMutexW(ownList ? &sa : nullptr, FALSE, name.c_str());
}

}  // namespace

CQVSharedFileLock::CQVSharedFileLock(const std::wstring& path, DWORD waitMs)
{
    const std::wstring name = MutexName(path);
    m_mutex = CreateForThisUser(name);
    // A mutex another process made first may not grant every right (a Vemo run at another level,
    // or of an older build): waiting on it and letting it go are all this lock needs.
    if (!m_mutex && GetLastError() == ERROR_ACCESS_DENIED)
        m_mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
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
