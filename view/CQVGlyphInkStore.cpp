// CQVGlyphInkStore: glyph runs blended from each glyph's kept coverage.
#include "view/CQVGlyphInkStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "view/QVGlyphAnalysis.h"

bool QV_DIB_PIXELS::Read(HDC dc)
{
    *this = QV_DIB_PIXELS();
    HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr;
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32 || section.dsBmih.biCompression != BI_RGB)
        return false;
    bits = static_cast<BYTE*>(section.dsBm.bmBits);
    width = section.dsBm.bmWidth;
    height = std::abs(section.dsBm.bmHeight);
    const LONG rowBytes = section.dsBm.bmWidthBytes;
    if (width <= 0 || height <= 0 || rowBytes < width * 4) {
        *this = QV_DIB_PIXELS();
        return false;
    }
    // Which end of the memory the top row is at: the sign of the header's height is not told the
    // same way by every system, so a pixel set through GDI at the top left shows it.
    BYTE* first = bits;
    BYTE* last = bits + static_cast<ptrdiff_t>(rowBytes) * (height - 1);
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    GdiFlush();
    const DWORD oldFirst = *reinterpret_cast<const DWORD*>(first), oldLast = *reinterpret_cast<const DWORD*>(last);
    const COLORREF old = GetPixel(dc, 0, 0);
    const COLORREF probe = (old == CLR_INVALID ? 0 : old) ^ RGB(0x5A, 0xA5, 0x3C);
    SetPixelV(dc, 0, 0, probe);
    GdiFlush();
    const auto shows = [&](const BYTE* p) {
        return p[0] == GetBValue(probe) && p[1] == GetGValue(probe) && p[2] == GetRValue(probe);
    };
    const bool topFirst = shows(first) && *reinterpret_cast<const DWORD*>(last) == oldLast;
    const bool topLast = shows(last) && *reinterpret_cast<const DWORD*>(first) == oldFirst;
    // The probe is taken out where it landed, whichever end that is.
    std::memcpy(first, &oldFirst, sizeof(oldFirst));
    std::memcpy(last, &oldLast, sizeof(oldLast));
    RestoreDC(dc, saved);
    if (topFirst == topLast) {  // neither, or a one-row bitmap whose rows cannot be told apart
        if (height > 1 || !topFirst) {
            *this = QV_DIB_PIXELS();
            return false;
        }
    }
    top = topLast ? last : first;
    stride = topLast ? -rowBytes : rowBytes;
    return width > 0 && height > 0;
}

void CQVGlyphInkStore::Clear()
{
    m_strikes.clear();
    m_last = nullptr;
    m_bytes = 0;
    m_glyphs = 0;
}

CQVGlyphInkStore::STRIKE* CQVGlyphInkStore::FindStrike(const DWRITE_GLYPH_RUN& run, IDWriteRenderingParams* params,
                                                       DWRITE_RENDERING_MODE rendering, DWRITE_MEASURING_MODE measuring,
                                                       DWRITE_GRID_FIT_MODE gridFit)
{
    STRIKE* found = QVFindKeptStrike(m_strikes, m_last, [&](const STRIKE& s) {
        return s.face.Get() == run.fontFace && s.emSize == run.fontEmSize && s.rendering == rendering &&
               s.measuring == measuring && s.gridFit == gridFit && s.params.Get() == params;
    });
    if (found) {
        found->used = m_paint;
        return found;
    }
    if (m_strikes.size() >= kMaxStrikes) {
        auto oldest = std::min_element(m_strikes.begin(), m_strikes.end(),
                                       [](const std::unique_ptr<STRIKE>& a, const std::unique_ptr<STRIKE>& b) {
                                           return a->used < b->used;
                                       });
        m_bytes -= (*oldest)->bytes;
        m_glyphs -= (*oldest)->glyphs.size();
        if (m_last == oldest->get())
            m_last = nullptr;
        m_strikes.erase(oldest);
    }
    auto made = std::make_unique<STRIKE>();
    made->face = run.fontFace;
    made->emSize = run.fontEmSize;
    made->rendering = rendering;
    made->measuring = measuring;
    made->gridFit = gridFit;
    made->params = params;
    made->geometry = params->GetPixelGeometry();
    made->used = m_paint;
    return QVKeepStrike(m_strikes, m_last, std::move(made));
}

