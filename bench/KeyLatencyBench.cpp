// Key latency of the editor view in a window on the screen, measured in process: the time from
// a typed character's message (WM_CHAR) to the end of the paint that shows it, and the processor
// time the whole process spends per key (every thread, the graphics stack's included), in a
// 1,000-line and a 2,000,000-line document, for the GDI and the DirectWrite back end, against
// the system's EDIT control holding the same text in the same kind of window in the same run.
// Ctrl+End and PageDown in the long document are timed the same way.
//   bash tools/wine-run.sh build/x64/bench/KeyLatencyBench.exe [lines...]   (under xvfb-run without a
//   display)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "settings/CQVFormat.h"
#include "view/CQVEditorView.h"
#include "view/CQVRenderDW.h"
#include "view/IQVViewHost.h"

using bench::Now;

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kKeys = 40;      // typed characters per contender and document
constexpr int kMoves = 9;      // Ctrl+End and PageDown presses per contender
constexpr unsigned kDirectWriteBit = 0x10000;

std::wstring MakeText(long lines)
{
    const std::wstring patterns[] = {
        L"日本語のテキストを入力する速さを測ります。",
        L"\tint value = Compute(left, right);  // 計算",
        L"カタカナとひらがな、全角　空白の行です。",
        L"The quick brown fox jumps over the lazy dog",
    };
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 40);
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += std::to_wstring(i) + L" " + patterns[i % 4];
    }
    return text;
}

// ---- Timing the paints of one window ----------------------------------------------------------

double g_paintEnd = 0;
int g_paints = 0;

LRESULT CALLBACK TimePaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        g_paintEnd = Now();
        ++g_paints;
    }
    return result;
}

// Dispatches until nothing is queued and nothing waits to be painted.
void PumpUntilIdle()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Milliseconds from posting the message to the end of the last paint of the window it caused
// (or of its handling, when that painted by itself without WM_PAINT).
double TimeMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    PumpUntilIdle();
    g_paints = 0;
    g_paintEnd = 0;
    const double start = Now();
    PostMessageW(target, message, wParam, lParam);
    double handled = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.hwnd == target && msg.message == message)
            handled = Now();
    }
    return 1000.0 * (std::max(handled, g_paintEnd) - start);
}

void SetCtrl(bool down)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// ---- The window a contender sits in ---------------------------------------------------------

