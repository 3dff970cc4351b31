// ThisUserAccess: security attributes for named objects that every process of the current user
// shares, whether run as administrator or not.
#pragma once
#include <windows.h>

// The access list grants the given rights to the current user alone. The user's SID is the same
// in the elevated and the normal token, so an object made first by a Vemo run as administrator
// does not lock out a Vemo of the same user run normally (the default list of an elevated
// process grants only administrators and the system). No other user gets in.
// Threads: made and used by one thread; the attributes point into the object itself.
class CQVThisUserAccess {
public:
    explicit CQVThisUserAccess(DWORD rights);
    CQVThisUserAccess(const CQVThisUserAccess&) = delete;
    CQVThisUserAccess& operator=(const CQVThisUserAccess&) = delete;

    // Null when the user could not be read: the object then gets the default list.
    SECURITY_ATTRIBUTES* Get() { return m_ready ? &m_attributes : nullptr; }

private:
    alignas(TOKEN_USER) BYTE m_user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(ACL) BYTE m_acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
    bool m_ready = false;
};
