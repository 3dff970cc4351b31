// The options dialog driven by messages: each page's controls against the option words, apply,
// cancel, refused values, the frames' refresh, and pictures of every page.
#include <atomic>
#include <functional>
#include <thread>

#include "options/CQVOptionDlg.h"
#include "options/CQVOptionPanelPages.h"
#include "options/CQVOptionTabPages.h"
#include "tests/options/OptionDialogFixture.h"
#include "tests/settings/GesturePrint.h"

namespace {

class RecordingHost : public IQVOptionHost {
public:
    std::vector<HWND> FrameWindows() override { return frames; }
    std::wstring ClearRecentFiles(HWND) override { return Call(L"files"); }
    std::wstring ClearRecentFolders(HWND) override { return Call(L"folders"); }
    std::wstring ClearInputHistory(HWND, int kind) override { return Call(L"input" + std::to_wstring(kind)); }
    std::wstring ClearTabHistory() override { return Call(L"tabs"); }
    std::wstring Call(const std::wstring& call)
    {
        calls.push_back(call);
        return call == failing ? unwritable : std::wstring();
    }

    std::vector<HWND> frames;
    std::vector<std::wstring> calls;
    // The clear whose file cannot be written, and that file.
    std::wstring failing;
    std::wstring unwritable;
};

class OptionDialogTest : public OptionDialogFixture<RecordingHost> {
public:
    HWND Page(int number) { return m_dialog->CreatePage(number); }
    // Clicks a button as the user does: an automatic box or radio button changes its state, then
    // the page hears of the click.
    void Click(int number, int id)
    {
        HWND page = Page(number);
        HWND button = GetDlgItem(page, id);
        const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX) {
            CheckDlgButton(page, id, IsDlgButtonChecked(page, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        } else if (type == BS_AUTORADIOBUTTON) {
            // The group runs from the last window with WS_GROUP up to the next one.
            HWND first = button;
            while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP) && GetWindow(first, GW_HWNDPREV))
                first = GetWindow(first, GW_HWNDPREV);
            for (HWND other = first; other; other = GetWindow(other, GW_HWNDNEXT)) {
                if (other != first && (GetWindowLongW(other, GWL_STYLE) & WS_GROUP))
                    break;
                if ((GetWindowLongW(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
        }
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    void Type(int number, int id, const wchar_t* text) { SetDlgItemTextW(Page(number), id, text); }
    void Choose(int number, int id, int index)
    {
        SendDlgItemMessageW(Page(number), id, CB_SETCURSEL, index, 0);
    }
    // The page is the one shown (the dialog itself stays hidden in these tests).
    static bool Shown(HWND page) { return (GetWindowLongW(page, GWL_STYLE) & WS_VISIBLE) != 0; }
    std::wstring Ini() const { return m_dir / L"Vemo.ini"; }
};

// One edit of one page and the option words it must leave, from the built-in defaults.
struct PageEdit {
    const char* name;
    int page;
    std::function<void(OptionDialogTest&)> edit;
    std::function<void(const CQVOptionSet&)> check;
};

}  // namespace

TEST_F(OptionDialogTest, EachEditGivesItsWordsAndLeavesTheOtherBits)
{
    const CQVOptionSet d = m_settings->GetOptions();  // the defaults
    Answers().menuCommands = {33000};
    Answers().colors = {RGB(1, 2, 3)};
    const PageEdit edits[] = {
        {"start-up and input method choices fill their nibbles only", 1,
         [](OptionDialogTest& t) {
             t.Choose(1, IDC_QV_OPT_STARTUP, 3);
             t.Choose(1, IDC_QV_OPT_IME, 2);
         },
         [&](const CQVOptionSet& o) { EXPECT_EQ(static_cast<uint32_t>(o.windowFlag), (static_cast<uint32_t>(d.windowFlag) & 0x00FFFFFFu) | 0x32000000u); }},
        {"window place off clears bit 0", 1, [](OptionDialogTest& t) { t.Click(1, IDC_QV_OPT_RESTORE_PLACE); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.windowFlag, d.windowFlag & ~1); }},
        {"update notices on", 1, [](OptionDialogTest& t) { t.Click(1, IDC_QV_OPT_UPDATE_CHECK); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.updateCheck, 1); }},
        {"Aero Peek off clears only bit 0", 3, [](OptionDialogTest& t) { t.Click(3, IDC_QV_OPT_CHECK1); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.taskbarFlag, d.taskbarFlag & ~1); }},
        {"trouble-fix on", 19, [](OptionDialogTest& t) { t.Click(19, IDC_QV_OPT_CHECK1); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.troubleFixFlag, 1); }},
        {"the double click takes the pop-up menu", 4,
         [](OptionDialogTest& t) { t.Click(4, IDC_QV_OPT_TAB_CHOOSE_DB); },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.tabDbClick, 33000);
             EXPECT_EQ(o.tabRClick, d.tabRClick);
             EXPECT_EQ(o.tabFlag, d.tabFlag);
         }},
        {"hiding extensions sets the inverted bit 13", 5,
         [](OptionDialogTest& t) { t.Click(5, IDC_QV_OPT_TABD_EXT); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.tabFlag, d.tabFlag | 0x2000); }},
        {"tab sizes share one word", 5,
         [](OptionDialogTest& t) {
             t.Type(5, IDC_QV_OPT_TABD_WIDTH, L"120");
             t.Type(5, IDC_QV_OPT_TABD_HEIGHT, L"30");
         },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.tabSize, (120 << 16) | 30); }},
        {"a chosen colour and the single click", 6,
         [](OptionDialogTest& t) {
             t.Click(6, IDC_QV_OPT_BUTTON1);
             t.Click(6, IDC_QV_OPT_CHECK1);
         },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.panelTextColor, static_cast<int>(RGB(1, 2, 3)));
             EXPECT_EQ(o.panelBkColor, d.panelBkColor);
             EXPECT_EQ(o.panelFlag, 1);
         }},
        {"caret acceleration off sets the inverted bit 10; the browser as typed", 7,
         [](OptionDialogTest& t) {
             t.Click(7, IDC_QV_OPT_CARET_ACCEL);
             t.Type(7, IDC_QV_OPT_EDIT1, L"C:\\b r\\web.exe");
         },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.windowFlag, d.windowFlag | 0x400);
             EXPECT_EQ(o.browser, L"C:\\b r\\web.exe");
         }},
        {"copy as CRLF", 8, [](OptionDialogTest& t) { t.Click(8, IDC_QV_OPT_CHECK1); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.editFlag, 21); }},
        {"forbid reading and writing fills bits 28-31 only", 9,
         [](OptionDialogTest& t) { t.Click(9, IDC_QV_OPT_FILE_LOCK_ALL); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(static_cast<uint32_t>(o.fileFlag), static_cast<uint32_t>(d.fileFlag) | 0x20000000u); }},
        {"auto-save every 30 minutes to a temporary file", 10,
         [](OptionDialogTest& t) {
             t.Click(10, IDC_QV_OPT_SAVE_AUTO);
             t.Type(10, IDC_QV_OPT_SAVE_INTERVAL, L"30");
             t.Click(10, IDC_QV_OPT_SAVE_TEMPORARY);
         },
         [&](const CQVOptionSet& o) { EXPECT_EQ(static_cast<uint32_t>(o.fileFlag), (static_cast<uint32_t>(d.fileFlag) & ~0x00FF0000u) | 0x011E0010u); }},
        {"file and save pages each keep the other's bits", 9,
         [](OptionDialogTest& t) {
             t.Click(10, IDC_QV_OPT_CHECK9);
             t.Click(9, IDC_QV_OPT_FILE_CARET);
         },
         [&](const CQVOptionSet& o) { EXPECT_EQ(o.fileFlag, (d.fileFlag | 0x200) & ~0x2); }},
        {"full detection and a range of 0 that becomes 1", 11,
         [](OptionDialogTest& t) {
             t.Click(11, IDC_QV_OPT_RADIO2);
             t.Type(11, IDC_QV_OPT_EDIT1, L"0");
         },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.encode, 1);
             EXPECT_EQ(o.encodeRange, 1);
         }},
        {"find texts not saved", 13, [](OptionDialogTest& t) { t.Click(13, IDC_QV_OPT_CHECK4); },
         [&](const CQVOptionSet& o) { EXPECT_EQ(static_cast<uint32_t>(o.historyFlag), 0xFFFF0000u & ~0x80000u); }},
        {"a ruler of 150 is 99, margins kept in their halves", 2,
         [](OptionDialogTest& t) {
             t.Type(2, IDC_QV_OPT_EDIT1, L"150");
             t.Type(2, IDC_QV_OPT_EDIT2, L"100");
         },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.rulerHeight, 99);
             EXPECT_EQ(o.margin, (3 << 16) | 100);
         }},
        {"a ruler of 0 is 1, a negative gap 0", 2,
         [](OptionDialogTest& t) {
             t.Type(2, IDC_QV_OPT_EDIT1, L"0");
             t.Type(2, IDC_QV_OPT_EDIT3, L"-5");
         },
         [&](const CQVOptionSet& o) {
             EXPECT_EQ(o.rulerHeight, 1);
             EXPECT_EQ(o.margin, 0);
         }},
    };
    for (const PageEdit& row : edits) {
        SCOPED_TRACE(row.name);
        m_settings->SetOptions(d);
        m_settings->Save();
        Open();
        Page(row.page);
        row.edit(*this);
        ASSERT_TRUE(m_dialog->Apply());
        row.check(m_settings->GetOptions());
        // What was applied is what the next start reads.
        Reload();
        row.check(m_settings->GetOptions());
    }
}

