// The tools' icons read ahead at start: a bar takes them only when they are of its tools, in its
// order, and only once; a bar asking while the reader still works waits for it and gets the same
// icons it would have read itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/ScratchFolder.h"
#include "widgets/CQVExternalToolbar.h"
#include "widgets/CQVToolIconReadAhead.h"
#include "settings/CQVToolList.h"

namespace {

// The icon's bits, to compare icons read on different threads.
std::vector<BYTE> IconBits(HICON icon)
{
    std::vector<BYTE> bits;
    ICONINFO info{};
    // A null icon, or one whose info can't be read, gives an empty vector, so two missing icons
    // compare as equal. The tests check separately that an icon is there where that matters.
    if (!icon || !GetIconInfo(icon, &info))
        return bits;
    BITMAP look{};
    // A monochrome icon has no colour bitmap; its mask bitmap then holds the whole picture.
    HBITMAP shown = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (GetObjectW(shown, sizeof look, &look)) {
        // The size is bytes per row times rows: a 16 by 16 bitmap of 32 bits per pixel has 64
        // bytes a row, so 1024 bytes in all.
        bits.resize(static_cast<size_t>(look.bmWidthBytes) * look.bmHeight);
        GetBitmapBits(shown, static_cast<LONG>(bits.size()), bits.data());
    }
    // GetIconInfo makes both bitmaps for its caller, so they are deleted here; the icon itself
    // stays with whoever passed it in.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bits;
}

// The bits of the icon as a bar's image list shows it.
std::vector<BYTE> ShownBits(HICON icon)
{
    // Going through a 16 by 16 list gives the icon the size and masking it would have in a bar, so
    // the result can be compared with BarIconBits. The list keeps its own copy of the picture, so
    // the caller's icon, even a shared system one, is left alone.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddIcon(list, icon);
    HICON shown = ImageList_GetIcon(list, 0, ILD_NORMAL);
    std::vector<BYTE> bits = IconBits(shown);
    DestroyIcon(shown);
    ImageList_Destroy(list);
    return bits;
}

// Reads picture n back out of the bar's own image list. A bar without a list, or a list without
// that picture, gives an empty vector. The list belongs to the bar and is not destroyed, but
// ImageList_GetIcon makes a new icon each time, which is.
std::vector<BYTE> BarIconBits(HWND bar, int n)
{
    auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(bar, TB_GETIMAGELIST, 0, 0));
    HICON shown = list ? ImageList_GetIcon(list, n, ILD_NORMAL) : nullptr;
    std::vector<BYTE> bits = IconBits(shown);
    if (shown)
        DestroyIcon(shown);
    return bits;
}

// A reader the test holds: it tells when it has started, then waits until let go (a minute at
// most, so a test that fails does not hang) and gives the warning icon for every path, or throws.
struct HeldReader {
    // Both events are manual-reset, so a signal set before the other side begins to wait is still
    // seen.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~HeldReader()
    {
        CloseHandle(started);
        CloseHandle(release);
    }

    // A new icon (the caller destroys it).
    static HICON Icon() { return CopyIcon(LoadIconW(nullptr, IDI_WARNING)); }

    // The reader holds the shared pointer by value, so the two event handles stay open for as long
    // as a reader may still use them, even when the test has left its scope early.
    static CQVToolIconReadAhead::Reader Make(const std::shared_ptr<HeldReader>& held, bool throws)
    {
        return [held, throws](const std::vector<std::wstring>& paths) {
            SetEvent(held->started);
            WaitForSingleObject(held->release, 60000);
            if (throws)
                throw std::runtime_error("no icons");
            // Every path gets its own copy of the icon, since each one in the result is destroyed
            // separately.
            QV_TOOL_ICONS icons;
            icons.system = true;
            icons.paths = paths;
            for (size_t n = 0; n < paths.size(); ++n)
                icons.icons.push_back(Icon());
            return icons;
        };
    }
};

