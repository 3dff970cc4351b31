// What the glyph ink bounds and the glyph ink store share: a glyph analysed alone, and the look-up
// of the strikes they keep.
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <memory>
#include <vector>

// DirectWrite's analysis of one glyph of face at emSize drawn alone, its origin at x, y.
inline HRESULT QVAnalyseGlyph(IDWriteFactory2* factory, IDWriteFontFace* face, float emSize, UINT16 glyph,
                              DWRITE_RENDERING_MODE rendering, DWRITE_MEASURING_MODE measuring,
                              DWRITE_GRID_FIT_MODE gridFit, float x, float y, IDWriteGlyphRunAnalysis** analysis)
{
    const FLOAT advance = 0.0f;
    DWRITE_GLYPH_RUN one{};
    one.fontFace = face;
    one.fontEmSize = emSize;
    one.glyphCount = 1;
    one.glyphIndices = &glyph;
    one.glyphAdvances = &advance;
    return factory->CreateGlyphRunAnalysis(&one, nullptr, rendering, measuring, gridFit,
                                           DWRITE_TEXT_ANTIALIAS_MODE_CLEARTYPE, x, y, analysis);
}

// The pixels an analysis inks in its aliased and its ClearType texture; false when it gives none.
inline bool QVAnalysisBounds(IDWriteGlyphRunAnalysis* analysis, RECT* aliased, RECT* clearType)
{
    return SUCCEEDED(analysis->GetAlphaTextureBounds(DWRITE_TEXTURE_ALIASED_1x1, aliased)) &&
           SUCCEEDED(analysis->GetAlphaTextureBounds(DWRITE_TEXTURE_CLEARTYPE_3x1, clearType));
}

// The kept strike same picks, trying the one found last before the others (last is set to it);
// null when none is kept.
template <class STRIKE, class Same>
STRIKE* QVFindKeptStrike(const std::vector<std::unique_ptr<STRIKE>>& kept, STRIKE*& last, Same same)
{
    if (last && same(*last))
        return last;
    for (const std::unique_ptr<STRIKE>& k : kept) {
        if (same(*k)) {
            last = k.get();
            return last;
        }
    }
    return nullptr;
}

// Keeps a new strike and makes it the one found last.
template <class STRIKE>
STRIKE* QVKeepStrike(std::vector<std::unique_ptr<STRIKE>>& kept, STRIKE*& last, std::unique_ptr<STRIKE> made)
{
    kept.push_back(std::move(made));
    last = kept.back().get();
    return last;
}
