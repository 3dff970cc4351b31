// The GDI render target: back-buffer sizes, the clip as a device region, fills that leave the
// device context as it was, and the copy of the back buffer at the end of a paint.
#include <gtest/gtest.h>

#include "tests/support/TestLayout.h"
#include "view/CQVRenderGDI.h"
#include "widgets/CQVMemoryDC.h"

namespace {

// A 200 x 100 bitmap to paint into, white.
class Target {
public:
    Target()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made compatible with the screen, not with dc: a new memory device context
        // holds a 1 x 1 monochrome bitmap, so one made from it would have no colours to compare.
        bitmap = CreateCompatibleBitmap(screen, 200, 100);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 200, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Target()
    {
        // The first bitmap goes back in before the deletes, since GDI does not delete a bitmap
        // that is still selected into a device context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc, x, y); }

    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

}  // namespace

TEST(CQVRenderGDI, BackBufferKeepsItsSizeWithinTheSameHundreds)
{
    CQVRenderGDI render;
    // The steps run in order on one render target, as each depends on the size left before it.
    // Each side is expected at the next multiple of 100: a width of 310 gives 400, 305 still gives
    // 400, and 290 drops to 300. A side already on a multiple stays there, and 0 gives 0.
    const struct {
        int cx, cy;
        int bufferCx, bufferCy;
        bool same;  // the bitmap of the step before is kept
    } steps[] = {
        {250, 120, 300, 200, false},
        {280, 190, 300, 200, true},
        {300, 200, 300, 200, true},
        {310, 190, 400, 200, false},
        {305, 185, 400, 200, true},  // shrinking a little keeps it
        {290, 185, 300, 200, false},
        {0, 0, 0, 0, false},
    };
    // No buffer has this size, so the first step can't count as unchanged.
    SIZE previous{-1, -1};
    for (const auto& s : steps) {
        render.Resize(s.cx, s.cy);
        const SIZE size = render.GetBufferSize();
        EXPECT_EQ(size.cx, s.bufferCx) << s.cx << "x" << s.cy;
        EXPECT_EQ(size.cy, s.bufferCy) << s.cx << "x" << s.cy;
        // Sameness is judged by the size alone; the bitmap handle is not compared.
        EXPECT_EQ(size.cx == previous.cx && size.cy == previous.cy, s.same) << s.cx << "x" << s.cy;
        previous = size;
    }
}

TEST(CQVRenderGDI, ClipIsSelectedMovedByTheOrigin)
{
    TestLayout layout;
    CQVRenderGDI render;
    render.Resize(200, 100);
    Target target;
    render.BeginDraw(&layout.area, &layout.format, target.dc);
    render.SetOrigin(10, 20);
    const RECT clip{0, 0, 50, 40};
    render.PushClip(&clip);
    // GetClipRgn copies into a region that must already exist, and returns 1 when there is a clip
    // and 0 when there is none.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(render.GetDrawingDC(), region), 1);
    RECT box{};
    GetRgnBox(region, &box);
    // The clip 0, 0, 50, 40 moved by the origin 10, 20 gives 10, 20, 60, 60.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 60);
    // Moving the origin moves the region with it; popping removes it.
    render.SetOrigin(0, 0);
    // The region is a copy, so it has to be fetched again to see the move.
    GetClipRgn(render.GetDrawingDC(), region);
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    render.PushClip(nullptr);
    EXPECT_EQ(GetClipRgn(render.GetDrawingDC(), region), 0);
    DeleteObject(region);
    render.EndDraw();
    EXPECT_EQ(render.GetDrawingDC(), nullptr);
}

TEST(CQVRenderGDI, DrawingReachesTheTargetOnlyAtTheEndAndFillsLeaveTheBackground)
{
    TestLayout layout;
    CQVRenderGDI render;
    render.Resize(200, 100);
    Target target;
    render.BeginDraw(&layout.area, &layout.format, target.dc);
    HDC drawing = render.GetDrawingDC();
    // An unusual colour, so that a fill which sets the background colour and leaves it set shows
    // up below.
    SetBkColor(drawing, RGB(1, 2, 3));
    const RECT all{0, 0, 200, 100};
    render.FillRectangle(&all, RGB(255, 255, 255), 255);
    const RECT box{20, 10, 60, 30};
    render.FillRectangle(&box, RGB(0, 0, 255), 255);
    EXPECT_EQ(GetBkColor(drawing), RGB(1, 2, 3));
    EXPECT_EQ(target.Pixel(30, 20), RGB(255, 255, 255)) << "drawn into the back buffer first";
    render.EndDraw();
    EXPECT_EQ(target.Pixel(30, 20), RGB(0, 0, 255));
    // Ten pixels right of the box, whose right edge is 60.
    EXPECT_EQ(target.Pixel(70, 20), RGB(255, 255, 255));
}

TEST(CQVRenderGDI, APaintLimitedByTheTargetsClipChangesNothingOutsideIt)
{
    TestLayout layout;
    CQVRenderGDI render;
    render.Resize(200, 100);
    Target target;
    // Only rows 40 to 59 of the target accept drawing, while the fill covers all 100 rows of the
    // back buffer.
    IntersectClipRect(target.dc, 0, 40, 200, 60);
    render.BeginDraw(&layout.area, &layout.format, target.dc);
    const RECT all{0, 0, 200, 100};
    render.FillRectangle(&all, RGB(0, 128, 0), 255);
    render.EndDraw();
    EXPECT_EQ(target.Pixel(10, 50), RGB(0, 128, 0));
    EXPECT_EQ(target.Pixel(10, 20), RGB(255, 255, 255));
    EXPECT_EQ(target.Pixel(10, 70), RGB(255, 255, 255));
}

TEST(CQVRenderGDI, StringToItsTerminatorDrawsWhatTheLengthDraws)
{
    TestLayout layout;
    // Each call has its own render target and bitmap, so no pixels carry over between the compared
    // strings.
    auto draw = [&](const wchar_t* text, int length) {
        CQVRenderGDI render;
        render.Resize(200, 100);
        Target target;
        render.BeginDraw(&layout.area, &layout.format, target.dc);
        const RECT r{0, 0, 200, 100};
        render.FillRectangle(&r, RGB(255, 255, 255), 255);
        render.SelectFont(0);
        render.SelectTextColor(RGB(0, 0, 0));
        render.DrawString(&r, text, length, nullptr);
        render.EndDraw();
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x)
                pixels.push_back(target.Pixel(x, y));
        }
        return pixels;
    };
    const std::vector<COLORREF> two = draw(L"WM", 2);
    EXPECT_EQ(draw(L"WM", -1), two);
    // Without this, draws that leave no text at all would pass the comparison above.
    EXPECT_NE(draw(L"WMWM", 4), two);
}
