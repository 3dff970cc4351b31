// The DirectWrite back end on its own: measuring through its caches, what a paint keeps, drawing
// into its bitmap (whether text was drawn, never how it looks; which pixels the lines, marks and
// highlight frame it draws itself take), and every way it fails.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

#include "base/CrashReport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "view/CQVDWShared.h"
#include "view/CQVDWriteTextRenderer.h"
#include "view/CQVRenderDW.h"

namespace {
// A 32-bit bitmap selected into a memory DC, painted white: the device a paint hands over.
class DibDevice {
public:
    DibDevice(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        Clear();
    }
    ~DibDevice()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    void Clear()
    {
        GdiFlush();
        std::fill(m_bits, m_bits + m_width * m_height, 0xFFFFFFu);
    }
    // Pixels in the rectangle that are not white.
    int CountInk(RECT r) const
    {
        GdiFlush();
        int ink = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, m_height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, m_width); ++x)
                ink += (m_bits[y * m_width + x] & 0xFFFFFFu) != 0xFFFFFFu;
        return ink;
    }
    int CountInk() const { return CountInk(RECT{0, 0, m_width, m_height}); }
    // The smallest rectangle holding every pixel that is not white; empty when there is none.
    RECT InkBox() const
    {
        GdiFlush();
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if ((m_bits[y * m_width + x] & 0xFFFFFFu) != 0xFFFFFFu) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.left < box.right ? box : RECT{0, 0, 0, 0};
    }
    std::vector<uint32_t> Pixels() const
    {
        GdiFlush();
        return std::vector<uint32_t>(m_bits, m_bits + m_width * m_height);
    }
    // Pixels that are neither white nor a shade of the colour (its channels at 255 stay there).
    int CountOtherThan(COLORREF color) const
    {
        GdiFlush();
        int other = 0;
        for (int i = 0; i < m_width * m_height; ++i) {
            const uint32_t p = m_bits[i] & 0xFFFFFFu;
            const bool redKept = GetRValue(color) != 255 || ((p >> 16) & 0xFF) == 255;
            const bool greenKept = GetGValue(color) != 255 || ((p >> 8) & 0xFF) == 255;
            const bool blueKept = GetBValue(color) != 255 || (p & 0xFF) == 255;
            other += !(redKept && greenKept && blueKept);
        }
        return other;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    uint32_t* m_bits = nullptr;
};

// Lines of the program's log that name what.
int CountInLog(const char* what)
{
    const std::wstring folder = GetSettingsFolder();
    std::string s;
    HANDLE file = CreateFileW((folder + L"log.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            s.append(buffer, read);
        CloseHandle(file);
    }
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// Faults stay on for one test only.
struct ScopedFaults {
    explicit ScopedFaults(uint32_t faults) { CQVRenderDW::SetFaults(faults); }
    ~ScopedFaults() { CQVRenderDW::SetFaults(QV_DW_FAULT_NONE); }
};

// A format, its document and an area drawn by a render object with the given settings.
struct ModeView {
    explicit ModeView(const QV_DW_PREVIEW_SETTINGS& settings) : preview(settings), render(&preview)
    {
        document.AddArea(&area);
        document.SetFormat(&format);
        area.SetRender(&render);
    }
    ModeView(const ModeView&) = delete;
    ModeView& operator=(const ModeView&) = delete;
    ~ModeView()
    {
        area.SetRender(nullptr);
        document.RemoveArea(&area);
    }
    void Resize(int width, int height)
    {
        render.Resize(width, height);
        area.UpdateCharSize();
    }

    CQVFormat format{-1};
    CQVDocument document;
    CQVDocumentArea area{&document};
    QV_DW_PREVIEW_SETTINGS preview;
    CQVRenderDW render;
};

// COM for the imaging factory, first in and last out; a format, its document and an area, which
// is what a render object measures and draws for.
class DWScene : public ::testing::Test {
protected:
    struct ComScope {
        ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~ComScope() { CoUninitialize(); }
    };

    void SetUp() override
    {
        document.AddArea(&area);
        document.SetFormat(&format);
    }
    void TearDown() override { document.RemoveArea(&area); }

    ComScope com;
    CQVFormat format{-1};
    CQVDocument document;
    CQVDocumentArea area{&document};
};

class CQVRenderDWTest : public DWScene {
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        DWScene::SetUp();
        area.SetRender(&render);
        ASSERT_GE(render.Attach(nullptr, &format), 0);
        render.Resize(kWidth, kHeight);
        area.UpdateCharSize();
    }

    void SetZoom(int percent)
    {
        area.SetZoom(percent);
        area.UpdateCharSize();
    }
    // One paint that selects the given styles and draws text with each.
    void Paint(std::initializer_list<int> styles, HDC dc = nullptr)
    {
        render.BeginDraw(&area, &format, dc);
        render.SelectTextColor(RGB(0, 0, 0));
        for (int style : styles) {
            render.SelectFont(style);
            RECT r{0, 0, kWidth, 20};
            render.DrawString(&r, L"abc", 3, nullptr);
        }
        render.EndDraw();
    }
    int Height(int style) const { return std::abs(area.GetLogFont(style).lfHeight); }

    CQVRenderDW render;
};

TEST_F(CQVRenderDWTest, MeasuresOnTheCellGrid)
{
    const SIZE cell = render.GetCharCellSize(&area);
    ASSERT_GT(cell.cx, 0);
    ASSERT_GT(cell.cy, 0);
    const int space = render.MeasureChar(L" ", 1);
    EXPECT_EQ(cell.cx, render.MeasureChar(L"X", 1));
    // The ideographic space is twice a space; a full-width letter of the fixed-pitch font two
    // cells, not its own rounded width.
    EXPECT_EQ(2 * space, render.MeasureChar(L"\u3000", 1));
    EXPECT_EQ(2 * render.MeasureChar(L"a", 1), render.MeasureChar(L"\u3042", 1));
    EXPECT_EQ(2 * render.MeasureChar(L"a", 1), render.MeasureChar(L"\u6F22", 1));
}

TEST_F(CQVRenderDWTest, IdeographicSpaceBeforeAnySpaceIsTwiceASpace)
{
    CQVRenderDW fresh;
    ASSERT_GE(fresh.Attach(nullptr, &format), 0);
    area.SetRender(&fresh);
    fresh.GetCharCellSize(&area);
    const int wide = fresh.MeasureChar(L"\u3000", 1);
    EXPECT_GT(wide, 0);
    EXPECT_EQ(wide, 2 * fresh.MeasureChar(L" ", 1));
    area.SetRender(&render);
}

TEST_F(CQVRenderDWTest, ARunIsMeasuredOncePerHeight)
{
    int advances[2] = {};
    render.ResetCacheStats();
    const int sum = render.MeasureRun(L"ab", 2, advances);
    EXPECT_EQ(sum, advances[0] + advances[1]);
    EXPECT_EQ(1u, render.GetCacheStats().measurements);
    EXPECT_EQ(sum, render.MeasureRun(L"ab", 2, advances));
    EXPECT_EQ(advances[0], render.MeasureChar(L"a", 1));
    EXPECT_EQ(1u, render.GetCacheStats().measurements);
    EXPECT_EQ(4u, render.GetCacheStats().widthHits);

    SetZoom(200);
    render.ResetCacheStats();
    render.MeasureRun(L"ab", 2, advances);
    render.MeasureRun(L"ab", 2, advances);
    EXPECT_EQ(1u, render.GetCacheStats().measurements);
    EXPECT_GT(advances[0] + advances[1], sum);
}

TEST_F(CQVRenderDWTest, RunAdvancesOfMarksAndPairs)
{
    struct Case {
        const wchar_t* text;
        std::vector<bool> zero;  // which units answer 0
    };
    const Case cases[] = {
        {L"e\u0301", {false, true}},
        {L"\U00020BB7a", {false, true, false}},
        {L"\u3042\u3099x", {false, true, false}},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(wcslen(c.text));
        std::vector<int> advances(static_cast<size_t>(count), -1);
        const int sum = render.MeasureRun(c.text, count, advances.data());
        int expected = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(c.zero[static_cast<size_t>(i)], advances[static_cast<size_t>(i)] == 0) << i;
            expected += advances[static_cast<size_t>(i)];
        }
        EXPECT_EQ(expected, sum);
        // Each character measured in the run is answered alike on its own.
        EXPECT_EQ(advances[0], render.MeasureChar(c.text, count));
    }
}

TEST_F(CQVRenderDWTest, APaintKeepsOnlyTheHeightsItUsed)
{
    Paint({0, CQVDocumentArea::kRulerFont});
    std::vector<int> both{Height(0), Height(CQVDocumentArea::kRulerFont)};
    std::sort(both.begin(), both.end());
    ASSERT_NE(both[0], both[1]);
    EXPECT_EQ(both, render.GetCachedHeights());

    Paint({0});
    EXPECT_EQ(std::vector<int>{Height(0)}, render.GetCachedHeights());

    SetZoom(150);
    Paint({0});
    EXPECT_EQ(std::vector<int>{Height(0)}, render.GetCachedHeights());

    // A paint without text empties the caches; measuring the layout afterwards still works.
    const int a = render.MeasureChar(L"a", 1);
    Paint({});
    EXPECT_TRUE(render.GetCachedHeights().empty());
    EXPECT_EQ(a, render.MeasureChar(L"a", 1));
}