TEST_F(OptionDialogTest, DefaultsShowAsTheirControls)
{
    Open();
    HWND tab = Page(4), display = Page(5), save = Page(10), layout = Page(2);
    EXPECT_EQ(SendDlgItemMessageW(tab, IDC_QV_OPT_TAB_INSERT, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(tab, IDC_QV_OPT_TAB_CLOSING, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ItemText(tab, IDC_QV_OPT_TAB_RCLICK), L"ポップアップメニュー");
    EXPECT_EQ(ItemText(tab, IDC_QV_OPT_TAB_DBCLICK), L"なし");
    EXPECT_EQ(ItemText(tab, IDC_QV_OPT_TAB_MCLICK), L"閉じる");
    EXPECT_EQ(IsDlgButtonChecked(display, IDC_QV_OPT_TABD_EXT), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(display, IDC_QV_OPT_TABD_SIZED), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(ItemText(display, IDC_QV_OPT_TABD_WIDTH), L"60");
    EXPECT_EQ(ItemText(display, IDC_QV_OPT_TABD_HEIGHT), L"25");
    EXPECT_EQ(ItemText(save, IDC_QV_OPT_SAVE_INTERVAL), L"5");
    EXPECT_EQ(IsDlgButtonChecked(save, IDC_QV_OPT_SAVE_OVERWRITE), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(ItemText(layout, IDC_QV_OPT_EDIT2), L"0");
    EXPECT_EQ(ItemText(layout, IDC_QV_OPT_EDIT3), L"3");
}

TEST_F(OptionDialogTest, OkWithoutEditsKeepsTheSettingsFileByteForByte)
{
    // Hand-edited values the pages cannot show (a start-up index without an item, a ruler over
    // 100, a detection mode without a button) and an update question not answered yet.
    WriteBytes(Ini(), "[OptionFlag]\r\nWindow=1879048641\r\nTab=536877585\r\n[Layout]\r\nRulerHeight=150\r\n"
                      "[Encode]\r\nEncode=7\r\n[UpdateCheck]\r\nUpdateCheck=0\r\n");
    Reload();
    const std::string before = ReadBytes(Ini());
    Open();
    for (int number = 1; number <= CQVOptionDlg::kPageCount; ++number)
        m_dialog->SelectPage(number);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    m_profile->Flush();
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(m_settings->GetOptions().updateCheck, 0);
}

TEST_F(OptionDialogTest, CancelAfterApplyKeepsTheApplyAndDropsTheRest)
{
    Open();
    Type(2, IDC_QV_OPT_EDIT1, L"20");
    ASSERT_TRUE(m_dialog->Apply());
    Type(2, IDC_QV_OPT_EDIT1, L"30");
    Click(8, IDC_QV_OPT_CHECK1);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_settings->GetOptions().rulerHeight, 20);
    EXPECT_EQ(m_settings->GetOptions().editFlag, 20);
    Reload();
    EXPECT_EQ(m_settings->GetOptions().rulerHeight, 20);
}

// Cancel puts back what the dialog itself changed and no more: what another thread or window
// changed in the live options while the dialog was open stays.
TEST_F(OptionDialogTest, CancelPutsBackOnlyWhatTheDialogChanged)
{
    Open();
    Type(2, IDC_QV_OPT_EDIT1, L"30");  // a page's edit, never applied
    m_dialog->ChangeAtOnce([](CQVOptionSet& o) { o.mouseFlag = 0; });
    m_dialog->ChangeAtOnce([](CQVOptionSet& o) { o.tabRClick = 1; });
    std::thread other([&] {
        m_settings->ChangeOptions([](CQVOptionSet& o) {
            o.wheelScrollVol = 9;
            o.tabRClick = 2;  // after the dialog's own change: the later word stays
        });
    });
    other.join();
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    const CQVOptionSet o = m_settings->GetOptions();
    EXPECT_EQ(o.rulerHeight, 10);
    EXPECT_EQ(o.mouseFlag, 1);
    EXPECT_EQ(o.wheelScrollVol, 9);
    EXPECT_EQ(o.tabRClick, 2);
}

TEST_F(OptionDialogTest, UnwrittenSettingsKeepTheFileAndTheDialog)
{
    static std::vector<std::wstring> failures;
    failures.clear();
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { failures.push_back(path); });
    WriteBytes(Ini(), "[Layout]\r\nRulerHeight=10\r\n");
    Reload();
    const std::string before = ReadBytes(Ini());
    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY);
    Open();
    Type(2, IDC_QV_OPT_EDIT1, L"20");
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(failures, std::vector<std::wstring>{Ini()});
    // A second OK that fails again is told again.
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
    EXPECT_EQ(failures, (std::vector<std::wstring>{Ini(), Ini()}));
    // Nothing unwritten looks saved: a fresh read through the store finds what the file holds.
    {
        CQVSettings fresh(m_profile.get(), m_dir.Path());
        fresh.Load();
        EXPECT_EQ(fresh.GetOptions().rulerHeight, 10);
    }
    // Cancel takes the edit back, and no later write of the file carries it.
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_settings->GetOptions().rulerHeight, 10);
    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(m_profile->Flush());
    EXPECT_EQ(ReadBytes(Ini()), before);

    // OK again once the file can be written saves the edit that stood in the dialog.
    failures.clear();
    Open();
    Type(2, IDC_QV_OPT_EDIT1, L"20");
    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(IsWindow(m_dialog->m_hWnd));
    EXPECT_EQ(failures, std::vector<std::wstring>{Ini()});
    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(m_dialog->m_hWnd));
    Reload();
    EXPECT_EQ(m_settings->GetOptions().rulerHeight, 20);
    CQVProfile::SetWriteFailureReporter(nullptr);
}

