// Switching tabs in a frame with three documents: a large one (about 50 MB), a small one and a
// small one split into two rows, with the outline and explorer panes shown. For each switch, the
// time from the command (the child's activation, as a tab's click asks for it) until every window
// of the document window that painted has ended its first paint, the time of the command itself
// (the activation's own messages, before anything it posted), and until the thread's queue was
// last busy (the status bar, the outline and the panes have followed); against a repaint of the
// same document window measured in the same run. A switch should cost about a repaint: the figures to paint should be about 1 and
// within 2 times. --messages adds the messages sent meanwhile that took longest, by window class
// (the time inside each, nested messages included), to find what holds a switch.
//   bash tools/wine-run.sh build/x64/bench/TabSwitchBench.exe [--messages]   (under xvfb-run)
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "layout/CQVParser.h"
#include "document/IQVDocumentOutline.h"
#include "outline/CQVOutline.h"
#include "platform/AppModule.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"

using bench::Now;

namespace {

constexpr int kRounds = 7;

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Handles messages until the time (seconds of Now()) has come.
void PumpFor(double seconds)
{
    const double until = Now() + seconds;
    for (;;) {
        const double left = until - Now();
        if (left <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left * 1000.0) + 1, QS_ALLINPUT);
        Pump();
    }
}

// When each window of the document being measured first ended a paint after the command.
std::map<HWND, double> g_paintEnds;
bool g_recording = false;

LRESULT CALLBACK NotePaintEnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_PAINT && g_recording)
        g_paintEnds.emplace(window, Now());
    return result;
}

// The document window's own windows (its views, their bars) note the ends of their paints.
void WatchPaints(HWND child)
{
    EnumChildWindows(
        child,
        [](HWND window, LPARAM) -> BOOL {
            SetWindowSubclass(window, NotePaintEnd, 1, 0);
            return TRUE;
        },
        0);
}

// With --messages: the messages sent during the switches and repaints that took longest, by window
// class and message, time spent inside them included (a window procedure's time, its nested messages included).
struct SentCall {
    HWND window;
    UINT message;
    double start;
};
std::vector<SentCall> g_sentStack;
std::map<std::pair<std::wstring, UINT>, double> g_sentTotals;
bool g_profile = false;

