// The lite combo box: its entries, the list it opens (size, scrolling, the keys that move its
// highlight, choosing), and which key events its keyboard hook takes from the thread.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "platform/WindowImpl.h"
#include "widgets/CQVLiteComboBox.h"

namespace {

constexpr int kLiteComboId = 1151;

// A top-level window that keeps the combo box's commands.
class LiteComboParent : public WindowImpl<LiteComboParent> {
public:
    std::vector<WPARAM> commands;

    VM_BEGIN_MSG_MAP(LiteComboParent)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    VM_END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        commands.push_back(wParam);
        return 0;
    }
};

void PumpLiteMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class LiteComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT frame{100, 100, 500, 300};
        ASSERT_TRUE(parent.Create(nullptr, &frame, L"lite", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        RECT box{10, 10, 310, 32};
        ASSERT_TRUE(combo.Create(parent, &box, nullptr, WS_CHILD | WS_VISIBLE, 0, kLiteComboId));
    }
    void TearDown() override
    {
        if (parent.m_hWnd)
            parent.DestroyWindow();
        PumpLiteMessages();
    }
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            combo.AddString(L"entry " + std::to_wstring(i));
    }
    // The key messages for the key that the hook handed to the open list, taken off the queue
    // with any others (an Escape of the hooks that close the list when another program's window
    // becomes active, which other test programs on the display may cause).
    int TakeSelectPosts(UINT key)
    {
        int posts = 0;
        MSG msg;
        while (PeekMessageW(&msg, combo.GetList().m_hWnd, WM_QV_LITECOMBO_SELECT, WM_QV_LITECOMBO_SELECT, PM_REMOVE))
            posts += msg.wParam == key ? 1 : 0;
        return posts;
    }

    LiteComboParent parent;
    CQVLiteComboBox combo;
};

}  // namespace

TEST_F(LiteComboTest, EntriesKeepTheirDataInStep)
{
    EXPECT_EQ(combo.AddString(L"a"), 0);
    EXPECT_EQ(combo.AddString(L"c"), 1);
    combo.InsertString(1, L"b");
    combo.m_data[1] = 42;
    EXPECT_EQ(combo.GetTexts(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(combo.m_data, (std::vector<uint64_t>{0, 42, 0}));
    EXPECT_EQ(combo.DeleteString(5), 3);  // past the end: nothing
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.m_data, (std::vector<uint64_t>{42, 0}));
}

TEST_F(LiteComboTest, ListShowsTwentyRowsAndTheKeysMoveOnlyTheHighlight)
{
    Fill(25);
    combo.SetSelection(0);
    combo.ToggleList();
    CQVLiteComboBoxList& list = combo.GetList();
    ASSERT_TRUE(combo.IsListOpen());
    EXPECT_EQ(CQVLiteComboBoxList::GetOpenList(), list.m_hWnd);
    RECT rect{};
    GetWindowRect(list, &rect);
    EXPECT_EQ(rect.bottom - rect.top, list.GetItemHeight() * 20 + 2);
    SCROLLINFO info{sizeof info, SIF_ALL};
    GetScrollInfo(list, SB_VERT, &info);
    EXPECT_EQ(info.nPage, 20u);
    EXPECT_EQ(info.nMax, 24);
    EXPECT_EQ(list.GetHotIndex(), 0);

    for (int i = 0; i < 19; ++i)
        list.OnSelectKey(VK_DOWN);
    EXPECT_EQ(list.GetHotIndex(), 19);
    EXPECT_EQ(list.GetScrollPosition(), 0);
    list.OnSelectKey(VK_DOWN);  // from entry 19 the list scrolls by one row
    EXPECT_EQ(list.GetHotIndex(), 20);
    EXPECT_EQ(list.GetScrollPosition(), 1);
    EXPECT_EQ(combo.m_selection, 0);

    list.OnSelectKey(VK_ESCAPE);
    EXPECT_FALSE(combo.IsListOpen());
    EXPECT_EQ(CQVLiteComboBoxList::GetOpenList(), nullptr);
    EXPECT_EQ(combo.m_selection, 0);
    PumpLiteMessages();
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(LiteComboTest, UpStopsAtTheFirstEntryAndEnterChoosesTheHighlight)
{
    Fill(3);
    combo.SetSelection(0);
    combo.ToggleList();
    CQVLiteComboBoxList& list = combo.GetList();
    list.OnSelectKey(VK_UP);
    EXPECT_EQ(list.GetHotIndex(), 0);
    list.OnSelectKey(VK_DOWN);
    list.OnSelectKey(VK_DOWN);
    list.OnSelectKey(VK_DOWN);
    EXPECT_EQ(list.GetHotIndex(), 2);
    list.OnSelectKey(VK_RETURN);
    EXPECT_FALSE(combo.IsListOpen());
    EXPECT_EQ(combo.m_selection, 2);
    PumpLiteMessages();
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], MAKEWPARAM(kLiteComboId, CBN_SELCHANGE));
}

