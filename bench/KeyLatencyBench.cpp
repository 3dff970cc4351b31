// Key latency of the editor view against the system's own multi-line EDIT control in the same run:
// the time from a key's message being posted until the paint that shows it has ended (the thread's
// queue is empty and the window has nothing left to paint), and the processor time of the whole
// process per key (drawing threads of the graphics stack included). Typed characters in the middle
// of a 1,000-line and of a 2,000,000-line document; Ctrl+End and PageDown in the large one. The
// large document comes twice: four lines over and over (every string of a page drawn before),
// and varied code with Japanese comments where nearly every line has names and numbers of its
// own, as real files do. The view is measured with both back ends, GDI and DirectWrite; the
// private memory each view added over the large documents, from before it was made to after its
// pages, is measured in a process of its own per view (the program runs itself with
// --memory-of) and printed beside what DirectWrite's kept drawings hold (GetDrawingBytes).
//   bash tools/wine-run.sh build/x64/bench/KeyLatencyBench.exe [--small | --varied]   (under xvfb-run)
// --small leaves out the large documents (the EDIT control takes a long time to load them);
// --varied measures the varied one only; --without-edit leaves the EDIT control out (GDI is then
// the only reference); --paced measures only keys at a user's pace.
// Keys at a user's pace: typed characters, PageDown and Ctrl+Home/Ctrl+End sent back to back and
// 150 ms and 400 ms apart, so that the view's timers and its background scan run between them, in
// the 2,000,000-line document and in the 1,000-line one (the reference): latency per key and the
// processor time of the whole process from one key to the next.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "layout/CQVParser.h"
#include "platform/WideFormat.h"
#include "view/CQVDWShared.h"
#include "view/CQVHighlightWorker.h"
#include "view/CQVRenderDW.h"

using bench::Now;

namespace {

constexpr int kWidth = 1000;
constexpr int kRows = 40;
constexpr int kKeys = 30;
constexpr int kJumps = 7;
// Enough pages for the varied document to fill the DirectWrite back end's string pool.
constexpr int kPages = 60;

std::wstring MakeText(long lines)
{
    const std::wstring patterns[] = {
        L"日本語の行を表示します。",
        L"\tint value = Compute(a, b);",
        L"カタカナとひらがな、全角　空白",
        L"The quick brown fox jumps",
    };
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 28);
    for (long i = 0; i < lines; ++i) {
        text += patterns[i % 4];
        text += L"\r\n";
    }
    return text;
}

// Code-like lines, Japanese and ASCII mixed, from a fixed pseudo-random sequence: names, numbers
// and comment words vary from line to line, so few strings of one page come again on the next.
std::wstring MakeVariedText(long lines)
{
    static const wchar_t* const kNames[] = {L"value", L"count", L"buffer", L"offset", L"index", L"length",
                                            L"result", L"node", L"entry", L"width", L"height", L"cursor"};
    static const wchar_t* const kCalls[] = {L"Compute", L"ReadLine", L"FindNext", L"Resize", L"Measure",
                                            L"Append", L"Convert", L"Update"};
    static const wchar_t* const kWords[] = {L"行", L"文字", L"位置", L"計算", L"表示", L"検索", L"置換",
                                            L"保存", L"読み込み", L"ファイル", L"バッファ", L"カーソル",
                                            L"幅", L"高さ", L"変換", L"確認", L"ひらがな", L"一覧"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto pick = [&](const auto& list) { return list[next(sizeof list / sizeof list[0])]; };
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 48);
    for (long i = 0; i < lines; ++i) {
        switch (next(5)) {
        case 0:
            text += FormatText(L"\t%ls_%u = %ls(%ls%u, %u);", pick(kNames), next(5000), pick(kCalls), pick(kNames),
                     next(900), next(100000));
            break;
        case 1:
            text += FormatText(L"\t// %ls%lsの%lsを%lsする (%u)", pick(kWords), pick(kWords), pick(kWords),
                     pick(kWords), next(10000));
            break;
        case 2:
            text += FormatText(L"\tif (%ls%u > %u) return %ls_%u;", pick(kNames), next(700), next(65536),
                     pick(kNames), next(3000));
            break;
        case 3:
            text += FormatText(L"int %ls%ls%u(int %ls, const wchar_t* %ls%u)", pick(kCalls), pick(kNames),
                     next(4000), pick(kNames), pick(kNames), next(300));
            break;
        default:
            text += FormatText(L"\tstatic const wchar_t k%ls%u[] = L\"%ls%ls%u\";", pick(kNames), next(9000),
                     pick(kWords), pick(kWords), next(1000));
            break;
        }
        text += L"\r\n";
    }
    return text;
}

