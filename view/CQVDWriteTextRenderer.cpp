// Text renderers of the DirectWrite back end and the glyph-run copy that puts glyphs on the grid.
#include "view/CQVDWriteTextRenderer.h"

#include <algorithm>
#include <cmath>

#include "text/CodeConv.h"

// Renders the glyph runs a DirectWrite layout reports from its Draw, either to put them on a
// character grid or to read their widths. When drawing, each run is copied with grid advances into
// the shared context, moved to its grid position and handed to the painter, as colour layers where
// it has them and plainly otherwise. The places noted on the way are read by FinishUnderline,
// which must therefore come after the layout's Draw. When measuring, widths go straight into the
// context's array. Both paths go through the same cluster map check before they rely on how text
// units and glyphs match.
int CeilPixels(float value)
{
    const float whole = std::floor(value);
    // 12.3 gives 13 and 12.0005 gives 12. Since floor is used, -0.5 splits into -1 and 0.5 and
    // gives 0.
    return static_cast<int>(whole) + (value - whole > 0.001f ? 1 : 0);
}

namespace {
// Whether the cluster map of a run can be trusted: within the string and the glyphs, and never
// going back.
bool IsClusterMapUsable(const DWRITE_GLYPH_RUN_DESCRIPTION& description, UINT32 glyphCount, int length)
{
    const UINT16* map = description.clusterMap;
    const UINT32 units = description.stringLength;
    if (!map || units == 0 || glyphCount == 0 || length < 0)
        return false;
    // Added in 64 bits, so that a large position plus the length cannot wrap round and pass as
    // being inside the string.
    if (static_cast<uint64_t>(description.textPosition) + units > static_cast<uint64_t>(length))
        return false;
    for (UINT32 u = 0; u < units; ++u) {
        if (map[u] >= glyphCount || (u > 0 && map[u] < map[u - 1]))
            return false;
    }
    // Starting at glyph 0 and never going back, the clusters together cover every glyph of the run
    // exactly once.
    return map[0] == 0;
}

// Walks the clusters of a run: f(first unit, end unit, first glyph, end glyph).
template <class F>
void ForEachCluster(const DWRITE_GLYPH_RUN_DESCRIPTION& description, UINT32 glyphCount, F f)
{
    // Needs a map that passed IsClusterMapUsable. Map {0, 0, 1, 3} with 4 glyphs gives units 0-2
    // with glyph 0, unit 2 with glyphs 1-2 and unit 3 with glyph 3; end values are exclusive.
    const UINT16* map = description.clusterMap;
    const UINT32 units = description.stringLength;
    for (UINT32 u = 0; u < units;) {
        UINT32 end = u + 1;
        while (end < units && map[end] == map[u])
            ++end;
        // The last cluster has no following entry to end it, so it takes all the glyphs left.
        const UINT32 glyphEnd = end < units ? map[end] : glyphCount;
        f(u, end, static_cast<UINT32>(map[u]), glyphEnd);
        u = end;
    }
}

float NaturalAdvance(const DWRITE_GLYPH_RUN& run, UINT32 glyph)
{
    // A run may come without advances; its glyphs then count as zero wide.
    return run.glyphAdvances ? run.glyphAdvances[glyph] : 0.0f;
}
}  // namespace

// ---- CQVGlyphRunCopy ---------------------------------------------------------------------------

CQVGlyphRunCopy::CQVGlyphRunCopy(const DWRITE_GLYPH_RUN& run, const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                 const int* advances, const wchar_t* text, int length)
    : m_run(run), m_advances(run.glyphCount)
{
    // The natural advances go in first: CopyByClusters measures against them, and CopyByUnits
    // leaves them in place for glyphs it finds no unit for.
    for (UINT32 i = 0; i < run.glyphCount; ++i)
        m_advances[i] = NaturalAdvance(run, i);
    // The unit-by-unit way is taken only when there is no description or its cluster map fails the
    // check; CopyByClusters changes nothing before it returns false.
    if (advances && !(description && CopyByClusters(*description, advances, length)))
        CopyByUnits(0, advances, text, length);
    for (float a : m_advances)
        m_sum += a;
    // The copied run points into this object's own vector, so it must not be used after the object
    // is gone. The other pointers are still those of the source run.
    m_run.glyphAdvances = m_advances.empty() ? nullptr : m_advances.data();
}

