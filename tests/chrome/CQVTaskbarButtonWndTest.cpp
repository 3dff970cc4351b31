// The taskbar stand-in of a document window: its name, its pictures at exactly the asked size,
// and a window that never shows itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/CQVDwmApi.h"
#include "chrome/CQVTaskbarButtonWnd.h"

namespace {

// A section of the size filled with one colour, as a capture would give.
HBITMAP FilledSection(int width, int height, COLORREF colour)
{
    // The negative height makes the rows run top down, so row 0 comes first in memory, which is
    // how PixelAt counts.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    const RECT all{0, 0, width, height};
    SetBkColor(dc, colour);
    // With ETO_OPAQUE and no text this only fills the rectangle with the background colour. GDI
    // leaves the fourth byte of each pixel at 0, so an opaque alpha in a thumbnail must come from
    // StretchPicture.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    // A bitmap can be selected into only one DC at a time, so it is released here before another
    // DC needs it. The caller owns the section and deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return section;
}

uint32_t PixelAt(HBITMAP section, int x, int y)
{
    DIBSECTION dib{};
    GetObjectW(section, sizeof dib, &dib);
    // GDI may batch its drawing, so the pending calls must finish before the bits are read
    // directly.
    GdiFlush();
    // Rows are bmWidthBytes apart. The pointer exists only for a DIB section, and the pixel reads
    // as 0xAARRGGBB.
    const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) + static_cast<size_t>(y) * dib.dsBm.bmWidthBytes;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace

TEST(CQVTaskbarButtonWnd, TheNameIsWhatFollowsTheLastBackslash)
{
    // Suffixes such as " *" and ":2" stay, a caption without a backslash is kept whole, and one
    // ending in a backslash gives an empty name. In Shift-JIS the second byte of 表 is 0x5C, the
    // code of the backslash, so a search over narrow bytes would cut inside that character.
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
    // None of these sizes has the 3.2 to 1 shape of the 640 by 200 capture: the picture is
    // stretched to the asked size, not fitted inside it.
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
        // The last pixel carries the capture's colour, so the picture reaches the far corner with
        // no margin. RGB(0x20, 0x40, 0x80) becomes 0x204080 in a pixel, under an alpha of 0xFF.
        EXPECT_EQ(PixelAt(thumbnail, s.width - 1, s.height - 1), 0xFF204080u);
        DeleteObject(thumbnail);
    }
    // Sizes no picture can have are refused, not allocated.
    EXPECT_EQ(CQVTaskbarButtonWnd::StretchPicture(capture, 0, 120), nullptr);
    // 65535 is the most that either half of an lParam can ask for. At 4 bytes a pixel this would
    // take about 16 GiB, a byte count that does not fit in 32 bits.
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
    // The shift leaves only the alpha byte, which must be fully opaque even at the last pixel.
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
        // Asks outright for the window to be shown, so the check below tests a refusal and not
        // just a window nobody has shown yet.
        SetWindowPos(proxy.m_hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        EXPECT_FALSE(IsWindowVisible(proxy.m_hWnd));
        SendMessageW(proxy.m_hWnd, WM_CLOSE, 0, 0);
        MSG msg{};
        // PeekMessageW sees posted messages, so the close was queued for the document window, not
        // carried out within the send. Removing it here keeps it from being dispatched later.
        EXPECT_TRUE(PeekMessageW(&msg, child, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        EXPECT_TRUE(IsWindow(proxy.m_hWnd));
    }
    DestroyWindow(child);
}

namespace {

// The system calls are plain function pointers with no room for a context, so the replacements
// below report through these globals.
SIZE g_handedOver{};
int g_handOvers = 0;

SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, std::abs(info.bmHeight)};
}

// The size is taken during the call and the handle is not kept, so the bitmap may be deleted as
// soon as this returns.
HRESULT WINAPI TakeThumbnail(HWND, HBITMAP bitmap, DWORD)
{
    g_handedOver = SizeOf(bitmap);
    ++g_handOvers;
    return S_OK;
}

HRESULT WINAPI TakeLivePreview(HWND, HBITMAP bitmap, POINT*, DWORD)
{
    g_handedOver = SizeOf(bitmap);
    ++g_handOvers;
    return S_OK;
}

HRESULT WINAPI RefuseThumbnail(HWND, HBITMAP, DWORD) { return E_FAIL; }

}  // namespace

