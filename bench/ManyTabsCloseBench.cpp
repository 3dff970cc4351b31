// Opening and closing one frame with many tabs: the time from the start until every tab shows, and
// from the frame's close to the end of the process, with 1, 10 and 100 tabs in the same run. The
// one-tab figures are what a start and a close cost whatever the tabs; what the others take beyond
// them, divided by their tabs, is the cost of a tab. Each tab should cost the same whatever the
// number of tabs beside it, so a tab of 100 should cost about what a tab of 10 does (ratio 1).
// A second step hands files one at a time to a running frame, as further starts do, and times
// the 10th, 40th and 100th open against the 10th (flat: 1).
//   cmake --build build/x64 --target ManyTabsCloseBench
//   bash tools/wine-run.sh build/x64/bench/ManyTabsCloseBench.exe      (under xvfb-run without a display)
//   ... ManyTabsCloseBench.exe --handed                                   (the second step only)
#include <windows.h>
#include <shlobj.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "base/Folders.h"
#include "bench/BenchSupport.h"
#include "frame/CommandLine.h"

namespace {

const int kRuns = 3;
const int kCounts[3] = {1, 10, 100};

struct Search {
    DWORD pid;
    HWND frame;
};

HWND FindFrame(DWORD pid)
{
    Search search{pid, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (owner == s->pid && IsWindowVisible(window) && wcscmp(name, L"VemoMainFrame") == 0) {
                s->frame = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.frame;
}

int CountChildren(HWND frame)
{
    HWND client = FindWindowExW(frame, nullptr, L"MDIClient", nullptr);
    int n = 0;
    for (HWND w = client ? GetWindow(client, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT))
        if (!GetWindow(w, GW_OWNER))
            ++n;
    return n;
}

// Starts the program with the command line and waits up to 600 s for its frame. False when the
// program did not start; the process is in pi, the frame (null when it never showed) in frame.
bool StartFrame(std::wstring commandLine, PROCESS_INFORMATION& pi, double& start, HWND& frame)
{
    STARTUPINFOW si = {sizeof si};
    pi = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    start = bench::Now();
    frame = nullptr;
    while (bench::Now() - start < 600 && !(frame = FindFrame(pi.dwProcessId)))
        Sleep(50);
    return true;
}

struct Times {
    double open = -1;   // seconds from the start until every tab shows
    double close = -1;  // seconds from WM_CLOSE to the end of the process
};

// Both times; -1 where a step did not end within 600 s.
Times Measure(const std::wstring& program, const std::wstring& folder, int count)
{
    Times times;
    std::wstring commandLine = L"\"" + program + L"\"";
    for (int i = 0; i < count; ++i)
        commandLine += L" \"" + folder + L"t" + std::to_wstring(i) + L".txt\"";
    PROCESS_INFORMATION pi;
    double start = 0;
    HWND frame = nullptr;
    if (!StartFrame(commandLine, pi, start, frame))
        return times;
    while (frame && bench::Now() - start < 600 && CountChildren(frame) < count)
        Sleep(50);
    if (frame && CountChildren(frame) >= count) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
        times.open = bench::Now() - start;
        const double closeStart = bench::Now();
        PostMessageW(frame, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, 600000) == WAIT_OBJECT_0)
            times.close = bench::Now() - closeStart;
    }
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return times;
}

const int kOpenSteps[3] = {10, 40, 100};
const int kOpenSpread = 5;  // the step's figure is the median of this many opens ending at it

// Milliseconds each open took, the first at [0], handed one by one to a frame started without
// files: the time until the frame answers that the file is open. Empty when a step failed.
std::vector<double> TimeOpens(const std::wstring& program, const std::wstring& folder, int count)
{
    std::vector<double> times;
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION pi;
    double start = 0;
    HWND frame = nullptr;
    if (!StartFrame(commandLine, pi, start, frame))
        return times;
    DWORD_PTR answer = 0;
    if (frame && SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer)) {
        Sleep(500);  // what the start posted for later is done first
        for (int i = 0; i < count; ++i) {
            QV_COPYDATA_OPEN record = {};
            if (!MakeCopyDataOpen(folder + L"t" + std::to_wstring(i) + L".txt", 0, 0, L"", record))
                break;
            COPYDATASTRUCT data = {0, sizeof record, &record};
            const double sent = bench::Now();
            if (!SendMessageTimeoutW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 600000,
                                     &answer))
                break;
            times.push_back((bench::Now() - sent) * 1000);
            // What the open posted (drawing, status, the tab strip) is done before the next one.
            Sleep(30);
            SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
        }
        if (CountChildren(frame) < count)
            times.clear();
        PostMessageW(frame, WM_CLOSE, 0, 0);
        WaitForSingleObject(pi.hProcess, 600000);
    }
    if (static_cast<int>(times.size()) < count)
        times.clear();
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    // "--handed": the second step only.
    const bool handedOnly = argc > 1 && strcmp(argv[1], "--handed") == 0;
    setvbuf(stdout, nullptr, _IONBF, 0);  // each line shows at once, also when the run is stopped
    const std::wstring buildFolder = GetParentFolder(GetModuleFolder()) + L"\\";
    const std::wstring folder = GetModuleFolder() + L"many-tabs\\";
    const std::wstring files = folder + L"files\\";
    const int made = SHCreateDirectoryExW(nullptr, (folder + L"users\\portable").c_str(), nullptr);
    SHCreateDirectoryExW(nullptr, files.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
        printf("could not make %ls\n", folder.c_str());
        return 1;
    }
    const std::wstring program = folder + L"Vemo.exe";
    if (!CopyFileW((buildFolder + L"Vemo.exe").c_str(), program.c_str(), FALSE)) {
        printf("could not copy Vemo.exe\n");
        return 1;
    }
    CloseHandle(CreateFileW((folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // The first start would ask whether to look for updates, and wait for the answer: answered
    // here, no.
    if (!WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2", (folder + L"users\\portable\\Vemo.ini").c_str())) {
        printf("could not write the settings of the portable copy\n");
        return 1;
    }
    for (int i = 0; i < kCounts[2]; ++i) {
        HANDLE h = CreateFileW((files + L"t" + std::to_wstring(i) + L".txt").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const char text[] = "line one\r\nline two\r\n";
        WriteFile(h, text, sizeof text - 1, &written, nullptr);
        CloseHandle(h);
    }
    // The sizes take turns, so that a change in the machine's load meets each.
    std::vector<double> opens[3], closes[3];
    for (int run = 0; run < (handedOnly ? 0 : kRuns); ++run) {
        for (int c = 0; c < 3; ++c) {
            // The files of the run before are not opened again with these.
            DeleteFileW((folder + L"users\\portable\\LastOpen.ini").c_str());
            const Times t = Measure(program, files, kCounts[c]);
            printf("%3d tabs, run %d: shown in %7.2f s, closed in %7.2f s\n", kCounts[c], run + 1, t.open, t.close);
            if (t.open < 0 || t.close < 0) {
                printf("%d tabs did not open and close within 600 s\n", kCounts[c]);
                return 1;
            }
            opens[c].push_back(t.open);
            closes[c].push_back(t.close);
        }
    }
    // Per tab beyond what one tab costs.
    auto perTab = [](const std::vector<double>* seconds, int c) {
        return (bench::Median(seconds[c]) - bench::Median(seconds[0])) / (kCounts[c] - kCounts[0]);
    };
    if (!handedOnly) {
        printf("one tab: shown in %.2f s, closed in %.2f s\n", bench::Median(opens[0]), bench::Median(closes[0]));
        for (const auto& [name, seconds] : {std::pair{"open ", opens}, std::pair{"close", closes}}) {
            const double small = perTab(seconds, 1), large = perTab(seconds, 2);
            printf("%s per tab: %d tabs %6.1f ms, %d tabs %6.1f ms: %.2f times (linear: 1)\n", name, kCounts[1],
                   small * 1000, kCounts[2], large * 1000, large / small);
        }
    }
    // One file at a time into a running frame.
    std::vector<double> steps[3];
    for (int run = 0; run < kRuns; ++run) {
        DeleteFileW((folder + L"users\\portable\\LastOpen.ini").c_str());
        const std::vector<double> times = TimeOpens(program, files, kOpenSteps[2]);
        if (times.empty()) {
            printf("%d files handed one at a time did not all open\n", kOpenSteps[2]);
            return 1;
        }
        printf("one at a time, run %d:", run + 1);
        for (int s = 0; s < 3; ++s) {
            const auto end = times.begin() + kOpenSteps[s];
            steps[s].push_back(bench::Median(std::vector<double>(end - kOpenSpread, end)));
            printf(" open %d %.1f ms", kOpenSteps[s], steps[s].back());
        }
        printf("\n");
    }
    const double reference = bench::Median(steps[0]);
    printf("one at a time: open %d %.1f ms", kOpenSteps[0], reference);
    for (int s = 1; s < 3; ++s)
        printf(", open %d %.1f ms: %.2f times", kOpenSteps[s], bench::Median(steps[s]), bench::Median(steps[s]) / reference);
    printf(" (flat: 1)\n");
    return 0;
}
