// Start-up of Vemo.exe against a minimal Win32 program: time from process start to the first idle
// (WaitForInputIdle) and the working set then, for the first (cold) start and warm starts.
//   bash tools/wine-run.sh build/x64/bench/StartupBench.exe      (under xvfb-run without a display)
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "core/Folders.h"

namespace {

const int kWarmRuns = 5;

LRESULT CALLBACK MinimalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The minimal program: one window and its loop; the bench measures its first idle, then closes it.
int RunMinimal()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MinimalProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"StartupBenchMinimal";
    RegisterClassW(&wc);
    CreateWindowExW(0, wc.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                    400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    // This program is a console program, which WaitForInputIdle does not watch: it tells the bench
    // itself when its queue is empty for the first time.
    HANDLE idle = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"StartupBenchIdle");
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            DispatchMessageW(&msg);
        }
        if (idle) {
            SetEvent(idle);
            CloseHandle(idle);
            idle = nullptr;
        }
        WaitMessage();
    }
}

struct Sample {
    double ms;
    double workingSetMb;
};

struct WindowSearch {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindows(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid)
        search->windows.push_back(window);
    return TRUE;
}

bool Measure(const std::wstring& program, const std::wstring& arguments, Sample& sample)
{
    HANDLE idleEvent = CreateEventW(nullptr, TRUE, FALSE, L"StartupBenchIdle");
    bool minimal = arguments.find(L"--minimal") != std::wstring::npos;
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    LARGE_INTEGER frequency, start, idle;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD waited = minimal ? WaitForSingleObject(idleEvent, 30000) : WaitForInputIdle(pi.hProcess, 30000);
    QueryPerformanceCounter(&idle);
    PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
    GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters);
    sample.ms = 1000.0 * static_cast<double>(idle.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    sample.workingSetMb = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
    // Close the program: its top-level windows get WM_CLOSE.
    WindowSearch search = {pi.dwProcessId, {}};
    for (int i = 0; i < 100 && search.windows.empty(); ++i) {
        EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&search));
        if (search.windows.empty())
            Sleep(20);
    }
    for (HWND w : search.windows)
        PostMessageW(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(idleEvent);
    return waited == 0;
}

void Report(const char* name, const std::wstring& program, const std::wstring& arguments, double* warmMedian)
{
    Sample cold;
    if (!Measure(program, arguments, cold)) {
        printf("%-8s could not be measured\n", name);
        return;
    }
    std::vector<Sample> warm(kWarmRuns);
    for (Sample& s : warm)
        Measure(program, arguments, s);
    std::sort(warm.begin(), warm.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    const Sample& median = warm[kWarmRuns / 2];
    printf("%-8s cold %8.1f ms %7.1f MB   warm (median of %d) %8.1f ms %7.1f MB\n", name, cold.ms,
           cold.workingSetMb, kWarmRuns, median.ms, median.workingSetMb);
    *warmMedian = median.ms;
}

}  // namespace

int main()
{
    if (wcsstr(GetCommandLineW(), L"--minimal"))
        return RunMinimal();
    std::wstring benchFolder = GetModuleFolder();
    std::wstring buildFolder = GetParentFolder(benchFolder) + L"\\";
    // Vemo.exe would first stop to create its settings folder.
    QV_SETTINGS_FOLDER_INPUT input = GetSettingsFolderInput();
    input.programFolder = buildFolder;
    CreateDirectoryW(ChooseSettingsFolder(input).c_str(), nullptr);

    double minimal = 0, vemo = 0;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    Report("minimal", self, L"--minimal", &minimal);
    Report("Vemo", buildFolder + L"Vemo.exe", L"", &vemo);
    if (minimal > 0)
        printf("warm start of Vemo: %.2f times the minimal program's (target: at most 3)\n", vemo / minimal);
    return 0;
}
