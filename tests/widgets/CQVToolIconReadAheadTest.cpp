// The tools' icons read ahead at start: a bar takes them only when they are of its tools, in its
// order, and only once; a bar asking while the reader still works waits for it and gets the same
// icons it would have read itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "tests/support/ScratchFolder.h"
#include "widgets/CQVToolIconReadAhead.h"
#include "settings/CQVToolList.h"

namespace {

// The icon's bits, to compare icons read on different threads.
std::vector<BYTE> IconBits(HICON icon)
{
    std::vector<BYTE> bits;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return bits;
    BITMAP look{};
    HBITMAP shown = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (GetObjectW(shown, sizeof look, &look)) {
        bits.resize(static_cast<size_t>(look.bmWidthBytes) * look.bmHeight);
        GetBitmapBits(shown, static_cast<LONG>(bits.size()), bits.data());
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bits;
}

TEST(CQVToolIconReadAheadTest, ABarTakesTheIconsOnlyOfItsOwnToolsAndOnce)
{
    ScratchFolder folder;
    CQVToolList list(folder / L"Tool.ini");
    ASSERT_TRUE(list.Replace({CQVToolItem{L"a", L"%WinDir%\\notepad.exe", L"", L""},
                              CQVToolItem{L"b", L"C:\\none.exe", L"", L""}}));
    const std::vector<std::wstring> paths = GetToolPaths(&list);
    ASSERT_EQ(paths.size(), 2u);
    const struct {
        const char* name;
        std::vector<std::wstring> asked;
        bool taken;
    } cases[] = {
        {"another order", {paths[1], paths[0]}, false},
        {"fewer tools", {paths[0]}, false},
        {"more tools", {paths[0], paths[1], paths[1]}, false},
        {"the same tools", paths, true},
        {"the same tools again", paths, false},
    };
    CQVToolIconReadAhead ahead(&list);
    for (const auto& c : cases) {
        QV_TOOL_ICONS icons;
        EXPECT_EQ(CQVToolIconReadAhead::Take(c.asked, icons) == CQVToolIconReadAhead::TakeResult::kTaken, c.taken) << c.name;
        if (c.taken) {
            EXPECT_EQ(icons.paths, paths);
            ASSERT_EQ(icons.icons.size(), 2u);
            if (icons.system) {
                EXPECT_TRUE(icons.icons[0]) << "a program that is there has its icon";
                EXPECT_FALSE(icons.icons[1]) << "a missing program has none of its own";
            }
        }
        DestroyToolIcons(icons);
    }
}

TEST(CQVToolIconReadAheadThreadsTest, ABarAskingWhileTheReaderWorksGetsTheIconsItWouldRead)
{
    ScratchFolder folder;
    CQVToolList list(folder / L"Tool.ini");
    ASSERT_TRUE(list.Replace({CQVToolItem{L"a", L"%WinDir%\\notepad.exe", L"", L""},
                              CQVToolItem{L"b", L"%WinDir%\\regedit.exe", L"", L""}}));
    const std::vector<std::wstring> paths = GetToolPaths(&list);
    QV_TOOL_ICONS own = ReadToolIcons(paths);
    // Several rounds, so that the asking thread comes both before and after the reader is done.
    for (int round = 0; round < 8; ++round) {
        QV_TOOL_ICONS taken;
        bool took = false;
        {
            CQVToolIconReadAhead ahead(&list);
            std::thread bar([&] { took = CQVToolIconReadAhead::Take(paths, taken) == CQVToolIconReadAhead::TakeResult::kTaken; });
            bar.join();
        }
        ASSERT_TRUE(took) << round;
        EXPECT_EQ(taken.system, own.system);
        ASSERT_EQ(taken.icons.size(), own.icons.size());
        for (size_t n = 0; n < own.icons.size(); ++n)
            EXPECT_EQ(IconBits(taken.icons[n]), IconBits(own.icons[n])) << round << " " << n;
        DestroyToolIcons(taken);
    }
    DestroyToolIcons(own);
    QV_TOOL_ICONS none;
    EXPECT_EQ(CQVToolIconReadAhead::Take(paths, none), CQVToolIconReadAhead::TakeResult::kNone) << "nothing is on offer once the object is gone";
}

}  // namespace
