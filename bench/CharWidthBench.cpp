// Prints how long CQVCharWidthCache::GetWidth takes per character for ASCII, hiragana and
// kanji text once the widths are cached, next to measuring every character with GDI.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <string>
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "layout/CQVCharWidthCache.h"

namespace {

// The characters cycle through span consecutive code points starting at first: L'!' with a span of
// 94 runs from 0x21 to 0x7E, then starts over.
std::wstring Sample(wchar_t first, int span, size_t length)
{
    std::wstring text;
    for (size_t i = 0; i < length; ++i)
        text += static_cast<wchar_t>(first + static_cast<int>(i % static_cast<size_t>(span)));
    // The loops in main stop before this last character, so GetWidth is told of at least two
    // remaining characters at each call.
    text += L"\n";
    return text;
}

}  // namespace

int main()
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    LOGFONTW description{};
    // A negative height asks GDI for a character height of 16 units, not a cell height.
    description.lfHeight = -16;
    description.lfCharSet = SHIFTJIS_CHARSET;
    wcscpy(description.lfFaceName, L"ＭＳ ゴシック");
    HFONT font = CreateFontIndirectW(&description);
    HDC dc = GetDC(nullptr);
    // GetTextExtentPoint32W measures with whatever font the DC holds, so the font has to be
    // selected before the direct pass.
    HGDIOBJ old = SelectObject(dc, font);
    CQVCharWidthCache cache(dc, font);

    struct Run {
        const char* name;
        std::wstring text;
    } runs[] = {
        {"ASCII", Sample(L'!', 94, 100000)},
        {"hiragana", Sample(0x3041, 84, 100000)},
        {"kanji", Sample(0x4E00, 2000, 100000)},
    };
    for (Run& run : runs) {
        // Takes in the widths of the warm-up, cached and GDI passes; printing it keeps their
        // results in use.
        long long sum = 0;
        for (size_t i = 0; i + 1 < run.text.size(); ++i)   // first pass fills the cache
            sum += cache.GetWidth(dc, font, &run.text[i], run.text.size() - i);
        auto start = std::chrono::steady_clock::now();
        const int rounds = 20;
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i + 1 < run.text.size(); ++i)
                sum += cache.GetWidth(dc, font, &run.text[i], run.text.size() - i);
        // Divides by 20 rounds of 100,000 characters, 2,000,000 calls, with the newline left out.
        double cached = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                        (rounds * (run.text.size() - 1));

        start = std::chrono::steady_clock::now();
        SIZE size;
        for (size_t i = 0; i + 1 < run.text.size(); ++i) {
            GetTextExtentPoint32W(dc, &run.text[i], 1, &size);
            sum += size.cx;
        }
        double direct = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                        (run.text.size() - 1);
        printf("%-9s cached %8.1f ns/char   GDI %8.1f ns/char   (checksum %lld)\n", run.name, cached, direct, sum);
    }
    // The old font goes back first, because a font still selected into a DC must not be deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return 0;
}
