// Start-up of Vemo.exe against a minimal Win32 program: time from process start until the program
// shows the window a user works in and that window's thread answers a message (for Vemo: the main
// frame with the start-up action's document in it), and the working set then, for the first
// (cold) start and warm starts.
//   bash tools/wine-run.sh build/x64/bench/StartupBench.exe      (under xvfb-run without a display)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Folders.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramRun.h"

namespace {

const int kWarmRuns = 5;

struct Sample {
    double ms = 0;
    double workingSetMb = 0;
};

bool Measure(const std::wstring& program, const std::wstring& arguments, bool vemo, Sample& sample)
{
    bench::RunningProgram run(program, arguments);
    if (!run.Started())
        return false;
    HWND shown = run.WaitUntilAnswering([vemo](HWND w) { return !vemo || bench::IsVemoFrameWithDocument(w); });
    sample.ms = 1000.0 * run.Elapsed();
    sample.workingSetMb = bench::WorkingSetMb(run.Process());
    return shown != nullptr;
}

// The cold start's time, and the median of the warm ones (0 when not measured).
struct Times {
    double cold = 0;
    double warm = 0;
};

Times Report(const char* name, const std::wstring& program, const std::wstring& arguments, bool vemo)
{
    Sample cold;
    if (!Measure(program, arguments, vemo, cold)) {
        printf("%-8s could not be measured\n", name);
        return Times();
    }
    std::vector<Sample> warm(kWarmRuns);
    for (Sample& s : warm)
        Measure(program, arguments, vemo, s);
    std::sort(warm.begin(), warm.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    const Sample& median = warm[kWarmRuns / 2];
    printf("%-8s cold %8.1f ms %7.1f MB   warm (median of %d) %8.1f ms %7.1f MB\n", name, cold.ms,
           cold.workingSetMb, kWarmRuns, median.ms, median.workingSetMb);
    return Times{cold.ms, median.ms};
}

}  // namespace

int main()
{
    std::wstring benchFolder = GetModuleFolder();
    std::wstring buildFolder = GetParentFolder(benchFolder) + L"\\";
    // Vemo.exe would first stop to create its settings folder.
    QV_SETTINGS_FOLDER_INPUT input = GetSettingsFolderInput();
    input.programFolder = buildFolder;
    CreateDirectoryW(ChooseSettingsFolder(input).c_str(), nullptr);

    // Each cold start is the first start of its program file in this run.
    const Times minimal = Report("minimal", benchFolder + L"minimal\\StartupMinimal.exe", L"", false);
    const Times vemo = Report("Vemo", buildFolder + L"Vemo.exe", L"", true);
    if (minimal.cold > 0 && minimal.warm > 0)
        printf("Vemo's start: cold %.2f, warm %.2f times the minimal program's (target: cold at most 1.3)\n",
               vemo.cold / minimal.cold, vemo.warm / minimal.warm);
    return 0;
}