// The taskbar's asks answered as the system expects: a handled ask answers 0, a thumbnail fits in
// what was asked and in a cap of its own, and a document area wider than any one screen still
// gives its pictures.
TEST(CQVTaskbarButtonWnd, PicturesFitTheirCapsAndAHandledAskAnswersZero)
{
    // The function table is one shared instance, so the real entries are saved here and put back
    // at the end for later users.
    CQVDwmApi* dwm = CQVDwmApi::GetInstance();
    const auto savedThumbnail = dwm->DwmSetIconicThumbnail;
    const auto savedLivePreview = dwm->DwmSetIconicLivePreviewBitmap;
    dwm->DwmSetIconicThumbnail = &TakeThumbnail;
    dwm->DwmSetIconicLivePreviewBitmap = &TakeLivePreview;
    // The thumbnail keeps the shape of the ask, not that of the area. An ask of 4000 by 2000 is
    // cut to the cap and half the cap; 300 by 3000 is held by its height, leaving a tenth of the
    // cap, 102 pixels, as width. Asks of 200 by 120 and 300 by 10 are under the cap and come back
    // unchanged.
    const struct {
        int areaWidth, areaHeight;  // the document area
        int askedWidth, askedHeight;
        LONG width, height;         // the thumbnail handed over
    } cases[] = {
        {640, 400, 200, 120, 200, 120},
        {640, 400, 4000, 2000, CQVTaskbarButtonWnd::kMaxThumbnailSide, CQVTaskbarButtonWnd::kMaxThumbnailSide / 2},
        {640, 400, 300, 3000, 102, CQVTaskbarButtonWnd::kMaxThumbnailSide},
        {9000, 300, 300, 10, 300, 10},  // three wide screens side by side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.areaWidth << "x" << c.areaHeight << " asked " << c.askedWidth << "x"
                                        << c.askedHeight);
        HWND child = CreateWindowExW(0, L"STATIC", L"doc", WS_POPUP, 0, 0, c.areaWidth, c.areaHeight, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        {
            CQVTaskbarButtonWnd proxy(child, child, child, nullptr);
            ASSERT_NE(proxy.CreateProxy(L"C:\\a\\b.txt"), nullptr);
            g_handOvers = 0;
            // The ask carries the width in the high word and the height in the low word, so the
            // height is the first argument.
            EXPECT_EQ(SendMessageW(proxy.m_hWnd, WM_DWMSENDICONICTHUMBNAIL, 0, MAKELPARAM(c.askedHeight, c.askedWidth)),
                      0);
            // Without this count, a size left over from an earlier hand-over could pass for a new
            // one.
            EXPECT_EQ(g_handOvers, 1);
            EXPECT_EQ(g_handedOver.cx, c.width);
            EXPECT_EQ(g_handedOver.cy, c.height);
            g_handOvers = 0;
            EXPECT_EQ(SendMessageW(proxy.m_hWnd, WM_DWMSENDICONICLIVEPREVIEWBITMAP, 0, 0), 0);
            EXPECT_EQ(g_handOvers, 1);
            // The live preview has the full width of the area, even at 9000 pixels; the thumbnail
            // cap does not apply to it.
            EXPECT_EQ(g_handedOver.cx, c.areaWidth);
            // A refusal by the system is still an ask handled.
            dwm->DwmSetIconicThumbnail = &RefuseThumbnail;
            EXPECT_EQ(SendMessageW(proxy.m_hWnd, WM_DWMSENDICONICTHUMBNAIL, 0, MAKELPARAM(100, 100)), 0);
            // Put back for the next case, whose thumbnail would otherwise be refused and never
            // counted.
            dwm->DwmSetIconicThumbnail = &TakeThumbnail;
        }
        DestroyWindow(child);
    }
    dwm->DwmSetIconicThumbnail = savedThumbnail;
    dwm->DwmSetIconicLivePreviewBitmap = savedLivePreview;
}
