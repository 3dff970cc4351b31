// Work on one very long line in a shown editor view: a repaint, a scroll step and a keystroke at
// the line's start and near its end, wrapped at 80 columns and not wrapped (there scrolled to
// column 990,000 and on, and also a keystroke at the window's right edge, which scrolls the
// window by a column), as end/start ratios of their times in the same run; and the end of a
// 1,000,000-character line against the end of a 10,000-character one, a line 100 times longer.
// Then keystrokes in a separated-values view of 20 lines of 20,000 columns, against 20 lines of
// 200 columns; the caret placed at the end of a cell of 100,000 characters against one of 1,000;
// and every column of 20,000 set to one width against 200. Last, position questions in lines of
// 8,000, 32,000 and 64,000 columns against those of 8,000: the first place asked at a line's end
// walks the whole line (about 4 and 8 times), a column's start is read from the kept sums (about 1).
// Every figure is the best of several tries, in milliseconds of the wall clock.
// Usage: LongLineBench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "layout/CQVParser.h"

using bench::BestMs;
using bench::Now;

namespace {

constexpr int kWidth = 1000;
constexpr int kRows = 40;

// Program text and Japanese prose, with keywords, strings and tabs, and no comment marker.
std::wstring LongLine(int length)
{
    const std::wstring pieces[] = {
        L"int value = Compute(left, right); ", L"日本語のテキストを表示する速さ、", L"\treturn \"string\"; ",
        L"カタカナとひらがな　全角 ", L"The quick brown fox 0123456789 ",
    };
    std::wstring text;
    for (size_t i = 0; static_cast<int>(text.size()) < length; ++i)
        text += pieces[i % std::size(pieces)];
    text.resize(static_cast<size_t>(length));
    return text;
}

// A shown view over a document, kRows rows high.
struct Scene : bench::ShownView {
    Scene(const std::wstring& text, int wrap, int displayMode = QV_DISPLAY_NORMAL)
        : ShownView(text, kWidth, kRows, [&](CQVFormat& format) {
              CQVFormatRecord& r = format.GetRecord();
              r.TurnLine = wrap > 0 ? 1 : 0;
              if (wrap > 0)
                  r.LineLimit = wrap;
              r.DisplayMode = displayMode;
              r.DirectWriteFlag &= ~0x10000u;
          })
    {
        SetWindowPos(view.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        Pump();
    }

    // The caret at the index of the line, the view scrolled to show it, painted once. Centred,
    // the caret sits in the middle of the window, so that the keystrokes measured scroll nothing
    // wherever the caret is; otherwise a caret far to the right sits at the window's right edge,
    // where every keystroke scrolls the window by a column.
    void GoTo(int32_t line, int32_t index, bool centred = true)
    {
        if (!centred)
            view.ScrollBy(-view.GetFirstColumn(), 0);
        view.GetCursor().MoveCaret(MakeTextPos(index, line), false, true, false);
        view.EnsureVisible(MakeTextPos(index, line), 2);
        if (centred && !area->IsWrapping()) {
            int x = 0, subRow = 0;  // x in columns, as the window scrolls
            area->GetDisplayPos(line, index, &x, &subRow);
            const int middle = x - kWidth / std::max(view.GetCellWidth(), 1) / 2;
            if (middle > view.GetFirstColumn())
                view.ScrollBy(middle - view.GetFirstColumn(), 0);
        }
        Pump();
        view.Paint(dc);
        UpdateWindow(view.m_hWnd);
    }

    double Repaint() { return BestMs(9, [&] { view.Paint(dc); }); }

    // One step each way: rows when the line wraps, columns when it does not.
    double Scroll(bool wrapped)
    {
        return BestMs(9, [&] {
                   view.ScrollBy(wrapped ? 0 : 1, wrapped ? 1 : 0);
                   view.ScrollBy(wrapped ? 0 : -1, wrapped ? -1 : 0);
                   Pump();
               }) /
               2;
    }

    double Keystroke()
    {
        return BestMs(9, [&] {
            SendMessageW(view.m_hWnd, WM_CHAR, L'x', 0);
            UpdateWindow(view.m_hWnd);
            Pump();
        });
    }
};

struct Costs {
    double repaint, scroll, keystroke, keystrokeAtEdge;
};

// Unwrapped, a keystroke also at the window's right edge: at index edge, a place far enough in
// that the caret must be scrolled to, as is the index itself near the line's end.
Costs Measure(Scene& scene, int32_t line, int32_t index, bool wrapped, int32_t edge)
{
    scene.GoTo(line, index);
    Costs c;
    c.repaint = scene.Repaint();
    c.scroll = scene.Scroll(wrapped);
    c.keystroke = scene.Keystroke();
    c.keystrokeAtEdge = 0;
    if (!wrapped) {
        scene.GoTo(line, edge, false);
        c.keystrokeAtEdge = scene.Keystroke();
    }
    return c;
}

void LongLines(bool wrapped)
{
    const int wrap = wrapped ? 80 : 0;
    std::printf("One long line %s\n", wrapped ? "wrapped at 80 columns" : "not wrapped");
    Costs normalEnd{};
    {
        constexpr int kNormal = 10000;
        Scene scene(L"first\n" + LongLine(kNormal) + L"\nlast", wrap);
        normalEnd = Measure(scene, 1, kNormal * 99 / 100, wrapped, kNormal * 99 / 100);
    }
    constexpr int kLong = 1000000;
    Scene scene(L"first\n" + LongLine(kLong) + L"\nlast", wrap);
    const double first = BestMs(1, [&] { scene.GoTo(1, 990000); });
    const Costs end = Measure(scene, 1, 990000, wrapped, 990000);
    const Costs start = Measure(scene, 1, 10, wrapped, 400);
    auto row = [&](const char* what, double s, double e, double normal) {
        std::printf("  %-10s start %8.2f ms  end %8.2f ms  end/start %5.2f   end of 1 M / end of 10 k %5.2f\n", what, s,
                    e, e / s, e / normal);
    };
    row("repaint", start.repaint, end.repaint, normalEnd.repaint);
    row("scroll", start.scroll, end.scroll, normalEnd.scroll);
    row("keystroke", start.keystroke, end.keystroke, normalEnd.keystroke);
    if (!wrapped)
        row("at edge", start.keystrokeAtEdge, end.keystrokeAtEdge, normalEnd.keystrokeAtEdge);
    std::printf("  the first jump to index 990,000 and its paint: %.2f ms\n", first);
}

void SeparatedValues()
{
    std::printf("Separated values, 20 lines, a keystroke in the last cell of a line and a separator at its end\n");
    double small[2] = {};
    for (int columns : {200, 20000}) {
        std::wstring line;
        for (int c = 0; c < columns; ++c)
            line += L"v" + std::to_wstring(c % 100) + L",";
        std::wstring text;
        for (int i = 0; i < 20; ++i)
            text += line + L"\n";
        Scene scene(text, 0, QV_DISPLAY_CSV);
        const int32_t end = static_cast<int32_t>(line.size());
        scene.GoTo(10, end - 2);
        const double cell = scene.Keystroke();
        scene.GoTo(11, end);
        const double separator = BestMs(5, [&] {
            SendMessageW(scene.view.m_hWnd, WM_CHAR, L',', 0);
            UpdateWindow(scene.view.m_hWnd);
            bench::ShownView::Pump();
        });
        std::printf("  %6d columns: keystroke %8.2f ms, separator %8.2f ms", columns, cell, separator);
        if (columns == 200) {
            small[0] = cell;
            small[1] = separator;
            std::printf("\n");
        } else {
            std::printf("   (%.0f and %.0f times those at 200 columns, for 100 times the columns)\n",
                        cell / small[0], separator / small[1]);
        }
    }
}

// The caret placed at the end of a long cell, and every column set to one width: each should
// cost in proportion to the cell or to the columns, so 100 times the size costs about 100 times.
void SeparatedValueQuestions()
{
    std::printf("Separated values, the caret at the end of a long last cell, and every column set to one width\n");
    double small[2] = {};
    for (int size : {1000, 100000}) {
        Scene cellScene(L"a,b,c," + std::wstring(static_cast<size_t>(size), L'x') + L"\nz", 0, QV_DISPLAY_CSV);
        const int32_t end = 6 + size;
        const double caret = BestMs(5, [&] { cellScene.view.GetCellClientPos(0, end); });
        std::wstring line;
        for (int c = 0; c < size / 5; ++c)
            line += L"v" + std::to_wstring(c % 100) + L",";
        Scene columnScene(line + L"\n" + line, 0, QV_DISPLAY_CSV);
        columnScene.document.UpdateColumnWidths(-1);
        const int32_t columns = columnScene.document.GetColumnCount();
        int width = 5;
        const double widths = BestMs(3, [&] {
            columnScene.document.SetColumnWidths(0, columns - 1, ++width);
            bench::ShownView::Pump();
        });
        std::printf("  cell of %6d characters: caret %8.3f ms;  %5d columns: all widths %8.3f ms", size, caret,
                    columns, widths);
        if (size == 1000) {
            small[0] = caret;
            small[1] = widths;
            std::printf("\n");
        } else {
            std::printf("   (%.0f and %.0f times, for 100 times the size)\n", caret / small[0], widths / small[1]);
        }
    }
}

// Lines of 8,000, 32,000 and 64,000 columns. The first question about a line's end walks its
// whole line once (each line is asked once, so no checkpoint helps it); a column's start is one
// look-up in the kept sums, whatever the column and the count.
void SeparatedValuePositions()
{
    std::printf("Separated values, position questions in lines of many columns\n");
    constexpr int kLines = 8;
    double small[2] = {};
    for (int columns : {8000, 32000, 64000}) {
        std::wstring line;
        for (int c = 0; c < columns; ++c)
            line += L"v" + std::to_wstring(c % 100) + L",";
        std::wstring text;
        for (int i = 0; i < kLines; ++i)
            text += line + L"\n";
        Scene scene(text, 0, QV_DISPLAY_CSV);
        const int end = static_cast<int>(line.size());
        int x = 0, subRow = 0;
        const double start = Now();
        for (int i = 0; i < kLines; ++i)
            scene.area->GetDisplayPos(i, end, &x, &subRow);
        const double lineEnd = (Now() - start) * 1000.0 / kLines;
        volatile int32_t sink = 0;
        const double columnStart = BestMs(5, [&] {
                                       for (int c = 0; c < 1000; ++c)
                                           sink = sink + scene.document.GetColumnX(columns - 1 - c);
                                   }) /
                                   1000.0;
        std::printf("  %6d columns: a line's end %9.3f ms, a column's start %9.6f ms", columns, lineEnd,
                    columnStart);
        if (columns == 8000) {
            small[0] = lineEnd;
            small[1] = columnStart;
            std::printf("\n");
        } else {
            std::printf("   (%.1f and %.1f times those at 8,000, for %d times the columns)\n", lineEnd / small[0],
                        columnStart / small[1], columns / 8000);
        }
    }
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();
    LongLines(true);
    LongLines(false);
    SeparatedValues();
    SeparatedValueQuestions();
    SeparatedValuePositions();
    return 0;
}