// A top-level window with the contender as its child over a status bar, as in a frame: the
// view's host writes the bar's panes.
class HostWindow : public IQVViewHost {
public:
    HostWindow()
    {
        static const ATOM registered = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"KeyLatencyBenchHost";
            return RegisterClassW(&wc);
        }();
        (void)registered;
        RECT r{0, 0, kWidth, kHeight + 24};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        m_window = CreateWindowExW(0, L"KeyLatencyBenchHost", L"KeyLatencyBench",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, r.right - r.left,
                                   r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        m_status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                   m_window, nullptr, GetModuleHandleW(nullptr), nullptr);
        const int parts[] = {400, 520, 620, 700, 780, 880, -1};
        SendMessageW(m_status, SB_SETPARTS, 7, reinterpret_cast<LPARAM>(parts));
    }
    ~HostWindow()
    {
        if (m_child)
            RemoveWindowSubclass(m_child, TimePaints, 1);
        DestroyWindow(m_window);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Window() const { return m_window; }
    void Adopt(HWND child)
    {
        m_child = child;
        SetWindowPos(child, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowSubclass(child, TimePaints, 1, 0);
        SetFocus(child);
        PumpUntilIdle();
    }

    void SetStatusPaneText(int paneId, const std::wstring& text) override
    {
        auto it = m_panes.find(paneId);
        if (it == m_panes.end())
            it = m_panes.emplace(paneId, std::min<int>(static_cast<int>(m_panes.size()), 6)).first;
        SendMessageW(m_status, SB_SETTEXTW, static_cast<WPARAM>(it->second), reinterpret_cast<LPARAM>(text.c_str()));
    }
    HWND GetActiveView() override { return m_child; }
    void SetActiveView(HWND) override {}
    bool IsStatusSuppressed() override { return false; }
    void SetStatusSuppressed(bool) override {}
    void ResetStatusMessage() override { SetStatusPaneText(0, L"レディ"); }
    void AddRecentFile(const std::wstring&) override {}
    bool IsRecordingKeyMacro() override { return false; }
    UINT TrackPopupMenu(HMENU, UINT, int, int) override { return 0; }

private:
    HWND m_window = nullptr;
    HWND m_status = nullptr;
    HWND m_child = nullptr;
    std::map<int, int> m_panes;
};

// What every contender is asked to do.
class Contender {
public:
    virtual ~Contender() = default;
    virtual HWND Target() = 0;
    // Caret at the start of a line, that line shown.
    virtual void GoToLine(long line) = 0;
};

class ViewContender : public Contender {
public:
    ViewContender(const std::wstring& text, bool directWrite)
    {
        document.SetFormat(&format);
        area = std::make_unique<CQVDocumentArea>(&document);
        document.AddArea(area.get());
        if (directWrite)
            format.GetRecord().DirectWriteFlag |= kDirectWriteBit;
        else
            format.GetRecord().DirectWriteFlag &= ~kDirectWriteBit;
        format.RebuildParserData();
        document.SetFormat(&format);
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        document.GetUndoList().Clear();
        view.SetDocument(&document);
        view.AttachArea(area.get());
        view.SetHost(&host);
        RECT r{0, 0, kWidth, kHeight};
        view.Create(host.Window(), &r, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL);
        host.Adopt(view.m_hWnd);
    }
    ~ViewContender() override
    {
        DestroyWindow(view.m_hWnd);
        document.RemoveArea(area.get());
    }
    bool DrawsWithDirectWrite() { return dynamic_cast<CQVRenderDW*>(view.GetRender()) != nullptr; }
    HWND Target() override { return view.m_hWnd; }
    void GoToLine(long line) override
    {
        view.ScrollRows(static_cast<int>(line - 5 - view.GetTopLine()));
        view.GetCursor().MoveCaret(MakeTextPos(0, static_cast<int32_t>(line)), false, true, false);
        PumpUntilIdle();
    }

    HostWindow host;
    CQVFormat format{-1};
    CQVDocument document;
    std::unique_ptr<CQVDocumentArea> area;
    CQVEditorView view;
};

class EditContender : public Contender {
public:
    EditContender(const std::wstring& text, HFONT font)
    {
        m_edit = CreateWindowExW(0, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                     ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN,
                                 0, 0, kWidth, kHeight, host.Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageW(m_edit, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextW(m_edit, text.c_str());
        host.Adopt(m_edit);
    }
    ~EditContender() override { DestroyWindow(m_edit); }
    HWND Target() override { return m_edit; }
    void GoToLine(long line) override
    {
        const LRESULT at = SendMessageW(m_edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        SendMessageW(m_edit, EM_SETSEL, static_cast<WPARAM>(at), at);
        const LRESULT top = SendMessageW(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0);
        SendMessageW(m_edit, EM_LINESCROLL, 0, line - 5 - top);
        PumpUntilIdle();
    }

    HostWindow host;

private:
    HWND m_edit = nullptr;
};

// ---- Measurements ---------------------------------------------------------------------------

struct KeyFigures {
    std::vector<double> latencies;  // ms
    double cpuMs = 0;               // processor time per key
    int keys = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Types a word of characters at the start of a line in the middle, then takes it back with
// Backspace (not timed), so that every round meets the same text.
void TypeRound(Contender& contender, long line, KeyFigures& figures)
{
    contender.GoToLine(line);
    static const wchar_t kWord[] = L"abcdefghij";
    const double cpu = bench::ProcessSeconds();
    for (const wchar_t* c = kWord; *c; ++c)
        figures.latencies.push_back(TimeMessage(contender.Target(), WM_CHAR, *c, 1));
    figures.cpuMs += 1000.0 * (bench::ProcessSeconds() - cpu);
    figures.keys += 10;
    for (int i = 0; i < 10; ++i) {
        PostMessageW(contender.Target(), WM_KEYDOWN, VK_BACK, 1);
        PostMessageW(contender.Target(), WM_CHAR, L'\b', 1);
        PumpUntilIdle();
    }
}

// Ctrl+End from a line in the middle, and PageDown from there.
void MoveRound(Contender& contender, long line, std::vector<double>& ctrlEnd, std::vector<double>& pageDown)
{
    contender.GoToLine(line);
    SetCtrl(true);
    ctrlEnd.push_back(TimeMessage(contender.Target(), WM_KEYDOWN, VK_END, 1));
    SetCtrl(false);
    contender.GoToLine(line);
    pageDown.push_back(TimeMessage(contender.Target(), WM_KEYDOWN, VK_NEXT, 1));
}

struct Result {
    const char* name;
    KeyFigures keys;
    std::vector<double> ctrlEnd, pageDown;
};

void Compare(long lines, bool moves)
{
    std::printf("%ld lines:\n", lines);
    const std::wstring text = MakeText(lines);
    const double made = Now();
    ViewContender gdi(text, false);
    ViewContender dw(text, true);
    const double viewsMade = Now();
    EditContender edit(text, gdi.area->GetFont(0));
    std::printf("  set up: two views %.1f s, the EDIT control %.1f s\n", viewsMade - made, Now() - viewsMade);
    if (!dw.DrawsWithDirectWrite())
        std::printf("  (DirectWrite could not serve the window: its view draws with GDI)\n");
    Result results[] = {{"EDIT", {}, {}, {}}, {"GDI", {}, {}, {}}, {"DirectWrite", {}, {}, {}}};
    Contender* contenders[] = {&edit, &gdi, &dw};
    const long middle = lines / 2;
    // Rounds taken in turn, so that other work on the machine disturbs every contender alike.
    for (int round = 0; round < kKeys / 10; ++round)
        for (int i = 0; i < 3; ++i)
            TypeRound(*contenders[i], middle, results[i].keys);
    if (moves)
        for (int round = 0; round < kMoves; ++round)
            for (int i = 0; i < 3; ++i)
                MoveRound(*contenders[i], middle, results[i].ctrlEnd, results[i].pageDown);
    const double editKey = Median(results[0].keys.latencies);
    const double gdiKey = Median(results[1].keys.latencies);
    const double gdiCpu = results[1].keys.cpuMs / std::max(results[1].keys.keys, 1);
    for (const Result& r : results) {
        const double key = Median(r.keys.latencies);
        const double cpu = r.keys.cpuMs / std::max(r.keys.keys, 1);
        std::printf("  %-12s key %7.2f ms (median of %zu; %.2f x EDIT's) CPU %6.2f ms a key", r.name, key,
                    r.keys.latencies.size(), editKey > 0 ? key / editKey : 0.0, cpu);
        if (r.name != results[0].name && gdiKey > 0 && gdiCpu > 0)
            std::printf(" (%.2f x GDI's latency, %.2f x its CPU)", key / gdiKey, cpu / gdiCpu);
        std::printf("\n");
        if (moves)
            std::printf("  %-12s Ctrl+End %7.2f ms, PageDown %7.2f ms (medians of %d)\n", "", Median(r.ctrlEnd),
                        Median(r.pageDown), kMoves);
    }
}

}  // namespace

// Arguments: the documents' line counts (1000 2000000 when none are given); Ctrl+End and
// PageDown are timed in documents of a million lines or more.
int main(int argc, char** argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(std::atol(argv[i]), 1L));
    if (sizes.empty())
        sizes = {1000, 2000000};
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    std::printf("Key to the end of its paint; targets: a key no slower than EDIT's at 1,000 lines and within "
                "1.2 times at 2,000,000; Ctrl+End and PageDown under 50 ms; DirectWrite within 2 times GDI's "
                "latency and CPU\n");
    for (long lines : sizes)
        Compare(lines, lines >= 1000000);
    CoUninitialize();
    return 0;
}