// The rows run in order against one object. The three lists that don't match come first and must
// leave the icons on offer, because the fourth row still has to get them; the fifth then finds
// them gone.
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
        // Both kNone and kLate count as not taken here.
        EXPECT_EQ(CQVToolIconReadAhead::Take(c.asked, icons) == CQVToolIconReadAhead::TakeResult::kTaken, c.taken) << c.name;
        if (c.taken) {
            EXPECT_EQ(icons.paths, paths);
            ASSERT_EQ(icons.icons.size(), 2u);
            ASSERT_TRUE(icons.system) << "the shell gave no image list";
            EXPECT_TRUE(icons.icons[0]) << "a program that is there has its icon";
            EXPECT_FALSE(icons.icons[1]) << "a missing program has none of its own";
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
    // Read directly on this thread, as the reference each round is compared with.
    QV_TOOL_ICONS own = ReadToolIcons(paths);
    ASSERT_TRUE(own.system) << "the shell gave no image list";
    // Several rounds, so that the asking thread comes both before and after the reader is done.
    for (int round = 0; round < 8; ++round) {
        QV_TOOL_ICONS taken;
        bool took = false;
        {
            // The object lives for one round only and outlasts the asking thread, which is joined
            // inside the block. Each round thus starts with a new reader and icons not yet taken.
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

using TakeResult = CQVToolIconReadAhead::TakeResult;

// Each row plays out between two threads: the bar's thread owns the window and calls Take twice,
// while the test's thread holds the reader, sends the message or destroys the object, and then
// lets the reader go. The events fix the order of these steps.
TEST(CQVToolIconReadAheadThreadsTest, ABarWaitingForTheReaderAnswersEndsAndIsTold)
{
    ScratchFolder folder;
    CQVToolList list(folder / L"Tool.ini");
    ASSERT_TRUE(list.Replace({CQVToolItem{L"a", L"%WinDir%\\notepad.exe", L"", L""}}));
    const std::vector<std::wstring> paths = GetToolPaths(&list);
    constexpr UINT kRead = WM_APP + 1;
    const struct {
        const char* name;
        bool throws;
        DWORD ms;         // the bar's bound on its wait
        bool send;        // a message is sent to the bar's thread while it waits
        bool destroy;     // the object goes while the bar waits
        bool other;       // the bar has other tools
        TakeResult first;  // the bar's Take, returning before the reader is let go unless it takes
        TakeResult then;   // a Take once the reader is done (after its message, when the first was late)
    } cases[] = {
        {"a message sent to the waiting thread is answered", false, INFINITE, true, false, false,
         TakeResult::kTaken, TakeResult::kNone},
        {"a bar of other tools does not wait", false, INFINITE, false, false, true, TakeResult::kNone,
         TakeResult::kNone},
        {"the wait ends by its bound and the bar is told when the icons are read", false, 100, false, false, false,
         TakeResult::kLate, TakeResult::kTaken},
        {"the object goes while a bar waits", false, INFINITE, true, true, false, TakeResult::kNone, TakeResult::kNone},
        {"the reader throws", true, INFINITE, false, false, false, TakeResult::kNone, TakeResult::kNone},
    };
    for (const auto& c : cases) {
        const std::vector<std::wstring> asked = c.other ? std::vector<std::wstring>{L"C:\\other.exe"} : paths;
        auto held = std::make_shared<HeldReader>();
        std::optional<CQVToolIconReadAhead> ahead;
        ahead.emplace(&list, HeldReader::Make(held, c.throws));
        // Take must meet a reader already at work and held, so the bar's thread isn't started
        // before this signal.
        ASSERT_EQ(WaitForSingleObject(held->started, 10000), WAIT_OBJECT_0) << c.name;
        // The throwing reader is let go at once, as its exception is what has to end the wait.
        // Whether Take comes before or after the throw, the row expects kNone.
        if (c.throws)
            SetEvent(held->release);

        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HWND window = nullptr;
        TakeResult first = TakeResult::kNone, then = TakeResult::kNone;
        bool told = false;
        QV_TOOL_ICONS icons, more;
        std::thread bar([&] {
            // Created on this thread because messages sent to a window are handled by the thread
            // that made it; only then does the row with a sent message test the waiting thread.
            window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetEvent(ready);
            first = CQVToolIconReadAhead::Take(asked, icons, c.ms, window, kRead);
            SetEvent(returned);
            // Only a late Take is followed by the kRead message. The loop looks again at least
            // every 100 ms and gives up after 30 seconds, so a message that never comes fails the
            // test instead of hanging it.
            if (first == TakeResult::kLate) {
                MSG message;
                const ULONGLONG until = GetTickCount64() + 30000;
                while (!told && GetTickCount64() < until) {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
                    while (PeekMessageW(&message, window, kRead, kRead, PM_REMOVE))
                        told = true;
                }
            }
            // With the reader done, this shows what is left on offer: nothing after a first Take
            // that succeeded, but the icons after one that was late.
            then = CQVToolIconReadAhead::Take(asked, more, INFINITE);
            DestroyWindow(window);
        });
        // The window handle is written by the bar's thread and may be read here only once this
        // event is set.
        ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0) << c.name;
        if (c.send) {
            // Answered only from inside the wait, as the bar's thread runs no loop of its own.
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0) << c.name;
        }
        // The reader is still held, so the bar's wait has to end because the object goes, not
        // because icons have arrived.
        if (c.destroy)
            ahead.reset();
        // A row that expects kTaken can't return yet, as its reader is still held; every other row
        // must have returned by now.
        if (c.first != TakeResult::kTaken) {
            EXPECT_EQ(WaitForSingleObject(returned, 10000), WAIT_OBJECT_0) << c.name << ": the wait did not end";
        }
        // This has to come before the join: in the row that takes the icons, the bar's thread
        // waits without a bound for the reader.
        SetEvent(held->release);
        bar.join();
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(then, c.then) << c.name;
        EXPECT_EQ(told, c.first == TakeResult::kLate) << c.name;
        // The icons are in the struct of whichever Take succeeded: the first call's in the row
        // with the sent message, the second's in the late row.
        const QV_TOOL_ICONS& got = first == TakeResult::kTaken ? icons : more;
        if (first == TakeResult::kTaken || then == TakeResult::kTaken) {
            ASSERT_EQ(got.icons.size(), 1u) << c.name;
            EXPECT_TRUE(got.icons[0]) << c.name;
        }
        DestroyToolIcons(icons);
        DestroyToolIcons(more);
        CloseHandle(ready);
        CloseHandle(returned);
    }
}

LRESULT CALLBACK ReadAheadBarTopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// The reader stays held until the bar has been created, so the bar must come up with stand-by
// icons and swap them later. Two buttons are expected before and after the swap.
TEST(CQVToolIconReadAheadThreadsTest, ABarThatWaitedLongShowsTheProgramIconThenTheIconsRead)
{
    ScratchFolder folder;
    CQVToolList list(folder / L"Tool.ini");
    ASSERT_TRUE(list.Replace({CQVToolItem{L"a", L"%WinDir%\\notepad.exe", L"", L""},
                              CQVToolItem{L"b", L"C:\\none.exe", L"", L""}}));
    WNDCLASSW type{};
    type.lpfnWndProc = ReadAheadBarTopProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"VemoReadAheadBarTestTop";
    RegisterClassW(&type);
    HWND top = CreateWindowExW(0, type.lpszClassName, L"top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
                               type.hInstance, nullptr);
    ASSERT_TRUE(top);

    // Nothing releases this reader before Create returns, so Create has to stop waiting by itself.
    auto held = std::make_shared<HeldReader>();
    CQVToolIconReadAhead ahead(&list, HeldReader::Make(held, false));
    CQVExternalToolbar bar(&list);
    // A refill sent while the bar waits for the reader comes after the fill, not inside it.
    std::thread refill([top] {
        // The bar's window comes into being inside Create on the other thread, so this thread
        // polls for it every 10 ms, for 30 seconds at most.
        const ULONGLONG until = GetTickCount64() + 30000;
        HWND window = nullptr;
        while (!(window = FindWindowExW(top, nullptr, TOOLBARCLASSNAMEW, nullptr)) && GetTickCount64() < until)
            Sleep(10);
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_QV_TOOLBAR_REFILL, 0, 0, SMTO_BLOCK, 30000, &answer);
    });
    ASSERT_TRUE(bar.Create(top));
    // The join handles no messages, so a refill not answered during Create would keep it waiting
    // until the send times out.
    refill.join();
    // Two tools give two buttons; a refill run in the middle of the fill could add them twice.
    EXPECT_EQ(SendMessageW(bar.m_hWnd, TB_BUTTONCOUNT, 0, 0), 2);
    const std::vector<BYTE> program = ShownBits(LoadIconW(nullptr, IDI_APPLICATION));
    HICON read = HeldReader::Icon();
    const std::vector<BYTE> warning = ShownBits(read);
    // This icon is a copy and must be destroyed, unlike the shared IDI_APPLICATION icon above.
    DestroyIcon(read);
    // If the two pictures were empty or alike, the comparisons below would prove nothing.
    ASSERT_FALSE(program.empty());
    ASSERT_NE(program, warning);
    EXPECT_EQ(BarIconBits(bar.m_hWnd, 0), program);
    EXPECT_EQ(BarIconBits(bar.m_hWnd, 1), program);

    SetEvent(held->release);
    MSG message;
    const ULONGLONG until = GetTickCount64() + 30000;
    // The bar's window belongs to this thread, so word of the finished icons reaches it only while
    // messages are dispatched here. The loop ends when the first button changes or after 30
    // seconds.
    while (BarIconBits(bar.m_hWnd, 0) != warning && GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    // The count is unchanged: the new icons replace the old ones without adding buttons.
    EXPECT_EQ(SendMessageW(bar.m_hWnd, TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(BarIconBits(bar.m_hWnd, 0), warning);
    // The second tool's program doesn't exist, but the held reader gives the warning icon for
    // every path, so this button changes too.
    EXPECT_EQ(BarIconBits(bar.m_hWnd, 1), warning);
    // Destroys the bar's child window as well, while the bar object still exists.
    DestroyWindow(top);
}

}  // namespace