TEST_F(CQVRenderDWTest, ForgettingDropsOnlySingleWideCharacters)
{
    render.BeginDraw(&area, &format, nullptr);
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    const RECT r{0, 0, kWidth, 20};
    for (const wchar_t* text : {L"a", L"ab", L"\u6F22"})
        render.DrawString(&r, text, static_cast<int>(wcslen(text)), nullptr);
    render.EndDraw();
    const size_t pooled = render.GetPooledStringCount();
    render.ForgetCharLayout(L"a", 1);
    render.ForgetCharLayout(L"ab", 2);
    EXPECT_EQ(pooled, render.GetPooledStringCount());
    render.ForgetCharLayout(L"\u6F22", 1);
    EXPECT_EQ(pooled - 1, render.GetPooledStringCount());

    render.ResetCacheStats();
    render.BeginDraw(&area, &format, nullptr);
    render.SelectFont(0);
    for (const wchar_t* text : {L"ab", L"\u6F22"})
        render.DrawString(&r, text, static_cast<int>(wcslen(text)), nullptr);
    render.EndDraw();
    EXPECT_EQ(1u, render.GetCacheStats().layoutHits);
    EXPECT_EQ(1u, render.GetCacheStats().layoutMisses);
}

TEST_F(CQVRenderDWTest, ThePoolStaysBounded)
{
    render.BeginDraw(&area, &format, nullptr);
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    const RECT r{0, 0, kWidth, 20};
    for (size_t i = 0; i < QV_STRING_POOL::kMaxStrings + 100; ++i) {
        const std::wstring text = L"line " + std::to_wstring(i);
        render.DrawString(&r, text.c_str(), static_cast<int>(text.size()), nullptr);
        ASSERT_LE(render.GetPooledStringCount(), QV_STRING_POOL::kMaxStrings);
    }
    render.EndDraw();
    const std::wstring last = L"line " + std::to_wstring(QV_STRING_POOL::kMaxStrings + 99);
    render.ResetCacheStats();
    render.BeginDraw(&area, &format, nullptr);
    render.SelectFont(0);
    render.DrawString(&r, last.c_str(), static_cast<int>(last.size()), nullptr);
    render.EndDraw();
    EXPECT_EQ(1u, render.GetCacheStats().layoutHits);
}

// A full pool lets the strings used least recently go: one drawn again lately stays laid out
// and drawn from its kept runs.
TEST_F(CQVRenderDWTest, AFullPoolKeepsTheStringsUsedLately)
{
    const RECT r{0, 0, kWidth, 20};
    auto draw = [&](const std::wstring& text) {
        render.DrawString(&r, text.c_str(), static_cast<int>(text.size()), nullptr);
    };
    const std::wstring kept = L"kept";
    render.BeginDraw(&area, &format, nullptr);
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    draw(kept);
    for (size_t i = 1; i < QV_STRING_POOL::kMaxStrings; ++i)
        draw(L"line " + std::to_wstring(i));
    ASSERT_EQ(QV_STRING_POOL::kMaxStrings, render.GetPooledStringCount());
    draw(kept);
    draw(L"one more");
    render.ResetCacheStats();
    draw(kept);
    draw(L"line 1");
    render.EndDraw();
    EXPECT_EQ(1u, render.GetCacheStats().layoutHits);
    EXPECT_EQ(1u, render.GetCacheStats().replays);
    EXPECT_EQ(1u, render.GetCacheStats().layoutMisses);
}

// The memory kept drawings hold stays within its bound: the strings drawn least recently go,
// the string just drawn stays.
TEST_F(CQVRenderDWTest, KeptDrawingsStayWithinTheirMemory)
{
    const size_t limit = 16 * 1024;
    render.SetDrawingByteLimit(limit);
    const RECT r{0, 0, kWidth, 20};
    render.BeginDraw(&area, &format, nullptr);
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    std::wstring last;
    for (int i = 0; i < 300; ++i) {
        last = L"\u65E5\u672C " + std::to_wstring(i);
        render.DrawString(&r, last.c_str(), static_cast<int>(last.size()), nullptr);
        ASSERT_LE(render.GetDrawingBytes(), limit) << i;
    }
    EXPECT_GT(render.GetDrawingBytes(), 0u);
    EXPECT_GT(render.GetCacheStats().layoutsEvicted, 0u);
    render.ResetCacheStats();
    render.DrawString(&r, last.c_str(), static_cast<int>(last.size()), nullptr);
    render.EndDraw();
    EXPECT_EQ(1u, render.GetCacheStats().replays);
}

TEST_F(CQVRenderDWTest, TextReachesThePaintDevice)
{
    DibDevice device(kWidth, kHeight);
    const int advances[] = {16, 16, 16, 8, 8};
    const RECT r{4, 4, kWidth, 30};
    const RECT whole{0, 0, kWidth, kHeight};

    render.BeginDraw(&area, &format, device.dc());
    render.SelectFont(0);
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    // No text colour chosen yet: nothing is drawn.
    render.DrawString(&r, L"\u65E5\u672C\u8A9Eab", 5, advances);
    render.EndDraw();
    EXPECT_EQ(0, device.CountInk());

    // Ink below the first character (the first of three glyph runs) per style.
    std::map<int, int> firstColumn;
    for (int style : {0, 1, 7}) {
        device.Clear();
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(style);
        render.DrawString(&r, L"\u65E5\u672C\u8A9Eab", 5, advances);
        render.EndDraw();
        EXPECT_GT(device.CountInk(), 20) << style;
        firstColumn[style] = device.CountInk(RECT{r.left, r.top, r.left + advances[0], kHeight});
        // Styles go onto the shared layout for the draw only.
        ComPtr<IDWriteTextLayout> layout = render.GetTextLayout(L"\u65E5\u672C\u8A9Eab", 5);
        ASSERT_TRUE(layout);
        DWRITE_FONT_WEIGHT weight{};
        BOOL underline = TRUE;
        layout->GetFontWeight(0, &weight, nullptr);
        layout->GetUnderline(0, &underline, nullptr);
        EXPECT_EQ(DWRITE_FONT_WEIGHT_LIGHT, weight) << style;
        EXPECT_FALSE(underline) << style;
    }
    // The underline of style 7 runs under every run, the first one too.
    EXPECT_GT(firstColumn[7], firstColumn[0] + advances[0] / 2);
}

// A string drawn again is drawn from how it was drawn the first time: drawn at another place, it
// shows the same pixels moved by as much, in the text colour of the moment; other advances lay it
// out again, and each set of advances it was drawn with stays kept beside the others.
TEST_F(CQVRenderDWTest, AStringDrawnAgainLooksAsItDidTheFirstTime)
{
    const wchar_t* text = L"\u65E5\u672C\u8A9Eab";
    const int advances[] = {16, 16, 16, 8, 8};
    const int wider[] = {20, 20, 20, 8, 8};
    const RECT first{4, 4, kWidth, 34};
    const RECT second{13, 61, kWidth, 91};  // 9 pixels right, 57 down
    auto paint = [&](DibDevice& device, int style, COLORREF color, const int* given, const RECT& row) {
        device.Clear();
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(color);
        render.SelectFont(style);
        render.DrawString(&row, text, 5, given);
        render.EndDraw();
    };
    // The block of the device under a row's rectangle, as wide and high as the first.
    auto block = [&](const DibDevice& device, const RECT& row) {
        const std::vector<uint32_t> all = device.Pixels();
        std::vector<uint32_t> out;
        for (LONG y = row.top; y < row.top + (first.bottom - first.top); ++y)
            for (LONG x = row.left; x < kWidth - (second.left - first.left) + (row.left - first.left); ++x)
                out.push_back(all[static_cast<size_t>(y * kWidth + x)]);
        return out;
    };
    for (int style : {0, 1, 7}) {
        DibDevice there(kWidth, kHeight), here(kWidth, kHeight), other(kWidth, kHeight);
        render.ResetCacheStats();
        paint(there, style, RGB(0, 0, 0), advances, first);
        paint(here, style, RGB(0, 0, 0), advances, second);
        EXPECT_EQ(1u, render.GetCacheStats().recordings) << style;
        EXPECT_EQ(1u, render.GetCacheStats().replays) << style;
        EXPECT_GT(there.CountInk(), 20) << style;
        EXPECT_EQ(there.CountInk(), here.CountInk()) << style;
        EXPECT_EQ(block(there, first), block(here, second)) << style;
        paint(other, style, RGB(0, 0, 0), wider, first);
        EXPECT_EQ(2u, render.GetCacheStats().recordings) << style;
        EXPECT_NE(there.Pixels(), other.Pixels()) << style;
        // Both sets of advances stay kept: neither is laid out again.
        paint(here, style, RGB(0, 0, 0), advances, first);
        paint(other, style, RGB(0, 0, 0), wider, first);
        EXPECT_EQ(2u, render.GetCacheStats().recordings) << style;
        EXPECT_EQ(there.Pixels(), here.Pixels()) << style;
    }
    DibDevice red(kWidth, kHeight);
    paint(red, 0, RGB(255, 0, 0), advances, first);
    EXPECT_GT(red.CountInk(), 20);
    EXPECT_EQ(0, red.CountOtherThan(RGB(255, 0, 0)));
}

