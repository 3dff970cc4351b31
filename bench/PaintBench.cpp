// Paint speed of the editor view: full repaints of a 60-row window at several places of a
// 1 M-line Japanese document, in frames per second, against plain ExtTextOutW of the same rows
// with the same font in the same run; then the same window over a 1 k-line document, to show
// that a repaint does not grow with the document; then the DirectWrite back end against the GDI
// one over the same window, repainted in place and scrolled a page per frame, with how often
// DirectWrite's layout and width caches answered.
// Usage: PaintBench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "settings/CQVFormat.h"
#include "view/CQVEditorView.h"
#include "view/CQVRenderDW.h"

using bench::Now;

namespace {

constexpr int kRows = 60;
constexpr int kWidth = 1000;

std::wstring MakeText(long lines)
{
    const std::wstring patterns[] = {
        L"日本語のテキストを表示する速さを測ります。漢字かな交じり文",
        L"\tint value = Compute(left, right);  // 計算結果を保存する",
        L"カタカナとひらがな、そして全角　空白を含む行です。",
        L"The quick brown fox jumps over the lazy dog 0123456789",
    };
    std::wstring text;
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += std::to_wstring(i) + L" " + patterns[i % 4];
    }
    return text;
}

// Frames per second of one round of draw.
template <class Draw>
double RoundFps(Draw draw)
{
    long frames = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        draw();
        ++frames;
        elapsed = Now() - start;
    } while (elapsed < 0.1);
    return frames / elapsed;
}

// A hidden view over a document of the given lines, 60 rows high.
struct Scene : bench::ShownView {
    explicit Scene(long lines, bool directWrite = false)
        : ShownView(MakeText(lines), kWidth, kRows, [directWrite](CQVFormat& format) {
              format.SetLineComment(0, L"//");
              if (directWrite)
                  format.GetRecord().DirectWriteFlag |= 0x10000u;
              else
                  format.GetRecord().DirectWriteFlag &= ~0x10000u;
          })
    {
    }

    void ScrollTo(int32_t line) { view.ScrollRows(line - view.GetTopLine()); }

    void PaintView() { view.Paint(dc); }

    // Shows the next page (the top again at the end) and paints it.
    void PaintNextPage()
    {
        if (view.GetTopLine() + 2 * kRows >= document.GetLineCount())
            ScrollTo(0);
        else
            view.ScrollRows(kRows);
        view.Paint(dc);
    }

    // The same rows drawn as plain text in the view's font.
    void PaintPlain()
    {
        const int lineHeight = view.GetLineHeight();
        const int top = view.GetTopMargin() + view.GetRulerHeight();
        const RECT all{0, 0, kWidth, height};
        HGDIOBJ oldFont = SelectObject(dc, area->GetFont(0));
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, RGB(255, 255, 255));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        const int32_t first = view.GetTopLine();
        for (int row = 0; row < kRows && first + row < document.GetLineCount(); ++row) {
            const CQVLine* line = document.GetLine(first + row);
            ExtTextOutW(dc, view.GetTextLeft(), top + row * lineHeight, 0, nullptr, line->GetText(),
                        line->GetLength(), nullptr);
        }
        SelectObject(dc, oldFont);
    }

    // Frames per second of the view and of the plain drawing: the best of rounds taken in turn,
    // so that other work on the machine disturbs both alike and as little as it can.
    void Measure(double* viewFps, double* plainFps)
    {
        *viewFps = *plainFps = 0;
        for (int round = 0; round < 8; ++round) {
            *viewFps = std::max(*viewFps, RoundFps([&] { PaintView(); }));
            *plainFps = std::max(*plainFps, RoundFps([&] { PaintPlain(); }));
        }
    }
};

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();

    std::printf("Full repaint of a %d-row window, frames per second (view / plain ExtTextOutW, ratio of times)\n",
                kRows);
    double bigFps = 0;
    {
        Scene scene(1000000);
        for (int32_t line : {0, 250000, 500000, 750000, 999940}) {
            scene.ScrollTo(line);
            double view = 0, plain = 0;
            scene.Measure(&view, &plain);
            std::printf("  1 M lines, top %7d: %7.1f / %7.1f fps  %.2f x the plain drawing's time\n",
                        static_cast<int>(scene.view.GetTopLine()), view, plain, plain / view);
            bigFps += view / 5;
        }
    }
    Scene small(1000);
    small.ScrollTo(500);
    double smallFps = 0, smallPlain = 0;
    small.Measure(&smallFps, &smallPlain);
    std::printf("  1 k lines, top %7d: %7.1f / %7.1f fps  %.2f x the plain drawing's time\n",
                static_cast<int>(small.view.GetTopLine()), smallFps, smallPlain, smallPlain / smallFps);
    std::printf("Repaint time at 1 M lines: %.2f x that at 1 k lines\n", smallFps / bigFps);

    // DirectWrite needs COM (its bitmap comes from the imaging factory), as on a UI thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::printf("DirectWrite against GDI, the %d-row window over 10 k lines, frames per second (DirectWrite / GDI)\n",
                kRows);
    {
        Scene gdi(10000, false);
        Scene dw(10000, true);
        auto* render = dynamic_cast<CQVRenderDW*>(dw.view.GetRender());
        if (!render) {
            std::printf("  DirectWrite could not serve this window; nothing to compare\n");
            return 1;
        }
        auto rate = [](uint64_t hits, uint64_t misses) {
            return hits + misses ? 100.0 * static_cast<double>(hits) / static_cast<double>(hits + misses) : 100.0;
        };
        auto compare = [&](const char* what, void (Scene::*paint)()) {
            gdi.ScrollTo(500);
            dw.ScrollTo(500);
            render->ResetCacheStats();
            double dwFps = 0, gdiFps = 0;
            for (int round = 0; round < 8; ++round) {
                dwFps = std::max(dwFps, RoundFps([&] { (dw.*paint)(); }));
                gdiFps = std::max(gdiFps, RoundFps([&] { (gdi.*paint)(); }));
            }
            const QV_DW_CACHE_STATS& stats = render->GetCacheStats();
            std::printf("  %-22s %7.1f / %7.1f fps  %.2f x GDI's time; DirectWrite caches: widths %.1f %%, "
                        "layouts %.1f %% answered, %llu measurements\n",
                        what, dwFps, gdiFps, gdiFps / dwFps, rate(stats.widthHits, stats.widthMisses),
                        rate(stats.layoutHits, stats.layoutMisses),
                        static_cast<unsigned long long>(stats.measurements));
        };
        compare("repainted in place:", &Scene::PaintView);
        compare("a page scrolled each:", &Scene::PaintNextPage);
    }
    CoUninitialize();
    return 0;
}
