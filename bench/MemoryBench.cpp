// Working set of Vemo.exe with one empty document and with three (two more made with Ctrl+N's
// command), for each back end of the view, against the system's notepad started in the same run.
// The back end is chosen through the standard format's setting, which is put back afterwards.
//   bash tools/wine-run.sh build/x64/bench/MemoryBench.exe      (under xvfb-run without a display)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Folders.h"
#include "bench/BenchSupport.h"
#include "resources/MainFrameIds.h"

namespace {

struct WindowSearch {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindows(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && IsWindowVisible(window))
        search->windows.push_back(window);
    return TRUE;
}

// The largest visible top-level window of the process, once its thread answers; null after the
// time is up.
HWND WaitForMainWindow(const PROCESS_INFORMATION& pi, double seconds)
{
    const double start = bench::Now();
    while (bench::Now() - start < seconds && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        WindowSearch search{pi.dwProcessId, {}};
        EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&search));
        HWND largest = nullptr;
        LONG largestArea = 0;
        for (HWND w : search.windows) {
            RECT r{};
            GetWindowRect(w, &r);
            const LONG area = (r.right - r.left) * (r.bottom - r.top);
            if (area > largestArea) {
                largest = w;
                largestArea = area;
            }
        }
        if (largest)
            return largest;
        Sleep(20);
    }
    return nullptr;
}

// Lets the window's thread answer, then gives the program a moment to finish its paints.
void Settle(HWND window)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    Sleep(1500);
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
}

double WorkingSetMb(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

void Close(PROCESS_INFORMATION& pi, HWND window)
{
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

bool Start(const std::wstring& commandLine, PROCESS_INFORMATION& pi)
{
    std::wstring line = commandLine;
    STARTUPINFOW si = {sizeof si};
    return CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

// Working sets with one and three documents; false when Vemo could not be measured.
bool MeasureVemo(const std::wstring& program, double* one, double* three)
{
    PROCESS_INFORMATION pi = {};
    if (!Start(L"\"" + program + L"\"", pi))
        return false;
    HWND frame = WaitForMainWindow(pi, 60);
    if (!frame) {
        Close(pi, nullptr);
        return false;
    }
    Settle(frame);
    *one = WorkingSetMb(pi.hProcess);
    for (int i = 0; i < 2; ++i) {
        PostMessageW(frame, WM_COMMAND, ID_FILE_NEW, 0);
        Settle(frame);
    }
    *three = WorkingSetMb(pi.hProcess);
    // The new documents are unchanged: closing asks nothing.
    Close(pi, frame);
    return true;
}

std::string ReadAll(const std::wstring& path, bool* exists)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    *exists = file != INVALID_HANDLE_VALUE;
    if (!*exists)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main()
{
    std::wstring buildFolder = GetParentFolder(GetModuleFolder()) + L"\\";
    QV_SETTINGS_FOLDER_INPUT input = GetSettingsFolderInput();
    input.programFolder = buildFolder;
    const std::wstring settings = ChooseSettingsFolder(input);
    CreateDirectoryW(settings.c_str(), nullptr);
    CreateDirectoryW((settings + L"Format").c_str(), nullptr);
    CreateDirectoryW((settings + L"Format\\Default").c_str(), nullptr);
    const std::wstring standard = settings + L"Format\\Default\\Standard.ini";
    bool existed = false;
    const std::string original = ReadAll(standard, &existed);

    double notepad = 0;
    {
        PROCESS_INFORMATION pi = {};
        if (Start(L"notepad.exe", pi)) {
            HWND window = WaitForMainWindow(pi, 30);
            if (window) {
                Settle(window);
                notepad = WorkingSetMb(pi.hProcess);
            }
            Close(pi, window);
        }
    }
    std::printf("notepad, one empty document: %7.1f MB\n", notepad);

    // The format's flag with and without the bit that asks for DirectWrite.
    const struct {
        const char* name;
        const wchar_t* flag;
    } backEnds[] = {{"GDI", L"-131069"}, {"DirectWrite", L"-65533"}};
    for (const auto& backEnd : backEnds) {
        WritePrivateProfileStringW(L"DirectWrite", L"Flag", backEnd.flag, standard.c_str());
        double one = 0, three = 0;
        if (!MeasureVemo(buildFolder + L"Vemo.exe", &one, &three)) {
            std::printf("%-12s could not be measured\n", backEnd.name);
            continue;
        }
        std::printf("%-12s one empty document %7.1f MB (%.2f x notepad's), three %7.1f MB: %.1f MB per extra "
                    "document\n",
                    backEnd.name, one, notepad > 0 ? one / notepad : 0.0, three, (three - one) / 2);
    }
    if (existed)
        WriteAll(standard, original);
    else
        DeleteFileW(standard.c_str());
    std::printf("targets: each extra document at most 10 MB with either back end; one empty document within 3 x "
                "notepad's with GDI\n");
    return 0;
}