// The ink of glyphs drawn once is kept: another string of the same glyphs, laid out anew, adds
// none to what is kept.
TEST_F(CQVRenderDWTest, GlyphsDrawnOnceAreNotAnalysedAgainInAnotherString)
{
    DibDevice device(kWidth, kHeight);
    auto paint = [&](const wchar_t* text) {
        const RECT row{4, 4, kWidth, 34};
        render.BeginDraw(&area, &format, device.dc());
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&row, text, static_cast<int>(wcslen(text)), nullptr);
        render.EndDraw();
    };
    paint(L"\u65E5\u672C\u8A9Eab");
    const size_t kept = render.GetKeptGlyphCount();
    EXPECT_GE(kept, 3u);
    render.ResetCacheStats();
    paint(L"ba\u8A9E\u65E5\u672C");
    EXPECT_EQ(1u, render.GetCacheStats().recordings) << "the second string is laid out anew";
    EXPECT_EQ(kept, render.GetKeptGlyphCount());
}

// What the process's font collection holds of the faces, for a failure's message: whether the
// face is there, and how many families there are.
std::string FontCollectionHas(std::initializer_list<const wchar_t*> faces)
{
    ComPtr<IDWriteFontCollection> fonts;
    const ComPtr<IDWriteFactory>& factory = GetSharedDWFactories().dwrite;
    if (!factory || FAILED(factory->GetSystemFontCollection(fonts.AddressOf())))
        return "no font collection";
    std::string said = std::to_string(fonts->GetFontFamilyCount()) + " families;";
    for (const wchar_t* face : faces) {
        UINT32 index = 0;
        BOOL found = FALSE;
        fonts->FindFamilyName(face, &index, &found);
        said += (found ? " has " : " lacks ") + testing::PrintToString(std::wstring(face));
    }
    return said;
}

// After a change that a kept drawing must not survive, or may, a string drawn again shows what a
// render object that never drew it shows.
TEST_F(CQVRenderDWTest, AfterAChangeAStringIsDrawnAsAFreshRenderDrawsIt)
{
    const wchar_t* text = L"\u65E5\u672CaW1";
    const RECT row{4, 10, kWidth, 50};
    QV_DW_PREVIEW_SETTINGS settings;
    struct Case {
        const char* change;
        std::function<void(CQVRenderDW&)> apply;  // on the render object that drew before
        COLORREF color;
        int looksOther;  // the change shows in the pixels (1), does not (0), may or may not (-1)
    };
    const Case cases[] = {
        // The rendering parameters decide the ink. The fresh object is made in the new mode after
        // one in the default mode drew, as a change of options or its preview does.
        {"rendering mode",
         [&](CQVRenderDW& old) {
             settings.renderingMode = DWRITE_RENDERING_MODE_ALIASED;
             old.Attach(nullptr, &format);
         },
         RGB(0, 0, 0), -1},
        {"text colour", [](CQVRenderDW&) {}, RGB(0, 0, 255), 1},
        {"zoom (another height)", [&](CQVRenderDW&) { SetZoom(150); }, RGB(0, 0, 0), 1},
        {"another face of the same height",
         [&](CQVRenderDW&) {
             wcscpy(format.GetRecord().Font.lfFaceName, L"Tahoma");
             format.RebuildParserData();
         },
         RGB(0, 0, 0), 1},
        {"many other strings drawn",
         [&](CQVRenderDW& old) {
             old.BeginDraw(&area, &format, nullptr);
             old.SelectTextColor(RGB(0, 0, 0));
             old.SelectFont(0);
             for (size_t i = 0; i < QV_STRING_POOL::kMaxStrings + 10; ++i) {
                 const std::wstring other = L"other " + std::to_wstring(i);
                 old.DrawString(&row, other.c_str(), static_cast<int>(other.size()), nullptr);
             }
             old.EndDraw();
         },
         RGB(0, 0, 0), 0},
    };
    auto paint = [&](CQVRenderDW& r, DibDevice& device, COLORREF color) {
        device.Clear();
        const RECT whole{0, 0, kWidth, kHeight};
        r.BeginDraw(&area, &format, device.dc());
        r.FillRectangle(&whole, RGB(255, 255, 255), 255);
        r.SelectTextColor(color);
        r.SelectFont(0);
        r.DrawString(&row, text, static_cast<int>(wcslen(text)), nullptr);
        r.EndDraw();
    };
    const LOGFONTW font = format.GetRecord().Font;
    for (const Case& c : cases) {
        settings = QV_DW_PREVIEW_SETTINGS();
        format.GetRecord().Font = font;
        format.RebuildParserData();
        SetZoom(100);
        CQVRenderDW old(&settings);
        ASSERT_GE(old.Attach(nullptr, &format), 0);
        old.Resize(kWidth, kHeight);
        DibDevice before(kWidth, kHeight), after(kWidth, kHeight), fresh(kWidth, kHeight);
        paint(old, before, RGB(0, 0, 0));
        paint(old, before, RGB(0, 0, 0));  // now from its kept runs
        c.apply(old);
        area.UpdateCharSize();
        paint(old, after, c.color);
        CQVRenderDW first(&settings);
        ASSERT_GE(first.Attach(nullptr, &format), 0);
        first.Resize(kWidth, kHeight);
        paint(first, fresh, c.color);
        EXPECT_GT(fresh.CountInk(), 20) << c.change;
        EXPECT_EQ(fresh.Pixels(), after.Pixels()) << c.change;
        if (c.looksOther >= 0) {
            EXPECT_EQ(c.looksOther == 1, before.Pixels() != after.Pixels())
                << c.change << " (fresh drawn like before: " << (fresh.Pixels() == before.Pixels())
                << "; fonts: " << FontCollectionHas({font.lfFaceName, L"Tahoma"}) << ")";
        }
    }
    format.GetRecord().Font = font;
    format.RebuildParserData();
    SetZoom(100);
}

// The strings of one colour in a row are drawn with one glyph run call per font and look as
// they do drawn one by one (a fill between them keeps them apart); with and without grid
// advances, and across a gap.
TEST_F(CQVRenderDWTest, AStringsRowGatheredIntoOneRunLooksAsDrawnOneByOne)
{
    const int cell = area.GetLineHeight();
    const int abc[] = {8, 8, 8};
    struct Case {
        const char* what;
        const int* advances;
        int secondLeft;  // in pixels from the first string's left
    };
    const Case cases[] = {
        {"grid advances, side by side", abc, 24},
        {"grid advances, a gap between", abc, 45},
        {"natural advances, a gap between", nullptr, 61},
    };
    auto paint = [&](DibDevice& device, const Case& c, bool apart) {
        device.Clear();
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        const RECT first{4, 10, kWidth, 10 + cell};
        const RECT second{4 + c.secondLeft, 10, kWidth, 10 + cell};
        const RECT below{4, 10 + 2 * cell, kWidth, 10 + 3 * cell};
        render.DrawString(&first, L"abc", 3, c.advances);
        if (apart) {
            const RECT corner{kWidth - 2, kHeight - 2, kWidth, kHeight};
            render.FillRectangle(&corner, RGB(255, 255, 255), 255);
        }
        render.DrawString(&second, L"xyz", 3, c.advances);
        render.DrawString(&below, L"abc", 3, c.advances);
        render.EndDraw();
    };
    for (const Case& c : cases) {
        DibDevice gathered(kWidth, kHeight), apart(kWidth, kHeight);
        paint(apart, c, true);
        render.ResetCacheStats();
        paint(gathered, c, false);
        EXPECT_EQ(2u, render.GetCacheStats().glyphRunCalls) << c.what;
        EXPECT_GT(gathered.CountInk(), 40) << c.what;
        EXPECT_EQ(apart.Pixels(), gathered.Pixels()) << c.what;
    }
}

// A fill drawn between two strings of a row lies over the first string's ink, as drawn in that
// order (a selection or a mark painted after the text it covers), though the strings could be
// gathered into one run.
TEST_F(CQVRenderDWTest, AFillBetweenTwoStringsOfARowCoversTheFirst)
{
    const int cell = area.GetLineHeight();
    const int abc[] = {8, 8, 8};
    const RECT first{4, 10, kWidth, 10 + cell};
    const RECT second{4 + 24, 10, kWidth, 10 + cell};
    const RECT covered{4, 10, 4 + 12, 10 + cell};
    const RECT uncovered{4 + 12, 10, 4 + 24, 10 + cell};
    DibDevice device(kWidth, kHeight);
    for (int paint = 0; paint < 2; ++paint) {  // laid out, then from the kept runs
        SCOPED_TRACE(paint);
        device.Clear();
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&first, L"WWW", 3, abc);
        render.FillRectangle(&covered, RGB(255, 255, 255), 255);
        render.DrawString(&second, L"xyz", 3, abc);
        render.EndDraw();
        EXPECT_EQ(0, device.CountInk(covered));
        EXPECT_GT(device.CountInk(uncovered), 0);
    }
}

