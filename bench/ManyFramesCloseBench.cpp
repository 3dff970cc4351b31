// Many main frames drawing with DirectWrite against the same frames drawing with GDI, in the same
// run: the time from "exit all" to the end of the process with 20 extra frames (each with its new
// document), and, for the record, the time the frames took to open. Target: DirectWrite closes
// within 2 times GDI.
//   cmake --build build/x64 --target ManyFramesCloseBench
//   bash tools/wine-run.sh build/x64/bench/ManyFramesCloseBench.exe      (under xvfb-run without a display)
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "base/Folders.h"
#include "bench/BenchSupport.h"
#include "resources/MainFrameIds.h"

namespace {

const int kExtraFrames = 20;
const int kRuns = 3;

struct BackEnd {
    const char* name;
    const wchar_t* folder;
    const wchar_t* flag;   // the standard format's [DirectWrite] Flag, with or without 0x10000
};

// A portable copy of the program whose standard format asks for the back end.
bool PrepareFolder(const std::wstring& buildFolder, const BackEnd& backEnd, std::wstring& program)
{
    const std::wstring folder = GetModuleFolder() + backEnd.folder + L"\\";
    const std::wstring formats = folder + L"users\\portable\\Format\\Default\\";
    const int made = SHCreateDirectoryExW(nullptr, formats.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        return false;
    program = folder + L"Vemo.exe";
    if (!CopyFileW((buildFolder + L"Vemo.exe").c_str(), program.c_str(), FALSE))
        return false;
    CloseHandle(CreateFileW((folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    // No question about update checks at the first frame's start: it would hold up "exit all".
    if (!WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2",
                                    (folder + L"users\\portable\\Vemo.ini").c_str()))
        return false;
    return WritePrivateProfileStringW(L"DirectWrite", L"Flag", backEnd.flag, (formats + L"Standard.ini").c_str()) !=
           FALSE;
}

struct Search {
    DWORD pid;
    std::vector<HWND> frames;
};

std::vector<HWND> VisibleFrames(DWORD pid)
{
    Search search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (owner == s->pid && IsWindowVisible(window) && wcscmp(name, L"VemoMainFrame") == 0)
                s->frames.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.frames;
}

struct Sample {
    double openSeconds = -1;
    double closeSeconds = -1;
};

// -1 for a step that did not end within 300 s.
Sample Measure(const std::wstring& program)
{
    Sample sample;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return sample;
    CloseHandle(pi.hThread);
    auto waitFor = [&](size_t count) {
        const double start = bench::Now();
        std::vector<HWND> frames;
        while ((frames = VisibleFrames(pi.dwProcessId)).size() != count && bench::Now() - start < 300)
            Sleep(20);
        return frames;
    };
    std::vector<HWND> frames = waitFor(1);
    if (frames.size() == 1) {
        const double start = bench::Now();
        for (int i = 0; i < kExtraFrames; ++i)
            PostMessageW(frames[0], WM_COMMAND, ID_WINDOW_NEW_FRAME, 0);
        frames = waitFor(1 + kExtraFrames);
        if (frames.size() == size_t(1 + kExtraFrames)) {
            sample.openSeconds = bench::Now() - start;
            // Every frame's document has drawn before the close starts.
            for (HWND frame : frames) {
                DWORD_PTR answer = 0;
                SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
            }
            const double closeStart = bench::Now();
            PostMessageW(frames[frames.size() / 2], WM_COMMAND, ID_FILE_EXIT_ALL, 0);
            if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0)
                sample.closeSeconds = bench::Now() - closeStart;
        }
    }
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    const std::wstring buildFolder = GetParentFolder(GetModuleFolder()) + L"\\";
    const BackEnd backEnds[] = {{"GDI", L"many-frames-gdi", L"-131069"},
                                {"DirectWrite", L"many-frames-dw", L"-65533"}};
    std::wstring programs[2];
    for (int b = 0; b < 2; ++b) {
        if (!PrepareFolder(buildFolder, backEnds[b], programs[b])) {
            printf("could not prepare the program folder for %s\n", backEnds[b].name);
            return 1;
        }
    }
    // The back ends take turns, so that a change in the machine's load meets both.
    std::vector<double> open[2], close[2];
    for (int run = 0; run < kRuns; ++run) {
        for (int b = 0; b < 2; ++b) {
            const Sample s = Measure(programs[b]);
            printf("%-12s run %d: %d frames opened in %7.2f s, closed by exit all in %7.2f s\n", backEnds[b].name,
                   run + 1, 1 + kExtraFrames, s.openSeconds, s.closeSeconds);
            if (s.openSeconds < 0 || s.closeSeconds < 0) {
                printf("%s did not get there within 300 s\n", backEnds[b].name);
                return 1;
            }
            open[b].push_back(s.openSeconds);
            close[b].push_back(s.closeSeconds);
        }
    }
    const double openGdi = Median(open[0]), openDw = Median(open[1]);
    const double closeGdi = Median(close[0]), closeDw = Median(close[1]);
    printf("median open:  GDI %7.2f s, DirectWrite %7.2f s: %.2f times\n", openGdi, openDw, openDw / openGdi);
    printf("median close: GDI %7.2f s, DirectWrite %7.2f s: %.2f times (target: at most 2)\n", closeGdi, closeDw,
           closeDw / closeGdi);
    return 0;
}