void CQVGlyphInkStore::MakeBlend(STRIKE& s)
{
    // Enhanced contrast lifts the coverage: a * (k + 1) / (a * k + 1).
    const float k = std::max(s.contrast, 0.0f);
    for (int i = 0; i < 256; ++i) {
        const float a = static_cast<float>(i) / 255.0f;
        const float c = a * (k + 1.0f) / (a * k + 1.0f);
        s.contrasted[i] = static_cast<uint16_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 65535.0f));
    }
    // The colours are blended as light: level^gamma, and back.
    const float gamma = s.gamma > 0.0f ? s.gamma : 1.0f;
    s.linear = std::fabs(gamma - 1.0f) < 1e-4f;
    for (int i = 0; i < 256; ++i)
        s.toLight[i] = std::pow(static_cast<float>(i) / 255.0f, gamma);
    for (int i = 0; i <= 4096; ++i)
        s.fromLight[i] = static_cast<BYTE>(std::lround(std::pow(static_cast<float>(i) / 4096.0f, 1.0f / gamma) * 255.0f));
}

const CQVGlyphInkStore::COVERAGE* CQVGlyphInkStore::Find(IDWriteFactory2* factory, STRIKE& strike, UINT16 glyph,
                                                        int stepX, int stepY, bool make)
{
    const uint32_t key = static_cast<uint32_t>(glyph) << 16 | static_cast<uint32_t>(stepY) << 8 |
                         static_cast<uint32_t>(stepX);
    auto found = strike.glyphs.find(key);
    if (found != strike.glyphs.end()) {
        found->second.used = m_paint;
        return found->second.failed ? nullptr : &found->second;
    }
    if (strike.failed || !make || (m_bytes >= m_maxBytes && !MakeRoom(strike)))
        return nullptr;

    COVERAGE made;
    made.used = m_paint;
    // A glyph DirectWrite gives no coverage for, or one too large to keep, is remembered as such:
    // its look-ups fail at once, without analysing it again.
    const auto keep = [&](bool failed) -> const COVERAGE* {
        if (failed)
            made = COVERAGE{RECT{0, 0, 0, 0}, false, true, m_paint, {}};
        const size_t cost = CostOf(made);
        m_bytes += cost;
        strike.bytes += cost;
        ++m_glyphs;
        const COVERAGE* kept = &strike.glyphs.emplace(key, std::move(made)).first->second;
        return failed ? nullptr : kept;
    };
    const float fx = static_cast<float>(stepX) / kSteps, fy = static_cast<float>(stepY) / kSteps;
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    ++m_analyses;
    if (FAILED(QVAnalyseGlyph(factory, strike.face.Get(), strike.emSize, glyph, strike.rendering, strike.measuring,
                              strike.gridFit, fx, fy, &analysis)))
        return keep(true);
    if (!strike.blendKnown) {
        if (!strike.params || FAILED(analysis->GetAlphaBlendParams(strike.params.Get(), &strike.gamma, &strike.contrast,
                                                                   &strike.clearTypeLevel))) {
            strike.failed = true;  // no glyph of the strike can be blended
            return nullptr;
        }
        MakeBlend(strike);
        strike.blendKnown = true;
    }
    RECT aliased{}, clearType{};
    if (!QVAnalysisBounds(analysis.Get(), &aliased, &clearType))
        return keep(true);
    made.clearType = !IsRectEmpty(&clearType);
    made.box = made.clearType ? clearType : aliased;
    if (!IsRectEmpty(&made.box)) {
        const size_t pixels = static_cast<size_t>(made.box.right - made.box.left) *
                              static_cast<size_t>(made.box.bottom - made.box.top);
        if (pixels > kMaxGlyphBytes / 3)
            return keep(true);  // a glyph this large is the target's to draw
        made.alpha.resize(pixels * (made.clearType ? 3 : 1));
        if (FAILED(analysis->CreateAlphaTexture(made.clearType ? DWRITE_TEXTURE_CLEARTYPE_3x1
                                                               : DWRITE_TEXTURE_ALIASED_1x1,
                                                &made.box, made.alpha.data(), static_cast<UINT32>(made.alpha.size()))))
            return keep(true);
    } else {
        made.box = RECT{0, 0, 0, 0};
    }
    return keep(false);
}

void CQVGlyphInkStore::BlendForTest(float gamma, float contrast, float clearTypeLevel, DWRITE_PIXEL_GEOMETRY geometry,
                                    const BYTE* alpha, bool clearType, const RECT& box, COLORREF color,
                                    const RECT& clip, const QV_DIB_PIXELS& dib)
{
    auto strike = std::make_unique<STRIKE>();
    strike->gamma = gamma;
    strike->contrast = contrast;
    strike->clearTypeLevel = clearTypeLevel;
    strike->geometry = geometry;
    MakeBlend(*strike);
    Blend(*strike, alpha, clearType, box, color, clip, dib);
}

