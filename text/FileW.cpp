// FileW: buffered writing that keeps track of every failed write, flush and close.
#include "text/FileW.h"

#include <cstring>

// Gathers bytes in a buffer and passes them on to one of three targets: a file, a comparison with
// expected bytes, or a digest. Opening closes the previous target first; Write then fills the
// buffer and Flush empties it into the target. Failures are only recorded along the way, and Close
// flushes the rest and returns false if there was one. The buffer is sized from m_capacity, so
// that member must stay declared before m_buffer.
FileW::FileW(int capacity) : m_capacity(capacity < 16 ? 16 : capacity), m_buffer(new uint8_t[m_capacity]) {}

FileW::~FileW() { Close(); }

void FileW::Fail(DWORD error)
{
    if (!m_failed)
        m_error = error ? error : ERROR_WRITE_FAULT;
    m_failed = true;
}

bool FileW::Open(const wchar_t* path)
{
    // Closing comes before the resets, since it may still flush old bytes and record a failure.
    Close();
    m_fill = 0;
    m_failed = false;
    m_error = ERROR_SUCCESS;
    m_comparing = false;
    m_hFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return false;
    }
    return true;
}

void FileW::Adopt(HANDLE file)
{
    Close();
    m_fill = 0;
    m_failed = false;
    m_error = ERROR_SUCCESS;
    m_comparing = false;
    m_hFile = file;
}

void FileW::OpenCompare(const uint8_t* expected, size_t size)
{
    Close();
    m_fill = 0;
    m_failed = false;
    m_error = ERROR_SUCCESS;
    m_expected = expected;
    m_expectedSize = size;
    m_compared = 0;
    m_comparing = m_compareOpen = true;
    m_differs = false;
}

void FileW::OpenDigest()
{
    Close();
    m_fill = 0;
    m_failed = false;
    m_error = ERROR_SUCCESS;
    m_comparing = false;
    m_digest = QV_FILE_DIGEST();
    m_digestOpen = true;
}

void FileW::Flush()
{
    if (m_fill == 0)
        return;
    if (m_digestOpen) {
        m_digest.Add(m_buffer.get(), static_cast<size_t>(m_fill));
        m_fill = 0;
        return;
    }
    if (m_compareOpen) {
        const size_t n = static_cast<size_t>(m_fill);
        // The length test keeps memcmp inside the expected bytes: with 10 expected and 8 met, a
        // flush of 3 exceeds the 2 left and counts as a difference.
        if (m_differs || n > m_expectedSize - m_compared || std::memcmp(m_expected + m_compared, m_buffer.get(), n) != 0)
            m_differs = true;
        else
            m_compared += n;
        m_fill = 0;
        return;
    }
    DWORD written = 0;
    if (!WriteFile(m_hFile, m_buffer.get(), static_cast<DWORD>(m_fill), &written, nullptr))
        Fail(GetLastError());
    else if (written != static_cast<DWORD>(m_fill))
        Fail(ERROR_DISK_FULL);
    // Emptied even after a failure, so callers find room again; m_failed keeps the result.
    m_fill = 0;
}

bool FileW::Close()
{
    if (m_digestOpen) {
        Flush();
        m_digestOpen = false;
        return !m_failed;
    }
    if (m_compareOpen) {
        Flush();
        // Output that stops early differs too, such as 8 bytes met of 10.
        m_differs = m_differs || m_compared != m_expectedSize;
        m_compareOpen = false;
        return !m_failed;
    }
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_fill = 0;
        return !m_failed;
    }
    Flush();
    // Until the system has stored the data, a file put in another's place by name may come
    // back empty after a power cut: the write counts only once this succeeded.
    if (!m_failed && !FlushFileBuffers(m_hFile))
        Fail(GetLastError());
    if (!CloseHandle(m_hFile))
        Fail(GetLastError());
    m_hFile = INVALID_HANDLE_VALUE;
    return !m_failed;
}

void FileW::Write(const void* data, size_t length)
{
    if (!IsOpen())
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A piece that exactly fills the buffer is flushed here, which keeps m_fill below the
    // capacity. With capacity 16, fill 10 and length 20, 6 bytes complete the buffer and 14 stay
    // waiting.
    while (length >= static_cast<size_t>(m_capacity - m_fill)) {
        size_t part = static_cast<size_t>(m_capacity - m_fill);
        memcpy(m_buffer.get() + m_fill, p, part);
        m_fill = m_capacity;
        Flush();
        p += part;
        length -= part;
    }
    memcpy(m_buffer.get() + m_fill, p, length);
    m_fill += static_cast<int>(length);
}
