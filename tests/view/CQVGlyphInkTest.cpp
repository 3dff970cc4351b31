// The ink CQVGlyphInk tells for a glyph run against the pixels DirectWrite's analysis of that run
// inks: over the installed fonts' glyphs, every rendering mode, several sizes and places between
// pixels, the told ink holds every inked pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/view/GlyphModeRows.h"
#include "view/CQVDWShared.h"
#include "view/CQVGlyphInk.h"

namespace {
using glyphmoderows::MODE;

const MODE kModes[] = {
    {"aliased", DWRITE_RENDERING_MODE_ALIASED, DWRITE_MEASURING_MODE_NATURAL},
    {"GDI classic", DWRITE_RENDERING_MODE_GDI_CLASSIC, DWRITE_MEASURING_MODE_NATURAL},
    {"GDI classic, GDI measures", DWRITE_RENDERING_MODE_GDI_CLASSIC, DWRITE_MEASURING_MODE_GDI_CLASSIC},
    {"GDI natural", DWRITE_RENDERING_MODE_GDI_NATURAL, DWRITE_MEASURING_MODE_NATURAL},
    {"natural", DWRITE_RENDERING_MODE_NATURAL, DWRITE_MEASURING_MODE_NATURAL},
    {"natural symmetric", DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, DWRITE_MEASURING_MODE_NATURAL},
};
const float kSizes[] = {8.0f, 13.0f, 20.0f};
// Glyphs of a face tried per mode and size: every so many, from another first one each time, so
// that the modes and sizes together go through most of a face's glyphs.
const UINT32 kGlyphsTried = 120;

struct FACE {
    std::string name;
    ComPtr<IDWriteFontFace> face;
};

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Faces whose glyphs reach past their declared boxes here (hinting, bitmap strikes, marks), and
// the systems' Japanese and fixed-pitch faces: each one installed, in its regular and its bold
// italic face (simulated where the family has none). Without any of them, the first families.
std::vector<FACE> InstalledFaces(IDWriteFactory* factory)
{
    std::vector<FACE> faces;
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(factory->GetSystemFontCollection(&fonts, FALSE)))
        return faces;
    std::vector<UINT32> chosen;
    for (const wchar_t* name : {L"DejaVu Sans Mono", L"DejaVu Sans", L"DejaVu Serif", L"IPAGothic", L"VL Gothic",
                                L"MS Gothic", L"Consolas", L"Meiryo", L"Yu Gothic", L"Segoe UI"}) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists)
            chosen.push_back(index);
    }
    for (UINT32 f = 0; chosen.size() < 3 && f < fonts->GetFontFamilyCount(); ++f)
        chosen.push_back(f);
    for (UINT32 f : chosen) {
        ComPtr<IDWriteFontFamily> family;
        ComPtr<IDWriteLocalizedStrings> names;
        if (FAILED(fonts->GetFontFamily(f, &family)) || FAILED(family->GetFamilyNames(&names)))
            continue;
        wchar_t name[128] = L"";
        names->GetString(0, name, 128);
        const struct {
            const char* name;
            DWRITE_FONT_WEIGHT weight;
            DWRITE_FONT_STYLE style;
        } styles[] = {{"", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL},
                      {" bold italic", DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_ITALIC}};
        for (const auto& s : styles) {
            ComPtr<IDWriteFont> font;
            FACE face;
            if (FAILED(family->GetFirstMatchingFont(s.weight, DWRITE_FONT_STRETCH_NORMAL, s.style, &font)) ||
                FAILED(font->CreateFontFace(&face.face)))
                continue;
            face.name = Narrow(name) + s.name;
            faces.push_back(face);
        }
    }
    return faces;
}

// The pixels the analysis of the run at x, y inks (non-zero texels of its texture); empty
// when none.
RECT InkedPixels(IDWriteFactory2* factory, const MODE& mode, const DWRITE_GLYPH_RUN& run, float x, float y)
{
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    const DWRITE_GRID_FIT_MODE gridFit = mode.rendering == DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC
                                             ? DWRITE_GRID_FIT_MODE_DISABLED
                                             : DWRITE_GRID_FIT_MODE_DEFAULT;
    RECT inked{0, 0, 0, 0};
    if (FAILED(factory->CreateGlyphRunAnalysis(&run, nullptr, mode.rendering, mode.measuring, gridFit,
                                               DWRITE_TEXT_ANTIALIAS_MODE_CLEARTYPE, x, y, &analysis))) {
        ADD_FAILURE() << "no analysis";
        return inked;
    }
    static std::vector<BYTE> texels;
    for (DWRITE_TEXTURE_TYPE type : {DWRITE_TEXTURE_ALIASED_1x1, DWRITE_TEXTURE_CLEARTYPE_3x1}) {
        RECT bounds{};
        if (FAILED(analysis->GetAlphaTextureBounds(type, &bounds)) || IsRectEmpty(&bounds))
            continue;
        const LONG width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        const LONG bytes = type == DWRITE_TEXTURE_ALIASED_1x1 ? 1 : 3;
        texels.assign(static_cast<size_t>(width * height * bytes), 0);
        if (FAILED(analysis->CreateAlphaTexture(type, &bounds, texels.data(), static_cast<UINT32>(texels.size()))))
            continue;
        for (LONG row = 0; row < height; ++row) {
            for (LONG col = 0; col < width; ++col) {
                const BYTE* t = &texels[static_cast<size_t>((row * width + col) * bytes)];
                if (t[0] == 0 && (bytes == 1 || (t[1] == 0 && t[2] == 0)))
                    continue;
                const RECT pixel{bounds.left + col, bounds.top + row, bounds.left + col + 1, bounds.top + row + 1};
                UnionRect(&inked, &inked, &pixel);
            }
        }
    }
    return inked;
}

