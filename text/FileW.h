// FileW: a write-only file with a byte buffer in front of it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/FileDigest.h"
#include "base/Object.h"

class FileW : public Object {
public:
    explicit FileW(int capacity = 65536);
    ~FileW() override;  // writes what waits and closes; a failure here can no longer be reported
    FileW(const FileW&) = delete;
    FileW& operator=(const FileW&) = delete;

    // Creates the path anew (shared for reading). An open file is closed first; close it yourself
    // beforehand when its result matters. False when the file cannot be created.
    bool Open(const wchar_t* path);
    // Writes through a file the caller opened for writing, from where its file pointer stands;
    // the writer owns the handle from now on and closes it at Close.
    void Adopt(HANDLE file);
    // Instead of a file: every byte that would be written is compared with expected (which must
    // outlive the writer), so a text can be checked to encode to exactly these bytes without
    // writing it anywhere. IsSameAsExpected answers after Close.
    void OpenCompare(const uint8_t* expected, size_t size);
    // Instead of a file: every byte that would be written goes into a digest, which GetDigest
    // gives after Close, so that what a write will put into a file is known before it is touched.
    void OpenDigest();
    const QV_FILE_DIGEST& GetDigest() const { return m_digest; }
    // Writes what waits, has the system put the file's data on the disk, and closes the file.
    // False when any write, that flush or the close failed since Open, so a short file is never
    // taken for a saved one, nor one whose data the system could not store. True when no file
    // was open.
    bool Close();
    // After Close of a compare: every byte equal to the expected ones and none missing.
    bool IsSameAsExpected() const { return m_comparing && !m_differs; }

    // Writes to a writer without a file are ignored: that is how the lossless test runs without output.
    // Both check the room left in the buffer, so no caller can write past it whatever it puts.
    void Write(const void* data, size_t length);
    void PutByte(uint8_t b)
    {
        if (!IsOpen())
            return;
        if (m_capacity - m_fill < 2)
            Flush();
        m_buffer[m_fill++] = b;
    }

    // For encoders that put their bytes straight into the buffer: Reserve flushes what waits when
    // fewer than n bytes are free and returns where the next byte goes, with room for n (n is cut to
    // the capacity); Commit then counts the bytes put there, at most the n reserved. Without a file
    // the bytes are put into the buffer and dropped.
    uint8_t* Reserve(size_t& n)
    {
        if (n > static_cast<size_t>(m_capacity))
            n = static_cast<size_t>(m_capacity);
        if (!IsOpen())
            m_fill = 0;
        else if (static_cast<size_t>(m_capacity - m_fill) < n)
            Flush();
        return m_buffer.get() + m_fill;
    }
    void Commit(size_t n)
    {
        if (IsOpen())
            m_fill += static_cast<int>(n);
        if (m_fill == m_capacity)
            Flush();
    }

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE || m_compareOpen || m_digestOpen; }
    bool HasFailed() const { return m_failed; }
    int GetFill() const { return m_fill; }
    // The Win32 error of the first failure since Open.
    DWORD GetError() const { return m_error; }

private:
    void Flush();
    void Fail(DWORD error);

    int m_capacity;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::unique_ptr<uint8_t[]> m_buffer;
    int m_fill = 0;  // bytes waiting in the buffer; always below the capacity
    bool m_failed = false;
    DWORD m_error = ERROR_SUCCESS;
    // Compare mode: the expected bytes, how many of them were met, and whether one differed.
    const uint8_t* m_expected = nullptr;
    size_t m_expectedSize = 0;
    size_t m_compared = 0;
    bool m_comparing = false;    // the last open was a compare
    bool m_compareOpen = false;  // a compare is open
    bool m_differs = false;
    // Digest mode: the bytes written so far, taken in as they are flushed.
    QV_FILE_DIGEST m_digest;
    bool m_digestOpen = false;
};
