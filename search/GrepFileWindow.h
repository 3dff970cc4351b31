// CQVGrepFileWindow: the bytes of a file on disk for a folder search, read into one buffer of
// bounded size: a file that fits is read whole, a longer one a window at a time, each window
// keeping the bytes of the last one that were not yet used. The memory of a search so stays the
// same for a file of a few kilobytes and one of gigabytes.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Threads: an object is used by one thread at a time.
class CQVGrepFileWindow {
public:
    // At least this much is kept ahead of a reader; smaller windows are made this big.
    static constexpr size_t kMinBytes = 1024 * 1024;

    explicit CQVGrepFileWindow(size_t bytes);
    ~CQVGrepFileWindow();
    CQVGrepFileWindow(const CQVGrepFileWindow&) = delete;
    CQVGrepFileWindow& operator=(const CQVGrepFileWindow&) = delete;

    // Opens the file and reads its first window. False when the file cannot be opened or read;
    // nothing stays open then.
    bool Open(const std::wstring& path);
    void Close();
    // The window's bytes, valid until the next Advance, Open or Close. The buffer is never moved
    // while a file is open.
    const uint8_t* GetData() const { return m_bytes.data(); }
    size_t GetSize() const { return m_size; }
    // Whether the window reaches the file's end (a file that fits is one window).
    bool IsLast() const { return m_last; }
    size_t GetCapacity() const { return m_capacity; }
    // The most a window holds; at least kMinBytes. Takes effect at the next Open.
    void SetCapacity(size_t bytes) { m_capacity = bytes < kMinBytes ? kMinBytes : bytes; }
    // The file's size as seen at open.
    uint64_t GetFileSize() const { return m_fileSize; }

    // Moves the window on: the bytes from keep on come to its front and the file's next bytes
    // fill the rest. Returns the offset where the new bytes begin. False when a read fails or the
    // file ends before the size it had when opened; the window is then closed.
    bool Advance(size_t keep, size_t& fresh);

private:
    // Reads until the window is full or the file's known size is reached.
    bool Fill();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    size_t m_capacity;
    std::vector<uint8_t> m_bytes;  // grown to what the files so far took; windows use m_capacity of it
    size_t m_window = 0;           // the open file's window: its size, or m_capacity for a longer one
    size_t m_size = 0;             // bytes of the file in the window, from its start
    uint64_t m_fileSize = 0;       // as seen at open
    uint64_t m_read = 0;           // bytes of the file read so far
    bool m_last = true;
};