bool CQVGlyphInkStore::MakeRoom(const STRIKE& drawing)
{
    // Looked for once per paint: what this paint draws is kept, and what is kept has been drawn
    // in this paint or the last one until the next.
    if (m_sweptPaint == m_paint)
        return false;
    m_sweptPaint = m_paint;
    for (auto kept = m_strikes.begin(); kept != m_strikes.end();) {
        STRIKE& s = **kept;
        for (auto g = s.glyphs.begin(); g != s.glyphs.end();) {
            if (m_paint - g->second.used > 1) {
                const size_t cost = CostOf(g->second);
                m_bytes -= cost;
                s.bytes -= cost;
                --m_glyphs;
                g = s.glyphs.erase(g);
            } else {
                ++g;
            }
        }
        if (s.glyphs.empty() && &s != &drawing) {
            if (m_last == &s)
                m_last = nullptr;
            kept = m_strikes.erase(kept);
        } else {
            ++kept;
        }
    }
    return m_bytes < m_maxBytes;
}

void CQVGlyphInkStore::Blend(const STRIKE& s, const BYTE* alpha, bool clearType, const RECT& box, COLORREF color,
                             const RECT& clip, const QV_DIB_PIXELS& dib)
{
    RECT area{};
    if (!IntersectRect(&area, &box, &clip))
        return;
    const int fg[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};  // DIB order
    const float fgLight[3] = {s.toLight[fg[0]], s.toLight[fg[1]], s.toLight[fg[2]]};
    const LONG boxWidth = box.right - box.left;
    const int perPixel = clearType ? 3 : 1;
    // ClearType level: how much of each sub-pixel's own coverage is kept, against their mean; a
    // screen whose sub-pixels share one point keeps none. The texture's sub-pixels are red, green,
    // blue from left to right: on a screen with blue at the left they go the other way round.
    const int level = s.geometry == DWRITE_PIXEL_GEOMETRY_FLAT
                          ? 0
                          : static_cast<int>(std::lround(std::clamp(s.clearTypeLevel, 0.0f, 1.0f) * 256.0f));
    const bool reversed = s.geometry == DWRITE_PIXEL_GEOMETRY_BGR;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const BYTE* source = alpha + (static_cast<size_t>(y - box.top) * boxWidth + (area.left - box.left)) * perPixel;
        BYTE* target = dib.At(area.left, y);
        for (LONG x = area.left; x < area.right; ++x, source += perPixel, target += 4) {
            int a[3];  // blue, green, red
            if (clearType) {
                const int r = source[reversed ? 2 : 0], gr = source[1], b = source[reversed ? 0 : 2];
                if ((r | gr | b) == 0)
                    continue;
                if (level < 256) {
                    const int mean = (r + gr + b + 1) / 3;
                    a[0] = mean + (((b - mean) * level) >> 8);
                    a[1] = mean + (((gr - mean) * level) >> 8);
                    a[2] = mean + (((r - mean) * level) >> 8);
                } else {
                    a[0] = b;
                    a[1] = gr;
                    a[2] = r;
                }
            } else {
                if (source[0] == 0)
                    continue;
                a[0] = a[1] = a[2] = source[0];
            }
            for (int c = 0; c < 3; ++c) {
                const int cover = s.contrasted[a[c]];
                if (cover == 0)
                    continue;
                const int bg = target[c];
                if (s.linear) {
                    target[c] = static_cast<BYTE>(bg + ((fg[c] - bg) * cover + (fg[c] >= bg ? 32767 : -32767)) / 65535);
                } else {
                    const float w = static_cast<float>(cover) * (1.0f / 65535.0f);
                    const float light = s.toLight[bg] + (fgLight[c] - s.toLight[bg]) * w;
                    target[c] = s.fromLight[std::clamp(static_cast<int>(light * 4096.0f + 0.5f), 0, 4096)];
                }
            }
        }
    }
}