struct Figures {
    double ms = 0;      // median latency
    double cpuMs = 0;   // processor time per key, all threads
    double p90 = 0, worst = 0;  // latency
    bool valid = false;
};

// Dispatches what arrives until the time given (seconds of Now()) has come.
void PumpUntil(double until)
{
    for (;;) {
        const double left = until - Now();
        if (left <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left * 1000.0) + 1, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Dispatches until the thread's queue is empty and the window has no update region left.
void SettleWindow(HWND window)
{
    for (;;) {
        MSG msg;
        bool any = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            any = true;
        }
        RECT update;
        if (GetUpdateRect(window, &update, FALSE)) {
            UpdateWindow(window);
            continue;
        }
        if (!any)
            return;
    }
}

void SetControl(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Posts each key in turn and waits for it to show; before(i) runs untimed ahead of key i. With
// gapMs, each next key comes that long after the one before, and the messages and timers between
// them are handled as a user's idle program would; the processor time then counts from one key
// to the next, so that the work a key sets off in the background counts for it.
Figures MeasureKeys(HWND window, int count, UINT message, WPARAM key, bool control,
                    const std::function<void(int)>& before = nullptr, int gapMs = 0, WPARAM oddKey = 0)
{
    std::vector<double> times;
    double cpu = 0;
    auto keyOf = [&](int i) { return oddKey && i % 2 ? oddKey : key; };
    for (int i = 0; i < count; ++i) {
        if (before)
            before(i);
        if (gapMs == 0)
            SettleWindow(window);
        SetControl(control);
        const double cpuStart = bench::ProcessSeconds();
        const double start = Now();
        PostMessageW(window, message, keyOf(i),
                     message == WM_CHAR ? 1 : (MapVirtualKeyW(static_cast<UINT>(keyOf(i)), 0) << 16) | 1);
        SettleWindow(window);
        times.push_back((Now() - start) * 1000.0);
        SetControl(false);
        if (gapMs > 0)
            PumpUntil(start + gapMs / 1000.0);
        cpu += (bench::ProcessSeconds() - cpuStart) * 1000.0;
    }
    Figures f;
    f.ms = bench::Median(times);
    f.cpuMs = cpu / count;
    std::sort(times.begin(), times.end());
    f.p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    f.worst = times.back();
    f.valid = true;
    return f;
}

struct Run {
    Figures typed, ctrlEnd, pageDown;
    double loadSeconds = 0;
    // DirectWrite only: per typed key, the strings whose ink reached the paint and the area of
    // that ink (pixels), beside the area of one row.
    double stringsPerKey = 0, inkPerKey = 0, rowArea = 0;
    // DirectWrite only: per PageDown, the strings laid out anew (not in the cache), those laid
    // out to learn their runs, those drawn from kept runs, the strings that left the cache and
    // the drawings that went; the memory the kept drawings hold after the last page.
    double missesPerPage = 0, recordedPerPage = 0, replayedPerPage = 0, evictedPerPage = 0, droppedPerPage = 0;
    double glyphCallsPerPage = 0;
    double blendedPerPage = 0;   // of the glyph runs, those blended from kept coverages
    size_t coverageBytes = 0;    // what the kept coverages hold after the pages
    size_t drawingBytes = 0;
    // The process's private memory before the view was made and after its last page.
    size_t privateBefore = 0, privateAfter = 0;
};

void PutCaretInEdit(HWND edit, long line)
{
    const LRESULT at = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

Run MeasureEdit(const std::wstring& text, long lines, HFONT font, int height, bool large)
{
    Run run;
    const double start = Now();
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                                       ES_AUTOHSCROLL | ES_NOHIDESEL,
                                0, 0, kWidth, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowTextW(edit, text.c_str());
    ShowWindow(edit, SW_SHOW);
    SetForegroundWindow(edit);
    SetFocus(edit);
    PutCaretInEdit(edit, lines / 2);
    SettleWindow(edit);
    run.loadSeconds = Now() - start;
    run.typed = MeasureKeys(edit, kKeys, WM_CHAR, L'a', false);
    if (large) {
        run.ctrlEnd = MeasureKeys(edit, kJumps, WM_KEYDOWN, VK_END, true,
                                  [&](int) { PutCaretInEdit(edit, 0); });
        PutCaretInEdit(edit, 0);
        run.pageDown = MeasureKeys(edit, kPages, WM_KEYDOWN, VK_NEXT, false);
    }
    DestroyWindow(edit);
    SettleWindow(nullptr);
    return run;
}

Run MeasureView(const std::wstring& text, long lines, bool directWrite, bool large, HFONT* font, int* height,
                bool* served)
{
    Run run;
    run.privateBefore = bench::CommittedBytes();
    const double start = Now();
    bench::ShownView shown(text, kWidth, kRows, [directWrite](CQVFormat& format) {
        if (directWrite)
            format.GetRecord().DirectWriteFlag |= 0x10000u;
        else
            format.GetRecord().DirectWriteFlag &= ~0x10000u;
    });
    *served = !directWrite || dynamic_cast<CQVRenderDW*>(shown.view.GetRender()) != nullptr;
    HWND view = shown.view.m_hWnd;
    *font = shown.area->GetFont(0);
    *height = shown.height;
    ShowWindow(view, SW_SHOW);
    SetForegroundWindow(view);
    SetFocus(view);
    shown.view.GoToLineColumn(lines / 2, 0);
    SettleWindow(view);
    run.loadSeconds = Now() - start;
    auto* dw = dynamic_cast<CQVRenderDW*>(shown.view.GetRender());
    if (dw)
        dw->ResetCacheStats();
    run.typed = MeasureKeys(view, kKeys, WM_CHAR, L'a', false);
    if (dw) {
        run.stringsPerKey = static_cast<double>(dw->GetCacheStats().stringsDrawn) / kKeys;
        run.inkPerKey = static_cast<double>(dw->GetCacheStats().inkArea) / kKeys;
        run.rowArea = static_cast<double>(kWidth) * shown.view.GetLineHeight();
    }
    if (large) {
        run.ctrlEnd = MeasureKeys(view, kJumps, WM_KEYDOWN, VK_END, true,
                                  [&](int) { shown.view.GoToLineColumn(0, 0); });
        shown.view.GoToLineColumn(0, 0);
        if (dw)
            dw->ResetCacheStats();
        const uint64_t blendedBefore = dw ? dw->GetBlendedRuns() : 0;
        run.pageDown = MeasureKeys(view, kPages, WM_KEYDOWN, VK_NEXT, false);
        if (dw) {
            run.blendedPerPage = static_cast<double>(dw->GetBlendedRuns() - blendedBefore) / kPages;
            run.coverageBytes = dw->GetKeptCoverageBytes();
            const QV_DW_CACHE_STATS& stats = dw->GetCacheStats();
            run.missesPerPage = static_cast<double>(stats.layoutMisses) / kPages;
            run.recordedPerPage = static_cast<double>(stats.recordings) / kPages;
            run.replayedPerPage = static_cast<double>(stats.replays) / kPages;
            run.evictedPerPage = static_cast<double>(stats.layoutsEvicted) / kPages;
            run.droppedPerPage = static_cast<double>(stats.drawingsDropped) / kPages;
            run.glyphCallsPerPage = static_cast<double>(stats.glyphRunCalls) / kPages;
            run.drawingBytes = dw->GetDrawingBytes();
        }
        run.privateAfter = bench::CommittedBytes();
    }
    ShowWindow(view, SW_HIDE);
    SettleWindow(view);
    return run;
}

void Print(const char* what, const Figures& f, const Figures& reference, const Figures* gdi)
{
    if (!f.valid)
        return;
    std::printf("    %-12s %8.2f ms  %8.2f ms CPU", what, f.ms, f.cpuMs);
    if (reference.valid && reference.ms > 0)
        std::printf("   %5.2f x EDIT's latency", f.ms / reference.ms);
    if (gdi && gdi->ms > 0 && gdi->cpuMs > 0)
        std::printf("   %5.2f x GDI's latency, %5.2f x GDI's CPU", f.ms / gdi->ms, f.cpuMs / gdi->cpuMs);
    std::printf("\n");
}

// One view's memory measured in a process of its own (this program run with --memory-of):
// nothing an earlier view left in the heap counts for or against it.
struct OwnMemory {
    bool valid = false;
    double before = 0, after = 0, drawings = 0;  // bytes
};

// In the child: the view over the text, the same keys and pages as MeasureView's, then one line
// with the private bytes before the view was made, after its pages, and its kept drawings.
int MeasureOwnMemory(bool directWrite, bool varied, long lines)
{
    const std::wstring text = varied ? MakeVariedText(lines) : MakeText(lines);
    HFONT font = nullptr;
    int height = 0;
    bool served = false;
    const Run run = MeasureView(text, lines, directWrite, true, &font, &height, &served);
    if (!served)
        return 1;
    std::printf("memory %.0f %.0f %.0f\n", static_cast<double>(run.privateBefore),
                static_cast<double>(run.privateAfter), static_cast<double>(run.drawingBytes));
    return 0;
}

OwnMemory SpawnOwnMemory(bool directWrite, bool varied, long lines)
{
    OwnMemory out;
    wchar_t self[MAX_PATH] = L"";
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH))
        return out;
    std::wstring command = L"\"" + std::wstring(self) + L"\" --memory-of " + (directWrite ? L"dw" : L"gdi") +
                           L" --lines " + std::to_wstring(lines) + (varied ? L" --varied" : L"");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return out;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string said;
    if (started) {
        char buffer[512];
        DWORD got = 0;
        // Read to the end, keeping the first 4 KB: a child that says more must not block on the pipe.
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            if (said.size() < 4096)
                said.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    const size_t at = said.find("memory ");
    if (at != std::string::npos &&
        std::sscanf(said.c_str() + at, "memory %lf %lf %lf", &out.before, &out.after, &out.drawings) == 3)
        out.valid = true;
    return out;
}

void Report(long lines, bool large, bool varied, bool withEdit)
{
    const std::wstring text = varied ? MakeVariedText(lines) : MakeText(lines);
    HFONT font = nullptr;
    int height = 0;
    bool gdiServed = false, dwServed = false;
    // The view first: it gives the font and the height the EDIT control gets too.
    const Run gdi = MeasureView(text, lines, false, large, &font, &height, &gdiServed);
    HFONT editFont = nullptr;
    {
        LOGFONTW lf{};
        GetObjectW(font, sizeof lf, &lf);
        editFont = CreateFontIndirectW(&lf);
    }
    const Run dw = MeasureView(text, lines, true, large, &font, &height, &dwServed);
    const Run edit = withEdit ? MeasureEdit(text, lines, editFont, height, large) : Run();
    DeleteObject(editFont);
    std::printf("%ld %s lines (loaded in %.1f s by EDIT, %.1f s by the view with GDI)\n", lines,
                varied ? "varied" : "repeated", withEdit ? edit.loadSeconds : 0.0, gdi.loadSeconds);
    std::printf("  typed character in the middle (median latency, processor time per key)\n");
    Print("EDIT", edit.typed, edit.typed, nullptr);
    Print("GDI", gdi.typed, edit.typed, nullptr);
    if (dwServed) {
        Print("DirectWrite", dw.typed, edit.typed, &gdi.typed);
        std::printf("    DirectWrite drew %.1f strings per key, ink of %.0f pixels (%.2f x one row's area)\n",
                    dw.stringsPerKey, dw.inkPerKey, dw.rowArea > 0 ? dw.inkPerKey / dw.rowArea : 0.0);
    } else {
        std::printf("    DirectWrite could not serve the view\n");
    }
    if (!large)
        return;
    std::printf("  Ctrl+End from the top\n");
    Print("EDIT", edit.ctrlEnd, edit.ctrlEnd, nullptr);
    Print("GDI", gdi.ctrlEnd, edit.ctrlEnd, nullptr);
    if (dwServed)
        Print("DirectWrite", dw.ctrlEnd, edit.ctrlEnd, &gdi.ctrlEnd);
    std::printf("  PageDown from the top\n");
    Print("EDIT", edit.pageDown, edit.pageDown, nullptr);
    Print("GDI", gdi.pageDown, edit.pageDown, nullptr);
    if (dwServed) {
        Print("DirectWrite", dw.pageDown, edit.pageDown, &gdi.pageDown);
        std::printf("    DirectWrite per PageDown: %.1f strings laid out anew, %.1f laid out to keep their runs, "
                    "%.1f drawn from kept runs, %.1f left the cache, %.1f drawings dropped, %.1f glyph runs (%.1f "
                    "blended from kept coverages); kept drawings hold %.0f KB, kept coverages %.0f KB\n",
                    dw.missesPerPage, dw.recordedPerPage, dw.replayedPerPage, dw.evictedPerPage, dw.droppedPerPage,
                    dw.glyphCallsPerPage, dw.blendedPerPage, static_cast<double>(dw.drawingBytes) / 1024.0,
                    static_cast<double>(dw.coverageBytes) / 1024.0);
    }
    // Each view's own growth of private memory over the same text, keys and pages, from before it
    // was made to after its last page, each in a process of its own.
    const OwnMemory gdiMemory = SpawnOwnMemory(false, varied, lines);
    const OwnMemory dwMemory = dwServed ? SpawnOwnMemory(true, varied, lines) : OwnMemory();
    auto megabytes = [](double bytes) { return bytes / (1024.0 * 1024.0); };
    auto growth = [&](const OwnMemory& m) { return megabytes(m.after - m.before); };
    std::printf("  private memory the view added, each in a process of its own (before it was made -> after the "
                "pages):");
    if (gdiMemory.valid)
        std::printf(" GDI %+.1f MB (%.1f -> %.1f)", growth(gdiMemory), megabytes(gdiMemory.before),
                    megabytes(gdiMemory.after));
    else
        std::printf(" GDI not measured");
    if (dwMemory.valid) {
        std::printf(", DirectWrite %+.1f MB (%.1f -> %.1f), its kept drawings %.1f MB", growth(dwMemory),
                    megabytes(dwMemory.before), megabytes(dwMemory.after), megabytes(dwMemory.drawings));
        if (gdiMemory.valid && growth(gdiMemory) > 0)
            std::printf("; %.2f x GDI's growth, %+.1f MB", growth(dwMemory) / growth(gdiMemory),
                        growth(dwMemory) - growth(gdiMemory));
    } else {
        std::printf(", DirectWrite not measured");
    }
    std::printf("\n");
}

// Keys at a user's pace: each kind of key back to back, then 150 ms and 400 ms apart, in a view
// with GDI over the text, with the caret in the middle.
constexpr int kGaps[] = {0, 150, 400};
constexpr int kPacedKeys[] = {30, 20, 14};
struct PacedRun {
    Figures typed[3], page[3], jump[3];
    int scans = 0, slices = 0;  // of the background scan of highlight hits, over all keys
    // While a new explicit highlight is searched through the whole text: the window's thread
    // taking the document lock again and again, its longest and its 99th-percentile wait.
    double lockWorst = 0, lockP99 = 0;
    int lockSlices = 0;  // the scan's slices meanwhile
};

// The window's thread takes the document lock over and over for the given time, handling its
// messages in between, as paints and keys do; the waits for the lock, in milliseconds.
std::vector<double> LockWaits(CQVDocument& document, double seconds)
{
    std::vector<double> waits;
    const double until = Now() + seconds;
    while (Now() < until) {
        const double before = Now();
        EnterCriticalSection(document.GetLock());
        waits.push_back((Now() - before) * 1000.0);
        LeaveCriticalSection(document.GetLock());
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const double pause = Now() + 0.0002;
        while (Now() < pause) {
        }
    }
    std::sort(waits.begin(), waits.end());
    return waits;
}

PacedRun MeasurePaced(const std::wstring& text, long lines)
{
    PacedRun run;
    bench::ShownView shown(text, kWidth, kRows, [](CQVFormat& format) {
        format.GetRecord().DirectWriteFlag &= ~0x10000u;
    });
    HWND view = shown.view.m_hWnd;
    ShowWindow(view, SW_SHOW);
    SetForegroundWindow(view);
    SetFocus(view);
    // What the program does once the text is there (the first scan included) is not a key's.
    auto rest = [&] {
        SettleWindow(view);
        PumpUntil(Now() + 1.5);
    };
    for (int g = 0; g < 3; ++g) {
        shown.view.GoToLineColumn(lines / 2, 0);
        rest();
        run.typed[g] = MeasureKeys(view, kPacedKeys[g], WM_CHAR, L'a', false, nullptr, kGaps[g]);
        shown.view.GoToLineColumn(lines / 2, 0);
        rest();
        run.page[g] = MeasureKeys(view, kPacedKeys[g], WM_KEYDOWN, VK_NEXT, false, nullptr, kGaps[g]);
        rest();
        run.jump[g] = MeasureKeys(view, kPacedKeys[g], WM_KEYDOWN, VK_HOME, true, nullptr, kGaps[g], VK_END);
    }
    if (const CQVHighlightWorker* worker = shown.view.GetHighlightWorker()) {
        run.scans = worker->GetScanCount();
        run.slices = worker->GetSliceCount();
    }
    rest();
    CQVFindCondition fox;
    fox.Text = L"fox";
    shown.view.HighlightText(fox);
    const std::vector<double> waits = LockWaits(shown.document, 2.0);
    if (!waits.empty()) {
        run.lockWorst = waits.back();
        run.lockP99 = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
    }
    if (const CQVHighlightWorker* worker = shown.view.GetHighlightWorker())
        run.lockSlices = worker->GetSliceCount() - run.slices;
    ShowWindow(view, SW_HIDE);
    SettleWindow(view);
    return run;
}

void ReportPaced()
{
    const PacedRun small = MeasurePaced(MakeText(1000), 1000);
    const PacedRun large = MeasurePaced(MakeText(2000000), 2000000);
    std::printf("keys at a user's pace, GDI (latency median / p90 / worst, processor time of the process from one key "
                "to the next); 2,000,000 lines against 1,000\n");
    auto line = [](const char* what, int gap, const Figures& s, const Figures& l) {
        std::printf("  %-22s %3d ms apart: 1,000 lines %6.1f / %6.1f / %6.1f ms, %6.2f ms CPU;  2,000,000 lines %6.1f "
                    "/ %6.1f / %6.1f ms, %6.2f ms CPU;  %5.2f x latency, %5.2f x worst, %5.2f x CPU\n",
                    what, gap, s.ms, s.p90, s.worst, s.cpuMs, l.ms, l.p90, l.worst, l.cpuMs, s.ms > 0 ? l.ms / s.ms : 0,
                    s.worst > 0 ? l.worst / s.worst : 0, s.cpuMs > 0 ? l.cpuMs / s.cpuMs : 0);
    };
    for (int g = 0; g < 3; ++g) {
        line("typed character", kGaps[g], small.typed[g], large.typed[g]);
        line("PageDown", kGaps[g], small.page[g], large.page[g]);
        line("Ctrl+Home / Ctrl+End", kGaps[g], small.jump[g], large.jump[g]);
    }
    std::printf("  background scans of highlight hits: 1,000 lines %d scans in %d slices, 2,000,000 lines %d in %d\n",
                small.scans, small.slices, large.scans, large.slices);
    std::printf("  the window's thread taking the document lock while a new highlight is searched for 2 s: 1,000 lines "
                "worst %.2f ms, p99 %.2f ms (%d slices); 2,000,000 lines worst %.2f ms, p99 %.2f ms (%d slices); %.1f x "
                "the small document's worst wait\n",
                small.lockWorst, small.lockP99, small.lockSlices, large.lockWorst, large.lockP99, large.lockSlices,
                small.lockWorst > 0 ? large.lockWorst / small.lockWorst : 0.0);
    std::printf("aim at a user's pace: every key within 20 ms, CPU per key within 2 x the 1,000-line document's\n");
}

// Where the first DirectWrite paint of a process spends its time, step by step as the back end
// takes them, beside GDI's first text in the same font (the reference). Run first, while nothing
// of either is warm.
void ReportFirstPaint()
{
    CQVFormat format{-1};
    LOGFONTW font = format.GetRecord().Font;
    const wchar_t* line = L"日本語の行を表示します。int value = Compute(a, b);";
    const UINT32 length = static_cast<UINT32>(wcslen(line));
    double start = Now();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 40);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT gdiFont = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = SelectObject(dc, gdiFont);
    ExtTextOutW(dc, 0, 0, 0, nullptr, line, length, nullptr);
    GdiFlush();
    const double gdiMs = (Now() - start) * 1000.0;
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(gdiFont);
    DeleteObject(bitmap);
    DeleteDC(dc);

    struct Step {
        const char* what;
        double ms;
    };
    std::vector<Step> steps;
    auto step = [&](const char* what, const std::function<void()>& work) {
        const double at = Now();
        work();
        steps.push_back({what, (Now() - at) * 1000.0});
    };
    const double dwStart = Now();
    ComPtr<IDWriteFactory> factory;
    step("factory", [&] { factory = GetSharedDWFactories().dwrite; });
    if (!factory) {
        std::printf("first paint: DirectWrite has no factory\n");
        return;
    }
    ComPtr<IDWriteFontCollection> fonts;
    step("system font collection", [&] { factory->GetSystemFontCollection(&fonts); });
    step("family look-up", [&] {
        UINT32 index = 0;
        BOOL found = FALSE;
        fonts->FindFamilyName(font.lfFaceName, &index, &found);
    });
    ComPtr<IDWriteTextFormat> textFormat;
    step("text format", [&] {
        factory->CreateTextFormat(font.lfFaceName, nullptr, DWRITE_FONT_WEIGHT_LIGHT, DWRITE_FONT_STYLE_NORMAL,
                                  DWRITE_FONT_STRETCH_NORMAL, 16.5f, L"ja-JP", &textFormat);
    });
    auto layOut = [&](const wchar_t* text, UINT32 units) {
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS metrics{};
        if (textFormat && SUCCEEDED(factory->CreateTextLayout(text, units, textFormat.Get(), 0.0f, 0.0f, &layout)))
            layout->GetMetrics(&metrics);
    };
    step("first layout (\"X\")", [&] { layOut(L"X", 1); });
    step("colour glyph sample (fallback)", [&] { layOut(L"\U0001F46A", 2); });
    step("Japanese line", [&] { layOut(line, length); });
    step("the same line again", [&] { layOut(line, length); });
    ComPtr<IDWriteGdiInterop> interop;
    ComPtr<IDWriteBitmapRenderTarget> target;
    step("bitmap target 1000 x 800", [&] {
        if (SUCCEEDED(factory->GetGdiInterop(&interop)))
            interop->CreateBitmapRenderTarget(nullptr, 1000, 800, &target);
    });
    const double dwMs = (Now() - dwStart) * 1000.0;
    std::printf("first paint: GDI's first line %.1f ms; DirectWrite's steps %.1f ms (%.1f x GDI)\n", gdiMs, dwMs,
                gdiMs > 0 ? dwMs / gdiMs : 0.0);
    for (const Step& s : steps)
        std::printf("    %-32s %8.1f ms\n", s.what, s.ms);
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();
    // COM, as on a UI thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (const wchar_t* of = wcsstr(GetCommandLineW(), L"--memory-of ")) {
        const wchar_t* count = wcsstr(GetCommandLineW(), L"--lines ");
        const long lines = count ? std::wcstol(count + 8, nullptr, 10) : 0;
        const int result = lines > 0 ? MeasureOwnMemory(wcsncmp(of + 12, L"dw", 2) == 0,
                                                        wcsstr(GetCommandLineW(), L"--varied") != nullptr, lines)
                                     : 2;
        CoUninitialize();
        return result;
    }
    if (wcsstr(GetCommandLineW(), L"--paced")) {
        ReportPaced();
        CoUninitialize();
        return 0;
    }
    ReportFirstPaint();
    const bool variedOnly = wcsstr(GetCommandLineW(), L"--varied") != nullptr;
    const bool withEdit = wcsstr(GetCommandLineW(), L"--without-edit") == nullptr;
    if (!variedOnly)
        Report(1000, false, false, withEdit);
    if (!wcsstr(GetCommandLineW(), L"--small")) {
        if (!variedOnly)
            Report(2000000, true, false, withEdit);
        Report(2000000, true, true, withEdit);
    }
    ReportPaced();
    std::printf("targets: typing no slower than EDIT at 1,000 lines and within 1.2 x at 2,000,000; Ctrl+End and "
                "PageDown under 50 ms; DirectWrite within 2 x GDI\n");
    CoUninitialize();
    return 0;
}