// A paint of one row draws the strings of the rows around it only where their ink reaches in.
TEST_F(CQVRenderDWTest, APaintOfOneRowDrawsOnlyTheStringsWhoseInkReachesIt)
{
    const int cell = area.GetLineHeight();
    DibDevice whole(kWidth, kHeight), band(kWidth, kHeight);
    IntersectClipRect(band.dc(), 0, cell, kWidth, 2 * cell);
    auto paint = [&](HDC dc) {
        const RECT all{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, dc);
        render.FillRectangle(&all, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        for (int row = 0; row < 3; ++row) {
            const RECT r{4, row * cell, kWidth, (row + 1) * cell};
            render.DrawString(&r, row == 1 ? L"xyz" : L"abc", 3, nullptr);
        }
        render.EndDraw();
    };
    for (bool drawnBefore : {false, true}) {
        if (drawnBefore)
            paint(whole.dc());
        render.ResetCacheStats();
        band.Clear();
        paint(band.dc());
        EXPECT_EQ(1u, render.GetCacheStats().stringsDrawn) << drawnBefore;
        EXPECT_GT(band.CountInk(), 10) << drawnBefore;
    }
}

TEST_F(CQVRenderDWTest, DrawingHonoursTheClipAndTheOrigin)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT left{0, 0, kWidth / 2, kHeight};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.SetOrigin(10, 0);
    render.PushClip(&left);
    render.FillRectangle(&whole, RGB(0, 0, 0), 255);
    render.PushClip(nullptr);
    render.EndDraw();
    EXPECT_EQ(0, device.CountInk(RECT{0, 0, 9, kHeight}));
    EXPECT_GT(device.CountInk(RECT{12, 0, kWidth / 2 + 8, kHeight}), 0);
    EXPECT_EQ(0, device.CountInk(RECT{kWidth / 2 + 12, 0, kWidth, kHeight}));
    EXPECT_EQ(0, render.GetOrigin().x);
}

// Glyph runs are drawn into the bitmap without regard to its device context's clip: text that
// crosses a clip edge, sideways or through its row, shows only inside.
TEST_F(CQVRenderDWTest, TextKeepsToTheClipItCrosses)
{
    const int cell = area.GetLineHeight();
    const struct {
        const char* name;
        RECT clip;
    } cases[] = {
        {"left half", RECT{0, 0, kWidth / 2, kHeight}},
        {"through the row", RECT{0, 20 + cell / 2, kWidth, kHeight}},
        {"a box inside the text", RECT{30, 22, 90, 20 + cell - 2}},
    };
    for (const auto& c : cases) {
        DibDevice device(kWidth, kHeight);
        const RECT whole{0, 0, kWidth, kHeight};
        const RECT row{4, 20, kWidth, 20 + cell};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.PushClip(&c.clip);
        render.DrawString(&row, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 30, nullptr);
        render.PushClip(nullptr);
        render.EndDraw();
        EXPECT_GT(device.CountInk(c.clip), 0) << c.name;
        EXPECT_EQ(device.CountInk(), device.CountInk(c.clip)) << c.name;
    }
}

// Marks stacked far above their letter: ink outside the clip is kept off the bitmap however high
// it reaches, and a clip far above the letter still gets the part of the ink that falls in it.
TEST_F(CQVRenderDWTest, StackedMarksKeepToTheClipWhereverTheyReach)
{
    const int cell = area.GetLineHeight();
    std::wstring zalgo = L"e";
    zalgo.append(40, L'\u0301');
    std::wstring thai;
    for (int i = 0; i < 8; ++i)
        thai += L"\u0E01\u0E34\u0E48\u0E48\u0E48\u0E48";
    const RECT row{4, kHeight - cell - 4, kWidth, kHeight - 4};
    const RECT rowClip{0, row.top, kWidth, row.bottom};
    const RECT farAbove{0, 0, kWidth, row.top - 4 * cell};
    const struct {
        const char* name;
        const std::wstring* text;
        RECT clip;
        bool inked;  // the clip surely gets ink (a clip far above gets it where marks stack)
    } cases[] = {
        {"accents, clip of the row", &zalgo, rowClip, true},
        {"Thai, clip of the row", &thai, rowClip, true},
        {"accents, clip far above the row", &zalgo, farAbove, false},
    };
    for (const auto& c : cases) {
        DibDevice device(kWidth, kHeight);
        const RECT whole{0, 0, kWidth, kHeight};
        // What the marks reach without a clip.
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&row, c.text->c_str(), static_cast<int>(c.text->size()), nullptr);
        render.EndDraw();
        const int free = device.CountInk(c.clip);
        device.Clear();
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.PushClip(&c.clip);
        render.DrawString(&row, c.text->c_str(), static_cast<int>(c.text->size()), nullptr);
        render.PushClip(nullptr);
        render.EndDraw();
        if (c.inked) {
            EXPECT_GT(free, 0) << c.name;
        }
        EXPECT_EQ(free, device.CountInk(c.clip)) << c.name;
        EXPECT_EQ(device.CountInk(), device.CountInk(c.clip)) << c.name;
    }
}

// Glyphs whose ink leaves their cells (a slanted or thickened letter past its advance, marks
// above and below, a colour glyph): a clip holding only the outermost pixels of the ink on one
// side gets exactly those pixels, and a clip holding all but them keeps every one of them off.
// Too small an ink would leave the string undrawn in the first or draw past the second.
TEST_F(CQVRenderDWTest, InkPastTheCellsShowsInAClipOfItsEdgeAndStaysOutOfTheRest)
{
    const struct {
        const char* name;
        int style;  // 1 bold, 2 bold italic, 5 italic
        const wchar_t* text;
    } cases[] = {
        {"italic f", 5, L"ffff"},
        {"italic j", 5, L"jjjj"},
        {"italic W", 5, L"WWWW"},
        {"italic Japanese", 5, L"\u65E5\u672C\u8A9E"},
        {"bold italic f", 2, L"ffff"},
        {"bold W", 1, L"WWWW"},
        {"marks above and below", 0, L"e\u0301\u0301\u0301a\u0327\u0323\u0323"},
        {"colour glyph", 0, L"a\U0001F600"},
    };
    const RECT whole{0, 0, kWidth, kHeight};
    const int cell = area.GetLineHeight();
    const RECT row{40, 40, 40 + 60, 40 + cell};  // the rectangle ends where the fourth cell might
    auto paint = [&](DibDevice& device, int style, const wchar_t* text, const RECT* clip) {
        device.Clear();
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(style);
        if (clip)
            render.PushClip(clip);
        render.DrawString(&row, text, static_cast<int>(wcslen(text)), nullptr);
        if (clip)
            render.PushClip(nullptr);
        render.EndDraw();
    };
    for (const auto& c : cases) {
        DibDevice device(kWidth, kHeight);
        paint(device, c.style, c.text, nullptr);
        const RECT ink = device.InkBox();
        ASSERT_FALSE(IsRectEmpty(&ink)) << c.name;
        const std::vector<uint32_t> free = device.Pixels();
        // Each side's outermost two pixels of ink, and everything but them.
        const struct {
            const char* side;
            RECT edge, rest;
        } sides[] = {
            {"left", RECT{0, 0, ink.left + 2, kHeight}, RECT{ink.left + 2, 0, kWidth, kHeight}},
            {"right", RECT{ink.right - 2, 0, kWidth, kHeight}, RECT{0, 0, ink.right - 2, kHeight}},
            {"top", RECT{0, 0, kWidth, ink.top + 2}, RECT{0, ink.top + 2, kWidth, kHeight}},
            {"bottom", RECT{0, ink.bottom - 2, kWidth, kHeight}, RECT{0, 0, kWidth, ink.bottom - 2}},
        };
        for (const auto& side : sides) {
            for (const RECT* clip : {&side.edge, &side.rest}) {
                paint(device, c.style, c.text, clip);
                const std::vector<uint32_t> clipped = device.Pixels();
                int wrong = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        const POINT at{x, y};
                        const size_t i = static_cast<size_t>(y * kWidth + x);
                        const uint32_t expected = PtInRect(clip, at) ? free[i] : 0xFFFFFFu;
                        wrong += (clipped[i] & 0xFFFFFFu) != (expected & 0xFFFFFFu);
                    }
                EXPECT_EQ(0, wrong) << c.name << ", " << side.side << (clip == &side.edge ? " edge" : " rest");
            }
        }
    }
}

// Every rendering mode a format may name draws text into the bitmap.
TEST(CQVRenderDWModesTest, EveryRenderingModeDraws)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (int mode = 0; mode <= 6; ++mode) {
        QV_DW_PREVIEW_SETTINGS preview;
        preview.renderingMode = mode;
        ModeView view(preview);
        CQVRenderDW& render = view.render;
        EXPECT_GE(render.Attach(nullptr, &view.format), 0) << mode;
        view.Resize(200, 60);
        DibDevice device(200, 60);
        const RECT whole{0, 0, 200, 60};
        const RECT r{0, 10, 200, 40};
        render.BeginDraw(&view.area, &view.format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&r, L"W", 1, nullptr);
        render.EndDraw();
        EXPECT_GT(device.CountInk(), 0) << mode;
        EXPECT_EQ(0u, render.GetFailedRuns()) << mode;
    }
    CoUninitialize();
}

