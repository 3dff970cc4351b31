// Keys in a separated-values (CSV) view of 20 lines of 20,000 columns against the same in 20 lines
// of 20 columns, measured in the same run: a repaint of the window, a caret step right and back (Right, Left), a scroll of
// the window by one column and back, a character typed in the last cell of a line and a separator
// typed at a line's end. The caret sits in the last cells, where a walk from the line's start costs
// the most. Each figure is the time from the key's message to the end of its paint, the best of
// several tries, in milliseconds; the ratio is the 20,000-column time over the 20-column one.
// A key should cost in proportion to the columns on screen, so every ratio should be about 1.
//   bash tools/wine-run.sh build/x64/bench/SeparatedValueBench.exe   (under xvfb-run)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "layout/CQVParser.h"

using bench::BestMs;

namespace {

constexpr int kWidth = 1000;
constexpr int kRows = 40;
constexpr int kLines = 20;

struct Scene : bench::ShownView {
    explicit Scene(const std::wstring& text)
        : ShownView(text, kWidth, kRows, [](CQVFormat& format) {
              CQVFormatRecord& r = format.GetRecord();
              r.TurnLine = 0;
              r.DisplayMode = QV_DISPLAY_CSV;
              r.DirectWriteFlag &= ~0x10000u;
          })
    {
        SetWindowPos(view.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // The widths as a load's end measures them: the text went in before the view made its fonts.
        document.UpdateColumnWidths(-1);
        view.UpdateHScrollBar();
        Pump();
    }

    // The caret at the index of the line, scrolled into the middle of the window and painted.
    void GoTo(int32_t line, int32_t index)
    {
        view.GetCursor().MoveCaret(MakeTextPos(index, line), false, true, false);
        view.EnsureVisible(MakeTextPos(index, line), 2);
        int x = 0, subRow = 0;
        area->GetDisplayPos(line, index, &x, &subRow);
        const int middle = x - kWidth / std::max(view.GetCellWidth(), 1) / 2;
        if (middle > view.GetFirstColumn())
            view.ScrollBy(middle - view.GetFirstColumn(), 0);
        Pump();
        view.Paint(dc);
        UpdateWindow(view.m_hWnd);
    }

    void Send(UINT message, WPARAM key)
    {
        SendMessageW(view.m_hWnd, message, key, 0);
        if (message == WM_KEYDOWN)
            SendMessageW(view.m_hWnd, WM_KEYUP, key, 0);
        Pump();
        UpdateWindow(view.m_hWnd);
    }
};

struct Costs {
    double repaint, step, scroll, keystroke, separator;
};

Costs Measure(int columns)
{
    std::wstring line;
    for (int c = 0; c < columns; ++c)
        line += L"v" + std::to_wstring(c % 100) + L",";
    std::wstring text;
    for (int i = 0; i < kLines; ++i)
        text += line + L"\n";
    Scene scene(text);
    const int32_t end = static_cast<int32_t>(line.size());
    Costs c{};
    scene.GoTo(9, end - 3);
    c.repaint = BestMs(9, [&] { scene.view.Paint(scene.dc); });
    c.step = BestMs(9, [&] {
                 scene.Send(WM_KEYDOWN, VK_RIGHT);
                 scene.Send(WM_KEYDOWN, VK_LEFT);
             }) /
             2;
    c.scroll = BestMs(9, [&] {
                   scene.view.ScrollBy(1, 0);
                   scene.Pump();
                   UpdateWindow(scene.view.m_hWnd);
                   scene.view.ScrollBy(-1, 0);
                   scene.Pump();
                   UpdateWindow(scene.view.m_hWnd);
               }) /
               2;
    scene.GoTo(10, end - 2);
    c.keystroke = BestMs(9, [&] { scene.Send(WM_CHAR, L'x'); });
    scene.GoTo(11, end);
    c.separator = BestMs(9, [&] { scene.Send(WM_CHAR, L','); });
    return c;
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();
    std::printf("Separated values, %d lines, the caret in the last cells of a line\n", kLines);
    const Costs small = Measure(20);
    const Costs large = Measure(20000);
    auto row = [](const char* what, double s, double l) {
        std::printf("  %-22s 20 columns %8.3f ms  20,000 columns %8.3f ms  ratio %6.2f\n", what, s, l, l / s);
    };
    row("repaint", small.repaint, large.repaint);
    row("caret step right/left", small.step, large.step);
    row("scroll by one column", small.scroll, large.scroll);
    row("character in a cell", small.keystroke, large.keystroke);
    row("separator at line end", small.separator, large.separator);
    return 0;
}
