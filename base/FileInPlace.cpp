// MoveFileIntoPlace: carrying the target's access rules, creation time and attributes over a
// one-step rename.
#include "base/FileInPlace.h"
#include <winioctl.h>
#include <cstring>
#include <vector>

namespace {

// A target held open by a reader is tried again this often, this far apart (about two seconds in
// all): a name that any handle holds, even one that shares delete, cannot be replaced, and a busy
// machine can keep a short read going for a while.
constexpr int kReplaceAttempts = 100;
constexpr DWORD kReplaceRetryMs = 20;

// The attributes SetFileAttributes takes; read-only targets never get this far.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_TEMPORARY;

// The parts of a file's security descriptor named by what, or an empty vector with the error.
// Most descriptors fit the first guess: one call instead of one that asks for the size first.
std::vector<BYTE> ReadSecurity(const std::wstring& path, SECURITY_INFORMATION what, DWORD& error)
{
    std::vector<BYTE> descriptor(1024);
    DWORD need = 0;
    if (GetFileSecurityW(path.c_str(), what, descriptor.data(), static_cast<DWORD>(descriptor.size()), &need)) {
        error = ERROR_SUCCESS;
        return descriptor;
    }
    error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || need <= descriptor.size()) {
        descriptor.clear();
        return descriptor;
    }
    descriptor.resize(need);
    if (!GetFileSecurityW(path.c_str(), what, descriptor.data(), need, &need)) {
        error = GetLastError();
        descriptor.clear();
    }
    return descriptor;
}

// The control bits that travel with a DACL when it is set.
constexpr SECURITY_DESCRIPTOR_CONTROL kDaclControl = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;

bool SameDacl(PSECURITY_DESCRIPTOR a, PSECURITY_DESCRIPTOR b)
{
    BOOL presentA = FALSE, presentB = FALSE, defaultedA = FALSE, defaultedB = FALSE;
    PACL aclA = nullptr, aclB = nullptr;
    SECURITY_DESCRIPTOR_CONTROL controlA = 0, controlB = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorDacl(a, &presentA, &aclA, &defaultedA) ||
        !GetSecurityDescriptorDacl(b, &presentB, &aclB, &defaultedB) ||
        !GetSecurityDescriptorControl(a, &controlA, &revision) || !GetSecurityDescriptorControl(b, &controlB, &revision))
        return false;
    if (presentA != presentB || (controlA & kDaclControl) != (controlB & kDaclControl))
        return false;
    if (!presentA || !aclA || !aclB)
        return aclA == aclB;
    return aclA->AclSize == aclB->AclSize && std::memcmp(aclA, aclB, aclA->AclSize) == 0;
}

bool SameOwner(PSECURITY_DESCRIPTOR a, PSECURITY_DESCRIPTOR b)
{
    PSID ownerA = nullptr, ownerB = nullptr;
    BOOL defaulted = FALSE;
    return GetSecurityDescriptorOwner(a, &ownerA, &defaulted) && GetSecurityDescriptorOwner(b, &ownerB, &defaulted) &&
           ownerA && ownerB && EqualSid(ownerA, ownerB);
}

// Gives to the new file the DACL of the old one, which a file made in the folder would not
// have when the old file's rules were set by hand. A file system without security has none to
// give. The owner goes along only where the caller may set it: another user's file becomes
// the saving user's, as any new file of theirs would. What the new file has already (the rules
// the folder gives every file, the saving user as owner) is not set again: each setting is a
// write to the disk.
DWORD CarrySecurity(const std::wstring& from, const std::wstring& to)
{
    DWORD error = ERROR_SUCCESS;
    std::vector<BYTE> old = ReadSecurity(from, DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, error);
    if (old.empty()) {
        // Without the owner's part (not readable for this user) the DACL alone.
        old = ReadSecurity(from, DACL_SECURITY_INFORMATION, error);
        if (old.empty())
            return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? ERROR_SUCCESS : error;
    }
    DWORD newError = ERROR_SUCCESS;
    std::vector<BYTE> now = ReadSecurity(to, DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, newError);
    if (now.empty() || !SameDacl(old.data(), now.data())) {
        if (!SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, old.data()))
            return GetLastError();
    }
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(old.data(), &owner, &defaulted) && owner &&
        (now.empty() || !SameOwner(old.data(), now.data())))
        SetFileSecurityW(to.c_str(), OWNER_SECURITY_INFORMATION, old.data());
    return ERROR_SUCCESS;
}

// A creation time that cannot be set (some file systems keep none) is no reason to refuse the
// new contents.
void CarryCreationTime(const WIN32_FILE_ATTRIBUTE_DATA& from, const std::wstring& to)
{
    HANDLE file = CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFileTime(file, &from.ftCreationTime, nullptr, nullptr);
    CloseHandle(file);
}

