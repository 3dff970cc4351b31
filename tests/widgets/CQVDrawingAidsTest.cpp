// The two drawing aids of the window chrome: the memory device context that paints off screen
// and copies once, and the drag tip that sizes itself to its text.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/DibCanvas.h"
#include "widgets/CQVMemoryDC.h"
#include "widgets/CQVToolTip.h"

namespace {

HWND MakePlainWindow(int width, int height)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

TEST(CQVMemoryDCTest, DrawsOffScreenIntoTheCallersBitmapAndCopiesOnce)
{
    HWND window = MakePlainWindow(40, 30);
    ASSERT_NE(window, nullptr);
    DibCanvas target(40, 30);
    HBITMAP kept = nullptr;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    {
        CQVMemoryDC memory(target.dc(), window, &kept);
        ASSERT_NE(kept, nullptr);  // made at the client size, for the caller to keep
        BITMAP info{};
        GetObjectW(kept, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 40);
        EXPECT_EQ(info.bmHeight, 30);
        RECT spot{5, 5, 15, 15};
        FillRect(memory, &spot, red);
        EXPECT_EQ(target.At(6, 6), RGB(255, 255, 255));  // nothing on the target before the copy
        memory.Flush();
        EXPECT_EQ(target.At(6, 6), RGB(255, 0, 0));
        // After the copy the target gets nothing more, not even from the destructor.
        target.Fill(RGB(0, 0, 255));
        memory.Flush();
    }
    EXPECT_EQ(target.At(6, 6), RGB(0, 0, 255));
    {
        // The next paint reuses the bitmap, which still holds the last picture.
        const HBITMAP before = kept;
        CQVMemoryDC memory(target.dc(), window, &kept);
        EXPECT_EQ(kept, before);
    }
    EXPECT_EQ(target.At(6, 6), RGB(255, 0, 0));
    {
        // Without a bitmap pointer the drawing goes straight to the target.
        target.Fill(RGB(255, 255, 255));
        CQVMemoryDC direct(target.dc(), window, nullptr);
        RECT spot{20, 20, 25, 25};
        FillRect(direct, &spot, red);
        EXPECT_EQ(target.At(21, 21), RGB(255, 0, 0));
    }
    DeleteObject(red);
    DeleteObject(kept);
    DestroyWindow(window);
}

TEST(CQVToolTipTest, SizesItselfToItsTextAtThePositionGiven)
{
    HWND owner = MakePlainWindow(100, 100);
    CQVToolTip tip;
    ASSERT_NE(tip.CreateTip(owner), nullptr);
    const int height = tip.GetTextHeight();
    EXPECT_GT(height, 6);
    tip.SetPosition(30, 40);
    const struct {
        const wchar_t* text;
    } texts[] = {{L""}, {L"幅 : 12 桁"}, {L"幅 : 123 桁 とても長い説明"}};
    int lastWidth = 0;
    for (const auto& t : texts) {
        tip.SetText(t.text);
        RECT r{};
        GetWindowRect(tip.m_hWnd, &r);
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        if (!*t.text) {
            EXPECT_EQ(r.right - r.left, 6);
        }
        EXPECT_GT(r.right - r.left, lastWidth - 1);
        EXPECT_GE(r.bottom - r.top, 6);
        lastWidth = r.right - r.left;
    }
    EXPECT_EQ(tip.GetText(), texts[2].text);
    tip.DestroyWindow();
    DestroyWindow(owner);
}

}  // namespace
