// Access lists for the current user alone.
#include "base/ThisUserAccess.h"

// Builds a one-entry access list for the process's user inside the object's own buffers; a failure
// at any step leaves m_ready false, so Get() gives null.
CQVThisUserAccess::CQVThisUserAccess(DWORD rights)
{
    m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    DWORD size = 0;
    // The call writes the SID behind the TOKEN_USER that points to it, hence a buffer sized for
    // both.
    const bool haveUser = GetTokenInformation(token, TokenUser, m_user, sizeof m_user, &size) != FALSE;
    CloseHandle(token);
    if (!haveUser)
        return;
    PACL acl = reinterpret_cast<PACL>(m_acl);
    // The entry holds a copy of the SID, but the descriptor only points to the list, so m_acl must
    // live as long as it.
    m_ready = InitializeAcl(acl, sizeof m_acl, ACL_REVISION) &&
              AddAccessAllowedAce(acl, ACL_REVISION, rights, reinterpret_cast<TOKEN_USER*>(m_user)->User.Sid) &&
              InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
}
