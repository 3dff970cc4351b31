// CQVGlyphInkStore: glyph runs drawn by blending each glyph's kept coverage into a 32-bit DIB,
// instead of having DirectWrite rasterise every glyph of every run afresh. A glyph's coverage is
// DirectWrite's alpha texture of the glyph alone, per strike (font face with its simulations, em
// size, rendering and measuring mode) and per place between pixels (in 1/kSteps of a pixel), so a
// page of glyphs seen before costs a look-up and a blend per glyph. The blend takes the gamma,
// contrast and ClearType level DirectWrite gives for the strike and the view's rendering
// parameters (IDWriteGlyphRunAnalysis::GetAlphaBlendParams).
//
// ClearType coverage follows the parameters' pixel geometry: sub-pixels red to blue, blue to red,
// or one point (the sub-pixels' mean: grey). Runs it cannot draw as DirectWrite would (sideways or
// right-to-left, without advances, a glyph DirectWrite gives no texture for or one over
// kMaxGlyphBytes, a DIB that is not 32 bits per pixel) are left to the caller, with nothing
// drawn. A run's coverage is put together in a buffer no larger than the DIB.
//
// Threads: an object belongs to the render object that holds it and is used on that object's
// thread only; it has no lock. The font faces it keeps are DirectWrite's, free-threaded.
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ComPtr.h"

// A 32-bit DIB's pixels (blue, green, red, unused), as GetObject tells them for a DIB section.
struct QV_DIB_PIXELS {
    BYTE* bits = nullptr;
    LONG width = 0, height = 0;
    LONG stride = 0;  // bytes from one row to the next one down (negative for a bottom-up DIB)
    BYTE* top = nullptr;  // the first byte of the top row

    // The pixels of the bitmap selected into dc; false (and left empty) when it is not a 32-bit
    // DIB section.
    bool Read(HDC dc);
    BYTE* At(LONG x, LONG y) const
    {
        return top + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4;
    }
};

class CQVGlyphInkStore {
public:
    // The bytes of coverage kept (over all strikes), and strikes. When the bytes are full, the
    // coverages drawn in neither this paint nor the one before it make room; when there are none,
    // nothing more is kept until the next paint, and runs with glyphs not kept are left to the
    // caller (a page larger than the bound keeps what fits, instead of making everything again).
    // Over the strikes, the one drawn least lately goes. One glyph may take the bytes past the
    // bound.
    static constexpr size_t kMaxBytes = 4u << 20;
    static constexpr size_t kMaxStrikes = 64;
    // A glyph whose coverage would take more bytes than this is not kept: its runs are left to the
    // caller.
    static constexpr size_t kMaxGlyphBytes = 256u << 10;
    // Places between pixels are told apart in steps of 1/kSteps of a pixel.
    static constexpr int kSteps = 16;
    // A run whose glyphs span more pixels than this is left to the caller (DirectWrite sums a
    // long run's places with its own rounding).
    static constexpr double kMaxSpan = 16384.0;

    // Draws the run (baseline origin at x, y in the DIB's pixels) in color, opaque, within clip
    // (DIB pixels), as DirectWrite's bitmap target would with params in the rendering mode
    // (neither DEFAULT nor OUTLINE) and grid fit. False, with nothing drawn, when it cannot (see
    // above). The caller has flushed GDI's drawing into the DIB (GdiFlush).
    bool Draw(IDWriteFactory2* factory, IDWriteRenderingParams* params, DWRITE_RENDERING_MODE rendering,
              DWRITE_MEASURING_MODE measuring, DWRITE_GRID_FIT_MODE gridFit, float x, float y,
              const DWRITE_GLYPH_RUN& run, COLORREF color, const RECT& clip, const QV_DIB_PIXELS& dib);