namespace {

std::vector<std::wstring> g_failures;  // the files the store told of, in order

void NoteFailure(const std::wstring& path) { g_failures.push_back(path); }

}  // namespace

// OK fails for one file: only what that file did not keep comes back at Cancel; what the other
// files took stays saved, in the live set and on the disk, and no later flush writes the
// cancelled values.
TEST_F(OptionDialogTest, AFailedOkTakesBackOnlyWhatTheFailingFileDidNotKeep)
{
    const std::wstring mouse = m_dir / L"Mouse.ini", other = m_dir / L"Other.ini";
    const QV_GESTURE_ITEM added{33001, L"↓↑↓"};
    const struct {
        const char* name;
        std::wstring failing;
        bool rulerKept, gestureKept;
    } cases[] = {
        {"Vemo.ini read-only", Ini(), false, true},
        {"Mouse.ini read-only", mouse, true, false},
        {"another settings file read-only", other, true, true},
    };
    CQVProfile::SetWriteFailureReporter(&NoteFailure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), "[Layout]\r\nRulerHeight=10\r\n");
        WriteBytes(other, "[Other]\r\nKey=0\r\n");
        ::DeleteFileW(mouse.c_str());
        Reload();
        m_settings->AddGesture(33000, L"→←");
        ASSERT_EQ(m_settings->Save() & QV_SETTINGS_WRITE_FAILED, 0);
        const std::vector<QV_GESTURE_ITEM> gestures = m_settings->GetOptions().gestures;
        const std::string before = ReadBytes(c.failing);
        g_failures.clear();

        Open();
        m_profile->WriteString(L"Other", L"Key", L"1", other.c_str());  // another writer's change
        Type(2, IDC_QV_OPT_EDIT1, L"20");
        m_dialog->ChangeAtOnce([&](CQVOptionSet& o) { o.gestures.push_back(added); });
        SetFileAttributesW(c.failing.c_str(), FILE_ATTRIBUTE_READONLY);
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
        EXPECT_EQ(g_failures, std::vector<std::wstring>{c.failing});
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);

        std::vector<QV_GESTURE_ITEM> expected = gestures;
        if (c.gestureKept)
            expected.push_back(added);
        const int ruler = c.rulerKept ? 20 : 10;
        auto check = [&](const CQVOptionSet& o, const char* where) {
            EXPECT_EQ(o.rulerHeight, ruler) << where;
            EXPECT_EQ(o.gestures, expected) << where;
        };
        check(m_settings->GetOptions(), "live");
        EXPECT_EQ(ReadBytes(c.failing), before);
        {
            CQVSettings fresh(m_profile.get(), m_dir.Path());
            fresh.Load();
            check(fresh.GetOptions(), "read again through the store");
        }
        SetFileAttributesW(c.failing.c_str(), FILE_ATTRIBUTE_NORMAL);
        m_profile->Flush();
        if (c.failing != other) {
            EXPECT_EQ(ReadBytes(c.failing), before) << "a flush wrote what was cancelled";
        }
        m_settings->Save();
        Reload();
        check(m_settings->GetOptions(), "the next start");
    }
    CQVProfile::SetWriteFailureReporter(nullptr);
}