// A view's paint with glyph runs blended from kept coverages looks as the same paint drawn
// through DirectWrite's target, in every rendering mode a format may name: strings of Latin and
// Japanese text in several colours, over a filled row, moved by an origin and cut by a clip.
// Parameters that make the blend linear; each channel within 2 levels, the blend's rounding.
TEST(CQVRenderDWModesTest, ABlendedPaintLooksAsTheTargetDrawsIt)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    constexpr int kW = 420, kH = 110;
    for (int mode = 0; mode <= 6; ++mode) {
        std::vector<uint32_t> pictures[2];
        uint64_t blended[2] = {0, 0};
        for (int blending = 0; blending < 2; ++blending) {
            QV_DW_PREVIEW_SETTINGS preview;
            preview.renderingMode = mode;
            preview.gamma = 1.0f;
            preview.contrast = 0.0f;
            preview.clearTypeLevel = 1.0f;
            ModeView view(preview);
            CQVRenderDW& render = view.render;
            render.SetBlending(blending != 0);
            ASSERT_GE(render.Attach(nullptr, &view.format), 0) << mode;
            view.Resize(kW, kH);
            DibDevice device(kW, kH);
            const RECT whole{0, 0, kW, kH};
            const RECT row{0, 40, kW, 60};
            render.BeginDraw(&view.area, &view.format, device.dc());
            render.FillRectangle(&whole, RGB(255, 255, 255), 255);
            render.FillRectangle(&row, RGB(51, 153, 255), 255);
            render.SetOrigin(3, 1);
            const wchar_t* lines[] = {L"int main(void) { return 0; } // \x65E5\x672C\x8A9E",
                                      L"\x3053\x3093\x306B\x3061\x306F Hello, WAVY fj{}[]@#",
                                      L"\x9078\x629E\x884C selected row 0123456789",
                                      L"\xFF21\xFF22\xFF23 \xFF71\xFF72\xFF73 tab end"};
            const COLORREF colours[] = {RGB(0, 0, 0), RGB(0, 0, 160), RGB(255, 255, 255), RGB(0, 128, 0)};
            for (int i = 0; i < 4; ++i) {
                const RECT r{4, 20 * i + 2, kW, 20 * i + 22};
                render.SelectTextColor(colours[i]);
                render.SelectFont(i == 3 ? 1 : 0);
                const RECT cut{60, 0, 170, kH};
                if (i == 1)
                    render.PushClip(&cut);
                render.DrawString(&r, lines[i], static_cast<int>(wcslen(lines[i])), nullptr);
                if (i == 1)
                    render.PushClip(nullptr);
            }
            render.EndDraw();
            pictures[blending] = device.Pixels();
            blended[blending] = render.GetBlendedRuns();
        }
        EXPECT_EQ(0u, blended[0]) << mode;
        EXPECT_GT(blended[1], 3u) << mode;
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        int wrong = 0, inked = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const uint32_t a = pictures[0][i], b = pictures[1][i];
            inked += (a & 0xFFFFFFu) != 0xFFFFFFu;
            for (int shift = 0; shift < 24; shift += 8)
                wrong += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2;
        }
        EXPECT_GT(inked, 500) << mode;
        EXPECT_EQ(0, wrong) << mode;
    }
    CoUninitialize();
}

TEST_F(CQVRenderDWTest, InvertingClampsToTheTarget)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT wide{0, 0, kWidth * 4, 10};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.InvertRectangle(&wide);
    render.EndDraw();
    EXPECT_EQ(kWidth * 10, device.CountInk(RECT{0, 0, kWidth, 10}));
    EXPECT_EQ(0, device.CountInk(RECT{0, 10, kWidth, kHeight}));
}

TEST_F(CQVRenderDWTest, AnInversionShowsUnderWhatIsDrawnOverItLaterAndWithinItsClip)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT top{0, 0, kWidth, 10}, bottom{0, kHeight - 10, kWidth, kHeight};
    const RECT over{0, 0, 20, 10}, clip{0, 0, kWidth / 2, kHeight};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.InvertRectangle(&top);
    render.FillRectangle(&over, RGB(255, 0, 0), 255);
    render.PushClip(&clip);
    render.InvertRectangle(&bottom);
    render.PushClip(nullptr);
    render.EndDraw();
    auto count = [&](RECT r, COLORREF color) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += GetPixel(device.dc(), x, y) == color;
        return n;
    };
    EXPECT_EQ(20 * 10, count(over, RGB(255, 0, 0)));
    EXPECT_EQ((kWidth - 20) * 10, count(RECT{20, 0, kWidth, 10}, RGB(0, 0, 0)));
    EXPECT_EQ(kWidth / 2 * 10, count(RECT{0, kHeight - 10, kWidth / 2, kHeight}, RGB(0, 0, 0)));
    EXPECT_EQ(0, device.CountInk(RECT{kWidth / 2, kHeight - 10, kWidth, kHeight}));
    EXPECT_EQ(0, device.CountInk(RECT{0, 10, kWidth, kHeight - 10}));
}

TEST_F(CQVRenderDWTest, APaintOfRowsFarApartFillsThemAllAndNothingBetween)
{
    // Two bands of the device, with and without a shifted origin (a paint into a memory DC
    // that stands for part of the window).
    for (int shift : {0, 30}) {
        DibDevice device(kWidth, kHeight);
        SetViewportOrgEx(device.dc(), 0, shift, nullptr);
        HRGN bands = CreateRectRgn(0, 40, kWidth, 50);
        HRGN second = CreateRectRgn(0, 100, kWidth, 110);
        CombineRgn(bands, bands, second, RGN_OR);
        SelectClipRgn(device.dc(), bands);
        DeleteObject(second);
        DeleteObject(bands);
        const RECT all{-100, -100, kWidth + 100, kHeight + 100};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&all, RGB(255, 0, 0), 255);
        render.EndDraw();
        EXPECT_EQ(kWidth * 10, device.CountInk(RECT{0, 40, kWidth, 50})) << shift;
        EXPECT_EQ(kWidth * 10, device.CountInk(RECT{0, 100, kWidth, 110})) << shift;
        EXPECT_EQ(kWidth * 20, device.CountInk()) << shift;
    }
}

TEST_F(CQVRenderDWTest, MarksAndLinesDrawInTheirCells)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.SetAntialias(false);
    render.SelectPen(9);  // dotted
    render.SelectPenColor(RGB(0, 0, 0));
    for (int shape = 0; shape < 3; ++shape)
        render.DrawEolMark(POINT{20 * shape, 0}, shape, 8, 18);
    render.DrawSpaceMark(POINT{60, 0}, 8, 18);
    render.DrawWideSpaceMark(POINT{80, 0}, 16, 18);
    render.DrawControlMark(POINT{100, 0}, 8, 18);
    const POINT points[] = {{120, 2}, {130, 10}, {140, 2}};
    render.DrawPolyline(points, 3);
    render.DrawLine(150, 5, 170, 5);
    const RECT frame{180, 2, 230, 18};
    render.DrawHighlightFrame(&frame);
    render.EndDraw();
    for (int left : {0, 20, 40, 60, 80, 100, 120, 150, 180})
        EXPECT_GT(device.CountInk(RECT{left, 0, left + 20, 20}), 0) << left;
    EXPECT_EQ(0, device.CountInk(RECT{0, 20, kWidth, kHeight}));
}

// A line in a pen of each kind: the dotted kind leaves gaps one pixel long when chosen aliased,
// a pixel and a half antialiased (a period of three pixels: half, whole, none); antialiased, a
// line's ends cover half of their pixels.
TEST_F(CQVRenderDWTest, PensDrawDashesOfTheirLengthAndAntialiasingShadesTheEnds)
{
    const struct {
        const char* name;
        int kind;
        bool antialiasWhenChosen;
        bool antialiasWhenDrawn;
        const char* pixels;  // 9 to 21 of row 5, for a line from 10 to 20
    } cases[] = {
        {"solid, aliased", 2, false, false, "WBBBBBBBBBBWW"},
        {"solid, antialiased", 2, true, true, "WHBBBBBBBBBHW"},
        {"dotted, aliased", 1, false, false, "WBWBWBWBWBWWW"},
        {"dotted, antialiased", 1, true, true, "WHBWHBWHBWHHW"},
        // The dashes are the ones of when the pen was chosen.
        {"dotted chosen antialiased, drawn aliased", 1, true, false, "WBBWBBWBBWBWW"},
    };
    for (const auto& c : cases) {
        CQVRenderDW fresh;
        ASSERT_GE(fresh.Attach(nullptr, &format), 0);
        fresh.Resize(kWidth, kHeight);
        DibDevice device(kWidth, kHeight);
        const RECT whole{0, 0, kWidth, kHeight};
        fresh.BeginDraw(&area, &format, device.dc());
        fresh.FillRectangle(&whole, RGB(255, 255, 255), 255);
        fresh.SetAntialias(c.antialiasWhenChosen);
        fresh.SelectPen(c.kind);
        fresh.SelectPenColor(RGB(0, 0, 0));
        fresh.SetAntialias(c.antialiasWhenDrawn);
        fresh.DrawLine(10, 5, 20, 5);
        fresh.EndDraw();
        std::string row;
        for (int x = 9; x <= 21; ++x) {
            const COLORREF p = GetPixel(device.dc(), x, 5);
            row += p == RGB(255, 255, 255) ? 'W' : p == RGB(0, 0, 0) ? 'B' : p == RGB(128, 128, 128) ? 'H' : '?';
        }
        EXPECT_EQ(c.pixels, row) << c.name;
        EXPECT_EQ(device.CountInk(RECT{9, 5, 22, 6}), device.CountInk()) << c.name;
    }
}