bool CQVGlyphRunCopy::CopyByClusters(const DWRITE_GLYPH_RUN_DESCRIPTION& description, const int* advances,
                                     int length)
{
    if (!IsClusterMapUsable(description, m_run.glyphCount, length))
        return false;
    // The map counts units from the start of the run, the grid advances from the start of the
    // whole string.
    const UINT32 start = description.textPosition;
    ForEachCluster(description, m_run.glyphCount, [&](UINT32 u, UINT32 end, UINT32 glyph, UINT32 glyphEnd) {
        if (glyphEnd <= glyph)
            return;
        float grid = 0.0f;
        for (UINT32 k = u; k < end; ++k)
            grid += static_cast<float>(advances[start + k]);
        float natural = 0.0f;
        for (UINT32 g = glyph; g < glyphEnd; ++g)
            natural += m_advances[g];
        // Two units of 10 over glyphs of 8 and 9: the last glyph becomes 9 + (20 - 17) = 12 and
        // the cluster is 20 wide. The result is negative when the earlier glyphs alone are wider
        // than the grid sum.
        m_advances[glyphEnd - 1] += grid - natural;
    });
    return true;
}

void CQVGlyphRunCopy::CopyByUnits(int start, const int* advances, const wchar_t* text, int length)
{
    int k = start;
    for (UINT32 i = 0; i < m_run.glyphCount && k < length; ++i) {
        // With a letter, a combining mark and another letter, glyph 0 takes unit 0, and glyph 1
        // skips the mark and takes unit 2.
        if (text && IsCombiningChar(text + k, static_cast<size_t>(length - k)))
            ++k;
        // The step over a mark may have reached the end of the string; the glyph then keeps its
        // natural advance.
        if (k < length)
            m_advances[i] = static_cast<float>(advances[k]);
        ++k;
    }
}

// ---- CQVGlyphRunRecorder ------------------------------------------------------------------------

void CQVGlyphRunRecorder::PaintGlyphRun(float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run,
                                        COLORREF color, BYTE alpha)
{
    // The glyph arrays are copied because the run's pointers belong to the caller and need not
    // outlast this call.
    QV_RECORDED_RUN kept;
    kept.fontFace = run.fontFace;
    kept.fontEmSize = run.fontEmSize;
    kept.isSideways = run.isSideways;
    kept.bidiLevel = run.bidiLevel;
    kept.mode = mode;
    // Without indices the run is kept with no glyphs, and its advances and offsets use the same
    // count, so the arrays agree.
    const UINT32 count = run.glyphIndices ? run.glyphCount : 0;
    kept.glyphs.assign(run.glyphIndices, run.glyphIndices + count);
    if (run.glyphAdvances)
        kept.advances.assign(run.glyphAdvances, run.glyphAdvances + count);
    else
        kept.advances.assign(count, 0.0f);
    if (run.glyphOffsets)
        kept.offsets.assign(run.glyphOffsets, run.glyphOffsets + count);
    kept.x = x;
    kept.y = y;
    kept.textColor = color == m_textColor;
    kept.color = color;
    kept.alpha = alpha;
    m_out.runs.push_back(std::move(kept));
}

// There is room for one underline, so a later call replaces the earlier one. The colour is not
// kept.
void CQVGlyphRunRecorder::PaintUnderline(float left, float top, float right, float bottom, COLORREF)
{
    m_out.underlined = true;
    m_out.underline[0] = left;
    m_out.underline[1] = top;
    m_out.underline[2] = right;
    m_out.underline[3] = bottom;
}

// ---- CQVDWriteTextRendererBase -------------------------------------------------------------------

HRESULT CQVDWriteTextRendererBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWritePixelSnapping) || iid == __uuidof(IDWriteTextRenderer)) {
        *object = static_cast<IDWriteTextRenderer*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CQVDWriteTextRendererBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRef)); }

// The count starts at 1 for the creator, so balanced AddRef and Release calls never reach the
// delete. A renderer on the stack must not get a Release beyond those.
ULONG CQVDWriteTextRendererBase::Release()
{
    const LONG count = InterlockedDecrement(&m_nRef);
    if (count == 0)
        delete this;
    // The local count is returned because the member no longer exists after the delete.
    return static_cast<ULONG>(count);
}

