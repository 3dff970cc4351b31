// The frame's tool bar: the buttons a user may place, the default layout, the drop-down buttons,
// the layout saved in and read from the settings file, and the answers the customise dialog gets.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "settings/CQVProfile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "widgets/CQVToolbar.h"

namespace {

constexpr UINT kFrameToolBarId = 59392;

// A subclassed tool bar holding every button of the default layout and a separator, as the
// frame's bar holds the buttons of its resource.
struct FrameToolBar {
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 60, nullptr, nullptr, nullptr, nullptr);
    HWND window = nullptr;
    CQVToolbar bar;
    FrameToolBar()
    {
        window = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | CCS_ADJUSTABLE | TBSTYLE_FLAT, 0, 0, 800, 30, host,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFrameToolBarId)), nullptr, nullptr);
        SendMessageW(window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(window, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        std::vector<TBBUTTON> buttons;
        int image = 0;
        for (int id : CQVToolbar::GetDefaultLayout())
            if (id != -1)
                buttons.push_back(TBBUTTON{image++, id, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0});
        buttons.push_back(TBBUTTON{0, 0, 0, BTNS_SEP, {}, 0, 0});
        SendMessageW(window, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        bar.SubclassWindow(window);
        bar.StoreButtons();
    }
    ~FrameToolBar() { DestroyWindow(host); }
};

TEST(CQVToolbarLayoutTest, TheDefaultLayoutHasItsThirtySevenEntriesAndFourDropDowns)
{
    FrameToolBar t;
    t.bar.SetDropDownButtons();
    t.bar.SetDefaultButtons();
    const std::vector<int> layout = t.bar.GetLayout();
    EXPECT_EQ(layout, CQVToolbar::GetDefaultLayout());
    EXPECT_EQ(layout.size(), 37u);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), -1), 8);
    for (UINT id : {57600u, 57601u, 57603u, 33309u, 32845u}) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_STYLE;
        SendMessageW(t.window, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ((info.fsStyle & BTNS_DROPDOWN) != 0, id != 57603u) << id;
    }
}

TEST(CQVToolbarLayoutTest, ASavedLayoutIsReadBackAndUnknownEntriesAreHandled)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    FrameToolBar t;
    struct Case {
        const wchar_t* saved;
        std::vector<int> layout;
    } cases[] = {
        // An empty entry takes an available separator, 99999 is no button.
        {L"57600,,99999,-1,57601", {57600, -1, -1, 57601}},
        {L"32791", {32791}},
        {L"abc,57603", {-1, 57603}},
    };
    for (const Case& c : cases) {
        CQVProfile::GetInstance()->WriteString(L"Toolbar", L"Toolbar59392", c.saved, ini.c_str());
        EXPECT_EQ(t.bar.LoadLayout(ini), S_OK) << testing::PrintToString(std::wstring(c.saved));
        EXPECT_EQ(t.bar.GetLayout(), c.layout) << testing::PrintToString(std::wstring(c.saved));
    }
    // What is saved is read back as it was.
    t.bar.SetDefaultButtons();
    t.bar.SaveLayout(ini);
    std::wstring written;
    ASSERT_TRUE(CQVProfile::GetInstance()->GetString(L"Toolbar", L"Toolbar59392", ini.c_str(), written));
    EXPECT_EQ(written.substr(0, 24), L"57600,57601,57603,33181,");
    t.bar.LoadLayout(ini);
    EXPECT_EQ(t.bar.GetLayout(), CQVToolbar::GetDefaultLayout());
    // Nothing saved: a failure, and the bar keeps what it shows.
    CQVProfile::GetInstance()->DeleteKey(L"Toolbar", L"Toolbar59392", ini.c_str());
    SendMessageW(t.window, TB_DELETEBUTTON, 0, 0);
    const std::vector<int> before = t.bar.GetLayout();
    EXPECT_EQ(t.bar.LoadLayout(ini), E_FAIL);
    EXPECT_EQ(t.bar.GetLayout(), before);
    CQVProfile::GetInstance()->CloseFile(ini.c_str());
}

std::vector<std::wstring> g_writeFailures;

// A layout that cannot be written leaves the old file as it was and is told of at once, not only
// when the program ends.
TEST(CQVToolbarLayoutTest, ALayoutThatCannotBeWrittenKeepsTheOldFileAndIsToldOf)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    FrameToolBar t;
    t.bar.SetDefaultButtons();
    t.bar.SaveLayout(ini);
    const std::string before = ReadFileBytes(ini);
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { g_writeFailures.push_back(path); });
    g_writeFailures.clear();
    SendMessageW(t.window, TB_DELETEBUTTON, 0, 0);
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    t.bar.SaveLayout(ini);
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    CQVProfile::SetWriteFailureReporter(nullptr);
    EXPECT_EQ(ReadFileBytes(ini), before);
    EXPECT_EQ(g_writeFailures, std::vector<std::wstring>{ini});
    // The layout is still to be written: the next save puts it there.
    t.bar.SaveLayout(ini);
    std::wstring written;
    CQVProfile::GetInstance()->CloseFile(ini.c_str());
    ASSERT_TRUE(CQVProfile::GetInstance()->GetString(L"Toolbar", L"Toolbar59392", ini.c_str(), written));
    EXPECT_EQ(written.substr(0, 18), L"57601,57603,33181,");
    CQVProfile::GetInstance()->CloseFile(ini.c_str());
}

TEST(CQVToolbarLayoutTest, TheCustomiseDialogIsAnsweredFromTheAvailableButtons)
{
    FrameToolBar t;
    const int available = static_cast<int>(t.bar.GetAvailableButtons().size());
    wchar_t text[64] = L"";
    NMTOOLBARW ask{};
    ask.hdr.hwndFrom = t.window;
    ask.hdr.idFrom = kFrameToolBarId;
    ask.hdr.code = TBN_GETBUTTONINFOW;
    ask.pszText = text;
    ask.cchText = 64;
    struct Case {
        int item;
        LRESULT answer;
    } cases[] = {{0, TRUE}, {available - 1, TRUE}, {available, FALSE}, {-1, FALSE}};
    for (const Case& c : cases) {
        ask.iItem = c.item;
        EXPECT_EQ(SendMessageW(t.window, kReflectBase + WM_NOTIFY, kFrameToolBarId, reinterpret_cast<LPARAM>(&ask)), c.answer)
            << c.item;
    }
    ask.iItem = 0;
    SendMessageW(t.window, kReflectBase + WM_NOTIFY, kFrameToolBarId, reinterpret_cast<LPARAM>(&ask));
    EXPECT_EQ(ask.tbButton.idCommand, 57600);
    EXPECT_STREQ(text, L"新規作成");  // the part of its string after the line feed
    // Every place takes a button and gives one up; a reset brings the default layout back.
    NMTOOLBARW query{};
    query.hdr.code = TBN_QUERYINSERT;
    EXPECT_EQ(SendMessageW(t.window, kReflectBase + WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&query)), TRUE);
    query.hdr.code = TBN_QUERYDELETE;
    EXPECT_EQ(SendMessageW(t.window, kReflectBase + WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&query)), TRUE);
    for (int i = 0; i < 10; ++i)
        SendMessageW(t.window, TB_DELETEBUTTON, 0, 0);
    NMHDR reset{t.window, kFrameToolBarId, static_cast<UINT>(TBN_RESET)};
    SendMessageW(t.window, kReflectBase + WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset));
    EXPECT_EQ(t.bar.GetLayout(), CQVToolbar::GetDefaultLayout());
}

}  // namespace