TEST_F(LiteComboTest, ClicksChooseAnEntryAndAClickOnTheBoxCloses)
{
    Fill(4);
    combo.ToggleList();
    CQVLiteComboBoxList& list = combo.GetList();
    const int row = list.GetItemHeight();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, row * 3 + row / 2));
    EXPECT_FALSE(combo.IsListOpen());
    EXPECT_EQ(combo.m_selection, 3);
    PumpLiteMessages();
    EXPECT_EQ(parent.commands.size(), 1u);

    combo.ToggleList();
    ASSERT_TRUE(combo.IsListOpen());
    SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(combo.IsListOpen());
}

TEST_F(LiteComboTest, AnEmptyListIsTwoPixelsHighAndIgnoresClicks)
{
    combo.ToggleList();
    CQVLiteComboBoxList& list = combo.GetList();
    RECT rect{};
    GetWindowRect(list, &rect);
    EXPECT_EQ(rect.bottom - rect.top, 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 0));
    EXPECT_EQ(combo.m_selection, -1);
    list.OnSelectKey(VK_RETURN);
    PumpLiteMessages();
    EXPECT_TRUE(parent.commands.empty());
}

// The hook takes the list's four keys from the thread, each press once (a held key at most once
// every 50 ms; its release is no second press), and leaves every other key to the focused window.
TEST_F(LiteComboTest, TheHookTakesOnlyTheListsKeys)
{
    Fill(5);
    EXPECT_FALSE(CQVLiteComboBoxList::TakeKey(VK_DOWN, 0, 1000));  // no list open
    combo.ToggleList();
    const LPARAM press = 1, repeat = 1 | 0x40000000, release = 1 | 0xC0000000;
    const struct {
        UINT key;
        LPARAM flags;
        DWORD at;
        bool taken;
        int posts;
    } cases[] = {
        {VK_DOWN, press, 1000, true, 1},
        {VK_DOWN, repeat, 1020, true, 0},
        {VK_DOWN, repeat, 1060, true, 1},
        {VK_DOWN, release, 1200, true, 0},
        {VK_UP, press, 1210, true, 1},
        {VK_RETURN, release, 1220, true, 0},
        {'A', press, 1300, false, 0},
        {VK_TAB, press, 1400, false, 0},
        {VK_CONTROL, press, 1500, false, 0},
        {VK_ESCAPE, press, 1510, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CQVLiteComboBoxList::TakeKey(c.key, c.flags, c.at), c.taken) << c.key << " at " << c.at;
        const int posts = TakeSelectPosts(c.key);
        if (c.key == VK_ESCAPE)
            EXPECT_GE(posts, c.posts) << c.key << " at " << c.at;
        else
            EXPECT_EQ(posts, c.posts) << c.key << " at " << c.at;
    }
}