// Cancel after a failed OK puts back the switches the dialog turned and no others: one another
// window turns in the same word, before the OK or after it, keeps its state.
TEST_F(OptionDialogTest, CancelAfterAFailedOkPutsBackOnlyTheDialogsOwnSwitches)
{
    const struct {
        const char* name;
        int page, button;
        int CQVOptionSet::*word;
        int dialogBit, otherBit;
        bool otherBeforeOk;
    } cases[] = {
        {"tab: multi-row turned by a frame after the OK", 4, IDC_QV_OPT_TAB_WHEEL, &CQVOptionSet::tabFlag, 0x10, 0x800, false},
        {"tab: multi-row turned by a frame before the OK", 4, IDC_QV_OPT_TAB_WHEEL, &CQVOptionSet::tabFlag, 0x10, 0x800, true},
        {"file: another bit turned after the OK", 9, IDC_QV_OPT_FILE_CARET, &CQVOptionSet::fileFlag, 0x2, 0x200, false},
        {"file: another bit turned before the OK", 9, IDC_QV_OPT_FILE_CARET, &CQVOptionSet::fileFlag, 0x2, 0x200, true},
        // The opened page shows the frame's switch too, still as it was when the page was made.
        {"tab: icon drag on the opened page turned by a frame before the OK", 4, IDC_QV_OPT_TAB_WHEEL, &CQVOptionSet::tabFlag, 0x10, 0x1000, true},
        {"tab: icon drag on the opened page turned by a frame after the OK", 4, IDC_QV_OPT_TAB_WHEEL, &CQVOptionSet::tabFlag, 0x10, 0x1000, false},
    };
    CQVProfile::SetWriteFailureReporter(&NoteFailure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), "[Layout]\r\nRulerHeight=10\r\n");
        Reload();
        const int start = m_settings->GetOptions().*c.word;
        SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY);
        Open();
        Click(c.page, c.button);
        // The frame turns its switch on its own thread.
        auto turn = [&] {
            std::thread frame([&] { m_settings->ChangeOptions([&](CQVOptionSet& o) { o.*c.word ^= c.otherBit; }); });
            frame.join();
        };
        if (c.otherBeforeOk)
            turn();
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(IsWindow(m_dialog->m_hWnd));
        EXPECT_EQ((m_settings->GetOptions().*c.word ^ start) & c.dialogBit, c.dialogBit) << "the OK reached the live set";
        if (!c.otherBeforeOk)
            turn();
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(m_settings->GetOptions().*c.word, start ^ c.otherBit);
        SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    CQVProfile::SetWriteFailureReporter(nullptr);
}

