// Start-up of Vemo.exe against a minimal Win32 program: time from process start until its window is
// visible and the window's thread answers a message, and the working set then, for the first
// (cold) start and warm starts. Both programs are measured the same way: a first idle moment
// (WaitForInputIdle) comes before Vemo's frame even exists, its UI thread being started later.
//   bash tools/wine-run.sh build/x64/bench/StartupBench.exe      (under xvfb-run without a display)
// A cold start (the programs' files not in the system's file cache) is measured by
// bench/startup-cold.sh, which starts each program once per round through `--one PROGRAM`.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "base/Folders.h"
#include "bench/BenchSupport.h"

namespace {

const int kWarmRuns = 5;

LRESULT CALLBACK MinimalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The minimal program: one window and its loop; the bench waits for the window, then closes it.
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
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

struct Sample {
    double ms;
    double workingSetMb;
};

struct WindowSearch {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindows(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && (!search->visibleOnly || IsWindowVisible(window)))
        search->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly)
{
    WindowSearch search = {pid, visibleOnly, {}};
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

bool Measure(const std::wstring& program, const std::wstring& arguments, Sample& sample)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    const double start = bench::Now();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // The same poll for both programs, so its cost does not tilt the ratio.
    std::vector<HWND> shown;
    while (shown.empty() && bench::Now() - start < 30 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        shown = TopLevelWindows(pi.dwProcessId, true);
        if (shown.empty())
            Sleep(1);
    }
    DWORD_PTR answer = 0;
    bool ready = !shown.empty() && SendMessageTimeoutW(shown[0], WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    sample.ms = 1000.0 * (bench::Now() - start);
    PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
    GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters);
    sample.workingSetMb = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
    // Close the program: its top-level windows get WM_CLOSE.
    for (HWND w : TopLevelWindows(pi.dwProcessId, false))
        PostMessageW(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ready;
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
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool one = args && count >= 3 && wcscmp(args[1], L"--one") == 0;
    std::wstring program, arguments;
    if (one) {
        program = args[2];
        for (int i = 3; i < count; ++i)
            arguments += std::wstring(i > 3 ? L" " : L"") + args[i];
    }
    if (args)
        LocalFree(args);
    if (!one && wcsstr(GetCommandLineW(), L"--minimal"))
        return RunMinimal();
    std::wstring benchFolder = GetModuleFolder();
    std::wstring buildFolder = GetParentFolder(benchFolder) + L"\\";
    // Vemo.exe would first stop to create its settings folder.
    QV_SETTINGS_FOLDER_INPUT input = GetSettingsFolderInput();
    input.programFolder = buildFolder;
    CreateDirectoryW(ChooseSettingsFolder(input).c_str(), nullptr);
    if (one) {
        // One start of the program given (its arguments plain words): "ms MB" on one line.
        Sample sample;
        if (!Measure(program, arguments, sample))
            return 1;
        printf("%.1f %.1f\n", sample.ms, sample.workingSetMb);
        return 0;
    }

    double minimal = 0, vemo = 0;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    Report("minimal", self, L"--minimal", &minimal);
    Report("Vemo", buildFolder + L"Vemo.exe", L"", &vemo);
    if (minimal > 0)
        printf("warm start of Vemo: %.2f times the minimal program's (target: at most 3)\n", vemo / minimal);
    return 0;
}
