// Test helper: a scratch file in %TEMP% that is deleted with the helper, and whole-file byte access.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Picks a unique scratch path and gives tests whole-file reads and writes on it. The constructor
// creates no file; Put or the code under test does. The object owns the path and its destructor
// deletes the file there, so a copy would delete it twice.
class TempFile {
public:
    TempFile()
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        // The serial keeps several files of one process apart, the process id those of test
        // programs running side by side.
        static int serial = 0;
        m_path = std::wstring(dir) + L"vemo_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++serial) + L".txt";
    }
    ~TempFile()
    {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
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
        // Sharing for writing lets a test read the file while a writer still has it open.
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
