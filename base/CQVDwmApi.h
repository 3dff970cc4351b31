// CQVDwmApi: the Desktop Window Manager functions the program uses, loaded only when the system
// has all of them.
#pragma once
#include <windows.h>

class CQVDwmApi {
public:
    using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    using InvalidateIconicBitmapsFn = HRESULT(WINAPI*)(HWND);
    using SetIconicThumbnailFn = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
    using SetIconicLivePreviewBitmapFn = HRESULT(WINAPI*)(HWND, HBITMAP, POINT*, DWORD);

    // The process-wide table, loaded on first use.
    static CQVDwmApi* GetInstance();
    static void DestroyInstance();

    // Loads the library from the system folder and looks the four functions up; when the library or any one function
    // is missing, every entry stays null and the library is not kept.
    explicit CQVDwmApi(const wchar_t* library = L"dwmapi.dll");
    ~CQVDwmApi();
    CQVDwmApi(const CQVDwmApi&) = delete;
    CQVDwmApi& operator=(const CQVDwmApi&) = delete;

    // Callers test each entry before use.
    SetWindowAttributeFn DwmSetWindowAttribute = nullptr;
    InvalidateIconicBitmapsFn DwmInvalidateIconicBitmaps = nullptr;
    SetIconicThumbnailFn DwmSetIconicThumbnail = nullptr;
    SetIconicLivePreviewBitmapFn DwmSetIconicLivePreviewBitmap = nullptr;

private:
    HMODULE m_module = nullptr;
};
