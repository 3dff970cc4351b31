// The per-font-height caches of the DirectWrite back end: text layouts of the strings it drew,
// advances of the characters it measured, and the pool that keeps the text of every cached key.
#pragma once
#include <windows.h>
#include <dwrite.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ComPtr.h"

// 64-bit FNV-1a over the units (two bytes each, low byte first), folded to a word.
struct QVStringHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view text) const;
};

// Copies of the strings that cached layouts are keyed by. A copy's address never changes while
// it is in the pool (the set's nodes do not move), so a key may point into it. Bounded: the
// owner empties it (and every key pointing into it) before a copy would pass the limits.
class QV_STRING_POOL {
public:
    static constexpr size_t kMaxStrings = 4096;
    static constexpr size_t kMaxUnits = 1u << 20;

    // The pooled copy of text, or an empty view.
    std::wstring_view Find(std::wstring_view text) const;
    // The pooled copy, made when missing. The caller checks Fits first.
    std::wstring_view Add(std::wstring_view text);
    void Remove(std::wstring_view text);
    // Whether a new copy of this many units stays within the limits.
    bool Fits(size_t units) const;
    // Whether a string this long may be pooled at all.
    static bool IsPoolable(size_t units) { return units > 0 && units <= kMaxUnits / 4; }
    void Clear();
    size_t GetCount() const { return m_strings.size(); }

private:
    std::unordered_set<std::wstring, QVStringHash, std::equal_to<>> m_strings;
    size_t m_units = 0;
};

// One glyph run of a string as its layout's drawing gave it, kept so that the string can be
// drawn again without its layout: places are relative to the top left of the string's rectangle.
struct QV_RECORDED_RUN {
    ComPtr<IDWriteFontFace> fontFace;
    float fontEmSize = 0.0f;
    BOOL isSideways = FALSE;
    UINT32 bidiLevel = 0;
    DWRITE_MEASURING_MODE mode = DWRITE_MEASURING_MODE_NATURAL;
    std::vector<UINT16> glyphs;
    std::vector<float> advances;
    std::vector<DWRITE_GLYPH_OFFSET> offsets;  // empty: none
    float x = 0.0f, y = 0.0f;                  // the baseline's origin
    bool textColor = true;                     // drawn in the text colour of the moment, else in color
    COLORREF color = 0;
    BYTE alpha = 255;       // how much of the colour covers what lies under it (255: all)
    bool inkKnown = false;  // ink (whole pixels, ClearType's reach included) could be told
    RECT ink{0, 0, 0, 0};   // empty: the run leaves no ink (spaces)

    DWRITE_GLYPH_RUN GetRun() const;
};

// How one string was drawn in one style with one set of advances: its runs, its underline and
// everything its ink covers (relative to the top left of its rectangle).
struct QV_RECORDED_STRING {
    std::vector<int> advances;  // empty: the caller gave none
    float yOffset = 0.0f;
    std::vector<QV_RECORDED_RUN> runs;
    bool underlined = false;
    float underline[4] = {};  // left, top, right, bottom
    bool inkKnown = true;     // false when a run's ink could not be told
    RECT ink{0, 0, 0, 0};

    bool Matches(const int* given, int length, float offset) const;
};

// Everything cached for one font height. Layouts are made with the entry's own text format, so
// an entry answers for the font it was made for whatever font is selected later.
struct QV_LAYOUT_CACHE_ENTRY {
    static constexpr int kSingleCount = 255;  // U+0000 .. U+00FE
    static constexpr wchar_t kHiraganaFirst = 0x3041;
    static constexpr wchar_t kHiraganaLast = 0x3094;
    static constexpr int kWidthCount = kSingleCount + (kHiraganaLast - kHiraganaFirst + 1);

    ComPtr<IDWriteTextFormat> format;
    std::wstring face;  // the GDI face the entry was made for
    // Layouts of strings of two or more units, or of one unit from U+00FF on; keys point into
    // the pool.
    std::unordered_map<std::wstring_view, ComPtr<IDWriteTextLayout>, QVStringHash> layouts;
    ComPtr<IDWriteTextLayout> singles[kSingleCount];
    // Cached advances; 0 means none. Latin-1 and hiragana by index, the rest by code point
    // (a surrogate pair under its whole code point).
    int widths[kWidthCount] = {};
    std::unordered_map<uint32_t, int> widthMap;
    // Drawings of cached layouts, by RecordKey; each goes with its layout.
    std::unordered_map<uintptr_t, QV_RECORDED_STRING> recorded;
    // Measured when the entry is made: the natural width of "X" (the cell) and its whole-pixel
    // width, the whole-pixel line heights of "X" and of a character that a colour font may
    // draw taller (U+1F46A).
    float cellNatural = 0.0f;
    int cellWidth = 0;
    int xHeight = 0;
    int tallHeight = 0;

    // 0 when nothing is cached for the code point.
    int GetWidth(uint32_t codePoint) const;
    void SetWidth(uint32_t codePoint, int width);

    // The key of a layout's drawing in a style (underline 1, bold 2, italic 4).
    static uintptr_t RecordKey(const IDWriteTextLayout* layout, int style)
    {
        return reinterpret_cast<uintptr_t>(layout) ^ static_cast<uintptr_t>(style & 7);
    }
    // Drops the drawings of a layout that leaves the cache.
    void ForgetRecorded(const IDWriteTextLayout* layout)
    {
        for (int style = 0; style < 8; ++style)
            recorded.erase(RecordKey(layout, style));
    }
};

// How well the caches served, for the benchmark and for tests of what is measured when.
struct QV_DW_CACHE_STATS {
    uint64_t widthHits = 0;
    uint64_t widthMisses = 0;
    uint64_t layoutHits = 0;
    uint64_t layoutMisses = 0;
    // Layouts drawn through the measuring renderer: each is one DirectWrite measurement.
    uint64_t measurements = 0;
    // Strings drawn again from how they were drawn before, and strings laid out to learn it.
    uint64_t replays = 0;
    uint64_t recordings = 0;
    // Strings whose ink reached the paint, and the area (pixels) of the ink rectangles drawn
    // within their clip.
    uint64_t stringsDrawn = 0;
    uint64_t inkArea = 0;
};
