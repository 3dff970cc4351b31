// Strokes drawn into a DIB's pixels: which pixels a line, a dash or a corner takes, aliased and
// antialiased, and that nothing reaches past the clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/CQVStroke.h"

namespace {

// White pixels in memory laid out as a top-down 32-bit DIB.
class Pixels {
public:
    Pixels(int width, int height) : m_width(width), m_height(height), m_bits(width * height, 0xFFFFFFu)
    {
        m_dib.bits = m_dib.top = reinterpret_cast<BYTE*>(m_bits.data());
        m_dib.width = width;
        m_dib.height = height;
        m_dib.stride = width * 4;
    }
    const QV_DIB_PIXELS& dib() const { return m_dib; }
    RECT whole() const { return RECT{0, 0, m_width, m_height}; }
    uint32_t At(int x, int y) const { return m_bits[y * m_width + x] & 0xFFFFFFu; }
    // A black stroke's pixels from (x, y) on, one letter each: W white, B black, H half grey
    // (a stroke over half the pixel), ? anything else.
    std::string Row(int x, int y, int count, bool down = false) const
    {
        std::string s;
        for (int i = 0; i < count; ++i) {
            const uint32_t p = down ? At(x, y + i) : At(x + i, y);
            s += p == 0xFFFFFFu ? 'W' : p == 0 ? 'B' : p == 0x808080u ? 'H' : '?';
        }
        return s;
    }
    int CountInk() const
    {
        int n = 0;
        for (uint32_t p : m_bits)
            n += (p & 0xFFFFFFu) != 0xFFFFFFu;
        return n;
    }

private:
    int m_width, m_height;
    std::vector<uint32_t> m_bits;
    QV_DIB_PIXELS m_dib;
};

}  // namespace

// A line from the centre of pixel 10 to the centre of pixel 20 of row 5: the pixels 9 to 21
// along it, and the rows beside it stay white.
TEST(CQVStrokeTest, LinesAndDashesTakeThePixelsTheirBandCovers)
{
    const struct {
        const char* name;
        double dash;
        bool antialias;
        bool backwards;
        bool down;
        const char* pixels;  // 9 to 21
    } cases[] = {
        {"aliased", 0, false, false, false, "WBBBBBBBBBBWW"},
        {"aliased, drawn the other way", 0, false, true, false, "WBBBBBBBBBBWW"},
        {"aliased, down a column", 0, false, false, true, "WBBBBBBBBBBWW"},
        // Flat ends through the end pixels' centres cover half of each.
        {"antialiased", 0, true, false, false, "WHBBBBBBBBBHW"},
        {"aliased dashes of 1", 1.0, false, false, false, "WBWBWBWBWBWWW"},
        {"aliased dashes of 1, down a column", 1.0, false, false, true, "WBWBWBWBWBWWW"},
        // A period of three pixels: half of the first, the second whole, the third a gap.
        {"antialiased dashes of 1.5", 1.5, true, false, false, "WHBWHBWHBWHHW"},
        {"aliased dashes of 1.5", 1.5, false, false, false, "WBBWBBWBBWBWW"},
    };
    for (const auto& c : cases) {
        Pixels pixels(32, 32);
        CQVStroke stroke(c.dash, c.antialias);
        QV_STROKE_POINT line[2] = {{10.5, 5.5}, {20.5, 5.5}};
        if (c.down)
            line[0] = {5.5, 10.5}, line[1] = {5.5, 20.5};
        if (c.backwards)
            std::swap(line[0], line[1]);
        stroke.AddFigure(line, 2);
        stroke.Draw(pixels.dib(), pixels.whole(), RGB(0, 0, 0));
        if (c.down) {
            EXPECT_EQ(c.pixels, pixels.Row(5, 9, 13, true)) << c.name;
            EXPECT_EQ("WWWWWWWWWWWWW", pixels.Row(4, 9, 13, true)) << c.name;
            EXPECT_EQ("WWWWWWWWWWWWW", pixels.Row(6, 9, 13, true)) << c.name;
        } else {
            EXPECT_EQ(c.pixels, pixels.Row(9, 5, 13)) << c.name;
            EXPECT_EQ("WWWWWWWWWWWWW", pixels.Row(9, 4, 13)) << c.name;
            EXPECT_EQ("WWWWWWWWWWWWW", pixels.Row(9, 6, 13)) << c.name;
        }
    }
}

// Where a figure turns, its outer corner is filled: the corner pixel is whole, and nothing
// reaches past it.
TEST(CQVStrokeTest, AFigureTurningACornerFillsItsOuterCorner)
{
    for (bool antialias : {false, true}) {
        Pixels pixels(16, 16);
        CQVStroke stroke(0, antialias);
        const QV_STROKE_POINT figure[3] = {{2.5, 2.5}, {8.5, 2.5}, {8.5, 8.5}};
        stroke.AddFigure(figure, 3);
        stroke.Draw(pixels.dib(), pixels.whole(), RGB(0, 0, 0));
        EXPECT_EQ(0u, pixels.At(8, 2)) << antialias;
        EXPECT_EQ("WWW", pixels.Row(8, 1, 3)) << antialias;  // above the corner
        EXPECT_EQ(0xFFFFFFu, pixels.At(9, 2)) << antialias;
        EXPECT_EQ(0xFFFFFFu, pixels.At(9, 3)) << antialias;
    }
}

