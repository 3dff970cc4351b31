// Pictures the tests take of windows, kept as files for a person to look at.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Saves a bitmap as a 24-bit BMP file.
inline void SaveBitmap(HBITMAP bitmap, const std::wstring& path)
{
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    BITMAPINFOHEADER header{sizeof header, info.bmWidth, info.bmHeight, 1, 24, BI_RGB};
    const int stride = (info.bmWidth * 3 + 3) & ~3;
    std::vector<char> bits(static_cast<size_t>(stride) * info.bmHeight);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, info.bmHeight, bits.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + bits.size()), 0, 0,
                          sizeof(BITMAPFILEHEADER) + sizeof header};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, &file, sizeof file, &put, nullptr);
    WriteFile(h, &header, sizeof header, &put, nullptr);
    WriteFile(h, bits.data(), static_cast<DWORD>(bits.size()), &put, nullptr);
    CloseHandle(h);
}

// What the screen shows in rect (screen coordinates), in a bitmap the caller frees.
inline HBITMAP CaptureScreen(const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Saves what the screen shows of the window as a BMP of the name into the folder named by
// VEMO_VIEW_SHOTS; nothing when no folder is named.
inline void SaveWindowPicture(HWND window, const std::wstring& name)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        return;
    RECT r;
    GetWindowRect(window, &r);
    HBITMAP bitmap = CaptureScreen(r);
    SaveBitmap(bitmap, std::wstring(folder) + L"\\" + name);
    DeleteObject(bitmap);
}
