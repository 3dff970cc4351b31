// A named folder under the temporary folder with files written into it, and the message box a
// test's own thread shows, for the tests of helpers that ask the user about files.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <cwchar>
#include <string>
#include "tests/support/FileBytes.h"

inline std::wstring TempFolder(const wchar_t* name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

inline void WriteBytes(const std::wstring& path, const char* bytes, DWORD n)
{
    ASSERT_TRUE(WriteFileBytes(path, bytes, n));
}

// The visible message box of this thread, for EnumThreadWindows.
inline BOOL CALLBACK FindBoxProc(HWND window, LPARAM found)
{
    wchar_t name[16];
    if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}
