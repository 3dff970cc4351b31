// The taskbar stand-in of a document window: its name, its pictures at exactly the asked size,
// and a window that never shows itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "chrome/CQVTaskbarButtonWnd.h"

namespace {

// A section of the size filled with one colour, as a capture would give.
HBITMAP FilledSection(int width, int height, COLORREF colour)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    const RECT all{0, 0, width, height};
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    return section;
}

uint32_t PixelAt(HBITMAP section, int x, int y)
{
    DIBSECTION dib{};
    GetObjectW(section, sizeof dib, &dib);
    GdiFlush();
    const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) + static_cast<size_t>(y) * dib.dsBm.bmWidthBytes;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace

TEST(CQVTaskbarButtonWnd, TheNameIsWhatFollowsTheLastBackslash)
{
    const struct {
        std::wstring caption;
        std::wstring title;
    } cases[] = {
        {L"C:\\docs\\memo.txt *", L"memo.txt *"},
        {L"無題-1", L"無題-1"},
        {L"\\\\server\\share\\表.csv:2", L"表.csv:2"},
        {L"C:\\ends\\", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVTaskbarButtonWnd::TitleOf(c.caption), c.title);
}

TEST(CQVTaskbarButtonWnd, AThumbnailHasExactlyTheAskedSizeAndIsOpaque)
{
    HBITMAP capture = FilledSection(640, 200, RGB(0x20, 0x40, 0x80));
    const struct {
        int width, height;
    } sizes[] = {{200, 120}, {1, 1}, {120, 300}};
    for (const auto& s : sizes) {
        HBITMAP thumbnail = CQVTaskbarButtonWnd::StretchPicture(capture, s.width, s.height);
        ASSERT_NE(thumbnail, nullptr);
        BITMAP info{};
        GetObjectW(thumbnail, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, s.width);
        EXPECT_EQ(std::abs(info.bmHeight), s.height);
        EXPECT_EQ(info.bmBitsPixel, 32);
        EXPECT_EQ(PixelAt(thumbnail, s.width - 1, s.height - 1), 0xFF204080u);
        DeleteObject(thumbnail);
    }
    // Sizes no picture can have are refused, not allocated.
    EXPECT_EQ(CQVTaskbarButtonWnd::StretchPicture(capture, 0, 120), nullptr);
    EXPECT_EQ(CQVTaskbarButtonWnd::StretchPicture(capture, 65535, 65535), nullptr);
    EXPECT_EQ(CQVTaskbarButtonWnd::StretchPicture(nullptr, 200, 120), nullptr);
    DeleteObject(capture);
}

TEST(CQVTaskbarButtonWnd, TheCaptureIsTheWindowsPictureOnWhite)
{
    // A window that draws nothing of its own: what the capture holds is the white ground.
    HWND area = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(area, nullptr);
    HBITMAP capture = CQVTaskbarButtonWnd::CaptureWindow(area, area);
    ASSERT_NE(capture, nullptr);
    BITMAP info{};
    GetObjectW(capture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(std::abs(info.bmHeight), 48);
    EXPECT_EQ(PixelAt(capture, 63, 47) >> 24, 0xFFu);
    DeleteObject(capture);
    DestroyWindow(area);
}

TEST(CQVTaskbarButtonWnd, TheStandInNeverShowsAndItsCloseClosesTheDocumentWindow)
{
    HWND child = CreateWindowExW(0, L"STATIC", L"doc", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    {
        CQVTaskbarButtonWnd proxy(child, nullptr, nullptr, nullptr);
        ASSERT_NE(proxy.CreateProxy(L"C:\\a\\b.txt"), nullptr);
        wchar_t text[32] = {};
        GetWindowTextW(proxy.m_hWnd, text, 32);
        EXPECT_STREQ(text, L"b.txt");
        SetWindowPos(proxy.m_hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        EXPECT_FALSE(IsWindowVisible(proxy.m_hWnd));
        SendMessageW(proxy.m_hWnd, WM_CLOSE, 0, 0);
        MSG msg{};
        EXPECT_TRUE(PeekMessageW(&msg, child, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        EXPECT_TRUE(IsWindow(proxy.m_hWnd));
    }
    DestroyWindow(child);
}
