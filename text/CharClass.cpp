// Character classes: the ASCII table, the half-width range, the system's control test, and
// the Japanese classes with their symbol list.
#include "text/CharClass.h"
#include <windows.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace {
constexpr unsigned char C = QV_CHARCLASS_CONTROL, T = QV_CHARCLASS_TAB, S = QV_CHARCLASS_SPACE,
                        W = QV_CHARCLASS_WORD, P = QV_CHARCLASS_PUNCT;

// clang-format off
constexpr unsigned char kAsciiClass[128] = {
    C, C, C, C, C, C, C, C, C, T, C, C, C, C, C, C,  // 00-0F
    C, C, C, C, C, C, C, C, C, C, C, C, C, C, C, C,  // 10-1F
    S, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P,  // 20-2F
    W, W, W, W, W, W, W, W, W, W, P, P, P, P, P, P,  // 30-3F
    P, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 40-4F
    W, W, W, W, W, W, W, W, W, W, W, P, P, P, P, W,  // 50-5F
    P, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 60-6F
    W, W, W, W, W, W, W, W, W, W, W, P, P, P, P, C,  // 70-7F
};

// The symbol set of the Japanese classes, in the order of the JIS symbol rows.
constexpr wchar_t kSymbols[] = {
    0x3000, 0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x00B4, 0xFF40,
    0x00A8, 0xFF3E, 0xFFE3, 0xFF3F, 0x3003, 0x2015, 0x2010, 0xFF0F, 0xFF3C, 0xFF5E, 0x2225, 0xFF5C,
    0x2026, 0x2025, 0x2018, 0x2019, 0x201C, 0x201D, 0xFF08, 0xFF09, 0x3014, 0x3015, 0xFF3B, 0xFF3D,
    0xFF5B, 0xFF5D, 0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010, 0x3011,
    0xFF0B, 0xFF0D, 0x00B1, 0x00D7, 0x00F7, 0xFF1D, 0x2260, 0xFF1C, 0xFF1E, 0x2266, 0x2267, 0x221E,
    0x2234, 0x2642, 0x2640, 0x00B0, 0x2032, 0x2033, 0x2103, 0xFFE5, 0xFF04, 0xFFE0, 0xFFE1, 0xFF05,
    0xFF03, 0xFF06, 0xFF0A, 0xFF20, 0x00A7, 0x2606, 0x2605, 0x25CB, 0x25CF, 0x25CE, 0x25C7, 0x25C6,
    0x25A1, 0x25A0, 0x25B3, 0x25B2, 0x25BD, 0x25BC, 0x203B, 0x3012, 0x2192, 0x2190, 0x2191, 0x2193,
    0x3013, 0x2208, 0x220B, 0x2286, 0x2287, 0x2282, 0x2283, 0x222A, 0x2229, 0x2227, 0x2228, 0xFFE2,
    0x21D2, 0x21D4, 0x2200, 0x2203, 0x2220, 0x22A5, 0x2312, 0x2202, 0x2207, 0x2261, 0x2252, 0x226A,
    0x226B, 0x221A, 0x223D, 0x221D, 0x2235, 0x222B, 0x222C, 0x212B, 0x2030, 0x266F, 0x266D, 0x266A,
    0x2020, 0x2021, 0x00B6, 0x25EF,
};
// clang-format on
static_assert(std::size(kSymbols) == 136);

// The system's control bit of every unit, asked 256 units at a time as units of them are first
// met: asked unit by unit, the system's classification was the slowest part of measuring a large
// text, and asked for all 65536 at once it held up the first lines of a load. Each request
// carries the units on either side of its 256, so every unit is classified among the same
// neighbours as in one request for all of them. Any thread may ask (the load's workers count
// cells): a page is filled with the same bits by whichever thread meets it first (two may fill it
// at once), and its kind is published after its bits (release; read with acquire).
class ControlUnits {
public:
    bool operator[](wchar_t c) const
    {
        const size_t page = size_t(c) >> 8;
        if (m_kinds[page].load(std::memory_order_acquire) == kUnknown)
            Fill(page);
        return (m_bits[size_t(c) >> 6].load(std::memory_order_relaxed) >> (c & 63)) & 1;
    }

    // Whether every unit of c's page is two cells wide: no control, no half-width form, no low
    // surrogate. Most units of Japanese text are in such pages, and counting their cells then
    // needs nothing more.
    bool AllWide(wchar_t c) const
    {
        const size_t page = size_t(c) >> 8;
        uint8_t kind = m_kinds[page].load(std::memory_order_acquire);
        if (kind == kUnknown)
            kind = Fill(page);
        return kind == kWide;
    }

private:
    enum : uint8_t { kUnknown, kWide, kMixed };