HRESULT CQVDWriteTextRendererBase::IsPixelSnappingDisabled(void*, BOOL* disabled)
{
    *disabled = FALSE;
    return S_OK;
}

HRESULT CQVDWriteTextRendererBase::GetCurrentTransform(void*, DWRITE_MATRIX* transform)
{
    *transform = DWRITE_MATRIX{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    return S_OK;
}

// Matches the scale of 1.0 that CQVDWThreadTarget::Ensure sets on the bitmap target; the two must
// change together.
HRESULT CQVDWriteTextRendererBase::GetPixelsPerDip(void*, FLOAT* pixelsPerDip)
{
    *pixelsPerDip = 1.0f;
    return S_OK;
}

HRESULT CQVDWriteTextRendererBase::DrawGlyphRun(void*, FLOAT, FLOAT, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN*,
                                                const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown*)
{
    return E_NOTIMPL;
}

HRESULT CQVDWriteTextRendererBase::DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*)
{
    return E_NOTIMPL;
}

HRESULT CQVDWriteTextRendererBase::DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*)
{
    return E_NOTIMPL;
}

HRESULT CQVDWriteTextRendererBase::DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*)
{
    return E_NOTIMPL;
}

// ---- CQVDWriteTextRendererDraw -------------------------------------------------------------------

HRESULT CQVDWriteTextRendererDraw::DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                                const DWRITE_GLYPH_RUN* run,
                                                const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*)
{
    auto* c = static_cast<QV_DW_DRAW_CONTEXT*>(context);
    if (!c || !run || !m_pPainter)
        return S_OK;
    // Kept in the context so that the advances outlive this call; the next run replaces it, and a
    // painter that needs a run longer must copy it.
    c->copy = std::make_unique<CQVGlyphRunCopy>(*run, description, c->advances, c->text, c->length);
    // The layout placed this run after the natural advances of the runs before it; on the grid
    // it starts after their grid advances.
    float gridX = x;
    // Runs with an odd bidi level go right to left and keep the layout's x, as do runs without a
    // description or grid.
    if (c->advances && description && (run->bidiLevel & 1) == 0 &&
        description->textPosition <= static_cast<UINT32>(c->length)) {
        float before = 0.0f;
        for (UINT32 k = 0; k < description->textPosition; ++k)
            before += static_cast<float>(c->advances[k]);
        // With advances of 10 each and a run starting at unit 2, it starts at originX + 20, even
        // if the layout put it at 17.3.
        gridX = c->originX + before;
    }
    // Noted whether the run is then drawn in layers or plainly, so the underline covers both.
    c->places.push_back(QV_DW_RUN_PLACE{gridX, c->copy->GetAdvanceSum()});
    if (!DrawColorLayers(*c, gridX, y, mode, c->copy->GetRun()))
        m_pPainter->PaintGlyphRun(gridX, y + c->yOffset, mode, c->copy->GetRun(), c->textColor, 255);
    return S_OK;
}

bool CQVDWriteTextRendererDraw::DrawColorLayers(QV_DW_DRAW_CONTEXT& c, float x, float y, DWRITE_MEASURING_MODE mode,
                                                const DWRITE_GLYPH_RUN& run)
{
    if (!m_pFactory2)
        return false;
    IDWriteColorGlyphRunEnumerator* layers = nullptr;
    // Fails for ordinary text (no colour layers): that is drawn plainly.
    if (FAILED(m_pFactory2->TranslateColorGlyphRun(x, y, &run, nullptr, mode, nullptr, 0, &layers)) || !layers)
        return false;
    BOOL more = FALSE;
    while (SUCCEEDED(layers->MoveNext(&more)) && more) {
        const DWRITE_COLOR_GLYPH_RUN* layer = nullptr;
        // Leaves the loop rather than the method, so that the enumerator is still released below.
        if (FAILED(layers->GetCurrentRun(&layer)) || !layer)
            break;
        COLORREF color = c.textColor;
        BYTE alpha = 255;
        // Palette index 0xFFFF: the layer takes the text colour. A palette colour may let what
        // lies under it show through.
        if (layer->paletteIndex != 0xFFFF) {
            const DWRITE_COLOR_F& f = layer->runColor;
            // Clamped before scaling, so a component outside 0 to 1 cannot wrap in the byte; 0.5
            // becomes 128.
            auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            color = RGB(byte(f.r), byte(f.g), byte(f.b));
            alpha = byte(f.a);
            if (alpha == 0)
                continue;
        }
        m_pPainter->PaintGlyphRun(layer->baselineOriginX, layer->baselineOriginY - c.yOffset / 1.25f + 1.0f, mode,
                                  layer->glyphRun, color, alpha);
    }
    layers->Release();
    // True even if the layers ended early: the caller would otherwise paint the plain glyphs over
    // those already drawn.
    return true;
}