// Marks drawn aliased take only the pen's colour; antialiased, their slanted barbs shade the
// pixels they cross, and the mark stays in its cell.
TEST_F(CQVRenderDWTest, AntialiasingShadesTheEdgesOfMarks)
{
    for (bool antialias : {false, true}) {
        DibDevice device(kWidth, kHeight);
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SetAntialias(antialias);
        render.SelectPen(0);
        render.SelectPenColor(RGB(0, 0, 0));
        render.DrawEolMark(POINT{20, 10}, 0, 12, 20);
        render.EndDraw();
        int shaded = 0;
        for (uint32_t p : device.Pixels())
            shaded += (p & 0xFFFFFFu) != 0xFFFFFFu && (p & 0xFFFFFFu) != 0;
        if (antialias)
            EXPECT_GT(shaded, 4);
        else
            EXPECT_EQ(0, shaded);
        EXPECT_GT(device.CountInk(RECT{20, 10, 32, 30}), 10) << antialias;
        EXPECT_EQ(device.CountInk(RECT{19, 10, 33, 31}), device.CountInk()) << antialias;
    }
}

// One mark drawn in one paint with pens of every kind of stroke, each twice: a mark looks the
// same wherever it goes with the same pen, and as its own pen draws it whatever came before.
// (Each dotted pen follows a solid one: a dotted pen keeps the dashes it was first chosen with.)
TEST_F(CQVRenderDWTest, AMarkLooksAsItsOwnPenDrawsItWhereverItGoes)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const struct {
        int kind;
        bool antialias;
    } pens[] = {{9, false}, {6, false}, {9, true}, {6, true}};  // dotted and solid kinds
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    for (int twice = 0; twice < 2; ++twice) {
        for (int i = 0; i < 4; ++i) {
            render.SetAntialias(pens[i].antialias);
            render.SelectPen(pens[i].kind);
            render.SelectPenColor(RGB(0, 0, 0));
            render.DrawWideSpaceMark(POINT{30 * i, 40 * twice}, 16, 18);
        }
    }
    render.EndDraw();
    auto block = [&](int i, int twice) {
        std::vector<COLORREF> pixels;
        for (int y = 40 * twice; y < 40 * twice + 20; ++y)
            for (int x = 30 * i; x < 30 * i + 20; ++x)
                pixels.push_back(GetPixel(device.dc(), x, y));
        return pixels;
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block(i, 0), block(i, 1)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(block(i, 0), block(j, 0)) << i << " " << j;
    }
}

// Lines and marks keep to the clip and move with the origin, as fills do.
TEST_F(CQVRenderDWTest, StrokesHonourTheClipAndTheOrigin)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT left{0, 0, kWidth / 2, kHeight};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.SetOrigin(10, 0);
    render.PushClip(&left);
    render.SelectPen(2);
    render.SelectPenColor(RGB(0, 0, 0));
    render.SetAntialias(true);
    render.DrawLine(-50, 20, kWidth + 50, 20);
    const POINT zigzag[] = {{-30, 40}, {kWidth, 60}, {-30, 80}};
    render.DrawPolyline(zigzag, 3);
    render.DrawControlMark(POINT{kWidth / 2 - 4, 90}, 8, 18);
    render.PushClip(nullptr);
    render.EndDraw();
    EXPECT_EQ(0, device.CountInk(RECT{0, 0, 10, kHeight}));
    EXPECT_EQ(0, device.CountInk(RECT{kWidth / 2 + 10, 0, kWidth, kHeight}));
    EXPECT_EQ(kWidth / 2, device.CountInk(RECT{10, 20, kWidth / 2 + 10, 21}));
    EXPECT_GT(device.CountInk(RECT{10, 40, kWidth / 2 + 10, 80}), kWidth / 2);
    EXPECT_GT(device.CountInk(RECT{kWidth / 2 + 6, 90, kWidth / 2 + 10, 110}), 0);
}

// The highlight frame: a square frame one pixel wide in RGB(152, 181, 226), inside it rows that
// run from RGB(240, 245, 255) at the top to RGB(185, 205, 230) at the bottom, each row one colour.
TEST_F(CQVRenderDWTest, TheHighlightFrameIsAGradientInASquareFrame)
{
    DibDevice device(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    const RECT frame{20, 10, 60, 30};
    render.BeginDraw(&area, &format, device.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.SetOrigin(5, 0);
    render.DrawHighlightFrame(&frame);
    render.EndDraw();
    const RECT at{25, 10, 65, 30};
    EXPECT_EQ((at.right - at.left) * (at.bottom - at.top), device.CountInk(at));
    EXPECT_EQ(device.CountInk(at), device.CountInk());
    const COLORREF edge = RGB(152, 181, 226);
    for (int x = at.left; x < at.right; ++x) {
        EXPECT_EQ(edge, GetPixel(device.dc(), x, at.top)) << x;
        EXPECT_EQ(edge, GetPixel(device.dc(), x, at.bottom - 1)) << x;
    }
    for (int y = at.top; y < at.bottom; ++y) {
        EXPECT_EQ(edge, GetPixel(device.dc(), at.left, y)) << y;
        EXPECT_EQ(edge, GetPixel(device.dc(), at.right - 1, y)) << y;
    }
    auto close = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 3;
    };
    EXPECT_TRUE(close(RGB(240, 245, 255), GetPixel(device.dc(), at.left + 1, at.top + 1)));
    EXPECT_TRUE(close(RGB(185, 205, 230), GetPixel(device.dc(), at.left + 1, at.bottom - 2)));
    COLORREF above = GetPixel(device.dc(), at.left + 1, at.top + 1);
    for (int y = at.top + 1; y < at.bottom - 1; ++y) {
        const COLORREF row = GetPixel(device.dc(), at.left + 1, y);
        for (int x = at.left + 2; x < at.right - 1; ++x)
            EXPECT_EQ(row, GetPixel(device.dc(), x, y)) << x << "," << y;
        EXPECT_LE(GetRValue(row), GetRValue(above)) << y;
        EXPECT_LE(GetGValue(row), GetGValue(above)) << y;
        EXPECT_LE(GetBValue(row), GetBValue(above)) << y;
        above = row;
    }
    EXPECT_NE(GetPixel(device.dc(), at.left + 1, at.top + 1), GetPixel(device.dc(), at.left + 1, at.bottom - 2));
}

// Text in black on white into the device, through one paint of the render object.
void PaintText(CQVRenderDW& render, CQVDocumentArea& area, CQVFormat& format, HDC dc, RECT text, SIZE size)
{
    const RECT whole{0, 0, size.cx, size.cy};
    render.BeginDraw(&area, &format, dc);
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    render.DrawString(&text, L"\u65E5\u672Cab", 4, nullptr);
    render.EndDraw();
}

TEST_F(CQVRenderDWTest, ViewsOfOneThreadTakeTurnsOnItsTargetAndEachShowsItsOwnPaint)
{
    // A second, larger view grows what the thread draws into between two paints of the first;
    // the first view's brush, chosen before, must still draw.
    CQVRenderDW other;
    ASSERT_GE(other.Attach(nullptr, &format), 0);
    other.Resize(kWidth * 3, kHeight * 3);
    DibDevice mine(kWidth, kHeight), theirs(kWidth * 3, kHeight * 3);
    const RECT row{4, 4, kWidth, 30};
    PaintText(render, area, format, mine.dc(), row, SIZE{kWidth, kHeight});
    const int ink = mine.CountInk();
    EXPECT_GT(ink, 20);
    const RECT all{0, 0, kWidth * 3, kHeight * 3};
    other.BeginDraw(&area, &format, theirs.dc());
    other.FillRectangle(&all, RGB(255, 0, 0), 255);
    other.EndDraw();
    EXPECT_EQ(kWidth * kHeight * 9, theirs.CountInk());
    mine.Clear();
    PaintText(render, area, format, mine.dc(), row, SIZE{kWidth, kHeight});
    // The same text, and nothing of the other view's red.
    EXPECT_EQ(ink, mine.CountInk());

    // A paint that starts while another is open on the thread's target draws nothing (it is
    // asked for again) and leaves the open one whole, even when it would need a larger target.
    theirs.Clear();
    mine.Clear();
    other.Resize(kWidth * 4, kHeight * 4);
    const RECT whole{0, 0, kWidth, kHeight};
    render.BeginDraw(&area, &format, mine.dc());
    render.FillRectangle(&whole, RGB(255, 255, 255), 255);
    other.BeginDraw(&area, &format, theirs.dc());
    other.FillRectangle(&all, RGB(255, 0, 0), 255);
    other.EndDraw();
    render.SelectTextColor(RGB(0, 0, 0));
    render.SelectFont(0);
    render.DrawString(&row, L"\u65E5\u672Cab", 4, nullptr);
    render.EndDraw();
    EXPECT_EQ(0, theirs.CountInk());
    EXPECT_EQ(ink, mine.CountInk());
}

TEST_F(CQVRenderDWTest, APaintOfABandDrawsTheTextInTheBand)
{
    DibDevice device(kWidth, kHeight);
    // The band is the lower half: the row in it shows, whatever the origin.
    IntersectClipRect(device.dc(), 0, kHeight / 2, kWidth, kHeight);
    for (int originY : {0, -20}) {
        device.Clear();
        const RECT row{4, kHeight / 2 + 10 - originY, kWidth, kHeight / 2 + 30 - originY};
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.SetOrigin(0, originY);
        render.DrawString(&row, L"\u65E5\u672Cab", 4, nullptr);
        render.EndDraw();
        EXPECT_GT(device.CountInk(RECT{0, kHeight / 2, kWidth, kHeight}), 20) << originY;
        EXPECT_EQ(0, device.CountInk(RECT{0, 0, kWidth, kHeight / 2})) << originY;
    }
}

TEST_F(CQVRenderDWTest, APaintOfOneRowKeepsWhatTheRowBelowDrawsIntoIt)
{
    // Marks stacked on a letter reach up out of their row; a paint of the row above alone (as
    // when a key is typed there) draws them again over its background, as a whole paint does.
    wcscpy(format.GetRecord().Font.lfFaceName, L"Tahoma");
    format.RebuildParserData();
    area.UpdateCharSize();
    const int cell = area.GetLineHeight();
    const int band = kHeight / 2;
    const RECT below{4, band, kWidth, band + cell};
    const wchar_t* text = L"A\u0301\u0308\u0301\u0308\u0301\u0308\u0301 \u00C5\u0301\u0308\u0301\u0308";
    auto paint = [&](HDC dc) {
        const RECT whole{0, 0, kWidth, kHeight};
        render.BeginDraw(&area, &format, dc);
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&below, text, static_cast<int>(wcslen(text)), nullptr);
        render.EndDraw();
    };
    const RECT above{0, band - cell, kWidth, band};
    DibDevice whole(kWidth, kHeight), row(kWidth, kHeight);
    paint(whole.dc());
    const int ink = whole.CountInk(above);
    ASSERT_GT(ink, 0) << "the marks do not reach the row above with this font";
    IntersectClipRect(row.dc(), above.left, above.top, above.right, above.bottom);
    paint(row.dc());
    EXPECT_EQ(ink, row.CountInk(above));
}