// Another window changes a word the user edits on an open page: the user's choice or number
// goes in whole, never mixed bit by bit with the other's into a value neither chose, and a
// switch the other turned in the same word stays as the other left it.
TEST_F(OptionDialogTest, ApplyTakesAChoiceOrNumberWholeBesideAnotherWindowsChange)
{
    constexpr uint32_t kIme = 0x0F000000, kMinutes = 0x00FF0000;
    const struct {
        const char* name;
        std::function<void(OptionDialogTest&)> edit;
        int CQVOptionSet::*word;
        uint32_t other, otherValue;  // the bits the other window sets, and to what
        uint32_t expected;           // the word after the apply, from the default
    } cases[] = {
        {"input method: the user chooses ON, another window OFF", [](OptionDialogTest& t) { t.Choose(1, IDC_QV_OPT_IME, 2); },
         &CQVOptionSet::windowFlag, kIme, 0x01000000, 0x120003C1},
        {"auto-save minutes: the user types 6, another window sets 8",
         [](OptionDialogTest& t) { t.Type(10, IDC_QV_OPT_SAVE_INTERVAL, L"6"); }, &CQVOptionSet::fileFlag, kMinutes,
         0x00080000, 0x00060087},
        {"input method: the user chooses ON, another window turns several instances on",
         [](OptionDialogTest& t) { t.Choose(1, IDC_QV_OPT_IME, 2); }, &CQVOptionSet::windowFlag, 0x2, 0x2, 0x120003C3},
        {"auto-save minutes: the user types 6, another window turns auto-save on",
         [](OptionDialogTest& t) { t.Type(10, IDC_QV_OPT_SAVE_INTERVAL, L"6"); }, &CQVOptionSet::fileFlag, 0x10, 0x10,
         0x00060097},
        // Two numbers in one word: each window's number stands.
        {"tab size: the user types the height 30, another window sets the width 80",
         [](OptionDialogTest& t) { t.Type(5, IDC_QV_OPT_TABD_HEIGHT, L"30"); }, &CQVOptionSet::tabSize, 0xFFFF0000,
         0x00500000, 0x0050001E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), "[Layout]\r\nRulerHeight=10\r\n");
        Reload();
        Open();
        c.edit(*this);
        std::thread other([&] {
            m_settings->ChangeOptions([&](CQVOptionSet& o) {
                o.*c.word = static_cast<int>((static_cast<uint32_t>(o.*c.word) & ~c.other) | c.otherValue);
            });
        });
        other.join();
        ASSERT_TRUE(m_dialog->Apply());
        EXPECT_EQ(static_cast<uint32_t>(m_settings->GetOptions().*c.word), c.expected) << std::hex << c.expected;
        DestroyWindow(m_dialog->m_hWnd);
    }
}

