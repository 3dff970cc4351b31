// Shared GDI handles and the character widths of shared fonts.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>
#include "layout/CQVGdiCache.h"

namespace {

LOGFONTW JapaneseMonospace()
{
    LOGFONTW font{};
    font.lfHeight = -16;
    font.lfCharSet = SHIFTJIS_CHARSET;
    wcscpy(font.lfFaceName, L"ＭＳ ゴシック");
    return font;
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"VemoGdiCacheTest\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return path;
}

}  // namespace

TEST(CQVGdiCache, SharesOneFontPerDescriptionUntilTheLastRelease)
{
    CQVGdiCache cache;
    LOGFONTW description = JapaneseMonospace();
    HFONT first = cache.GetFont(description);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.GetFont(description), first);

    // A byte after the face name's terminator makes another description.
    LOGFONTW other = description;
    other.lfFaceName[LF_FACESIZE - 1] = L'x';
    HFONT second = cache.GetFont(other);
    EXPECT_NE(second, first);

    cache.ReleaseFont(nullptr);
    cache.ReleaseFont(reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));   // unknown: ignored
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));

    cache.ReleaseFont(first);
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));   // one reference left
    cache.ReleaseFont(first);
    EXPECT_EQ(GetObjectType(first), 0u);                               // deleted
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_FONT));
    cache.ReleaseFont(second);
}

TEST(CQVGdiCache, SharesIconsByExtensionAndCursorsByNumber)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CQVGdiCache cache;
    HICON lower = cache.GetFileIcon(TempFile(L"a.txt"));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(cache.GetFileIcon(TempFile(L"B.TXT")), lower);
    HICON bare = cache.GetFileIcon(TempFile(L"Makefile"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(cache.GetFileIcon(TempFile(L"README")), bare);
    cache.ReleaseIcon(lower);
    cache.ReleaseIcon(lower);
    cache.ReleaseIcon(bare);
    cache.ReleaseIcon(bare);

    HCURSOR arrow = cache.GetCursor(1);
    EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(cache.GetCursor(1), arrow);
    EXPECT_EQ(cache.GetCursor(0), LoadCursorW(nullptr, IDC_IBEAM));
    EXPECT_EQ(cache.GetCursor(11), nullptr);
    EXPECT_EQ(cache.GetCursor(-1), nullptr);
    cache.ReleaseCursor(arrow);
    cache.ReleaseCursor(arrow);
    // The system's shared arrow is still usable after the last release.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(SetCursor(arrow), reinterpret_cast<HCURSOR>(-1));

    EXPECT_EQ(cache.GetMenu(65000), nullptr);   // no such resource
    CoUninitialize();
}

TEST(CQVCharWidthCache, WidthsOfAJapaneseMonospaceFont)
{
    CQVGdiCache cache;
    HFONT font = cache.GetFont(JapaneseMonospace());
    ASSERT_NE(font, nullptr);
    CQVCharWidthCache* widths = cache.GetCharWidthCache(nullptr, font);
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(cache.GetCharWidthCache(nullptr, font), widths);

    auto width = [&](const wchar_t* text) { return widths->GetWidth(nullptr, font, text, wcslen(text)); };
    int cell = width(L"a");
    ASSERT_GT(cell, 0);
    struct Case {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"x", cell},
        {L"\t", cell},           // a tab measures as "x"
        {L"\x01", cell},         // a control character as the blank
        {L"\x3042", 2 * cell},   // hiragana: the flat array
        {L"\x3042", 2 * cell},   // and again from the cache
        {L"\x6F22", 2 * cell},   // a kanji: the map
        {L"\xFF71", cell},       // half-width katakana
        {L"\xDE00", 0},          // the low half of a pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(width(c.text), c.expected) << std::hex << static_cast<int>(c.text[0]);
    EXPECT_GT(width(L"\xD83D\xDE00\n"), 0);   // the pair is measured at its high half

    // A caller's device context with the font selected gives the same answers.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    CQVCharWidthCache direct(dc, font);
    EXPECT_EQ(direct.GetWidth(dc, font, L"\x3044", 1), 2 * cell);
    EXPECT_EQ(direct.GetWidth(dc, font, L"a", 1), cell);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    cache.ReleaseFont(font);
}

// A high surrogate that ends the text handed over is measured alone: the unit after it belongs to
// no one (here it lies on a page no one may read).
TEST(CQVCharWidthCache, AHighSurrogateThatEndsTheTextIsMeasuredAlone)
{
    CQVGdiCache cache;
    HFONT font = cache.GetFont(JapaneseMonospace());
    ASSERT_NE(font, nullptr);
    CQVCharWidthCache* widths = cache.GetCharWidthCache(nullptr, font);
    auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    wchar_t* last = reinterpret_cast<wchar_t*>(pages + 4096) - 1;
    *last = 0xD83D;
    const wchar_t pair[] = {0xD83D, 0xDE00};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(dc, font);
    SIZE alone{}, both{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, pair, 1, &alone));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, pair, 2, &both));
    SelectObject(dc, before);
    DeleteDC(dc);
    EXPECT_EQ(widths->GetWidth(nullptr, font, last, 1), alone.cx);
    EXPECT_EQ(widths->GetWidth(nullptr, font, pair, 2), both.cx);
    VirtualFree(pages, 0, MEM_RELEASE);
    cache.ReleaseFont(font);
}

