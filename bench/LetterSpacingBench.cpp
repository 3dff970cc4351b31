// Letter spacing and tab stops read while laying out one long wrapped line with a gap between
// characters: the line's characters measured with the format's settings taken for each character
// (a lock and a shared count each time, as layout and paint did) against taken once and handed
// down (as they do now), at 10,000 and 1,000,000 characters. A second thread lays out another
// document of the same file type meanwhile, as another window would. Ratios are of figures
// measured in the same run.
// Usage: LetterSpacingBench.exe
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

using bench::BestMs;

namespace {

std::wstring LongLine(int length)
{
    const std::wstring pieces[] = {L"int value = Compute(left, right);\t", L"日本語のテキスト、", L"0123456789 "};
    std::wstring text;
    for (size_t i = 0; static_cast<int>(text.size()) < length; ++i)
        text += pieces[i % std::size(pieces)];
    text.resize(static_cast<size_t>(length));
    return text;
}

// A document of one long line laid out at 80 columns, measured by the test render.
struct Laid {
    CQVDocument document;
    TestRender render;
    CQVDocumentArea area{&document};
    std::wstring text;

    Laid(CQVFormat& format, int length) : text(LongLine(length))
    {
        document.SetFormat(&format);
        area.SetRender(&render);
        document.AddArea(&area);
        document.SetFormat(&format);
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        area.UpdateCharSize();
    }
    ~Laid() { document.RemoveArea(&area); }
};

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVFormat format(-1);
    format.GetRecord().TurnLine = 1;
    format.GetRecord().LineLimit = 80;
    format.GetRecord().CharGap = 1;
    format.RebuildParserData();

    // Another window's document of the same file type, laid out again and again meanwhile.
    std::atomic<bool> stop{false};
    std::thread other([&] {
        Laid neighbour(format, 100000);
        while (!stop.load())
            neighbour.area.RecalcAll(true);
    });

    double perCharSmall = 0;
    for (int length : {10000, 1000000}) {
        Laid laid(format, length);
        const wchar_t* t = laid.text.c_str();
        volatile long sink = 0;
        const int tries = length > 100000 ? 3 : 9;
        const double eachChar = BestMs(tries, [&] {
            long sum = 0;
            for (int k = 0; k < length; ++k)
                sum += laid.area.GetCharAdvance(t, length, k);
            sink = sink + sum;
        });
        const double handedDown = BestMs(tries, [&] {
            const CQVDocumentArea::Spacing spacing = laid.area.SpacingNow();
            long sum = 0;
            for (int k = 0; k < length; ++k)
                sum += laid.area.GetCharAdvance(t, length, k, spacing);
            sink = sink + sum;
        });
        const double perChar = handedDown / length * 1e6;
        if (perCharSmall == 0)
            perCharSmall = perChar;
        std::printf("%8d characters: read per character %8.2f ms, handed down %8.2f ms (%.1f x less);"
                    " handed down %.1f ns a character (%.2f x that at 10,000)\n",
                    length, eachChar, handedDown, eachChar / handedDown, perChar, perChar / perCharSmall);
    }
    stop = true;
    other.join();
    g_pSmallObjectPool = nullptr;
    return 0;
}