// Paints text count times with a render object of the calling thread's own; inked counts the
// paints that showed it.
void PaintOnThisThread(int count, int* inked)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CQVFormat format{-1};
        CQVDocument document;
        CQVDocumentArea area{&document};
        document.AddArea(&area);
        document.SetFormat(&format);
        CQVRenderDW render;
        area.SetRender(&render);
        if (render.Attach(nullptr, &format) >= 0) {
            render.Resize(200, 60);
            area.UpdateCharSize();
            DibDevice device(200, 60);
            for (int i = 0; i < count; ++i) {
                device.Clear();
                PaintText(render, area, format, device.dc(), RECT{2, 2, 200, 24}, SIZE{200, 60});
                *inked += device.CountInk() > 20;
            }
        }
        area.SetRender(nullptr);
        document.RemoveArea(&area);
    }
    CoUninitialize();
}

TEST(CQVRenderDWThreadsTest, FrameThreadsPaintAtTheSameTime)
{
    // Views live on several frame threads; each thread paints on its own while the others do.
    constexpr int kPaints = 40;
    int inked[3] = {0, 0, 0};
    std::thread first(PaintOnThisThread, kPaints, &inked[0]);
    std::thread second(PaintOnThisThread, kPaints, &inked[1]);
    PaintOnThisThread(kPaints, &inked[2]);
    first.join();
    second.join();
    for (int count : inked)
        EXPECT_EQ(kPaints, count);
}

// Views of two threads attach and paint beside a preload, and the preload's end waits for its
// thread; a preload whose thread cannot start leaves the program running without one. Only a smoke
// test of the read-ahead: earlier tests in the process have usually read the fonts already, so no
// race on the look-up lock is forced.
TEST(CQVRenderDWThreadsTest, ViewsPaintBesideAFontPreloadThatRunsOrCannotStart)
{
    for (bool failStart : {false, true}) {
        SCOPED_TRACE(failStart ? "no thread" : "thread");
        constexpr int kPaints = 10;
        int inked[2] = {0, 0};
        {
            CQVDWFontPreload preload(failStart);
            EXPECT_EQ(!failStart, preload.IsRunning());
            std::thread other(PaintOnThisThread, kPaints, &inked[0]);
            PaintOnThisThread(kPaints, &inked[1]);
            other.join();
        }
        for (int count : inked)
            EXPECT_EQ(kPaints, count);
    }
}

TEST_F(CQVRenderDWTest, TextWithoutAFormatIsLoggedOnceAndSkipped)
{
    const std::wstring folder = GetSettingsFolder();
    CreateDirectoryW(folder.substr(0, folder.rfind(L'\\', folder.size() - 2)).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    auto count = [] { return CountInLog("CQVRenderDW::DrawString"); };
    // The run's first line starts the log afresh; count from after it.
    WriteLogLine(L"CQVRenderDWTest");
    const int before = count();
    DibDevice device(kWidth, kHeight);
    const RECT r{0, 0, kWidth, 20};
    const RECT whole{0, 0, kWidth, kHeight};
    for (int paint = 0; paint < 2; ++paint) {
        render.BeginDraw(&area, nullptr, device.dc());
        render.FillRectangle(&whole, RGB(255, 255, 255), 255);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        render.DrawString(&r, L"abc", 3, nullptr);
        render.EndDraw();
    }
    EXPECT_EQ(before + 1, count());
    EXPECT_EQ(0, device.CountInk());
}

// ---- Failures ----------------------------------------------------------------------------------

using CQVRenderDWFaultTest = DWScene;

TEST_F(CQVRenderDWFaultTest, AttachFailsForEachMissingPieceAndNothingElseDoes)
{
    for (uint32_t fault : {QV_DW_FAULT_TARGET, QV_DW_FAULT_FACTORY2, QV_DW_FAULT_PARAMS2}) {
        ScopedFaults faults(fault);
        CQVRenderDW render;
        EXPECT_LT(render.Attach(nullptr, &format), 0) << fault;
        // Whatever the view still calls finds no null.
        area.SetRender(&render);
        render.Resize(100, 40);
        render.GetCharCellSize(&area);
        render.BeginDraw(&area, &format, nullptr);
        render.SelectTextColor(RGB(0, 0, 0));
        render.SelectFont(0);
        const RECT r{0, 0, 100, 20};
        render.PushClip(&r);
        render.FillRectangle(&r, RGB(0, 0, 0), 128);
        render.DrawString(&r, L"abc", 3, nullptr);
        render.InvertRectangle(&r);
        render.DrawEolMark(POINT{0, 0}, 0, 8, 16);
        render.EndDraw();
        render.MeasureChar(L"a", 1);
        area.SetRender(nullptr);
    }
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(CQVRenderDWFaultTest, ALostTargetIsMadeAgainAndTheWindowPaintedAgain)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoRenderDWTestWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    {
        CQVRenderDW render;
        area.SetRender(&render);
        ASSERT_GE(render.Attach(window, &format), 0);
        EXPECT_EQ(200, render.GetSize().cx);
        area.UpdateCharSize();
        DibDevice device(200, 60);
        const RECT r{0, 0, 200, 20};
        auto paint = [&] {
            device.Clear();
            render.BeginDraw(&area, &format, device.dc());
            const RECT whole{0, 0, 200, 60};
            render.FillRectangle(&whole, RGB(255, 255, 255), 255);
            render.SelectTextColor(RGB(0, 0, 0));
            render.SelectFont(0);
            render.DrawString(&r, L"\u65E5\u672C", 2, nullptr);
            render.EndDraw();
        };
        ValidateRect(window, nullptr);
        {
            ScopedFaults faults(QV_DW_FAULT_LOST);
            paint();
        }
        EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
        paint();
        EXPECT_GT(device.CountInk(), 0);
        area.SetRender(nullptr);
    }
    DestroyWindow(window);
}

// A pass that finds no target and cannot draw with GDI either draws nothing: the window is
// painted again whole, as it still shows the older picture (with an older caret place). A
// target that cannot be made at all does not keep the window painting.
TEST_F(CQVRenderDWFaultTest, APassWithoutATargetPaintsTheWindowAgainOnce)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoRenderDWTestWindow2";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    {
        CQVRenderDW render;
        area.SetRender(&render);
        ASSERT_GE(render.Attach(window, &format), 0);
        area.UpdateCharSize();
        DibDevice device(200, 60);
        auto paint = [&] {
            render.BeginDraw(&area, &format, device.dc());
            const RECT whole{0, 0, 200, 60};
            render.FillRectangle(&whole, RGB(255, 255, 255), 255);
            render.EndDraw();
        };
        paint();
        ValidateRect(window, nullptr);
        {
            ScopedFaults faults(QV_DW_FAULT_TARGET | QV_DW_FAULT_NO_GDI);
            paint();
            EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "the window kept a picture nothing drew";
            ValidateRect(window, nullptr);
            paint();
            EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "a target that cannot be made keeps painting";
        }
        paint();
        ValidateRect(window, nullptr);
        {
            ScopedFaults faults(QV_DW_FAULT_TARGET | QV_DW_FAULT_NO_GDI);
            paint();
            EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "a failure after a working pass again";
        }
        area.SetRender(nullptr);
    }
    DestroyWindow(window);
}