TEST_F(OptionDialogTest, RefusedValueStopsTheApplyAndNamesTheField)
{
    const struct {
        int page, field;
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* range;  // the range the message tells; null for a field without one
    } cases[] = {
        {2, IDC_QV_OPT_EDIT1, L"", L"ルーラの高さ", nullptr},
        {5, IDC_QV_OPT_TABD_WIDTH, L"70000", L"タブの大きさを指定する", L"0 から 65535 まで"},
        {7, IDC_QV_OPT_EDIT2, L"0", L"ホイールスクロール量", L"1 から 1000 まで"},
        {10, IDC_QV_OPT_SAVE_INTERVAL, L"256", L"自動的に保存を行う", L"1 から 255 まで"},
        // More than the reader's detection ever looks at.
        {11, IDC_QV_OPT_EDIT1, L"16385", L"先頭より", L"1 から 16384 まで"},
        {11, IDC_QV_OPT_EDIT1, L"2147483647", L"先頭より", L"1 から 16384 まで"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Answers().boxes.clear();
        Open();
        Click(8, IDC_QV_OPT_CHECK1);  // an edit of another page, which must not land either
        Type(c.page, c.field, c.text);
        EXPECT_FALSE(m_dialog->Apply());
        ASSERT_EQ(Answers().boxes.size(), 1u);
        EXPECT_NE(Answers().boxes[0].find(std::wstring(L"「") + c.name + L"」"), std::wstring::npos)
            << Answers().boxes[0];
        EXPECT_EQ(c.range != nullptr, c.range && Answers().boxes[0].find(c.range) != std::wstring::npos)
            << Answers().boxes[0];
        EXPECT_TRUE(Shown(Page(c.page)));
        EXPECT_EQ(m_settings->GetOptions().editFlag, 20);
        // OK keeps the dialog open while the value stands.
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
        DestroyWindow(m_dialog->m_hWnd);
    }
}

TEST_F(OptionDialogTest, TypingZeroIntoTheIntervalShowsOne)
{
    Open();
    for (const wchar_t* text : {L"0", L"", L"abc"}) {
        Type(10, IDC_QV_OPT_SAVE_INTERVAL, text);
        EXPECT_EQ(ItemText(Page(10), IDC_QV_OPT_SAVE_INTERVAL), L"1") << text;
    }
}

TEST_F(OptionDialogTest, EachChangeReachesFramesOnTheirOwnThreadsAlone)
{
    // A frame on another thread records the refreshes it is sent, and on which thread, until the
    // last message: messages posted to one window arrive in the order they were posted.
    const UINT last = RegisterWindowMessageW(L"VemoTestLastMessage");
    std::atomic<HWND> frame{nullptr};
    std::vector<std::pair<WPARAM, DWORD>> received;
    DWORD frameThread = 0;
    std::thread other([&] {
        frameThread = GetCurrentThreadId();
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        frame = window;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != last) {
            if (msg.message == WM_QV_OPTIONS_REFRESH)
                received.emplace_back(msg.wParam, GetCurrentThreadId());
            DispatchMessageW(&msg);
        }
        DestroyWindow(window);
    });
    while (!frame)
        Sleep(5);
    m_host.frames = {frame};
    Answers().colors = {RGB(9, 9, 9)};
    Open();
    Click(6, IDC_QV_OPT_BUTTON2);
    ASSERT_TRUE(m_dialog->Apply());
    Type(2, IDC_QV_OPT_EDIT1, L"12");
    ASSERT_TRUE(m_dialog->Apply());
    Click(5, IDC_QV_OPT_TABD_MULTIROW);  // the tab strip, which each frame lays out itself
    ASSERT_TRUE(m_dialog->Apply());
    ASSERT_TRUE(m_dialog->Apply());  // nothing changed: nothing sent
    PostMessageW(frame, last, 0, 0);
    other.join();
    const std::vector<std::pair<WPARAM, DWORD>> expected = {{QV_SETTINGS_CHANGED_PANEL_COLOR, frameThread},
                                                            {QV_SETTINGS_CHANGED_LAYOUT, frameThread},
                                                            {QV_SETTINGS_CHANGED_FRAME, frameThread}};
    EXPECT_EQ(received, expected);
}

