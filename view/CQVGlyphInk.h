// CQVGlyphInk: where a shaped glyph run may leave ink, put together from the pixels DirectWrite's
// rasteriser inks for each of its glyphs alone. A glyph is analysed once per strike (font face
// with its simulations, em size, rendering and measuring mode), so a new string of glyphs already
// seen costs a look-up and a few additions per glyph, and no rasterising.
//
// Threads: an object belongs to the render object that holds it and is used on that object's
// thread only; it has no lock. The font faces it keeps are DirectWrite's, free-threaded.
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ComPtr.h"

class CQVGlyphInk {
public:
    // At most this many glyphs (over all strikes) and strikes are kept; over either, everything
    // starts again.
    static constexpr size_t kMaxGlyphs = 1u << 16;
    static constexpr size_t kMaxStrikes = 256;
    // A run whose glyphs span more pixels than this is not told: the rasteriser sums the places
    // of a long run's glyphs with its own rounding, and far enough along the sums part by more
    // than the pixel of reach.
    static constexpr double kMaxSpan = 16384.0;

    // The pixels a run (baseline origin at x, y; pixels of the surface it is drawn on) covers
    // when drawn in the rendering mode (neither DEFAULT nor OUTLINE: the mode the target draws
    // in) and measuring mode: the union of its glyphs' inked pixels, each as analysed at origin
    // 0, 0 and moved by whole pixels to the glyph's place (advances and offsets), one pixel more
    // on every side for a place between pixels, and one more left and right for ClearType's
    // filter where the glyph is drawn with ClearType. An empty rectangle when no glyph has ink
    // (spaces). False when it cannot tell: a sideways or right-to-left run, no advances, or a
    // glyph DirectWrite cannot analyse, or a run wider than kMaxSpan; the caller then analyses the
    // whole run.
    bool Bounds(IDWriteFactory2* factory, DWRITE_RENDERING_MODE rendering, DWRITE_MEASURING_MODE measuring, float x,
                float y, const DWRITE_GLYPH_RUN& run, RECT* ink);

    // The pixels DirectWrite's analysis of the whole run at x, y inks, in its aliased and its
    // ClearType texture (one of them is empty, as the mode has it); false when it gives none.
    static bool AnalyseRun(IDWriteFactory2* factory, DWRITE_RENDERING_MODE rendering,
                           DWRITE_MEASURING_MODE measuring, float x, float y, const DWRITE_GLYPH_RUN& run,
                           RECT* aliased, RECT* clearType);

    // Lets every kept face and glyph go (the faces' factory is about to change).
    void Clear();
    size_t GetGlyphCount() const { return m_glyphs; }

private:
    // A glyph's inked pixels drawn alone at origin 0, 0, widened for ClearType's filter when
    // drawn with it; empty when it has no ink.
    struct GLYPH {
        RECT ink{0, 0, 0, 0};
    };
    // A face object carries its simulations (bold, oblique): a face with others is another object.
    struct STRIKE {
        ComPtr<IDWriteFontFace> face;
        float emSize = 0;
        DWRITE_RENDERING_MODE rendering = DWRITE_RENDERING_MODE_DEFAULT;
        DWRITE_MEASURING_MODE measuring = DWRITE_MEASURING_MODE_NATURAL;
        std::unordered_map<UINT16, GLYPH> glyphs;
    };

    // The kept strike, made when missing.
    STRIKE& FindStrike(const DWRITE_GLYPH_RUN& run, DWRITE_RENDERING_MODE rendering,
                       DWRITE_MEASURING_MODE measuring);
    // The glyph's pixels from an analysis of it alone; false when DirectWrite gives none.
    static bool Analyse(IDWriteFactory2* factory, const STRIKE& strike, UINT16 glyph, GLYPH* out);

    std::vector<std::unique_ptr<STRIKE>> m_strikes;  // few: the fonts and sizes a view draws with
    STRIKE* m_last = nullptr;                        // the strike found last, into m_strikes
    size_t m_glyphs = 0;                             // glyphs kept over all strikes
};