// Copies one stream's bytes; false with the error on the first failure.
DWORD CopyStream(const std::wstring& from, const std::wstring& to)
{
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return GetLastError();
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(in);
        return error;
    }
    std::vector<BYTE> buffer(64 * 1024);
    DWORD error = ERROR_SUCCESS, got = 0;
    while (error == ERROR_SUCCESS) {
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(out, buffer.data(), got, &written, nullptr))
            error = GetLastError();
        else if (written != got)
            error = ERROR_DISK_FULL;
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(out))
        error = GetLastError();
    CloseHandle(in);
    if (!CloseHandle(out) && error == ERROR_SUCCESS)
        error = GetLastError();
    return error;
}

// Gives to the new file the old one's named data streams (a download's zone mark lives in one;
// without it the system no longer warns about the file), which a rename leaves behind with the
// old file. A file system without streams has none to give.
DWORD CarryStreams(const std::wstring& from, const std::wstring& to)
{
    WIN32_FIND_STREAM_DATA data;
    HANDLE find = FindFirstStreamW(from.c_str(), FindStreamInfoStandard, &data, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                       error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED
                   ? ERROR_SUCCESS
                   : error;
    }
    DWORD error = ERROR_SUCCESS;
    do {
        const std::wstring name = data.cStreamName;  // ":name:$DATA"; the main one is "::$DATA"
        if (name != L"::$DATA")
            error = CopyStream(from + name, to + name);
    } while (error == ERROR_SUCCESS && FindNextStreamW(find, &data));
    FindClose(find);
    return error;
}

// The old file's compression and encryption go to the new one: a file the user encrypted must
// not come back in the clear. Compression that cannot be set costs room, never data.
DWORD CarryStorage(DWORD oldAttributes, const std::wstring& to)
{
    if (oldAttributes & FILE_ATTRIBUTE_COMPRESSED) {
        HANDLE file = CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            USHORT format = COMPRESSION_FORMAT_DEFAULT;
            DWORD returned = 0;
            DeviceIoControl(file, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr);
            CloseHandle(file);
        }
    }
    if (!(oldAttributes & FILE_ATTRIBUTE_ENCRYPTED))
        return ERROR_SUCCESS;
    const DWORD now = GetFileAttributesW(to.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && !(now & FILE_ATTRIBUTE_ENCRYPTED) && !EncryptFileW(to.c_str()))
        return GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace

DWORD MoveFileIntoPlace(const std::wstring& source, const std::wstring& target)
{
    WIN32_FILE_ATTRIBUTE_DATA old;
    if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old)) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return error;
        // Nothing to replace; a file that appears meanwhile is not overwritten unseen.
        return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : GetLastError();
    }
    if (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_DIRECTORY;
    if (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return ERROR_ACCESS_DENIED;
    // What is written into the new file first, then the time: the DACL given last may not let
    // this user change the file.
    if (const DWORD error = CarryStreams(target, source))
        return error;
    if (const DWORD error = CarryStorage(old.dwFileAttributes, source))
        return error;
    CarryCreationTime(old, source);
    if (const DWORD error = CarrySecurity(target, source))
        return error;
    // A reader that opened the target without sharing delete (another program, or an older
    // build) holds it for a moment: the replace is tried again for a short while.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == kReplaceAttempts)
            return error;
        Sleep(kReplaceRetryMs);
    }
    // After the move: the new file has its place, and a stop before this line costs a hidden or
    // archive mark, never contents.
    const DWORD wanted = old.dwFileAttributes & kSettableAttributes;
    const DWORD now = GetFileAttributesW(target.c_str());
    if (now == INVALID_FILE_ATTRIBUTES || (now & kSettableAttributes) != wanted)
        SetFileAttributesW(target.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
    return ERROR_SUCCESS;
}

std::wstring FileBehindLinks(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring reached(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, reached.data(), static_cast<DWORD>(reached.size()), VOLUME_NAME_DOS);
    if (length >= reached.size()) {
        reached.resize(length);
        length = GetFinalPathNameByHandleW(file, reached.data(), static_cast<DWORD>(reached.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= reached.size())
        return path;
    reached.resize(length);
    // The system names the file in its long form; a name given without it gets it back without.
    const std::wstring longForm = L"\\\\?\\", longShare = L"\\\\?\\UNC\\";
    if (path.compare(0, longForm.size(), longForm) != 0) {
        if (reached.compare(0, longShare.size(), longShare) == 0)
            reached = L"\\\\" + reached.substr(longShare.size());
        else if (reached.compare(0, longForm.size(), longForm) == 0)
            reached.erase(0, longForm.size());
    }
    // The same name in another case or form is the same file: the caller's name is kept.
    wchar_t full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    const std::wstring given = fullLength > 0 && fullLength < MAX_PATH ? std::wstring(full, fullLength) : path;
    if (CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), reached.c_str(),
                             static_cast<int>(reached.size()), TRUE) == CSTR_EQUAL)
        return path;
    return reached;
}

DWORD CountFileNames(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return known && information.nNumberOfLinks > 1 ? information.nNumberOfLinks : 1;
}