// Cancel after a failed OK: another frame, on its own thread, is told of what Cancel put back and
// finds the values in force when it looks; when Cancel put back nothing the frames show, it is
// told nothing.
TEST_F(OptionDialogTest, CancelTellsOtherFramesWhatItPutBack)
{
    const std::wstring mouse = m_dir / L"Mouse.ini";
    const struct {
        const char* name;
        bool mouseFails;       // else the settings file fails
        bool laterRuler;       // another window sets the ruler after the OK
        std::vector<std::pair<WPARAM, int>> told;  // refresh and the ruler height the frame reads then
    } cases[] = {
        {"the ruler put back", false, false, {{QV_SETTINGS_CHANGED_LAYOUT, 10}}},
        {"the ruler changed again by another window: nothing put back", false, true, {}},
        {"only a gesture put back", true, false, {}},
    };
    const UINT sync = RegisterWindowMessageW(L"VemoTestSync");
    CQVProfile::SetWriteFailureReporter(&NoteFailure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), "[Layout]\r\nRulerHeight=10\r\n");
        WriteBytes(mouse, "");
        Reload();
        std::atomic<HWND> frame{nullptr};
        HANDLE drained = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        std::vector<std::pair<WPARAM, int>> received;
        CQVSettings* settings = m_settings.get();
        std::thread other([&] {
            HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            frame = window;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_QV_OPTIONS_REFRESH)
                    received.emplace_back(msg.wParam, settings->GetOption(&CQVOptionSet::rulerHeight));
                else if (msg.message == sync)
                    SetEvent(drained);
                DispatchMessageW(&msg);
            }
            DestroyWindow(window);
        });
        while (!frame)
            Sleep(5);
        // Everything posted before this has reached the frame once it answers.
        auto drain = [&] {
            PostMessageW(frame, sync, 0, 0);
            EXPECT_EQ(WaitForSingleObject(drained, 10000), WAIT_OBJECT_0);
        };
        m_host.frames = {frame};
        Open();
        if (c.mouseFails)
            m_dialog->ChangeAtOnce([](CQVOptionSet& o) { o.gestures.push_back({33001, L"↓↑↓"}); });
        else
            Type(2, IDC_QV_OPT_EDIT1, L"20");
        const std::wstring failing = c.mouseFails ? mouse : Ini();
        SetFileAttributesW(failing.c_str(), FILE_ATTRIBUTE_READONLY);
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
        if (c.laterRuler)
            m_settings->ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 30; });
        drain();
        received.clear();
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        drain();
        EXPECT_EQ(received, c.told);
        PostThreadMessageW(GetWindowThreadProcessId(frame, nullptr), WM_QUIT, 0, 0);
        other.join();
        CloseHandle(drained);
        SetFileAttributesW(failing.c_str(), FILE_ATTRIBUTE_NORMAL);
        m_host.frames.clear();
    }
    CQVProfile::SetWriteFailureReporter(nullptr);
}

