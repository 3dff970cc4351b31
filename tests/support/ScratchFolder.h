// A fresh folder under the temporary folder for one test, removed with everything in it.
#pragma once
#include <windows.h>

#include <string>
#include "tests/support/FileBytes.h"

class ScratchFolder {
public:
    ScratchFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        static LONG counter = 0;
        // Process ids repeat from run to run (under Wine nearly always): the start time of the
        // process keeps a path, and what the settings remember of a file there (the caret's last
        // place, the recent files), from meeting an earlier run's.
        FILETIME created = {}, unused = {};
        GetProcessTimes(GetCurrentProcess(), &created, &unused, &unused, &unused);
        for (;;) {
            m_path = std::wstring(temp) + L"vemo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(created.dwLowDateTime) + L"-" + std::to_wstring(InterlockedIncrement(&counter)) +
                     L"\\";
            if (CreateDirectoryW(m_path.c_str(), nullptr))
                break;
        }
    }
    ~ScratchFolder() { Remove(m_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, with a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

    static void Remove(const std::wstring& folder)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                std::wstring full = folder + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full + L"\\");
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

private:
    std::wstring m_path;
};

// Whole-file helpers for the fixtures: bytes in, bytes out.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    return WriteFileBytes(path, bytes);
}

// The content of a file, or "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    return ReadFileInto(path, bytes) ? bytes : "<missing>";
}