LRESULT CALLBACK BeforeSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_recording) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        g_sentStack.push_back({m->hwnd, m->message, Now()});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AfterSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_recording && !g_sentStack.empty()) {
        const SentCall call = g_sentStack.back();
        g_sentStack.pop_back();
        wchar_t name[64] = {};
        GetClassNameW(call.window, name, 64);
        g_sentTotals[{name, call.message}] += (Now() - call.start) * 1000.0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Times {
    double paint = 0;  // ms from the command until the document window's last window painted
    double idle = 0;   // ms until the queue was last found with something in it
    double command = 0;  // ms of the command itself, before any message it posted
};

// Runs the command, then handles what it set off one message at a time, as the thread's loop
// does: the posted ones first, the paints once none is left.
Times Measure(const std::function<void()>& command)
{
    Times t;
    g_paintEnds.clear();
    g_recording = true;
    const double start = Now();
    command();
    t.command = (Now() - start) * 1000.0;
    double last = Now();
    // Whatever arrives within 300 ms of the last message belongs to the switch; timers that come
    // again and again (the caret's blink) do not.
    while (Now() - last < 0.3 && Now() - start < 2.0) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (msg.message != WM_TIMER && msg.message != 0x118 /* the system's timer */)
                last = Now();
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    g_recording = false;
    g_sentStack.clear();
    for (const auto& [window, end] : g_paintEnds)
        t.paint = std::max(t.paint, (end - start) * 1000.0);
    t.idle = (last - start) * 1000.0;
    return t;
}

void WriteText(const std::wstring& path, long lines, const char* pattern)
{
    std::string line = pattern;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(lines) * (line.size() + 12));
    for (long i = 0; i < lines; ++i) {
        bytes += std::to_string(i);
        bytes += line;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The frame without its start-up action, its questions (the update notice) answered No.
class BenchFrame : public CMainFrame {
public:
    void RunStartupAction(bool) override {}
    int ShowMessageBox(const std::wstring&, UINT) override { return IDNO; }
};

struct Tab {
    const char* name;
    std::wstring path;
    HWND child = nullptr;
    std::vector<Times> switches;
    std::vector<double> repaints;
};

}  // namespace

int main()
{
    CoInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    g_appModule.Init(GetModuleHandleW(nullptr));
    auto* pool = new CQVSmallObjectPool;
    g_pSmallObjectPool = pool;
    CreateStartupSizeClasses(pool);
    CQVParser::Register();
    SetOutlineFactory(&CQVOutline::Create);
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"TabSwitchBench" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<Tab> tabs = {{"large (50 MB)", folder + L"\\large.cpp"},
                             {"small", folder + L"\\small.cpp"},
                             {"small, split", folder + L"\\split.cpp"}};
    const char* code = " int value = Compute(first, second); // a line of code\r\n";
    WriteText(tabs[0].path, 50L * 1000 * 1000 / 60, code);
    WriteText(tabs[1].path, 200, code);
    WriteText(tabs[2].path, 200, code);

    auto* frame = new BenchFrame;
    CQVMainFrameList::GetInstance()->AddFrame(frame);
    HWND window = frame->CreateEx();
    SetWindowPos(window, nullptr, 0, 0, 1200, 900, SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    frame->ShowPane(CMainFrame::PaneOfCommand(ID_VIEW_OUTLINE));
    frame->ShowPane(CMainFrame::PaneOfCommand(ID_VIEW_EXPLORER));
    for (Tab& tab : tabs) {
        const double start = Now();
        frame->OpenDocument(true, tab.path, 0, 0, 0, 0, std::wstring());
        tab.child = frame->FindChildByPath(tab.path);
        CChildFrame* child = tab.child ? GetChildFrameOf(tab.child) : nullptr;
        if (!child) {
            std::printf("%s did not open\n", tab.name);
            return 1;
        }
        while (child->GetDocument()->IsLoadRunning())
            PumpFor(0.05);
        std::printf("opened %s in %.0f ms\n", tab.name, (Now() - start) * 1000.0);
        std::fflush(stdout);
    }
    GetChildFrameOf(tabs[2].child)->GetSplitter().ToggleRows();
    for (const Tab& tab : tabs)
        WatchPaints(tab.child);
    // The frame's own work after the loads (outline parses, the explorer's listing) is not a switch's.
    PumpFor(3.0);

    g_profile = wcsstr(GetCommandLineW(), L"--messages") != nullptr;
    if (g_profile) {
        SetWindowsHookExW(WH_CALLWNDPROC, BeforeSent, nullptr, GetCurrentThreadId());
        SetWindowsHookExW(WH_CALLWNDPROCRET, AfterSent, nullptr, GetCurrentThreadId());
    }
    for (int round = 0; round < kRounds; ++round) {
        for (Tab& tab : tabs) {
            tab.switches.push_back(Measure([&] { frame->MDIActivate(tab.child); }));
            tab.repaints.push_back(Measure([&] {
                                       RedrawWindow(tab.child, nullptr, nullptr,
                                                    RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                                   }).paint);
        }
    }

    std::printf("tab switches, %d rounds (medians; ms from the command)\n", kRounds);
    for (Tab& tab : tabs) {
        std::vector<double> paint, idle, command;
        for (const Times& t : tab.switches) {
            paint.push_back(t.paint);
            idle.push_back(t.idle);
            command.push_back(t.command);
        }
        const double repaint = bench::Median(tab.repaints);
        std::printf("  to %-14s painted %7.1f ms (the command itself %6.1f ms), all followed %7.1f ms; a repaint of "
                    "it %6.1f ms; ratio %5.2f painted, %5.2f followed\n",
                    tab.name, bench::Median(paint), bench::Median(command), bench::Median(idle), repaint,
                    bench::Median(paint) / repaint, bench::Median(idle) / repaint);
    }
    if (g_profile) {
        std::vector<std::pair<double, std::pair<std::wstring, UINT>>> sorted;
        for (const auto& [key, ms] : g_sentTotals)
            sorted.push_back({ms, key});
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t i = 0; i < sorted.size() && i < 25; ++i)
            std::printf("  %9.1f ms  %ls 0x%04x\n", sorted[i].first, sorted[i].second.first.c_str(),
                        sorted[i].second.second);
    }
    std::fflush(stdout);
    for (Tab& tab : tabs)
        DeleteFileW(tab.path.c_str());
    RemoveDirectoryW(folder.c_str());
    // The frame and its documents go with the process.
    ExitProcess(0);
}
