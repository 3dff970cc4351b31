// Test helper: a scratch file in %TEMP% that is deleted with the helper, and whole-file byte access.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class TempFile {
public:
    TempFile()
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        static int serial = 0;
        m_path = std::wstring(dir) + L"vemo_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++serial) + L".txt";
    }
    ~TempFile()
    {
        SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const wchar_t* Path() const { return m_path.c_str(); }

    void Put(const Bytes& bytes) const
    {
        HANDLE h = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (!bytes.empty())
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }

    Bytes Get() const
    {
        Bytes out;
        HANDLE h = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        LARGE_INTEGER size;
        GetFileSizeEx(h, &size);
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!out.empty())
            ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
        CloseHandle(h);
        out.resize(read);
        return out;
    }

private:
    std::wstring m_path;
};

// Holds an exclusive byte-range lock over a whole file through a second handle. Windows fails
// every write of another handle into a locked range (ERROR_LOCK_VIOLATION), which is how the
// tests make a write fail after the file was opened.
class WholeFileLock {
public:
    explicit WholeFileLock(const wchar_t* path)
    {
        m_h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        OVERLAPPED at{};
        m_locked = m_h != INVALID_HANDLE_VALUE &&
                   LockFileEx(m_h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at);
    }
    ~WholeFileLock()
    {
        if (m_locked) {
            OVERLAPPED at{};
            UnlockFileEx(m_h, 0, MAXDWORD, MAXDWORD, &at);
        }
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    WholeFileLock(const WholeFileLock&) = delete;
    WholeFileLock& operator=(const WholeFileLock&) = delete;

    // Whether this system refuses a write into a range another handle has locked. Asked on a
    // scratch file of its own, since the file under test may not share write access. Wine does
    // not enforce byte-range locks on writes, so the tests fall back to another way there.
    static bool SystemBlocksLockedWrites()
    {
        TempFile probe;
        probe.Put({'x'});
        HANDLE writer = CreateFileW(probe.Path(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (writer == INVALID_HANDLE_VALUE)
            return false;
        bool blocked = false;
        {
            WholeFileLock lock(probe.Path());
            DWORD put = 0;
            blocked = lock.IsLocked() && !WriteFile(writer, "y", 1, &put, nullptr);
        }
        CloseHandle(writer);
        return blocked;
    }

    bool IsLocked() const { return m_locked; }
    // Whether writes of other handles into the file fail now.
    bool BlocksWrites() const { return m_locked && SystemBlocksLockedWrites(); }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
    bool m_locked = false;
};

// Under Wine the Unix device that is always full appears on drive Z:; every write to it fails
// for want of room. Used only where byte-range locks do not block writes.
constexpr const wchar_t* kWineFullDevice = L"Z:\\dev\\full";