bool CQVGlyphInkStore::Draw(IDWriteFactory2* factory, IDWriteRenderingParams* params, DWRITE_RENDERING_MODE rendering,
                            DWRITE_MEASURING_MODE measuring, DWRITE_GRID_FIT_MODE gridFit, float x, float y,
                            const DWRITE_GLYPH_RUN& run, COLORREF color, const RECT& clip, const QV_DIB_PIXELS& dib)
{
    if (!factory || !params || !run.fontFace || !dib.top || run.isSideways || (run.bidiLevel & 1) != 0 ||
        (run.glyphCount > 0 && (!run.glyphIndices || !run.glyphAdvances)) ||
        rendering == DWRITE_RENDERING_MODE_DEFAULT || rendering == DWRITE_RENDERING_MODE_OUTLINE)
        return false;
    double span = 0;
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        span += std::fabs(run.glyphAdvances[i]);
        if (run.glyphOffsets) {
            span += std::fabs(run.glyphOffsets[i].advanceOffset);
            if (!(std::fabs(run.glyphOffsets[i].ascenderOffset) < 1e6f))
                return false;
        }
    }
    if (!(span <= kMaxSpan) || !(std::fabs(x) < 1e6f) || !(std::fabs(y) < 1e6f))
        return false;
    STRIKE* strike = FindStrike(run, params, rendering, measuring, gridFit);
    m_placed.clear();
    bool found = true;
    // The places are summed as single floats, as DirectWrite sums them.
    float pen = x;
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        const float gx = pen + (run.glyphOffsets ? run.glyphOffsets[i].advanceOffset : 0.0f);
        const float gy = y - (run.glyphOffsets ? run.glyphOffsets[i].ascenderOffset : 0.0f);
        pen += run.glyphAdvances[i];
        // A place is taken down to its step, never over into the next pixel: a rasteriser that
        // takes places down to whole pixels draws the glyph where its step's coverage shows it.
        const float wholeX = std::floor(gx), wholeY = std::floor(gy);
        const int stepX = std::clamp(static_cast<int>((gx - wholeX) * kSteps), 0, kSteps - 1);
        const int stepY = std::clamp(static_cast<int>((gy - wholeY) * kSteps), 0, kSteps - 1);
        const LONG px = static_cast<LONG>(wholeX), py = static_cast<LONG>(wholeY);
        // Once one glyph is missing, the run is the caller's: the rest are only marked as drawn,
        // so that the store keeps them while the page is drawn so.
        const COVERAGE* glyph = Find(factory, *strike, run.glyphIndices[i], stepX, stepY, found);
        found = found && glyph;
        if (found && !glyph->alpha.empty())
            m_placed.push_back(PLACED{glyph, px, py});
    }
    if (!found)
        return false;
    RECT within{0, 0, dib.width, dib.height};
    if (!IntersectRect(&within, &within, &clip))
        return true;
    // The run's coverage within the clip, put together first: where glyphs share a pixel it has
    // the larger of their coverages, and every pixel is blended once.
    RECT box{0, 0, 0, 0};
    bool clearType = false;
    for (const PLACED& placed : m_placed) {
        RECT glyph = placed.glyph->box;
        OffsetRect(&glyph, placed.x, placed.y);
        UnionRect(&box, &box, &glyph);
        clearType = clearType || placed.glyph->clearType;
    }
    if (!IntersectRect(&box, &box, &within))
        return true;
    const LONG width = box.right - box.left, height = box.bottom - box.top;
    const int perPixel = clearType ? 3 : 1;
    m_run.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * perPixel, 0);
    for (const PLACED& placed : m_placed) {
        const COVERAGE& g = *placed.glyph;
        RECT glyph = g.box;
        OffsetRect(&glyph, placed.x, placed.y);
        RECT area{};
        if (!IntersectRect(&area, &glyph, &box))
            continue;
        const LONG glyphWidth = glyph.right - glyph.left;
        const int glyphBytes = g.clearType ? 3 : 1;
        for (LONG y = area.top; y < area.bottom; ++y) {
            const BYTE* from = g.alpha.data() +
                               (static_cast<size_t>(y - glyph.top) * glyphWidth + (area.left - glyph.left)) * glyphBytes;
            BYTE* to = m_run.data() + (static_cast<size_t>(y - box.top) * width + (area.left - box.left)) * perPixel;
            if (glyphBytes == perPixel) {
                for (LONG n = (area.right - area.left) * perPixel; n > 0; --n, ++from, ++to)
                    *to = std::max(*to, *from);
            } else {  // an aliased glyph among ClearType ones covers all three of its sub-pixels
                for (LONG x = area.left; x < area.right; ++x, ++from, to += 3) {
                    to[0] = std::max(to[0], *from);
                    to[1] = std::max(to[1], *from);
                    to[2] = std::max(to[2], *from);
                }
            }
        }
    }
    Blend(*strike, m_run.data(), clearType, box, color, box, dib);
    return true;
}
