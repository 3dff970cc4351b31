// CQVGlyphInk: a glyph run's ink from its glyphs' rasterised pixels, kept per strike.
#include "view/CQVGlyphInk.h"

#include <algorithm>
#include <cmath>

#include "view/QVGlyphAnalysis.h"

namespace {

// The grid fit the target draws a rendering mode with.
DWRITE_GRID_FIT_MODE GridFitFor(DWRITE_RENDERING_MODE rendering)
{
    // The per-glyph and whole-run analyses both take their grid fit from here, so the two measure
    // a mode the same way.
    return rendering == DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC ? DWRITE_GRID_FIT_MODE_DISABLED
                                                                : DWRITE_GRID_FIT_MODE_DEFAULT;
}

}  // namespace

// The reference holds until the next Clear, which this method may itself call when a strike is
// missing; a STRIKE reference from an earlier call must not be used after it.
CQVGlyphInk::STRIKE& CQVGlyphInk::FindStrike(const DWRITE_GLYPH_RUN& run, DWRITE_RENDERING_MODE rendering,
                                             DWRITE_MEASURING_MODE measuring)
{
    STRIKE* found = QVFindKeptStrike(m_strikes, m_last, [&](const STRIKE& s) {
        // Comparing face addresses is enough: the strike holds a reference to its face, so no
        // other face can take that address while the strike is kept.
        return s.face.Get() == run.fontFace && s.emSize == run.fontEmSize && s.rendering == rendering &&
               s.measuring == measuring;
    });
    if (found)
        return *found;
    if (m_strikes.size() >= kMaxStrikes)
        Clear();
    auto made = std::make_unique<STRIKE>();
    made->face = run.fontFace;
    made->emSize = run.fontEmSize;
    made->rendering = rendering;
    made->measuring = measuring;
    return *QVKeepStrike(m_strikes, m_last, std::move(made));
}

bool CQVGlyphInk::AnalyseRun(IDWriteFactory2* factory, DWRITE_RENDERING_MODE rendering,
                             DWRITE_MEASURING_MODE measuring, float x, float y, const DWRITE_GLYPH_RUN& run,
                             RECT* aliased, RECT* clearType)
{
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    if (FAILED(factory->CreateGlyphRunAnalysis(&run, nullptr, rendering, measuring, GridFitFor(rendering),
                                               DWRITE_TEXT_ANTIALIAS_MODE_CLEARTYPE, x, y, &analysis)))
        return false;
    return QVAnalysisBounds(analysis.Get(), aliased, clearType);
}

bool CQVGlyphInk::Analyse(IDWriteFactory2* factory, const STRIKE& strike, UINT16 glyph, GLYPH* out)
{
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    RECT aliased{}, clearType{};
    // Out is written only when both steps succeed, so a failed glyph leaves nothing to keep.
    if (FAILED(QVAnalyseGlyph(factory, strike.face.Get(), strike.emSize, glyph, strike.rendering, strike.measuring,
                              GridFitFor(strike.rendering), 0.0f, 0.0f, &analysis)) ||
        !QVAnalysisBounds(analysis.Get(), &aliased, &clearType))
        return false;
    // ClearType's filter spreads each pixel into its left and right neighbours.
    if (!IsRectEmpty(&clearType))
        InflateRect(&clearType, 1, 0);
    // UnionRect returns zero when both boxes are empty. That is still a success: a space is kept
    // with an empty box and not analysed again.
    if (!UnionRect(&out->ink, &aliased, &clearType))
        out->ink = RECT{0, 0, 0, 0};
    return true;
}

// Use ink only when this returns true: a glyph that fails midway leaves the union of the glyphs
// before it there.
bool CQVGlyphInk::Bounds(IDWriteFactory2* factory, DWRITE_RENDERING_MODE rendering, DWRITE_MEASURING_MODE measuring,
                         float x, float y, const DWRITE_GLYPH_RUN& run, RECT* ink)
{
    if (!factory || !run.fontFace || run.isSideways || (run.bidiLevel & 1) != 0 ||
        (run.glyphCount > 0 && (!run.glyphIndices || !run.glyphAdvances)) ||
        rendering == DWRITE_RENDERING_MODE_DEFAULT || rendering == DWRITE_RENDERING_MODE_OUTLINE)
        return false;
    *ink = RECT{0, 0, 0, 0};
    if (run.glyphCount == 0)
        return true;
    double span = 0;
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        // Absolute values keep moves back and forth from cancelling out: advances of 10000 and
        // -10000 span 20000, over the limit, though the pen ends where it began.
        span += std::fabs(run.glyphAdvances[i]);
        if (run.glyphOffsets)
            span += std::fabs(run.glyphOffsets[i].advanceOffset);
    }
    // Written as a negated comparison so that a NaN span, which compares false with everything, is
    // turned down too.
    if (!(span <= kMaxSpan))
        return false;
    // A pointer, since the strike may have to be replaced in the middle of the run.
    STRIKE* strike = &FindStrike(run, rendering, measuring);
    bool inked = false;
    double pen = x;
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        const UINT16 index = run.glyphIndices[i];
        auto found = strike->glyphs.find(index);
        if (found == strike->glyphs.end()) {
            // Full: everything starts again, with this run's strike.
            if (m_glyphs >= kMaxGlyphs) {
                Clear();
                // Clear has destroyed the strike in use, so it is made anew before Analyse reads
                // it. The ink gathered so far is a plain rectangle and stays good.
                strike = &FindStrike(run, rendering, measuring);
            }
            GLYPH glyph;
            if (!Analyse(factory, *strike, index, &glyph))
                return false;
            found = strike->glyphs.emplace(index, glyph).first;
            ++m_glyphs;
        }
        const RECT& box = found->second.ink;
        // An empty box must be skipped: the pixel of reach below would turn it into a 2 by 2 box
        // of ink.
        if (!IsRectEmpty(&box)) {
            // A place between pixels is rounded, or drawn with a sub-pixel offset, by the
            // rasteriser, and the places of a run's glyphs are summed in its own way: a pixel
            // of reach on every side.
            const double gx = pen + (run.glyphOffsets ? run.glyphOffsets[i].advanceOffset : 0.0f);
            // Ascender offsets point up while the surface's y grows downwards, hence the
            // subtraction.
            const double gy = y - (run.glyphOffsets ? run.glyphOffsets[i].ascenderOffset : 0.0f);
            const LONG px = static_cast<LONG>(std::floor(gx)), py = static_cast<LONG>(std::floor(gy));
            // A box from 1 to 7 across with gx 10.6 has px 10 and is placed from 10 to 18.
            const RECT placed{box.left + px - 1, box.top + py - 1, box.right + px + 1, box.bottom + py + 1};
            if (!inked)
                *ink = placed;
            else
                UnionRect(ink, ink, &placed);
            inked = true;
        }
        // Glyphs without ink move the pen as well, so a space still shifts what follows it.
        pen += run.glyphAdvances[i];
    }
    return true;
}

// The three members are reset together: m_last points into m_strikes, and m_glyphs counts what
// their maps hold.
void CQVGlyphInk::Clear()
{
    m_strikes.clear();
    m_last = nullptr;
    m_glyphs = 0;
}
