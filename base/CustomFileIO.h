// Whole-file reads and replacing writes for the customisation files (menus, mouse exports,
// keyword exports): a write goes to a temporary file beside the target and replaces it only
// when every byte is on disk, so a failed write never leaves a truncated file behind.
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Owns one file handle (INVALID_HANDLE_VALUE for none) and closes it.
class ScopedFileHandle {
public:
    ScopedFileHandle() : m_h(INVALID_HANDLE_VALUE) {}
    explicit ScopedFileHandle(HANDLE h) : m_h(h) {}
    ~ScopedFileHandle() { Close(); }
    ScopedFileHandle(const ScopedFileHandle&) = delete;
    ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;
    ScopedFileHandle(ScopedFileHandle&& o) noexcept : m_h(o.m_h) { o.m_h = INVALID_HANDLE_VALUE; }
    ScopedFileHandle& operator=(ScopedFileHandle&& o) noexcept
    {
        if (this != &o) {
            Close();
            m_h = o.m_h;
            o.m_h = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE Get() const { return m_h; }
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    // Closing can report a failed write-back; the caller must hear of it.
    bool Close()
    {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h) != FALSE;
    }

private:
    HANDLE m_h;
};

// False when the file cannot be opened or read, or is larger than maxBytes. shareRead lets
// other readers open the file meanwhile; the menu files are opened without sharing.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& data, size_t maxBytes, bool shareRead = true);

// Writes data in place of path. A read-only target is left alone and the write fails; an
// existing target's attributes, access rules and creation time are kept (MoveFileIntoPlace).
// False on any failure, with the previous file as it was.
bool ReplaceFileContents(const std::wstring& path, const void* data, size_t size);

// The two halves of ReplaceFileContents for writers that fill the file themselves: a new empty
// file beside path (empty result when path is read-only or no file can be made there), and
// the move of the finished file over path (the temporary file is deleted when it fails). A
// path reached through symbolic links stands for the file they lead to (FileBehindLinks).
std::wstring MakeSiblingTempFile(const std::wstring& path);
bool CommitTempFile(const std::wstring& temp, const std::wstring& path);
// Deletes an unfinished temporary file that MakeSiblingTempFile made.
void DiscardTempFile(const std::wstring& temp);
