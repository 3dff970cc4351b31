// Helpers of the benches that start a program and watch it from outside: its top-level windows,
// a wait until it shows a window that answers, its working set, and closing it again.
#pragma once
#include <windows.h>
#include <psapi.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "bench/BenchSupport.h"
#include "resources/MainFrameIds.h"

namespace bench {

// The process's top-level windows, the visible ones only when asked.
inline std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly)
{
    struct Search {
        DWORD pid;
        bool visibleOnly;
        std::vector<HWND> windows;
    } search{pid, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == s->pid && (!s->visibleOnly || IsWindowVisible(window)))
                s->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Working set of a process in MB.
inline double WorkingSetMb(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters))
        return 0;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// A program started with a command line and ended (its top-level windows closed, else killed)
// with the object.
class RunningProgram {
public:
    RunningProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder = L"")
    {
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW si = {sizeof si};
        m_start = Now();
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &si, &m_info))
            m_info = PROCESS_INFORMATION{};
    }
    ~RunningProgram()
    {
        if (!m_info.hProcess)
            return;
        for (HWND w : TopLevelWindows(m_info.dwProcessId, false))
            PostMessageW(w, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_info.hProcess, 20000) != WAIT_OBJECT_0)
            TerminateProcess(m_info.hProcess, 1);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    HANDLE Process() const { return m_info.hProcess; }
    DWORD Id() const { return m_info.dwProcessId; }
    // Seconds since the program was started.
    double Elapsed() const { return Now() - m_start; }

    // Polls (the same way for every program, so that the poll does not tilt a ratio) until
    // ready(window) holds for a visible top-level window, then waits until that window's thread
    // answers a message. The window, or null when the program ended or 60 s went by.
    HWND WaitUntilAnswering(const std::function<bool(HWND)>& ready)
    {
        HWND found = nullptr;
        while (!found && Elapsed() < 60 && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            for (HWND w : TopLevelWindows(m_info.dwProcessId, true))
                if (ready(w)) {
                    found = w;
                    break;
                }
            if (!found)
                Sleep(1);
        }
        DWORD_PTR answer = 0;
        if (!found || !SendMessageTimeoutW(found, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer))
            return nullptr;
        return found;
    }

private:
    PROCESS_INFORMATION m_info{};
    double m_start = 0;
};

// Visible document windows of a Vemo main frame.
inline int VisibleDocumentWindows(HWND frame)
{
    HWND client = GetDlgItem(frame, ID_MDI_CLIENT);
    int count = 0;
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        count += IsWindowVisible(child) ? 1 : 0;
    return count;
}

// Whether the window is a Vemo main frame that shows at least one document.
inline bool IsVemoFrameWithDocument(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return wcscmp(name, QV_MAIN_FRAME_CLASS) == 0 && VisibleDocumentWindows(window) > 0;
}

}  // namespace bench
