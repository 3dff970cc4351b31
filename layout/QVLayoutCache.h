// The per-font-height caches of the DirectWrite back end: text layouts of the strings it drew,
// advances of the characters it measured, and the pool that keeps the text of every cached key.
#pragma once
#include <windows.h>
#include <dwrite.h>

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ComPtr.h"

// 64-bit FNV-1a over the units (two bytes each, low byte first), folded to a word.
struct QVStringHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view text) const;
};

// Copies of the strings that cached layouts are keyed by, in the order they were last used. A
// copy's address never changes while it is in the pool (list nodes do not move), so a key may
// point into it. Bounded: before a new copy would pass the limits, the owner lets the least
// recently used strings go (and every key pointing into them).
class QV_STRING_POOL {
public:
    static constexpr size_t kMaxStrings = 4096;
    static constexpr size_t kMaxUnits = 1u << 20;

    // The pooled copy of text, or an empty view.
    std::wstring_view Find(std::wstring_view text) const;
    // The pooled copy, made when missing, now the most recently used. A new copy must fit.
    std::wstring_view Add(std::wstring_view text);
    // Marks a pooled copy as the most recently used.
    void Touch(std::wstring_view text);
    void Remove(std::wstring_view text);
    // The least recently used copy; empty when the pool is.
    std::wstring_view Oldest() const;
    // Whether a new copy of this many units stays within the limits.
    bool Fits(size_t units) const;
    // Whether a string this long may be pooled at all.
    static bool IsPoolable(size_t units) { return units > 0 && units <= kMaxUnits / 4; }
    void Clear();
    size_t GetCount() const { return m_index.size(); }

private:
    using Order = std::list<std::wstring>;
    Order m_order;  // the most recently used first
    std::unordered_map<std::wstring_view, Order::iterator, QVStringHash> m_index;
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
    int style = 0;              // underline 1, bold 2, italic 4
    std::vector<int> advances;  // empty: the caller gave none
    float yOffset = 0.0f;
    std::vector<QV_RECORDED_RUN> runs;
    bool underlined = false;
    float underline[4] = {};  // left, top, right, bottom
    bool inkKnown = true;     // false when a run's ink could not be told
    RECT ink{0, 0, 0, 0};
    size_t bytes = 0;  // the memory it holds, as CountBytes gave it when it was made

    // Whether it is the drawing of the string in this style, with these advances (one per unit,
    // may be null) and this offset: what decides its glyph runs.
    bool Matches(int drawStyle, const int* given, int length, float offset) const;
    size_t CountBytes() const;
};

// A cached layout and its drawings, the most recently used first (at most kMaxDrawings: a
// string is seldom drawn in more than two styles or with more than two sets of advances).
struct QV_KEPT_LAYOUT {
    static constexpr size_t kMaxDrawings = 4;
    ComPtr<IDWriteTextLayout> layout;
    std::vector<QV_RECORDED_STRING> drawings;

    size_t DrawingBytes() const;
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
    // the pool. Each keeps its drawings, which go with it.
    std::unordered_map<std::wstring_view, QV_KEPT_LAYOUT, QVStringHash> layouts;
    QV_KEPT_LAYOUT singles[kSingleCount];
    // Cached advances; 0 means none. Latin-1 and hiragana by index, the rest by code point
    // (a surrogate pair under its whole code point).
    int widths[kWidthCount] = {};
    std::unordered_map<uint32_t, int> widthMap;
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

    // The memory the drawings of its layouts hold.
    size_t DrawingBytes() const;
    // Drops the drawings of every layout; returns how many went.
    size_t ClearDrawings();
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
    // Strings whose layouts (and drawings) went to make room, and drawings that went for any
    // reason (their layout's going included).
    uint64_t layoutsEvicted = 0;
    uint64_t drawingsDropped = 0;
    // Strings whose ink reached the paint, and the area (pixels) of the ink rectangles drawn
    // within their clip.
    uint64_t stringsDrawn = 0;
    uint64_t inkArea = 0;
    // Glyph run calls made to DirectWrite (runs of one row gathered count once).
    uint64_t glyphRunCalls = 0;
};
