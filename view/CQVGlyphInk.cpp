// CQVGlyphInk: a glyph run's ink from its glyphs' design black boxes.
#include "view/CQVGlyphInk.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// How far a simulated slant leans, per pixel of height (a little more than the systems' ~20
// degrees), and how far a simulated bold thickens a stroke, per em, on each side.
constexpr float kSlantReach = 0.4f;
constexpr float kBoldReach = 0.07f;
// Pixels around the boxes: hinting may move an edge outwards by up to one; ClearType's filter
// spreads each pixel into its left and right neighbours, not up or down.
constexpr LONG kMarginX = 2;
constexpr LONG kMarginY = 1;
}  // namespace

CQVGlyphInk::FACE* CQVGlyphInk::FindFace(IDWriteFontFace* face)
{
    for (FACE& kept : m_faces) {
        if (kept.face.Get() == face)
            return &kept;
    }
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    if (metrics.designUnitsPerEm == 0)
        return nullptr;
    FACE made;
    made.face = face;
    made.unitsPerEm = static_cast<float>(metrics.designUnitsPerEm);
    made.simulations = face->GetSimulations();
    m_faces.push_back(std::move(made));
    return &m_faces.back();
}

bool CQVGlyphInk::AddBoxes(FACE& face, const DWRITE_GLYPH_RUN& run)
{
    m_missing.clear();
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        const UINT16 glyph = run.glyphIndices[i];
        if (!face.boxes.count(glyph) && std::find(m_missing.begin(), m_missing.end(), glyph) == m_missing.end())
            m_missing.push_back(glyph);
    }
    if (m_missing.empty())
        return true;
    m_metrics.assign(m_missing.size(), DWRITE_GLYPH_METRICS{});
    if (FAILED(face.face->GetDesignGlyphMetrics(m_missing.data(), static_cast<UINT32>(m_missing.size()),
                                                m_metrics.data(), FALSE)))
        return false;
    const float em = face.unitsPerEm;
    for (size_t i = 0; i < m_missing.size(); ++i) {
        const DWRITE_GLYPH_METRICS& m = m_metrics[i];
        // Design units, y up: the box runs from the left bearing to the advance less the right
        // bearing, and from the vertical origin less the top bearing down to the bottom bearing
        // above the end of the vertical advance.
        const float left = static_cast<float>(m.leftSideBearing);
        const float right = static_cast<float>(m.advanceWidth) - static_cast<float>(m.rightSideBearing);
        const float top = static_cast<float>(m.verticalOriginY) - static_cast<float>(m.topSideBearing);
        const float bottom = static_cast<float>(m.verticalOriginY) - static_cast<float>(m.advanceHeight) +
                             static_cast<float>(m.bottomSideBearing);
        BOX box;
        box.empty = right <= left || top <= bottom;
        box.left = left / em;
        box.right = right / em;
        box.top = -top / em;
        box.bottom = -bottom / em;
        face.boxes.emplace(m_missing[i], box);
    }
    m_glyphs += m_missing.size();
    return true;
}

bool CQVGlyphInk::Bounds(float x, float y, const DWRITE_GLYPH_RUN& run, RECT* ink)
{
    if (!run.fontFace || run.isSideways || (run.bidiLevel & 1) != 0 || !run.glyphIndices ||
        (run.glyphCount > 0 && !run.glyphAdvances))
        return false;
    if (m_glyphs + run.glyphCount > kMaxGlyphs)
        Clear();
    FACE* face = FindFace(run.fontFace);
    if (!face || !AddBoxes(*face, run))
        return false;
    const float size = run.fontEmSize;
    float left = std::numeric_limits<float>::max(), top = left;
    float right = -left, bottom = -left;
    float pen = x;
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        const BOX& box = face->boxes[run.glyphIndices[i]];
        if (!box.empty) {
            const float gx = pen + (run.glyphOffsets ? run.glyphOffsets[i].advanceOffset : 0.0f);
            const float gy = y - (run.glyphOffsets ? run.glyphOffsets[i].ascenderOffset : 0.0f);
            left = std::min(left, gx + box.left * size);
            right = std::max(right, gx + box.right * size);
            top = std::min(top, gy + box.top * size);
            bottom = std::max(bottom, gy + box.bottom * size);
        }
        pen += run.glyphAdvances[i];
    }
    if (left > right) {
        *ink = RECT{0, 0, 0, 0};
        return true;
    }
    if (face->simulations & DWRITE_FONT_SIMULATIONS_BOLD) {
        left -= kBoldReach * size;
        right += kBoldReach * size;
        top -= kBoldReach * size;
        bottom += kBoldReach * size;
    }
    if (face->simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) {
        // The slant leans the ink above the baseline right and the ink below it left.
        right += std::max(0.0f, y - top) * kSlantReach;
        left -= std::max(0.0f, bottom - y) * kSlantReach;
    }
    *ink = RECT{static_cast<LONG>(std::floor(left)) - kMarginX, static_cast<LONG>(std::floor(top)) - kMarginY,
                static_cast<LONG>(std::ceil(right)) + kMarginX, static_cast<LONG>(std::ceil(bottom)) + kMarginY};
    return true;
}

void CQVGlyphInk::Clear()
{
    m_faces.clear();
    m_glyphs = 0;
}