TEST(CQVCharWidthCache, KeepsNoWidthMeasuredWithoutTheFont)
{
    // A font that cannot be selected leaves the screen's own font in place: whatever is answered
    // then, the widths kept are those of the cache's font.
    CQVGdiCache cache;
    LOGFONTW description = JapaneseMonospace();
    HFONT font = cache.GetFont(description);
    ASSERT_NE(font, nullptr);
    HFONT gone = CreateFontIndirectW(&description);
    ASSERT_TRUE(DeleteObject(gone));
    CQVCharWidthCache* widths = cache.GetCharWidthCache(nullptr, font);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    ASSERT_NE(old, nullptr);
    for (const wchar_t* text : {L"\x4E8C", L"\xFF71", L"\x00E9", L"\x03B1", L"\x2500"}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text, 1, &size));
        widths->GetWidth(nullptr, gone, text, 1);
        EXPECT_EQ(widths->GetWidth(nullptr, font, text, 1), size.cx) << std::hex << static_cast<int>(text[0]);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    cache.ReleaseFont(font);
}

TEST(CQVCharWidthCache, SharedByPaintingThreads)
{
    // Frames on different UI threads lay out text in the same shared font at the same time:
    // some meet characters for the first time while others read those already measured.
    CQVGdiCache cache;
    HFONT font = cache.GetFont(JapaneseMonospace());
    ASSERT_NE(font, nullptr);
    CQVCharWidthCache* widths = cache.GetCharWidthCache(nullptr, font);
    const int cell = widths->GetWidth(nullptr, font, L"a", 1);
    ASSERT_GT(cell, 0);
    const wchar_t seen[] = {0x4E00, 0};
    ASSERT_EQ(widths->GetWidth(nullptr, font, seen, 1), 2 * cell);

    // A kanji the font lacks measures as the system's fallback decides (a linked font, the
    // missing glyph), which no font promises to be two cells; there the cache must answer what
    // the device context itself measures. Every kanji the font has is two cells wide.
    constexpr int kMeasuring = 4;
    constexpr int kChars = 20000;  // kanji after U+4E00, dealt out to the measuring threads
    std::vector<bool> present(kChars + 1);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        ASSERT_NE(old, nullptr);
        std::vector<wchar_t> text(kChars + 1);
        std::vector<WORD> glyphs(kChars + 1);
        for (int i = 0; i <= kChars; ++i)
            text[i] = static_cast<wchar_t>(0x4E00 + i);
        ASSERT_EQ(GetGlyphIndicesW(dc, text.data(), kChars + 1, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
                  static_cast<DWORD>(kChars + 1));
        for (int i = 0; i <= kChars; ++i)
            present[i] = glyphs[i] != 0xFFFF;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    ASSERT_TRUE(present[0]);

    std::atomic<int> wrong{0};
    std::atomic<int> unselected{0};
    std::atomic<int> measuring{kMeasuring};
    std::vector<std::thread> threads;
    for (int t = 0; t < kMeasuring; ++t) {
        threads.emplace_back([&, t] {
            // Each painting thread measures with its own device context.
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            if (!old)
                ++unselected;
            for (int i = 1 + t; old && i <= kChars; i += kMeasuring) {
                const wchar_t text[] = {static_cast<wchar_t>(0x4E00 + i), 0};
                int expected = 2 * cell;
                SIZE size{};
                if (!present[i])
                    expected = GetTextExtentPoint32W(dc, text, 1, &size) ? size.cx : -1;
                if (widths->GetWidth(dc, font, text, 1) != expected)
                    ++wrong;
            }
            if (old)
                SelectObject(dc, old);
            DeleteDC(dc);
            --measuring;
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (measuring > 0) {
                if (widths->GetWidth(nullptr, font, seen, 1) != 2 * cell)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(unselected.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    cache.ReleaseFont(font);
}
