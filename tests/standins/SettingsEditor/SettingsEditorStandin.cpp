// Arguments: mode ("answer": lets go of the file and reloads it when told; "refuse": answers
// every request with a refusal; "busy": as "refuse", but answers a close request as an editor in
// the middle of a dialog does), the path of "Vemo.ini", and a path prefix. At each hand-over
// request it appends "release" or "reload" to prefix + "log" and copies "Vemo.ini" as it then
// is to prefix + "release.ini" or prefix + "reload.ini". Asked to close for an update, it closes
// in "answer" mode, stays in "refuse" mode (as an editor whose user kept an unsaved document) and
// asks to be asked later in "busy" mode. In "slow" mode it answers that its user is at its
// questions, then saves for 1.5 seconds on its own thread (answering nothing) and closes.
// It shows a hidden "VemoMainFrame" window until it is closed, or for 60 seconds at most.
#include <windows.h>
#include <shellapi.h>
#include <string>
#include "base/ProgramMessages.h"

namespace {

bool g_answer = false;
bool g_busy = false;
bool g_slow = false;
constexpr UINT kSlowSave = WM_APP + 1;
std::wstring g_ini;
std::wstring g_prefix;
UINT g_handOver = 0;
UINT g_closeFromUpdate = 0;

void Note(const wchar_t* what)
{
    const std::wstring log = g_prefix + L"log";
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const std::string line = what == std::wstring(L"release") ? "release\n" : "reload\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    CopyFileW(g_ini.c_str(), (g_prefix + what + L".ini").c_str(), FALSE);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == g_handOver && g_handOver) {
        if (wParam == QV_HANDOVER_RELEASE)
            Note(L"release");
        else if (wParam == QV_HANDOVER_RELOAD)
            Note(L"reload");
        return g_answer ? QV_HANDOVER_DONE : 0;
    }
    if (msg == g_closeFromUpdate && g_closeFromUpdate) {
        if (g_slow) {
            PostMessageW(hWnd, kSlowSave, 0, 0);
            return QV_UPDATE_CLOSE_ASKING;
        }
        if (g_busy)
            return QV_UPDATE_CLOSE_LATER;
        if (!g_answer)
            return QV_UPDATE_CLOSE_KEPT;
        DestroyWindow(hWnd);
        return QV_UPDATE_CLOSE_GOING;
    }
    if (msg == kSlowSave) {
        Sleep(1500);
        DestroyWindow(hWnd);
        return 0;
    }
    if (msg == WM_DESTROY || (msg == WM_TIMER && wParam == 1)) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    g_answer = std::wstring(argv[1]) == L"answer";
    g_busy = std::wstring(argv[1]) == L"busy";
    g_slow = std::wstring(argv[1]) == L"slow";
    g_ini = argv[2];
    g_prefix = argv[3];
    LocalFree(argv);
    g_handOver = RegisterWindowMessageW(QV_MSG_SETTINGS_HANDOVER);
    g_closeFromUpdate = RegisterWindowMessageW(QV_MSG_CLOSE_FROM_UPDATE);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = QV_MAIN_FRAME_CLASS;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"SettingsEditorStandin", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    SetTimer(window, 1, 60000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
