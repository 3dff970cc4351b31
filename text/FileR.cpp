// FileR: maps a whole file, or reads it into private memory where a mapping is not safe.
#include "text/FileR.h"

#include <vector>

namespace {

// Local fixed volumes refuse to truncate a file while a view of it is mapped.
bool IsOnLocalFixedVolume(const wchar_t* path)
{
    std::vector<wchar_t> volume(wcslen(path) + 2);
    if (!GetVolumePathNameW(path, volume.data(), static_cast<DWORD>(volume.size())))
        return false;
    return GetDriveTypeW(volume.data()) == DRIVE_FIXED;
}

}  // namespace

FileR::~FileR() { Close(); }

void FileR::Close()
{
    if (m_hMapping) {
        UnmapViewOfFile(m_pView);
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
    }
    if (m_pBuffer) {
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
        m_pBuffer = nullptr;
    }
    m_pView = reinterpret_cast<const uint8_t*>(&m_empty);
    m_size = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

bool FileR::Open(const wchar_t* path)
{
    Close();
    m_error = ERROR_SUCCESS;
    m_hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size)) {
        m_error = GetLastError();
        Close();
        return false;
    }
    uint64_t want = static_cast<uint64_t>(size.QuadPart);
    if (want == 0)
        return true;
    if (want >= kMaxSize || want > SIZE_MAX) {
        m_error = ERROR_FILE_TOO_LARGE;
        Close();
        return false;
    }
    // A small file is copied: its bytes cost less than the calls that find its volume and map it.
    bool ok = false;
    if (want > kCopyUpTo && IsOnLocalFixedVolume(path))
        ok = MapWhole(want);
    if (!ok)
        ok = ReadWhole(want);
    if (!ok) {
        Close();
        return false;
    }
    m_size = want;
    return true;
}

bool FileR::MapWhole(uint64_t size)
{
    m_hMapping = CreateFileMappingW(m_hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m_hMapping)
        return false;
    void* view = MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    if (!view) {
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
        return false;
    }
    m_pView = static_cast<const uint8_t*>(view);
    return true;
}

bool FileR::ReadWhole(uint64_t want)
{
    m_pBuffer = static_cast<uint8_t*>(VirtualAlloc(nullptr, static_cast<size_t>(want), MEM_COMMIT | MEM_RESERVE,
                                                   PAGE_READWRITE));
    if (!m_pBuffer) {
        m_error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    // ReadFile moves at most 4 GB - 1 per call; read in large steps until the size seen at open is in.
    // A file that shrinks meanwhile ends the loop early and the open fails instead of reading short.
    uint64_t got = 0;
    while (got < want) {
        DWORD step = static_cast<DWORD>(want - got < 0x10000000 ? want - got : 0x10000000);
        DWORD read = 0;
        if (!ReadFile(m_hFile, m_pBuffer + got, step, &read, nullptr)) {
            m_error = GetLastError();
            return false;
        }
        if (read == 0)
            break;
        got += read;
    }
    if (got != want) {
        m_error = ERROR_HANDLE_EOF;
        return false;
    }
    m_pView = m_pBuffer;
    return true;
}
