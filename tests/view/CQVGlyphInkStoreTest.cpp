// Glyph runs blended from kept coverages (CQVGlyphInkStore) against the same runs drawn by
// DirectWrite's own bitmap target: faces, rendering modes, sizes, places between pixels, offsets,
// colours and a clip that cuts the run; the store's bounds; and stores driven on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/view/GlyphModeRows.h"
#include "view/CQVDWShared.h"
#include "view/CQVGlyphInkStore.h"

namespace inkstoretest {
constexpr LONG kWidth = 260, kHeight = 70;

// A bitmap target of DirectWrite's, filled with one colour.
struct TARGET {
    ComPtr<IDWriteBitmapRenderTarget> target;
    HDC dc = nullptr;
    QV_DIB_PIXELS pixels;

    bool Make(IDWriteGdiInterop* interop, COLORREF background)
    {
        if (FAILED(interop->CreateBitmapRenderTarget(nullptr, kWidth, kHeight, &target)))
            return false;
        target->SetPixelsPerDip(1.0f);
        dc = target->GetMemoryDC();
        HBRUSH brush = CreateSolidBrush(background);
        const RECT whole{0, 0, kWidth, kHeight};
        FillRect(dc, &whole, brush);
        DeleteObject(brush);
        GdiFlush();
        return pixels.Read(dc);
    }
    const BYTE* At(LONG x, LONG y) const { return pixels.At(x, y); }
};

ComPtr<IDWriteFontFace> FaceOf(IDWriteFactory* factory, const wchar_t* family, DWRITE_FONT_WEIGHT weight,
                               DWRITE_FONT_STYLE style)
{
    ComPtr<IDWriteFontCollection> fonts;
    UINT32 index = 0;
    BOOL exists = FALSE;
    ComPtr<IDWriteFontFamily> found;
    ComPtr<IDWriteFont> font;
    ComPtr<IDWriteFontFace> face;
    if (FAILED(factory->GetSystemFontCollection(&fonts, FALSE)) ||
        FAILED(fonts->FindFamilyName(family, &index, &exists)) || !exists ||
        FAILED(fonts->GetFontFamily(index, &found)) ||
        FAILED(found->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, style, &font)) ||
        FAILED(font->CreateFontFace(&face)))
        return nullptr;
    return face;
}

std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

struct RUN {
    std::vector<UINT16> glyphs;
    std::vector<float> advances;
    std::vector<DWRITE_GLYPH_OFFSET> offsets;
    DWRITE_GLYPH_RUN run{};
};

// The text's glyphs with their design advances at the size, plus extra on each (a grid wider
// than the font), and offsets when asked.
void MakeRun(IDWriteFontFace* face, float size, const std::wstring& text, float extra, bool offsets, RUN& out)
{
    std::vector<UINT32> points(text.begin(), text.end());
    out.glyphs.assign(text.size(), 0);
    face->GetGlyphIndices(points.data(), static_cast<UINT32>(points.size()), out.glyphs.data());
    std::vector<DWRITE_GLYPH_METRICS> metrics(text.size());
    face->GetDesignGlyphMetrics(out.glyphs.data(), static_cast<UINT32>(out.glyphs.size()), metrics.data(), FALSE);
    DWRITE_FONT_METRICS font{};
    face->GetMetrics(&font);
    out.advances.clear();
    for (const DWRITE_GLYPH_METRICS& m : metrics)
        out.advances.push_back(static_cast<float>(m.advanceWidth) * size / font.designUnitsPerEm + extra);
    out.offsets.clear();
    for (size_t i = 0; offsets && i < text.size(); ++i)
        out.offsets.push_back(DWRITE_GLYPH_OFFSET{(i % 3) * 0.3f, (i % 2) ? 1.5f : -0.75f});
    out.run = DWRITE_GLYPH_RUN{};
    out.run.fontFace = face;
    out.run.fontEmSize = size;
    out.run.glyphCount = static_cast<UINT32>(out.glyphs.size());
    out.run.glyphIndices = out.glyphs.data();
    out.run.glyphAdvances = out.advances.data();
    out.run.glyphOffsets = offsets ? out.offsets.data() : nullptr;
}

class CQVGlyphInkStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComPtr<IDWriteFactory> factory = GetSharedDWFactories().dwrite;
        ASSERT_TRUE(factory);
        ASSERT_TRUE(SUCCEEDED(factory.As(m_factory)));
        ASSERT_TRUE(SUCCEEDED(factory->GetGdiInterop(&m_interop)));
    }

    ComPtr<IDWriteRenderingParams> Params(DWRITE_RENDERING_MODE mode, float gamma, float contrast, float level,
                                          DWRITE_PIXEL_GEOMETRY geometry = DWRITE_PIXEL_GEOMETRY_RGB)
    {
        ComPtr<IDWriteRenderingParams2> params;
        m_factory->CreateCustomRenderingParams(gamma, contrast, contrast, level, geometry, mode,
                                               DWRITE_GRID_FIT_MODE_DEFAULT, &params);
        return ComPtr<IDWriteRenderingParams>(params.Get());
    }

    ComPtr<IDWriteFontFace> FaceOr(const wchar_t* family, const wchar_t* otherwise)
    {
        ComPtr<IDWriteFontFace> face =
            FaceOf(m_factory.Get(), family, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL);
        if (!face)
            face = FaceOf(m_factory.Get(), otherwise, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL);
        return face;
    }

    static DWRITE_GLYPH_RUN GlyphRun(IDWriteFontFace* face, float emSize, const UINT16* glyphs, const float* advances,
                                     UINT32 count)
    {
        DWRITE_GLYPH_RUN run{};
        run.fontFace = face;
        run.fontEmSize = emSize;
        run.glyphCount = count;
        run.glyphIndices = glyphs;
        run.glyphAdvances = advances;
        return run;
    }

    // Black, in the natural mode with the default grid fit, within clip.
    bool DrawNatural(CQVGlyphInkStore& store, IDWriteRenderingParams* params, float x, float y,
                     const DWRITE_GLYPH_RUN& run, const RECT& clip, const TARGET& target)
    {
        return store.Draw(m_factory.Get(), params, DWRITE_RENDERING_MODE_NATURAL, DWRITE_MEASURING_MODE_NATURAL,
                          DWRITE_GRID_FIT_MODE_DEFAULT, x, y, run, RGB(0, 0, 0), clip, target.pixels);
    }

    void DrawRunsAsTheTarget(bool& stepsDiffer);

    ComPtr<IDWriteFactory2> m_factory;
    ComPtr<IDWriteGdiInterop> m_interop;
};

using glyphmoderows::MODE;
const MODE kModes[] = {
    {"aliased", DWRITE_RENDERING_MODE_ALIASED, DWRITE_MEASURING_MODE_NATURAL},
    {"GDI classic", DWRITE_RENDERING_MODE_GDI_CLASSIC, DWRITE_MEASURING_MODE_GDI_CLASSIC},
    {"GDI natural", DWRITE_RENDERING_MODE_GDI_NATURAL, DWRITE_MEASURING_MODE_GDI_NATURAL},
    {"natural", DWRITE_RENDERING_MODE_NATURAL, DWRITE_MEASURING_MODE_NATURAL},
    {"natural symmetric", DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, DWRITE_MEASURING_MODE_NATURAL},
};

// Whether the rasteriser gives any of the run's glyphs another texture (or box) at another place
// between pixels, across or down.
bool StepsDiffer(IDWriteFactory2* factory, const MODE& mode, const DWRITE_GLYPH_RUN& run)
{
    const auto texture = [&](UINT16 glyph, float fx, float fy) {
        const FLOAT advance = 0.0f;
        DWRITE_GLYPH_RUN one{};
        one.fontFace = run.fontFace;
        one.fontEmSize = run.fontEmSize;
        one.glyphCount = 1;
        one.glyphIndices = &glyph;
        one.glyphAdvances = &advance;
        std::vector<BYTE> out;
        ComPtr<IDWriteGlyphRunAnalysis> analysis;
        RECT box{};
        const DWRITE_TEXTURE_TYPE type = mode.rendering == DWRITE_RENDERING_MODE_ALIASED
                                             ? DWRITE_TEXTURE_ALIASED_1x1
                                             : DWRITE_TEXTURE_CLEARTYPE_3x1;
        if (FAILED(factory->CreateGlyphRunAnalysis(&one, nullptr, mode.rendering, mode.measuring,
                                                   DWRITE_GRID_FIT_MODE_DEFAULT, DWRITE_TEXT_ANTIALIAS_MODE_CLEARTYPE,
                                                   fx, fy, &analysis)) ||
            FAILED(analysis->GetAlphaTextureBounds(type, &box)) || IsRectEmpty(&box))
            return out;
        out.resize(static_cast<size_t>(box.right - box.left) * (box.bottom - box.top) *
                   (type == DWRITE_TEXTURE_CLEARTYPE_3x1 ? 3 : 1));
        analysis->CreateAlphaTexture(type, &box, out.data(), static_cast<UINT32>(out.size()));
        const BYTE* corner = reinterpret_cast<const BYTE*>(&box);
        out.insert(out.end(), corner, corner + sizeof(box));
        return out;
    };
    for (UINT32 i = 0; i < run.glyphCount; ++i) {
        const std::vector<BYTE> at = texture(run.glyphIndices[i], 0.0f, 0.0f);
        if (texture(run.glyphIndices[i], 0.5f, 0.0f) != at || texture(run.glyphIndices[i], 0.0f, 0.5f) != at)
            return true;
    }
    return false;
}