HRESULT CQVDWriteTextRendererDraw::DrawUnderline(void* context, FLOAT, FLOAT y, const DWRITE_UNDERLINE* underline,
                                                 IUnknown*)
{
    // DirectWrite may underline run by run or only some runs (it differs between versions):
    // the line is drawn once under the whole string when the layout is done.
    auto* c = static_cast<QV_DW_DRAW_CONTEXT*>(context);
    // Only the first request counts; later ones, even with another offset or thickness, are
    // ignored.
    if (c && underline && !c->underlined) {
        c->underlined = true;
        c->underlineY = y + c->yOffset + underline->offset;
        c->underlineThickness = underline->thickness;
    }
    return S_OK;
}

void CQVDWriteTextRendererDraw::FinishUnderline(const QV_DW_DRAW_CONTEXT& c)
{
    if (!c.underlined || c.places.empty() || !m_pPainter)
        return;
    // The smallest left and largest right edge are sought because right-to-left runs need not
    // arrive in order from left to right.
    float left = c.places.front().gridX, right = left;
    for (const QV_DW_RUN_PLACE& place : c.places) {
        left = std::min(left, place.gridX);
        right = std::max(right, place.gridX + place.width);
    }
    left += c.underlineXOffset;
    right += c.underlineXOffset;
    const float top = std::ceil(c.underlineY);
    // A thickness below one pixel still draws one pixel.
    const float bottom = std::max(std::ceil(c.underlineY + std::floor(c.underlineThickness)), top + 1.0f);
    m_pPainter->PaintUnderline(left, top, right, bottom, c.textColor);
}

// ---- CQVDWriteTextRendererCalc -------------------------------------------------------------------

HRESULT CQVDWriteTextRendererCalc::DrawGlyphRun(void* context, FLOAT, FLOAT, DWRITE_MEASURING_MODE,
                                                const DWRITE_GLYPH_RUN* run,
                                                const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*)
{
    auto* c = static_cast<QV_DW_CALC_CONTEXT*>(context);
    if (!c || !run || !c->advances)
        return S_OK;
    if (!description || !IsClusterMapUsable(*description, run->glyphCount, c->length)) {
        // Without clusters, glyph i stands for unit i of the run.
        const UINT32 start = description ? description->textPosition : 0;
        // Glyphs beyond the end of the string are dropped; units that get no glyph keep the value
        // the caller put there.
        for (UINT32 i = 0; i < run->glyphCount && start + i < static_cast<UINT32>(c->length); ++i)
            c->advances[start + i] = NaturalAdvance(*run, i);
        return S_OK;
    }
    const UINT32 start = description->textPosition;
    const wchar_t* text = description->string;
    const UINT32 units = description->stringLength;
    ForEachCluster(*description, run->glyphCount, [&](UINT32 u, UINT32 end, UINT32 glyph, UINT32 glyphEnd) {
        float natural = 0.0f;
        for (UINT32 g = glyph; g < glyphEnd; ++g)
            natural += NaturalAdvance(*run, g);
        int characters = 0;
        for (UINT32 k = u; k < end; ++k) {
            // Low surrogates and combining marks belong to the character before them. Without the
            // text, every unit counts as a character.
            if (!text || !(IsLowSurrogate(text[k]) || IsCombiningChar(text + k, units - k)))
                ++characters;
        }
        // A surrogate pair with a glyph 15 wide gives 15 and 0; two letters joined in one glyph
        // give -1 and -1. A cluster of marks alone counts no characters and still gives its
        // natural width.
        for (UINT32 k = u; k < end; ++k)
            c->advances[start + k] = characters > 1 ? -1.0f : (k == u ? natural : 0.0f);
    });
    return S_OK;
}