// A paint that finds no target, or a target that cannot grow to the view, is drawn with GDI
// instead: the device shows the fill, the text and the marks, and the window needs no second
// paint; the next paint with a target draws with DirectWrite again.
TEST_F(CQVRenderDWFaultTest, APaintWithoutATargetIsDrawnWithGDI)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoRenderDWTestWindow3";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    const COLORREF grey = RGB(200, 200, 200);
    // Pixels of the rectangle that pass the test.
    auto count = [](HDC dc, RECT r, auto test) {
        GdiFlush();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += test(GetPixel(dc, x, y));
        return n;
    };
    auto isGrey = [](COLORREF c) { return c == RGB(200, 200, 200); };
    auto isDark = [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; };
    auto isMark = [](COLORREF c) { return c != RGB(200, 200, 200) && c != RGB(255, 255, 255); };
    for (uint32_t fault : {QV_DW_FAULT_TARGET, QV_DW_FAULT_GROW}) {
        CQVRenderDW render;
        area.SetRender(&render);
        ASSERT_GE(render.Attach(window, &format), 0);
        area.UpdateCharSize();
        DibDevice device(200, 60);
        auto paint = [&] {
            device.Clear();
            render.BeginDraw(&area, &format, device.dc());
            const RECT whole{0, 0, 200, 60};
            render.FillRectangle(&whole, grey, 255);
            render.SelectTextColor(RGB(0, 0, 0));
            render.SelectFont(0);
            const RECT r{2, 2, 200, 24};
            render.DrawString(&r, L"\u65E5\u672Cab", 4, nullptr);
            render.SelectPen(0);
            render.DrawEolMark(POINT{150, 30}, 0, 8, 16);
            render.EndDraw();
        };
        paint();
        const int text = count(device.dc(), RECT{0, 0, 140, 30}, isDark);
        ASSERT_GT(text, 10) << fault;
        ValidateRect(window, nullptr);
        {
            ScopedFaults faults(fault);
            if (fault == QV_DW_FAULT_GROW)
                render.Resize(400, 300);
            paint();
        }
        EXPECT_GT(count(device.dc(), RECT{0, 30, 140, 60}, isGrey), 1000) << fault;
        EXPECT_GT(count(device.dc(), RECT{0, 0, 140, 30}, isDark), 10) << fault;
        EXPECT_GT(count(device.dc(), RECT{150, 30, 160, 46}, isMark), 0) << fault;
        EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << fault;
        render.Resize(200, 60);
        paint();
        EXPECT_EQ(text, count(device.dc(), RECT{0, 0, 140, 30}, isDark)) << fault;
        area.SetRender(nullptr);
    }
    DestroyWindow(window);
}

// A glyph run DirectWrite refuses to draw is counted and logged once; the paint goes on.
TEST_F(CQVRenderDWFaultTest, ARefusedGlyphRunIsCountedAndLogged)
{
    CQVRenderDW render;
    area.SetRender(&render);
    ASSERT_GE(render.Attach(nullptr, &format), 0);
    render.Resize(200, 60);
    area.UpdateCharSize();
    WriteLogLine(L"CQVRenderDWTest");
    const int before = CountInLog("glyph run");
    DibDevice device(200, 60);
    for (int paint = 0; paint < 2; ++paint) {
        ScopedFaults faults(QV_DW_FAULT_RUN);
        PaintText(render, area, format, device.dc(), RECT{2, 2, 200, 24}, SIZE{200, 60});
    }
    EXPECT_GE(render.GetFailedRuns(), 2u);
    EXPECT_EQ(before + 1, CountInLog("glyph run"));
    area.SetRender(nullptr);
}

// A target that cannot grow for a bigger view keeps the one it has while GDI paints, and the
// failure is logged once.
TEST_F(CQVRenderDWFaultTest, ATargetThatCannotGrowKeepsPaintingAndIsLogged)
{
    CQVRenderDW render;
    area.SetRender(&render);
    ASSERT_GE(render.Attach(nullptr, &format), 0);
    render.Resize(200, 60);
    area.UpdateCharSize();
    DibDevice device(200, 60);
    PaintText(render, area, format, device.dc(), RECT{2, 2, 200, 24}, SIZE{200, 60});
    ASSERT_GT(device.CountInk(), 20);
    WriteLogLine(L"CQVRenderDWTest");
    const int before = CountInLog("cannot grow");
    {
        ScopedFaults faults(QV_DW_FAULT_GROW);
        // No memory for a bitmap this big: GDI's back buffer cannot be had either.
        render.Resize(20000, 20000);
        const unsigned failed = render.GetFailedGrows();
        for (int paint = 0; paint < 3; ++paint) {
            device.Clear();
            PaintText(render, area, format, device.dc(), RECT{2, 2, 200, 24}, SIZE{200, 60});
            EXPECT_GT(device.CountInk(), 20) << paint;
        }
        // Tried once for the size, not on every paint; a new size is tried again.
        EXPECT_EQ(failed + 1, render.GetFailedGrows());
        render.Resize(3000, 3000);
        PaintText(render, area, format, device.dc(), RECT{2, 2, 200, 24}, SIZE{200, 60});
        EXPECT_EQ(failed + 2, render.GetFailedGrows());
    }
    EXPECT_EQ(before + 1, CountInLog("cannot grow"));
    area.SetRender(nullptr);
}

// A thread's target let go for the last time on another thread frees its bitmaps there.
TEST(CQVDWThreadTargetTest, TheLastReleaseOnAnotherThreadFreesTheBitmaps)
{
    CQVDWThreadTarget* target = nullptr;
    HDC dc = nullptr, keep = nullptr;
    std::thread owner([&] {
        target = CQVDWThreadTarget::Acquire();
        if (SUCCEEDED(target->Ensure(GetSharedDWFactories().dwrite, SIZE{300, 200}))) {
            dc = target->GetDC();
            keep = target->GetKeepDC(SIZE{100, 100});
        }
    });
    owner.join();
    ASSERT_TRUE(dc && keep);
    EXPECT_NE(0u, GetObjectType(dc));
    EXPECT_NE(0u, GetObjectType(keep));
    target->Release();
    EXPECT_EQ(0u, GetObjectType(dc));
    EXPECT_EQ(0u, GetObjectType(keep));
}

// ---- Glyph runs on the grid ----------------------------------------------------------------------

TEST(CQVGlyphRunCopyTest, GridAdvancesPerCluster)
{
    struct Case {
        const wchar_t* text;
        std::vector<float> natural;  // per glyph
        std::vector<UINT16> clusters;  // per unit; empty: no description
        std::vector<int> grid;         // per unit
        std::vector<float> expected;
    };
    const Case cases[] = {
        // A precomposed glyph for e and its accent.
        {L"e\u0301f", {8.25f, 8.25f}, {0, 0, 1}, {8, 0, 8}, {8, 8}},
        // Base and mark as glyphs of their own: the mark takes up the difference.
        {L"e\u0301f", {8.25f, 0.0f, 8.25f}, {0, 0, 2}, {8, 0, 8}, {8.25f, -0.25f, 8}},
        // A pair in one glyph, then two letters.
        {L"\U00020BB7ab", {16.5f, 8.25f, 8.25f}, {0, 0, 1, 2}, {18, 0, 9, 9}, {18, 9, 9}},
        // Without clusters the mark is stepped over.
        {L"e\u0301f", {8.25f, 8.25f}, {}, {8, 0, 8}, {8, 8}},
    };
    for (const Case& c : cases) {
        std::vector<UINT16> glyphs(c.natural.size());
        DWRITE_GLYPH_RUN run{};
        run.glyphCount = static_cast<UINT32>(glyphs.size());
        run.glyphIndices = glyphs.data();
        run.glyphAdvances = c.natural.data();
        DWRITE_GLYPH_RUN_DESCRIPTION description{};
        description.string = c.text;
        description.stringLength = static_cast<UINT32>(wcslen(c.text));
        description.clusterMap = c.clusters.data();
        const int length = static_cast<int>(wcslen(c.text));
        CQVGlyphRunCopy copy(run, c.clusters.empty() ? nullptr : &description, c.grid.data(), c.text, length);
        EXPECT_EQ(c.expected, copy.GetAdvances()) << c.natural.size();
        float sum = 0;
        for (float a : c.expected)
            sum += a;
        EXPECT_FLOAT_EQ(sum, copy.GetAdvanceSum());
        EXPECT_EQ(copy.GetAdvances().data(), copy.GetRun().glyphAdvances);
    }
}

TEST(CQVGlyphRunCopyTest, WithoutGridAdvancesTheNaturalOnesStay)
{
    const std::vector<float> natural{8.25f, 16.5f};
    std::vector<UINT16> glyphs(2);
    DWRITE_GLYPH_RUN run{};
    run.glyphCount = 2;
    run.glyphIndices = glyphs.data();
    run.glyphAdvances = natural.data();
    CQVGlyphRunCopy copy(run, nullptr, nullptr, L"a\u3042", 2);
    EXPECT_EQ(natural, copy.GetAdvances());
}

TEST(CeilPixelsTest, AThousandthIsNoPixel)
{
    const std::pair<float, int> cases[] = {{8.0f, 8}, {8.0005f, 8}, {8.25f, 9}, {16.5f, 17}, {0.0f, 0}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(expected, CeilPixels(value)) << value;
}
}  // namespace