// The pixels the run's glyphs ink each alone, drawn by the target at their places: 2 where two
// or more glyphs ink a pixel, 1 where one does, 0 elsewhere; most: the largest coverage any one
// glyph gives each channel (blue, green, red) of each pixel, 0..255.
std::vector<BYTE> InkedAlone(IDWriteGdiInterop* interop, IDWriteRenderingParams* params, const MODE& mode,
                             const RUN& run, float x, float y, std::vector<BYTE>& most)
{
    std::vector<BYTE> count(static_cast<size_t>(kWidth * kHeight), 0);
    most.assign(static_cast<size_t>(kWidth * kHeight * 3), 0);
    float pen = x;
    for (UINT32 i = 0; i < run.run.glyphCount; ++i) {
        DWRITE_GLYPH_RUN one = run.run;
        one.glyphCount = 1;
        one.glyphIndices = &run.glyphs[i];
        one.glyphAdvances = &run.advances[i];
        one.glyphOffsets = run.run.glyphOffsets ? &run.offsets[i] : nullptr;
        TARGET alone;
        if (!alone.Make(interop, RGB(255, 255, 255)) ||
            FAILED(alone.target->DrawGlyphRun(pen, y, mode.measuring, &one, params, RGB(0, 0, 0), nullptr)))
            continue;
        GdiFlush();
        for (LONG py = 0; py < kHeight; ++py)
            for (LONG px = 0; px < kWidth; ++px) {
                const BYTE* p = alone.At(px, py);
                BYTE& n = count[static_cast<size_t>(py * kWidth + px)];
                if ((p[0] & p[1] & p[2]) != 255 && n < 2)
                    ++n;
                for (int c = 0; c < 3; ++c) {
                    BYTE& m = most[static_cast<size_t>(py * kWidth + px) * 3 + c];
                    m = std::max(m, static_cast<BYTE>(255 - p[c]));
                }
            }
        pen += run.advances[i];
    }
    return count;
}

