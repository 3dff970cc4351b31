// FileIdentityClaims: files with several names, taken on once.
#include "search/FileIdentityClaims.h"

bool FileIdentityClaims::Claim(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    // A file with one name is met once by any walk: nothing to remember.
    if (!known || information.nNumberOfLinks < 2)
        return true;
    std::lock_guard<std::mutex> hold(m_lock);
    return m_claimed
        .emplace(information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow)
        .second;
}