// A diagonal: aliased, one pixel per row and nothing beside it; antialiased, the pixels beside
// the line take part of its colour, less than the pixels it runs through.
TEST(CQVStrokeTest, AntialiasingShadesThePixelsADiagonalCrosses)
{
    for (bool antialias : {false, true}) {
        Pixels pixels(16, 16);
        CQVStroke stroke(0, antialias);
        const QV_STROKE_POINT line[2] = {{2.5, 2.5}, {12.5, 12.5}};
        stroke.AddFigure(line, 2);
        stroke.Draw(pixels.dib(), pixels.whole(), RGB(0, 0, 0));
        for (int k = 3; k < 12; ++k) {
            const uint32_t on = pixels.At(k, k) & 0xFF, beside = pixels.At(k + 1, k) & 0xFF;
            if (antialias) {
                EXPECT_LT(on, 64u) << k;
                EXPECT_GT(beside, on) << k;
                EXPECT_LT(beside, 255u) << k;
            } else {
                EXPECT_EQ(0u, on) << k;
                EXPECT_EQ(255u, beside) << k;
            }
        }
    }
}

TEST(CQVStrokeTest, PixelsTakeTheColourAndStayWithinTheClip)
{
    Pixels pixels(32, 32);
    CQVStroke stroke(0, true);
    const QV_STROKE_POINT across[2] = {{-40.5, 10.5}, {90.5, 10.5}};
    const QV_STROKE_POINT down[2] = {{16.5, -5.5}, {16.5, 50.5}};
    stroke.AddFigure(across, 2);
    stroke.AddFigure(down, 2);
    const RECT clip{4, 8, 20, 30};
    stroke.Draw(pixels.dib(), clip, RGB(255, 0, 0));
    // The band's pixels within the clip, the crossing drawn once: 16 across, 22 down, less one.
    EXPECT_EQ(16 + 22 - 1, pixels.CountInk());
    EXPECT_EQ(0xFF0000u, pixels.At(4, 10));
    EXPECT_EQ(0xFF0000u, pixels.At(16, 10));
    EXPECT_EQ(0xFF0000u, pixels.At(16, 29));
    EXPECT_EQ(0xFFFFFFu, pixels.At(3, 10));
    EXPECT_EQ(0xFFFFFFu, pixels.At(16, 30));
}

// A mark's coverage made once and blended at each place draws the pixels a stroke drawn there
// would, within the clip too.
TEST(CQVStrokeTest, ACoverageBlendedSomewhereLooksAsTheStrokeDrawnThere)
{
    const QV_STROKE_POINT arrow[3] = {{4.5, 1.5}, {0.5, 5.5}, {4.5, 9.5}};
    const QV_STROKE_POINT box[5] = {{1.5, 1.5}, {9.5, 1.5}, {9.5, 12.5}, {1.5, 12.5}, {1.5, 1.5}};
    for (double dash : {0.0, 1.0, 1.5}) {
        for (bool antialias : {false, true}) {
            CQVStroke kept(dash, antialias);
            kept.AddFigure(arrow, 3);
            kept.AddFigure(box, 5);
            RECT keptBox{};
            std::vector<uint8_t> coverage;
            ASSERT_TRUE(kept.Cover(4096, &keptBox, &coverage));
            for (const RECT& clip : {RECT{0, 0, 32, 32}, RECT{10, 9, 16, 18}}) {
                const int dx = 7, dy = 5;
                Pixels drawn(32, 32), blended(32, 32);
                CQVStroke there(dash, antialias);
                QV_STROKE_POINT movedArrow[3], movedBox[5];
                for (int i = 0; i < 3; ++i)
                    movedArrow[i] = {arrow[i].x + dx, arrow[i].y + dy};
                for (int i = 0; i < 5; ++i)
                    movedBox[i] = {box[i].x + dx, box[i].y + dy};
                there.AddFigure(movedArrow, 3);
                there.AddFigure(movedBox, 5);
                there.Draw(drawn.dib(), clip, RGB(0, 0, 0));
                RECT at = keptBox;
                OffsetRect(&at, dx, dy);
                CQVStroke::Blend(blended.dib(), clip, at, coverage, RGB(0, 0, 0));
                EXPECT_GT(drawn.CountInk(), 0);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        ASSERT_EQ(drawn.At(x, y), blended.At(x, y)) << dash << " " << antialias << " " << x << "," << y;
            }
        }
    }
}