    // A new paint begins: what the last one drew is kept before what earlier ones did.
    void NextPaint() { ++m_paint; }
    // Lets every kept face and coverage go (the faces' factory or the parameters change).
    void Clear();
    // For tests: a smaller bound on the bytes, and the glyph analyses made so far.
    void SetMaxBytes(size_t bytes) { m_maxBytes = bytes; }
    size_t GetAnalysisCount() const { return m_analyses; }
    // For tests: blends a coverage (box's pixels; one byte per pixel, or three: red, green, blue)
    // into the DIB within clip, as a strike with these blend values and pixel geometry does.
    static void BlendForTest(float gamma, float contrast, float clearTypeLevel, DWRITE_PIXEL_GEOMETRY geometry,
                             const BYTE* alpha, bool clearType, const RECT& box, COLORREF color, const RECT& clip,
                             const QV_DIB_PIXELS& dib);
    size_t GetBytes() const { return m_bytes; }
    size_t GetGlyphCount() const { return m_glyphs; }

private:
    // A glyph's coverage at one place between pixels: its pixels relative to the whole pixel the
    // glyph's origin lies in; one byte per pixel (aliased) or three (red, green, blue: ClearType).
    struct COVERAGE {
        RECT box{0, 0, 0, 0};
        bool clearType = false;
        bool failed = false;  // DirectWrite gave none, or it is over kMaxGlyphBytes: the target draws it
        uint32_t used = 0;  // the paint that drew it last
        std::vector<BYTE> alpha;
    };
    struct STRIKE {
        ComPtr<IDWriteFontFace> face;
        float emSize = 0;
        DWRITE_RENDERING_MODE rendering = DWRITE_RENDERING_MODE_DEFAULT;
        DWRITE_MEASURING_MODE measuring = DWRITE_MEASURING_MODE_NATURAL;
        DWRITE_GRID_FIT_MODE gridFit = DWRITE_GRID_FIT_MODE_DEFAULT;
        ComPtr<IDWriteRenderingParams> params;
        DWRITE_PIXEL_GEOMETRY geometry = DWRITE_PIXEL_GEOMETRY_RGB;
        bool blendKnown = false;
        bool failed = false;  // DirectWrite gave no blend for it: its runs are the target's
        float gamma = 1.0f, contrast = 0.0f, clearTypeLevel = 1.0f;
        // The blend's tables: coverage after contrast (0..65535), a colour level to light and
        // light back to a level (4096 steps).
        uint16_t contrasted[256];
        float toLight[256];
        BYTE fromLight[4097];
        bool linear = true;
        uint32_t used = 0;  // the paint that drew it last
        size_t bytes = 0;  // its coverages' share of the store's bytes
        // Key: glyph index << 16 | step down << 8 | step across.
        std::unordered_map<uint32_t, COVERAGE> glyphs;
    };

    STRIKE* FindStrike(const DWRITE_GLYPH_RUN& run, IDWriteRenderingParams* params, DWRITE_RENDERING_MODE rendering,
                       DWRITE_MEASURING_MODE measuring, DWRITE_GRID_FIT_MODE gridFit);
    // The glyph's coverage at the place (steps across and down), made when missing and make is
    // set; null when it is missing and not made, or DirectWrite gives none.
    const COVERAGE* Find(IDWriteFactory2* factory, STRIKE& strike, UINT16 glyph, int stepX, int stepY, bool make);
    static void MakeBlend(STRIKE& strike);
    static size_t CostOf(const COVERAGE& coverage) { return coverage.alpha.size() + sizeof(COVERAGE) + 32; }
    // Makes room for a coverage when the bytes are full; false when nothing may go.
    bool MakeRoom(const STRIKE& drawing);
    // Blends coverage (box's pixels, DIB pixels; one byte per pixel, or three: red, green, blue)
    // into the DIB within clip.
    static void Blend(const STRIKE& strike, const BYTE* alpha, bool clearType, const RECT& box, COLORREF color,
                      const RECT& clip, const QV_DIB_PIXELS& dib);

    std::vector<std::unique_ptr<STRIKE>> m_strikes;
    STRIKE* m_last = nullptr;
    size_t m_bytes = 0;
    size_t m_glyphs = 0;
    size_t m_maxBytes = kMaxBytes;
    size_t m_analyses = 0;
    uint32_t m_paint = 2;  // so that nothing kept counts as drawn in the paint before the first
    uint32_t m_sweptPaint = 0;  // the paint in which room was last looked for, found or not
    // The glyphs of the run being drawn, found before anything is blended.
    struct PLACED {
        const COVERAGE* glyph;
        LONG x, y;
    };
    std::vector<PLACED> m_placed;
    std::vector<BYTE> m_run;  // the run's coverage, put together from its glyphs'
};