TEST_F(OptionDialogTest, HistoryButtonsActAtOnceAndCancelKeepsThem)
{
    Open();
    for (int id : {IDC_QV_OPT_CLEAR_FILES, IDC_QV_OPT_CLEAR_FOLDERS, IDC_QV_OPT_CLEAR_FIND, IDC_QV_OPT_CLEAR_REPLACE,
                   IDC_QV_OPT_CLEAR_FILE_TYPES, IDC_QV_OPT_CLEAR_FOLDER_TARGETS, IDC_QV_OPT_CLEAR_TABS})
        Click(12, id);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    const std::vector<std::wstring> expected = {L"files", L"folders", L"input0", L"input1", L"input2", L"input3", L"tabs"};
    EXPECT_EQ(m_host.calls, expected);
}

// A cleared history whose file could not be written is not taken for gone from the disk: the
// user is told which file kept it.
TEST_F(OptionDialogTest, AClearWhoseFileCannotBeWrittenNamesTheFile)
{
    Open();
    Answers().boxes.clear();
    m_host.failing = L"input0";
    m_host.unwritable = L"C:\\settings\\Vemo.ini";
    Click(12, IDC_QV_OPT_CLEAR_REPLACE);
    EXPECT_TRUE(Answers().boxes.empty());
    Click(12, IDC_QV_OPT_CLEAR_FIND);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(m_host.unwritable), std::wstring::npos) << Answers().boxes[0];
    // The tab history is kept whole when its file cannot be written: the box does not say it
    // was cleared.
    m_host.failing = L"tabs";
    m_host.unwritable = L"C:\\settings\\TabHistory.ini";
    Click(12, IDC_QV_OPT_CLEAR_TABS);
    ASSERT_EQ(Answers().boxes.size(), 2u);
    EXPECT_NE(Answers().boxes[1].find(m_host.unwritable), std::wstring::npos) << Answers().boxes[1];
    EXPECT_EQ(Answers().boxes[1].find(L"消去しました"), std::wstring::npos) << Answers().boxes[1];
}

TEST_F(OptionDialogTest, OkRemembersThePageAndApplyDoesNot)
{
    CQVOptionDlg::SetRememberedPage(0);
    Open();
    EXPECT_EQ(m_dialog->GetCaptionText(), L"ウィンドウ");
    m_dialog->SelectPage(10);
    EXPECT_EQ(m_dialog->GetCaptionText(), L"ファイル - 保存");
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(CQVOptionDlg::GetRememberedPage(), 0);
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(CQVOptionDlg::GetRememberedPage(), 10);
    Open();
    EXPECT_EQ(m_dialog->GetCaptionText(), L"ファイル - 保存");
    EXPECT_TRUE(Shown(Page(10)));
    CQVOptionDlg::SetRememberedPage(0);
}

// Pictures of the dialog on every page, for a person to look at (taken only when
// VEMO_OPTIONS_SHOTS names a folder).
TEST_F(OptionDialogTest, PicturesOfEveryPage)
{
    const std::wstring folder = PictureFolder();
    if (folder.empty())
        GTEST_SKIP() << "VEMO_OPTIONS_SHOTS names no folder";
    CQVOptionDlg::SetRememberedPage(0);
    Open();
    for (int number : {1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12, 13, 14, 18, 15, 16, 17, 19}) {
        m_dialog->SelectPage(number);
        ShootWindow(m_dialog->m_hWnd, folder + L"\\option-" + std::to_wstring(number) + L".bmp");
    }
}
