// CQVSharedFileLock: keeps other processes (and other threads) out of one settings file while
// a section that several running instances write is read, changed and written back.
#pragma once
#include <windows.h>

#include <string>

// A named mutex whose name comes from the file's full path, so every process that writes the
// same file meets the same mutex. The wait is bounded: a holder that hangs never hangs the
// caller, who is told (Held() false) and must then neither write nor replace the file. While it
// waits, the thread answers messages other threads send to its windows (not posted ones).
// One object is used by one thread from construction to destruction: the mutex belongs to the
// thread that took it, which is also why two threads of one process keep out of each other.
// The mutex lets every process of the user in, run as administrator or not: one that made it
// first never locks the others out of the file.
class CQVSharedFileLock {
public:
    static constexpr DWORD kDefaultWaitMs = 10000;

    explicit CQVSharedFileLock(const std::wstring& path, DWORD waitMs = kDefaultWaitMs);
    ~CQVSharedFileLock();
    CQVSharedFileLock(const CQVSharedFileLock&) = delete;
    CQVSharedFileLock& operator=(const CQVSharedFileLock&) = delete;

    // True when the file is this thread's until the object ends. A holder that ended without
    // letting go counts as let go: the files are replaced whole, never left half written.
    bool Held() const { return m_held; }

    // The mutex name for a file: the same for every spelling of one path (case, "." and "..",
    // relative to the current folder).
    static std::wstring MutexName(const std::wstring& path);

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};
