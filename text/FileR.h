// FileR: a read-only text file held whole in memory for the readers: mapped on local fixed
// volumes, read into private memory elsewhere.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base/Object.h"

class FileR : public Object {
public:
    // Files of this size or more are refused with ERROR_FILE_TOO_LARGE: the text model counts
    // in 32 bits, and a partial read would be written back short by a later save.
    static constexpr uint64_t kMaxSize = 0xFFFFFFFFull;
    // Files of this size or less are read into private memory rather than mapped.
    static constexpr uint64_t kCopyUpTo = 256 * 1024;

    FileR() = default;
    ~FileR() override;
    FileR(const FileR&) = delete;
    FileR& operator=(const FileR&) = delete;

    // Opens the path (shared for reading and writing) and reads all of it. False on any failure,
    // with GetError() telling why; whatever was opened is closed again.
    bool Open(const wchar_t* path);
    void Close();

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // The file's bytes; valid (and empty for an empty file) while open.
    const uint8_t* GetView() const { return m_pView; }
    uint64_t GetSize() const { return m_size; }
    // The Win32 error of the last failed Open (ERROR_FILE_TOO_LARGE for oversized files).
    DWORD GetError() const { return m_error; }

    // Whether the bytes are a mapped view of the file (false: a private copy).
    bool IsMapped() const { return m_hMapping != nullptr; }

private:
    bool MapWhole(uint64_t size);
    bool ReadWhole(uint64_t size);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    HANDLE m_hMapping = nullptr;
    // A mapped view faults when the file shrinks under it. The system refuses to truncate a file
    // with a mapped view on a local volume, but cannot stop the server of a network share (or the
    // removal of a medium), so files elsewhere are read into private memory instead.
    uint8_t* m_pBuffer = nullptr;
    const uint8_t* m_pView = reinterpret_cast<const uint8_t*>(&m_empty);
    uint64_t m_size = 0;
    uint32_t m_empty = 0;  // what the view points at for an empty file
    DWORD m_error = ERROR_SUCCESS;
};
