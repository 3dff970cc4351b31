// Shows one overlapped window titled "VemoForeignWindow" at the rectangle given on the command line
// ("left top right bottom") until it is closed, or for 60 seconds at most.
#include <windows.h>
#include <cwchar>

namespace {
LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY || (msg == WM_TIMER && wParam == 1)) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    long r[4] = {100, 100, 400, 300};
    swscanf(commandLine, L"%ld %ld %ld %ld", &r[0], &r[1], &r[2], &r[3]);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VemoForeignWindowClass";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"VemoForeignWindow", WS_OVERLAPPEDWINDOW,
                                  r[0], r[1], r[2] - r[0], r[3] - r[1], nullptr, nullptr, instance,
                                  nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetTimer(window, 1, 60000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