    uint8_t Fill(size_t page) const
    {
        wchar_t units[258];
        WORD types[258] = {};
        const size_t first = page * 256;
        const size_t from = first == 0 ? 0 : first - 1;
        const size_t to = std::min<size_t>(first + 257, 65536);
        for (size_t u = from; u < to; ++u)
            units[u - from] = static_cast<wchar_t>(u);
        uint64_t words[4] = {};
        if (GetStringTypeW(CT_CTYPE1, units, static_cast<int>(to - from), types)) {
            for (size_t i = 0; i < 256; ++i)
                if (types[first + i - from] & C1_CNTRL)
                    words[i >> 6] |= uint64_t(1) << (i & 63);
        }
        for (size_t k = 0; k < 4; ++k)
            m_bits[page * 4 + k].store(words[k], std::memory_order_relaxed);
        // Page 0xFF holds the half-width forms, 0xDC..0xDF the low surrogates, and page 0 ASCII.
        const bool wide = page != 0 && page != 0xFF && !(page >= 0xDC && page <= 0xDF) &&
                          !(words[0] | words[1] | words[2] | words[3]);
        const uint8_t kind = wide ? kWide : kMixed;
        m_kinds[page].store(kind, std::memory_order_release);
        return kind;
    }

    mutable std::atomic<uint64_t> m_bits[1024] = {};
    mutable std::atomic<uint8_t> m_kinds[256] = {};  // kUnknown until the page's bits are filled
};

const ControlUnits& SystemControlUnits()
{
    static const ControlUnits controls;
    return controls;
}

bool IsSystemControl(wchar_t c)
{
    return SystemControlUnits()[c];
}

bool IsHalfWidthForm(wchar_t c) { return c >= 0xFF61 && c <= 0xFF9F; }
}  // namespace

int GetCharClass(const wchar_t* p)
{
    if (!p)
        return QV_CHARCLASS_CONTROL;
    const wchar_t c = *p;
    if (c < 0x80)
        return kAsciiClass[c];
    if (IsHalfWidthForm(c))
        return QV_CHARCLASS_WORD;
    return IsSystemControl(c) ? QV_CHARCLASS_CONTROL : QV_CHARCLASS_WIDE;
}

int GetCharClassAt(const wchar_t* text, int index)
{
    if (!text || index < 0)
        return QV_CHARCLASS_CONTROL;
    const int cls = GetCharClass(text + index);
    if (cls != QV_CHARCLASS_WIDE)
        return cls;
    const wchar_t c = text[index];
    // A stray low surrogate separates words; a pair stays two wide units.
    if (index > 0 && c >= 0xDC00 && c <= 0xDFFF && !(text[index - 1] >= 0xD800 && text[index - 1] <= 0xDBFF))
        return QV_CHARCLASS_CONTROL;
    return QV_CHARCLASS_WIDE;
}

int GetJapaneseCharClass(const wchar_t* p)
{
    if (!p)
        return QV_JCLASS_OTHER;
    const wchar_t c = *p;
    if (c == 0x30FC)
        return QV_JCLASS_PROLONGED;
    if (c == 0x3000)
        return QV_JCLASS_SPACE;
    if (c >= 0xFF10 && c <= 0xFF1A)
        return QV_JCLASS_DIGIT;
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return QV_JCLASS_LATIN;
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
        return QV_JCLASS_HIRAGANA;
    if ((c >= 0x30A1 && c <= 0x30FA) || c == 0x30FD || c == 0x30FE)
        return QV_JCLASS_KATAKANA;
    if (c == 0xFF3F)
        return QV_JCLASS_LOWLINE;
    if (std::find(std::begin(kSymbols), std::end(kSymbols), c) != std::end(kSymbols))
        return QV_JCLASS_SYMBOL;
    if (c >= 0x0391 && c <= 0x03C9)
        return QV_JCLASS_GREEK;
    if (c >= 0x0410 && c <= 0x044F)
        return QV_JCLASS_CYRILLIC;
    if (c >= 0x2500 && c <= 0x257F)
        return QV_JCLASS_BOX;
    return QV_JCLASS_OTHER;
}

int32_t CountCells(const wchar_t* text, size_t length, int32_t tabWidth)
{
    // One pass with the classes inlined: the text width of a large file is counted over every
    // unit of it at the end of a load.
    const int32_t tab = std::max(tabWidth, 1);
    const ControlUnits& controls = SystemControlUnits();
    int32_t cells = 0;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c < 0x80)
            cells = c == L'\t' ? (cells / tab + 1) * tab : cells + 1;
        else if (controls.AllWide(c))
            cells += 2;
        else if (c < 0xDC00 || c > 0xDFFF)
            cells += IsHalfWidthForm(c) || controls[c] ? 1 : 2;
    }
    return cells;
}