// The blended run against the target's own drawing of it: each channel of each pixel inside the
// clip within 2 levels (the blend's rounding) where one glyph inks it; where two glyphs ink one
// pixel, within 2 levels of the larger coverage either glyph alone gives it (drawn by the target
// one glyph at a time), as glyphs are put together. There the whole run drawn by the target is
// only a loose check (within 64): a rasteriser that fills the outlines' union covers as much as
// the larger, or up to both together, which differs from any merge of single glyphs. Every pixel
// outside the clip untouched. Parameters that make the blend linear (gamma 1, no added contrast, full
// ClearType), in every rendering mode. stepsDiffer tells whether the rasteriser draws any glyph
// of the rows with fractions of a pixel added differently at another place between pixels.
void CQVGlyphInkStoreTest::DrawRunsAsTheTarget(bool& stepsDiffer)
{
    const struct {
        const wchar_t* family;
        DWRITE_FONT_WEIGHT weight;
        DWRITE_FONT_STYLE style;
        std::wstring text;
    } faces[] = {
        {L"DejaVu Sans Mono", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, L"Wy{fj}_0Ag;@|"},
        {L"DejaVu Serif", DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_ITALIC, L"ffi Wj,qT"},
        {L"IPAGothic", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, L"\x65E5\x672C\x8A9E\x3042" L"a1\x3002"},
        {L"MS Gothic", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, L"\x65E5\x672C\x8A9E abc"},
        {L"Consolas", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_ITALIC, L"if (x) {j}"},
    };
    const float sizes[] = {9.0f, 13.0f, 21.0f};
    const struct {
        const char* name;
        float x, y, extra;
        bool offsets;
    } places[] = {
        {"whole pixels", 4.0f, 40.0f, 0.0f, false},
        {"between pixels", 4.3f, 40.6f, 0.37f, false},
        {"offsets", 5.75f, 41.25f, 1.0f, true},
    };
    const auto between = [](float v) { return v != static_cast<float>(static_cast<int>(v)); };
    const struct {
        const char* name;
        COLORREF text, background;
    } colours[] = {{"black on white", RGB(0, 0, 0), RGB(255, 255, 255)},
                   {"blue on yellow", RGB(20, 40, 170), RGB(250, 240, 150)},
                   {"white on dark", RGB(255, 255, 255), RGB(30, 30, 40)}};
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT cut{23, 30, 61, 44};  // through the glyphs' middles, across the baseline
    int faceCount = 0;
    for (const auto& f : faces) {
        ComPtr<IDWriteFontFace> face = FaceOf(m_factory.Get(), f.family, f.weight, f.style);
        if (!face)
            continue;
        ++faceCount;
        for (const MODE& mode : kModes) {
            ComPtr<IDWriteRenderingParams> params = Params(mode.rendering, 1.0f, 0.0f, 1.0f);
            ASSERT_TRUE(params);
            CQVGlyphInkStore store;
            for (float size : sizes) {
                for (const auto& place : places) {
                    RUN run;
                    MakeRun(face.Get(), size, f.text, place.extra, place.offsets, run);
                    // Every character has its own glyph: the missing-glyph box is drawn by some
                    // rasterisers from what they drew before, and would prove nothing here.
                    ASSERT_EQ(run.glyphs.end(), std::find(run.glyphs.begin(), run.glyphs.end(), UINT16(0)))
                        << Narrow(f.family) << " lacks a glyph of its row's text";
                    if ((between(place.x) || between(place.y) || between(place.extra) || place.offsets) &&
                        !stepsDiffer)
                        stepsDiffer = StepsDiffer(m_factory.Get(), mode, run.run);
                    std::vector<BYTE> most;
                    const std::vector<BYTE> alone =
                        InkedAlone(m_interop.Get(), params.Get(), mode, run, place.x, place.y, most);
                    for (const auto& colour : colours) {
                        for (const RECT* clip : {&whole, &cut}) {
                            const std::string what = Narrow(f.family) + ", " + mode.name + ", size " +
                                                     std::to_string(static_cast<int>(size)) + ", " + place.name +
                                                     ", " + colour.name + (clip == &cut ? ", cut" : "");
                            TARGET drawn, blended;
                            ASSERT_TRUE(drawn.Make(m_interop.Get(), colour.background));
                            ASSERT_TRUE(blended.Make(m_interop.Get(), colour.background));
                            ASSERT_TRUE(SUCCEEDED(drawn.target->DrawGlyphRun(place.x, place.y, mode.measuring, &run.run,
                                                                             params.Get(), colour.text, nullptr)));
                            GdiFlush();
                            ASSERT_TRUE(store.Draw(m_factory.Get(), params.Get(), mode.rendering, mode.measuring,
                                                   DWRITE_GRID_FIT_MODE_DEFAULT, place.x, place.y, run.run,
                                                   colour.text, *clip, blended.pixels))
                                << what;
                            const BYTE bg[3] = {GetBValue(colour.background), GetGValue(colour.background),
                                                GetRValue(colour.background)};
                            const int fg[3] = {GetBValue(colour.text), GetGValue(colour.text),
                                               GetRValue(colour.text)};
                            int wrong = 0, inked = 0, outside = 0, worst = 0, wrongShared = 0;
                            std::string first, firstShared;
                            for (LONG y = 0; y < kHeight; ++y) {
                                for (LONG x = 0; x < kWidth; ++x) {
                                    const BYTE* d = drawn.At(x, y);
                                    const BYTE* b = blended.At(x, y);
                                    const bool in = PtInRect(clip, POINT{x, y}) != FALSE;
                                    const bool shared = alone[static_cast<size_t>(y * kWidth + x)] > 1;
                                    const int allowed = shared ? 64 : 2;
                                    for (int c = 0; c < 3; ++c) {
                                        if (!in) {
                                            outside += b[c] != bg[c];
                                            continue;
                                        }
                                        if (shared) {
                                            const int a = most[static_cast<size_t>(y * kWidth + x) * 3 + c];
                                            const int want = bg[c] + ((fg[c] - bg[c]) * a + (fg[c] >= bg[c] ? 127 : -127)) / 255;
                                            if (std::abs(want - b[c]) > 2) {
                                                if (firstShared.empty())
                                                    firstShared = " first at " + std::to_string(x) + "," +
                                                                  std::to_string(y) + ": the most of one glyph " +
                                                                  std::to_string(want) + ", blended " +
                                                                  std::to_string(b[c]);
                                                ++wrongShared;
                                            }
                                        }
                                        const int diff = std::abs(d[c] - b[c]);
                                        inked += d[c] != bg[c];
                                        if (diff <= allowed)
                                            continue;
                                        if (first.empty())
                                            first = " first at " + std::to_string(x) + "," + std::to_string(y) +
                                                    ": drawn " + std::to_string(d[c]) + ", blended " +
                                                    std::to_string(b[c]);
                                        worst = std::max(worst, diff);
                                        ++wrong;
                                    }
                                }
                            }
                            EXPECT_GT(inked, 10) << what;
                            EXPECT_EQ(0, wrong) << what << first << ", worst " << worst;
                            EXPECT_EQ(0, outside) << what;
                            EXPECT_EQ(0, wrongShared) << what << firstShared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(faceCount, 1);
}

// Origins at whole pixels with the font's own advances, and with fractions of a pixel added to
// origin, advances and offsets. The rows hold under any rasteriser; those between pixels prove
// the places between pixels only where it draws a glyph differently at another place (otherwise
// only which whole pixel each place falls in), which is then said as a skip.
TEST_F(CQVGlyphInkStoreTest, ABlendedRunLooksAsTheTargetDrawsIt)
{
    bool stepsDiffer = false;
    DrawRunsAsTheTarget(stepsDiffer);
    if (!HasFailure() && !stepsDiffer)
        GTEST_SKIP() << "the rasteriser draws every glyph alike at every place between pixels: all rows passed, "
                        "but those between pixels prove only which whole pixel each place falls in";
}

// Parameters the target here does not follow, against the same run blended with plain ones
// (black on white, ClearType): a screen whose sub-pixels share a point gets grey pixels only; blue
// at the left swaps what red and blue get; added contrast darkens partly covered pixels only.
TEST_F(CQVGlyphInkStoreTest, PixelGeometryAndContrastChangeTheBlendAsTheyMean)
{
    ComPtr<IDWriteFontFace> face = FaceOr(L"DejaVu Sans Mono", L"Consolas");
    ASSERT_TRUE(face);
    RUN run;
    MakeRun(face.Get(), 13.0f, L"Wy{fj}_0Ag;@|", 0.3f, false, run);
    const RECT whole{0, 0, kWidth, kHeight};
    const DWRITE_RENDERING_MODE mode = DWRITE_RENDERING_MODE_NATURAL;
    auto blend = [&](TARGET& out, IDWriteRenderingParams* params) {
        CQVGlyphInkStore store;
        ASSERT_TRUE(out.Make(m_interop.Get(), RGB(255, 255, 255)));
        ASSERT_TRUE(store.Draw(m_factory.Get(), params, mode, DWRITE_MEASURING_MODE_NATURAL,
                               DWRITE_GRID_FIT_MODE_DEFAULT, 4.3f, 40.0f, run.run, RGB(0, 0, 0), whole, out.pixels));
    };
    TARGET plain, flat, reversed, contrasted;
    blend(plain, Params(mode, 1.0f, 0.0f, 1.0f).Get());
    blend(flat, Params(mode, 1.0f, 0.0f, 1.0f, DWRITE_PIXEL_GEOMETRY_FLAT).Get());
    blend(reversed, Params(mode, 1.0f, 0.0f, 1.0f, DWRITE_PIXEL_GEOMETRY_BGR).Get());
    blend(contrasted, Params(mode, 1.0f, 1.0f, 1.0f).Get());
    int coloured = 0, flatColoured = 0, unswapped = 0, lighter = 0, darker = 0, fullChanged = 0;
    for (LONG y = 0; y < kHeight; ++y) {
        for (LONG x = 0; x < kWidth; ++x) {
            const BYTE* p = plain.At(x, y);  // blue, green, red
            const BYTE* f = flat.At(x, y);
            const BYTE* r = reversed.At(x, y);
            const BYTE* c = contrasted.At(x, y);
            coloured += p[0] != p[1] || p[1] != p[2];
            flatColoured += std::abs(f[0] - f[1]) > 1 || std::abs(f[1] - f[2]) > 1;
            unswapped += r[0] != p[2] || r[1] != p[1] || r[2] != p[0];
            for (int i = 0; i < 3; ++i) {
                lighter += c[i] > p[i];
                darker += c[i] < p[i];
                fullChanged += (p[i] == 0 || p[i] == 255) && c[i] != p[i];
            }
        }
    }
    EXPECT_EQ(0, flatColoured);
    EXPECT_EQ(0, unswapped);
    EXPECT_EQ(0, lighter);
    EXPECT_GT(darker, 10);
    EXPECT_EQ(0, fullChanged);
    // Where the rasteriser gives grey ClearType coverage (the three sub-pixels alike), the
    // geometry rows hold whatever the blend does with it; the made-up coverage below proves them.
    if (!HasFailure() && coloured == 0)
        GTEST_SKIP() << "ClearType coverage is grey here: the pixel geometry rows passed but prove nothing";
}

// Made-up ClearType coverage with sub-pixels apart (and aliased coverage), blended into a DIB:
// each colour channel takes its own sub-pixel's coverage (red the left one on a screen red to
// blue, the right one on a screen blue to red), the sub-pixels' mean where the screen's
// sub-pixels share a point or the ClearType level is 0, and as much between as the level says;
// a linear blend from the background to the text colour by that coverage. Added contrast and a
// gamma above 1 change partly covered pixels only, the way each is meant: contrast inks more,
// gamma blends in light (black text lighter, white text brighter).
TEST_F(CQVGlyphInkStoreTest, MadeUpCoverageBlendsAsGeometryLevelContrastAndGammaMean)
{
    const BYTE clearType[][3] = {{255, 128, 0}, {0, 64, 255}, {200, 200, 200}, {0, 0, 0},
                                 {255, 255, 255}, {30, 0, 90}, {10, 250, 140}};  // red, green, blue
    const BYTE aliased[] = {0, 77, 255, 128, 3};
    const LONG count = static_cast<LONG>(std::size(clearType));
    const RECT box{5, 5, 5 + count, 6}, aliasedBox{5, 6, 5 + static_cast<LONG>(std::size(aliased)), 7};
    const RECT whole{0, 0, kWidth, kHeight};
    struct DRAWN {
        TARGET target;
        COLORREF text, background;
    };
    const auto draw = [&](DRAWN& out, float gamma, float contrast, float level, DWRITE_PIXEL_GEOMETRY geometry,
                          COLORREF text, COLORREF background) {
        out.text = text;
        out.background = background;
        ASSERT_TRUE(out.target.Make(m_interop.Get(), background));
        CQVGlyphInkStore::BlendForTest(gamma, contrast, level, geometry, &clearType[0][0], true, box, text, whole,
                                       out.target.pixels);
        CQVGlyphInkStore::BlendForTest(gamma, contrast, level, geometry, aliased, false, aliasedBox, text, whole,
                                       out.target.pixels);
    };
    // The coverage each channel (blue, green, red) of each pixel takes, 0..255.
    const auto cover = [&](LONG i, bool isClearType, DWRITE_PIXEL_GEOMETRY geometry, float level, int channel) {
        if (!isClearType)
            return static_cast<float>(aliased[i]);
        const BYTE* sub = clearType[i];
        const float mean = (sub[0] + sub[1] + sub[2]) / 3.0f;
        const int own = channel == 1 ? sub[1] : (channel == 2) == (geometry != DWRITE_PIXEL_GEOMETRY_BGR) ? sub[0] : sub[2];
        const float kept = geometry == DWRITE_PIXEL_GEOMETRY_FLAT ? 0.0f : level;
        return mean + (own - mean) * kept;
    };
    const struct {
        const char* name;
        float level;
        DWRITE_PIXEL_GEOMETRY geometry;
        COLORREF text, background;
    } linear[] = {
        {"red to blue", 1.0f, DWRITE_PIXEL_GEOMETRY_RGB, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"blue to red", 1.0f, DWRITE_PIXEL_GEOMETRY_BGR, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"sub-pixels at one point", 1.0f, DWRITE_PIXEL_GEOMETRY_FLAT, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"level a half", 0.5f, DWRITE_PIXEL_GEOMETRY_RGB, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"level 0", 0.0f, DWRITE_PIXEL_GEOMETRY_RGB, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"blue on yellow, blue to red", 1.0f, DWRITE_PIXEL_GEOMETRY_BGR, RGB(20, 40, 170), RGB(250, 240, 150)},
        {"white on dark, level a half", 0.5f, DWRITE_PIXEL_GEOMETRY_RGB, RGB(255, 255, 255), RGB(30, 30, 40)},
    };
    for (const auto& row : linear) {
        DRAWN drawn;
        draw(drawn, 1.0f, 0.0f, row.level, row.geometry, row.text, row.background);
        const int fg[3] = {GetBValue(row.text), GetGValue(row.text), GetRValue(row.text)};
        const int bg[3] = {GetBValue(row.background), GetGValue(row.background), GetRValue(row.background)};
        for (const bool isClearType : {true, false}) {
            const RECT& at = isClearType ? box : aliasedBox;
            for (LONG i = 0; i < at.right - at.left; ++i) {
                const BYTE* p = drawn.target.At(at.left + i, at.top);
                for (int c = 0; c < 3; ++c) {
                    const float want = bg[c] + (fg[c] - bg[c]) * cover(i, isClearType, row.geometry, row.level, c) / 255.0f;
                    EXPECT_NEAR(want, p[c], 2.0f) << row.name << (isClearType ? ", ClearType" : ", aliased")
                                                  << ", pixel " << i << ", channel " << c;
                }
            }
        }
        // Nothing beside the coverage.
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                if (!PtInRect(&box, POINT{x, y}) && !PtInRect(&aliasedBox, POINT{x, y})) {
                    const BYTE* p = drawn.target.At(x, y);
                    ASSERT_TRUE(p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2]) << row.name << " at " << x << "," << y;
                }
    }

    const struct {
        const char* name;
        float gamma, contrast;
        COLORREF text, background;
        int partly;  // how partly covered channels move against the linear blend: -1 darker, 1 lighter
    } bent[] = {
        {"contrast, black on white", 1.0f, 1.0f, RGB(0, 0, 0), RGB(255, 255, 255), -1},
        {"contrast, white on black", 1.0f, 1.0f, RGB(255, 255, 255), RGB(0, 0, 0), 1},
        {"gamma, black on white", 2.2f, 0.0f, RGB(0, 0, 0), RGB(255, 255, 255), 1},
        {"gamma, white on black", 2.2f, 0.0f, RGB(255, 255, 255), RGB(0, 0, 0), 1},
    };
    for (const auto& row : bent) {
        DRAWN plain, drawn;
        draw(plain, 1.0f, 0.0f, 1.0f, DWRITE_PIXEL_GEOMETRY_RGB, row.text, row.background);
        draw(drawn, row.gamma, row.contrast, 1.0f, DWRITE_PIXEL_GEOMETRY_RGB, row.text, row.background);
        int moved = 0;
        for (const bool isClearType : {true, false}) {
            const RECT& at = isClearType ? box : aliasedBox;
            for (LONG i = 0; i < at.right - at.left; ++i) {
                const BYTE* p = plain.target.At(at.left + i, at.top);
                const BYTE* d = drawn.target.At(at.left + i, at.top);
                for (int c = 0; c < 3; ++c) {
                    const float a = cover(i, isClearType, DWRITE_PIXEL_GEOMETRY_RGB, 1.0f, c);
                    const std::string what = std::string(row.name) + (isClearType ? ", ClearType" : ", aliased") +
                                             ", pixel " + std::to_string(i) + ", channel " + std::to_string(c);
                    if (a == 0.0f || a == 255.0f) {
                        EXPECT_NEAR(p[c], d[c], 1) << what;
                    } else if (a >= 10.0f && a <= 245.0f) {
                        EXPECT_GT((d[c] - p[c]) * row.partly, 2) << what;
                        ++moved;
                    }
                }
            }
        }
        EXPECT_GT(moved, 10) << row.name;
    }
}

// The store stays within its bounds: runs of new large glyphs, each in a paint of its own, take it
// to its bytes, and the coverages of earlier paints make room (by at most one glyph over them);
// many sizes take it to its strikes; it draws on as before.
TEST_F(CQVGlyphInkStoreTest, TheStoreKeepsToItsBytesAndStrikes)
{
    ComPtr<IDWriteFontFace> face = FaceOr(L"IPAGothic", L"DejaVu Sans");
    ASSERT_TRUE(face);
    ComPtr<IDWriteRenderingParams> params = Params(DWRITE_RENDERING_MODE_NATURAL, 1.0f, 0.0f, 1.0f);
    TARGET target;
    ASSERT_TRUE(target.Make(m_interop.Get(), RGB(255, 255, 255)));
    const RECT whole{0, 0, kWidth, kHeight};
    const UINT32 glyphCount = face->GetGlyphCount();
    ASSERT_GT(glyphCount, 400u);
    CQVGlyphInkStore store;
    // Runs of 20 glyphs at 60 pixels, each glyph new.
    const UINT32 perRun = 20;
    size_t most = 0;
    int cleared = 0;
    for (UINT32 first = 1; first + perRun < glyphCount && cleared < 3; first += perRun) {
        std::vector<UINT16> glyphs;
        for (UINT32 g = first; g < first + perRun; ++g)
            glyphs.push_back(static_cast<UINT16>(g));
        std::vector<float> advances(perRun, 40.0f);
        DWRITE_GLYPH_RUN run = GlyphRun(face.Get(), 60.0f, glyphs.data(), advances.data(), perRun);
        const size_t before = store.GetBytes();
        store.NextPaint();
        ASSERT_TRUE(DrawNatural(store, params.Get(), 0.0f, 50.0f, run, whole, target))
            << "glyphs from " << first;
        cleared += store.GetBytes() < before;
        most = std::max(most, store.GetBytes());
    }
    EXPECT_EQ(3, cleared);
    EXPECT_GT(most, CQVGlyphInkStore::kMaxBytes / 4 * 3);
    EXPECT_LT(most, CQVGlyphInkStore::kMaxBytes + CQVGlyphInkStore::kMaxGlyphBytes + 1024u);

    // A glyph too large to keep is left to the target, and of it only a mark is kept.
    {
        CQVGlyphInkStore large;
        const UINT32 letter = L'W';
        UINT16 glyph = 0;
        face->GetGlyphIndices(&letter, 1, &glyph);
        const float advance = 10.0f;
        DWRITE_GLYPH_RUN huge = GlyphRun(face.Get(), 600.0f, &glyph, &advance, 1);
        EXPECT_FALSE(DrawNatural(large, params.Get(), 0.0f, 500.0f, huge, whole, target));
        EXPECT_LT(large.GetBytes(), 1024u);
    }

    // One glyph in ever more sizes: never more strikes kept than the bound.
    CQVGlyphInkStore sizes;
    const UINT16 glyph = 20;
    const float advance = 10.0f;
    DWRITE_GLYPH_RUN one{};
    one.fontFace = face.Get();
    one.glyphCount = 1;
    one.glyphIndices = &glyph;
    one.glyphAdvances = &advance;
    for (size_t i = 0; i < CQVGlyphInkStore::kMaxStrikes * 2 + 3; ++i) {
        one.fontEmSize = 6.0f + static_cast<float>(i) * 0.25f;
        ASSERT_TRUE(DrawNatural(sizes, params.Get(), 10.0f, 40.0f, one, whole, target));
        EXPECT_LE(sizes.GetGlyphCount(), CQVGlyphInkStore::kMaxStrikes);
    }
}

// A page with more glyphs than the store's bytes hold (a small bound here), painted again and
// again: the first paint keeps what fits and leaves the other runs to the caller; later paints
// blend the runs kept and analyse no glyph again. Glyphs that no look-up can give (too large
// to keep) are not analysed again either.
TEST_F(CQVGlyphInkStoreTest, PaintsOfAPageOverTheBytesAnalyseNoGlyphAgain)
{
    ComPtr<IDWriteFontFace> face = FaceOr(L"IPAGothic", L"DejaVu Sans");
    ASSERT_TRUE(face);
    ComPtr<IDWriteRenderingParams> params = Params(DWRITE_RENDERING_MODE_NATURAL, 1.0f, 0.0f, 1.0f);
    TARGET target;
    ASSERT_TRUE(target.Make(m_interop.Get(), RGB(255, 255, 255)));
    const RECT whole{0, 0, kWidth, kHeight};
    const struct {
        const char* name;
        float size;
        size_t maxBytes;
    } pages[] = {
        {"glyphs over the bytes", 30.0f, 48u << 10},
        {"glyphs too large to keep", 800.0f, CQVGlyphInkStore::kMaxBytes},
    };
    for (const auto& page : pages) {
        CQVGlyphInkStore store;
        store.SetMaxBytes(page.maxBytes);
        std::vector<std::vector<UINT16>> runs;
        for (UINT16 r = 0; r < 8; ++r) {
            std::vector<UINT16> glyphs;
            for (UINT16 g = 0; g < 16; ++g)
                glyphs.push_back(static_cast<UINT16>(100 + r * 16 + g));
            runs.push_back(glyphs);
        }
        std::vector<float> advances(16, page.size);
        size_t analysed = 0;
        for (int paint = 0; paint < 4; ++paint) {
            store.NextPaint();
            int blended = 0;
            for (const std::vector<UINT16>& glyphs : runs) {
                DWRITE_GLYPH_RUN run = GlyphRun(face.Get(), page.size, glyphs.data(), advances.data(),
                                                static_cast<UINT32>(glyphs.size()));
                blended += DrawNatural(store, params.Get(), 2.0f, 40.0f, run, whole, target);
            }
            if (paint == 0) {
                analysed = store.GetAnalysisCount();
                EXPECT_GT(analysed, 0u) << page.name;
                EXPECT_LT(blended, static_cast<int>(runs.size())) << page.name;
            } else {
                EXPECT_EQ(analysed, store.GetAnalysisCount()) << page.name << ", paint " << paint + 1;
            }
            if (page.maxBytes < CQVGlyphInkStore::kMaxBytes) {
                EXPECT_GT(blended, 0) << page.name << ", paint " << paint + 1;
            }
        }
    }
}

// Places no pixel can hold (not a number, or far beyond any bitmap) in the run's origin or a
// glyph's offsets: the run is left to the caller and nothing is drawn.
TEST_F(CQVGlyphInkStoreTest, PlacesBeyondAnyBitmapAreLeftToTheCaller)
{
    ComPtr<IDWriteFontFace> face = FaceOr(L"DejaVu Sans Mono", L"Consolas");
    ASSERT_TRUE(face);
    ComPtr<IDWriteRenderingParams> params = Params(DWRITE_RENDERING_MODE_NATURAL, 1.0f, 0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 3e9f;
    const struct {
        const char* name;
        float x, y, across, up;
    } rows[] = {
        {"origin not a number", nan, 40.0f, 0.0f, 0.0f},   {"origin far down", 4.0f, huge, 0.0f, 0.0f},
        {"offset across not a number", 4.0f, 40.0f, nan, 0.0f}, {"offset across far", 4.0f, 40.0f, -huge, 0.0f},
        {"offset up not a number", 4.0f, 40.0f, 0.0f, nan},  {"offset up far", 4.0f, 40.0f, 0.0f, huge},
        {"offset down far", 4.0f, 40.0f, 0.0f, -huge},
    };
    const RECT whole{0, 0, kWidth, kHeight};
    for (const auto& row : rows) {
        RUN run;
        MakeRun(face.Get(), 13.0f, L"Wj_@", 0.0f, true, run);
        run.offsets[2] = DWRITE_GLYPH_OFFSET{row.across, row.up};
        TARGET target;
        ASSERT_TRUE(target.Make(m_interop.Get(), RGB(255, 255, 255)));
        CQVGlyphInkStore store;
        EXPECT_FALSE(DrawNatural(store, params.Get(), row.x, row.y, run.run, whole, target))
            << row.name;
        int changed = 0;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                changed += (*reinterpret_cast<const uint32_t*>(target.At(x, y)) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_EQ(0, changed) << row.name;
    }
}

// Stores on two threads, each with its own target, draw the same runs at once (the factory and
// font face are shared) and each gets what one store drew alone.
TEST_F(CQVGlyphInkStoreTest, StoresOnTwoThreadsDrawAsOneAlone)
{
    ComPtr<IDWriteFontFace> face = FaceOr(L"DejaVu Sans Mono", L"Consolas");
    ASSERT_TRUE(face);
    ComPtr<IDWriteRenderingParams> params = Params(DWRITE_RENDERING_MODE_NATURAL, 1.8f, 0.5f, 0.5f);
    const RECT whole{0, 0, kWidth, kHeight};
    auto draw = [&](std::vector<uint32_t>& out) {
        CQVGlyphInkStore store;
        TARGET target;
        if (!target.Make(m_interop.Get(), RGB(255, 255, 255)))
            return;
        for (int round = 0; round < 40; ++round) {
            RUN run;
            MakeRun(face.Get(), 9.0f + static_cast<float>(round % 7), L"The quick brown fox {0} jumps;", 0.1f * (round % 5),
                    false, run);
            store.Draw(m_factory.Get(), params.Get(), DWRITE_RENDERING_MODE_NATURAL, DWRITE_MEASURING_MODE_NATURAL,
                       DWRITE_GRID_FIT_MODE_DEFAULT, 2.0f + 0.25f * (round % 4), 12.0f + static_cast<float>(round), run.run,
                       RGB(round * 5, 0, 0), whole, target.pixels);
        }
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                out.push_back(*reinterpret_cast<const uint32_t*>(target.At(x, y)) & 0xFFFFFFu);
    };
    std::vector<uint32_t> alone, first, second;
    draw(alone);
    std::thread other([&] { draw(second); });
    draw(first);
    other.join();
    ASSERT_EQ(static_cast<size_t>(kWidth * kHeight), alone.size());
    EXPECT_TRUE(first == alone);
    EXPECT_TRUE(second == alone);
}
}  // namespace inkstoretest
