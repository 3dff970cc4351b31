// A hidden top-level window to put controls in, with the common controls initialised.
#pragma once
#include <windows.h>
#include <commctrl.h>

struct TestHost {
    HWND hWnd = nullptr;
    TestHost()
    {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_COOL_CLASSES | ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        hWnd = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    ~TestHost() { ::DestroyWindow(hWnd); }
    operator HWND() const { return hWnd; }
};

#include <string>

// Item texts around the sizes where controls and our read-back buffers change behaviour.
inline const std::wstring kItemTexts[] = {L"", L"a", L"日本語のテキスト", std::wstring(255, L'x'),
                                         std::wstring(256, L'y'), std::wstring(3000, L'z')};
