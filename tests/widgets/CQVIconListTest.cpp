// The panes' icons: seven cut from the bitmap, magenta left transparent, none past the end.
#include <gtest/gtest.h>

#include "widgets/CQVIconList.h"

TEST(CQVIconListTest, SevenIconsWithATransparentBackground)
{
    CQVIconList icons;
    ASSERT_TRUE(icons.LoadIcons());
    EXPECT_EQ(7, icons.GetCount());
    EXPECT_EQ(nullptr, icons.GetIcon(7));
    EXPECT_EQ(nullptr, icons.GetIcon(-1));
    // Drawn on white, the corner (magenta in the bitmap) stays white; the glyph does not.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icons.GetIcon(2), 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
    EXPECT_NE(RGB(255, 255, 255), GetPixel(dc, 2, 2)) << "the folder's outline";
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Loading again replaces the icons instead of adding to them.
    ASSERT_TRUE(icons.LoadIcons());
    EXPECT_EQ(7, icons.GetCount());
}