bool Holds(const RECT& outer, const RECT& inner)
{
    return IsRectEmpty(&inner) || (outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                                   outer.bottom >= inner.bottom);
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The process's factory and the installed faces the tests draw with.
class CQVGlyphInkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComPtr<IDWriteFactory> factory = GetDWFactoryForMode(DWRITE_RENDERING_MODE_DEFAULT);
        ASSERT_TRUE(factory && SUCCEEDED(factory.As(factory2)));
        faces = InstalledFaces(factory.Get());
        ASSERT_FALSE(faces.empty());
    }

    ComPtr<IDWriteFactory2> factory2;
    std::vector<FACE> faces;
};
}  // namespace

// The faces' glyphs alone, each at a place between pixels, then in runs with fractional
// advances and offsets: the told ink holds every pixel the analysis inks. Up to three failures
// per face, mode and size are shown.
TEST_F(CQVGlyphInkTest, TheToldInkHoldsEveryPixelTheRasteriserInks)
{
    for (const FACE& face : faces) {
        const UINT32 glyphCount = face.face->GetGlyphCount();
        const UINT32 stride = std::max<UINT32>(1, glyphCount / kGlyphsTried);
        UINT32 turn = 0;
        for (const MODE& mode : kModes) {
            for (float size : kSizes) {
                std::vector<UINT16> tried;
                for (UINT32 glyph = turn++ % stride; glyph < glyphCount; glyph += stride)
                    tried.push_back(static_cast<UINT16>(glyph));
                CQVGlyphInk ink;
                int failures = 0;
                auto check = [&](const DWRITE_GLYPH_RUN& run, float x, float y, const char* what) {
                    RECT told{};
                    ASSERT_TRUE(ink.Bounds(factory2.Get(), mode.rendering, mode.measuring, x, y, run, &told));
                    const RECT inked = InkedPixels(factory2.Get(), mode, run, x, y);
                    if (!Holds(told, inked) && ++failures <= 3) {
                        ADD_FAILURE() << face.name << ", " << mode.name << ", " << size << " px, " << what
                                      << " glyph " << run.glyphIndices[0] << " at " << x << "," << y << ": told "
                                      << Show(told) << ", inked " << Show(inked);
                    }
                };
                const float advance = 0.0f;
                for (size_t i = 0; i < tried.size(); ++i) {
                    DWRITE_GLYPH_RUN run{};
                    run.fontFace = face.face.Get();
                    run.fontEmSize = size;
                    run.glyphCount = 1;
                    run.glyphIndices = &tried[i];
                    run.glyphAdvances = &advance;
                    check(run, 20.1f + 0.2f * static_cast<float>(i % 5), 40.15f + 0.3f * static_cast<float>(i % 3),
                          "alone,");
                }
                // Runs of 8 glyphs, each 0.45 em further, every other one moved by an offset.
                std::vector<float> advances(8, size * 0.45f);
                std::vector<DWRITE_GLYPH_OFFSET> offsets(8);
                for (size_t i = 0; i < offsets.size(); ++i)
                    offsets[i] = (i % 2) ? DWRITE_GLYPH_OFFSET{0.3f * size, -0.27f * size} : DWRITE_GLYPH_OFFSET{};
                for (size_t first = 0; first + 8 <= tried.size(); first += 8) {
                    DWRITE_GLYPH_RUN run{};
                    run.fontFace = face.face.Get();
                    run.fontEmSize = size;
                    run.glyphCount = 8;
                    run.glyphIndices = &tried[first];
                    run.glyphAdvances = advances.data();
                    run.glyphOffsets = offsets.data();
                    check(run, 30.6f, 50.55f, "run from");
                }
            }
        }
    }
}

// Long runs: one that spans up to the widest told keeps every pixel the analysis inks; a wider
// one is not told (the caller analyses it whole).
TEST_F(CQVGlyphInkTest, ALongRunIsToldUpToItsWidestSpanAndNotPast)
{
    const float size = 40.0f;
    const float advance = size * 0.45f + 0.013f;  // between pixels
    const struct {
        UINT32 glyphs;
        bool told;
    } rows[] = {{500, true}, {static_cast<UINT32>(CQVGlyphInk::kMaxSpan / advance), true},
                {static_cast<UINT32>(CQVGlyphInk::kMaxSpan / advance) + 1, false}};
    for (const MODE& mode : {kModes[0], kModes[1], kModes[4], kModes[5]}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(row.glyphs) + " glyphs");
            const UINT32 faceGlyphs = faces[0].face->GetGlyphCount();
            std::vector<UINT16> indices(row.glyphs);
            for (UINT32 i = 0; i < row.glyphs; ++i)
                indices[i] = static_cast<UINT16>(1 + (i * 7) % std::max<UINT32>(1, faceGlyphs - 1));
            std::vector<float> advances(row.glyphs, advance);
            DWRITE_GLYPH_RUN run{};
            run.fontFace = faces[0].face.Get();
            run.fontEmSize = size;
            run.glyphCount = row.glyphs;
            run.glyphIndices = indices.data();
            run.glyphAdvances = advances.data();
            CQVGlyphInk ink;
            RECT told{};
            const bool answered = ink.Bounds(factory2.Get(), mode.rendering, mode.measuring, 10.3f, 60.7f, run, &told);
            EXPECT_EQ(row.told, answered);
            if (answered) {
                const RECT inked = InkedPixels(factory2.Get(), mode, run, 10.3f, 60.7f);
                EXPECT_TRUE(Holds(told, inked)) << "told " << Show(told) << ", inked " << Show(inked);
            }
        }
    }
}
