// The program-wide settings: defaults of a fresh settings folder, what a save writes and
// returns, reloading, the backup folder and the macro-file bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/settings/GesturePrint.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct IntField {
    const char* name;
    int CQVOptionSet::*field;
};

#define FIELD(f) {#f, &CQVOptionSet::f}

}  // namespace

TEST(CQVSettings, FreshFolderGivesEveryDefaultAndSavesNothing)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    const CQVOptionSet& o = settings.GetOptions();

    struct Case {
        IntField field;
        int expected;
    } cases[] = {
        {FIELD(windowFlag), 0x100003C1}, {FIELD(generalFlag), -65536}, {FIELD(updateCheck), 0},
        {FIELD(wheelScrollVol), 4}, {FIELD(taskbarFlag), 1}, {FIELD(tabFlag), 0x20001A11},
        {FIELD(tabRClick), 33000}, {FIELD(tabDbClick), 32998}, {FIELD(tabMClick), 32995},
        {FIELD(tabSize), 3932185}, {FIELD(tabTextLimit), 0}, {FIELD(panelFlag), 3},
        {FIELD(panelTextColor), 0}, {FIELD(panelBkColor), 0xFFFFFF}, {FIELD(editFlag), 20},
        {FIELD(fileFlag), 327815}, {FIELD(inputSupportFlag), 1}, {FIELD(troubleFixFlag), 0},
        {FIELD(mouseFlag), 1}, {FIELD(historyFlag), -65536}, {FIELD(margin), 0x00030000},
        {FIELD(rulerHeight), 10}, {FIELD(encode), 0}, {FIELD(encodeRange), 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(o.*c.field.field, c.expected) << c.field.name;
    EXPECT_EQ(o.backupFolder, dir.Path() + L"Backup");
    EXPECT_EQ(settings.GetBackupFolder(), dir.Path() + L"Backup");
    EXPECT_EQ(o.browser, L"");
    EXPECT_EQ(o.skin, L"");
    EXPECT_TRUE(o.commandFiles.empty());
    EXPECT_FALSE(settings.IsTest());

    // Built-in gestures: fifteen, in their order, "close all tabs" bound twice.
    ASSERT_EQ(o.gestures.size(), 15u);
    EXPECT_EQ(o.gestures.front(), (QV_GESTURE_ITEM{33151, L"↑↓"}));
    EXPECT_EQ(o.gestures[1], (QV_GESTURE_ITEM{33032, L"↑↓←→"}));
    EXPECT_EQ(o.gestures[6], (QV_GESTURE_ITEM{33032, L"↓→↑↓"}));
    EXPECT_EQ(o.gestures.back(), (QV_GESTURE_ITEM{33399, L"↓→↑"}));

    // Built-in mouse assignments, table = 4 x Ctrl + 2 x Shift + Alt.
    const std::vector<int> zeros(8, 0);
    const std::vector<int> expected[8] = {
        {32995, 32824, 33024, 33026, 0, 0, 0, 33191}, zeros, {0, 0, 0, 0, 32791, 0, 0, 0}, zeros,
        {0, 0, 0, 0, 33049, 33046, 33047, 33192}, zeros, {0, 0, 0, 0, 0, 32811, 32810, 0}, zeros,
    };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(o.mouseAssign[t], expected[t]) << "table " << t;

    // Built-in menus; the normal menu's "検索結果" is the search-result menu.
    const size_t sizes[] = {17, 13, 13, 10, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(o.menus[i].items.size(), sizes[i]) << "tree " << i;
    const CQVMenuTreeItem& results = o.menus[0].items[15];
    EXPECT_EQ(results.type, QV_MENU_ROW_SUBMENU);
    EXPECT_EQ(results.caption, L"検索結果");
    EXPECT_EQ(results.children, o.menus[3].items);
    EXPECT_EQ(o.menus[1].items[11].children.size(), 15u);  // "変換"
    EXPECT_EQ(o.menus[2].items.back().command, 33411);

    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(ReadBytes(settings.GetIniPath()), "<missing>");
}

TEST(CQVSettings, SaveWritesOnlyTheChangedKeyAndReportsIt)
{
    struct Case {
        IntField field;
        int value;
        int bits;
        const char* file;
    } cases[] = {
        {FIELD(panelBkColor), 0x123456, 2, "[Panel]\r\nBkColor=1193046\r\n"},
        {FIELD(panelTextColor), 255, 2, "[Panel]\r\nTextColor=255\r\n"},
        {FIELD(panelFlag), 1, 4, "[Panel]\r\nFlag=1\r\n"},
        {FIELD(rulerHeight), 12, 1, "[Layout]\r\nRulerHeight=12\r\n"},
        {FIELD(margin), 0x00050002, 1, "[Layout]\r\nMargin=327682\r\n"},
        {FIELD(generalFlag), static_cast<int>(0xFFFF0001u), 0, "[OptionFlag]\r\nFlag=-65535\r\n"},
        {FIELD(wheelScrollVol), 3, 0, "[Window]\r\nWheelScrollVol=3\r\n"},
        {FIELD(encodeRange), 64, 0, "[Encode]\r\nRange=64\r\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        settings.ChangeOptions([&](CQVOptionSet& o) { o.*c.field.field = c.value; });
        EXPECT_EQ(settings.Save(), c.bits) << c.field.name;
        EXPECT_EQ(ReadBytes(settings.GetIniPath()), c.file) << c.field.name;
        // Saved once, the next save has nothing to write.
        EXPECT_EQ(settings.Save(), 0) << c.field.name;

        CQVProfile profile2;
        CQVSettings reloaded(&profile2, dir.Path());
        reloaded.Load();
        EXPECT_EQ(reloaded.GetOptions().*c.field.field, c.value) << c.field.name;
    }
}

TEST(CQVSettings, StringsSkinAndRevert)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    CQVOptionSet edited = settings.GetOptions();  // as the options dialog edits its copy
    edited.browser = L"C:\\ブラウザ\\b.exe \"%s\"";
    edited.skin = L"Dark";
    edited.backupFolder = dir.Path() + L"Saved";
    settings.SetOptions(edited);
    ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"Saved").c_str(), nullptr));
    EXPECT_EQ(settings.Save(), 0);

    // Cancel of the dialog: only what changed since the last save is undone.
    settings.ChangeOptions([](CQVOptionSet& o) {
        o.skin = L"Other";
        o.tabFlag = 0;
    });
    settings.Revert();
    EXPECT_EQ(settings.GetOptions().skin, L"Dark");
    EXPECT_EQ(settings.GetOptions().tabFlag, 0x20001A11);

    CQVProfile profile2;
    CQVSettings reloaded(&profile2, dir.Path());
    reloaded.Load();
    EXPECT_EQ(reloaded.GetOptions().browser, L"C:\\ブラウザ\\b.exe \"%s\"");
    EXPECT_EQ(reloaded.GetOptions().skin, L"Dark");
    EXPECT_EQ(reloaded.GetBackupFolder(), dir.Path() + L"Saved");
}

TEST(CQVSettings, BackupFolderFallsBackToTheDefault)
{
    ScratchFolder dir;
    ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"Exists").c_str(), nullptr));
    struct Case {
        std::wstring stored;
        std::wstring expected;
    } cases[] = {
        {dir.Path() + L"Exists", dir.Path() + L"Exists"},
        {dir.Path() + L"Missing", dir.Path() + L"Backup"},
        {L"", dir.Path() + L"Backup"},
        {dir.Path() + std::wstring(300, L'a'), dir.Path() + L"Backup"},
    };
    for (const auto& c : cases) {
        const std::wstring ini = dir.Path() + L"Vemo.ini";
        DeleteFileW(ini.c_str());
        {
            CQVProfile writer;
            writer.WriteString(L"OptionFlag", L"FileBackupFolder", c.stored.c_str(), ini.c_str());
            writer.Flush();
        }
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        EXPECT_EQ(settings.GetBackupFolder(), c.expected) << c.stored;
    }
}

TEST(CQVSettings, MacroFileBindings)
{
    ScratchFolder dir;
    const std::wstring macro = dir.Path() + L"Macro";
    std::wstring upperMacro = macro;
    for (auto& ch : upperMacro)
        if (ch >= L'a' && ch <= L'z')
            ch -= L'a' - L'A';
    struct Case {
        int command;
        std::wstring path;
        const wchar_t* stored;
        std::wstring back;
    } cases[] = {
        {33350, macro + L"\\sub\\x.js", L"\\sub\\x.js", macro + L"\\sub\\x.js"},
        {33331, upperMacro + L"\\y.vbs", L"\\y.vbs", macro + L"\\y.vbs"},
        {33332, macro + L"2\\z.js", nullptr, macro + L"2\\z.js"},  // a sibling folder stays absolute
        {33333, L"D:\\m\\sort.js", L"D:\\m\\sort.js", L"D:\\m\\sort.js"},
        {33334, L"\\\\server\\share\\m.js", L"\\\\server\\share\\m.js", L"\\\\server\\share\\m.js"},  // UNC stays UNC
    };
    {
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        for (const auto& c : cases) {
            settings.SetCommandFile(c.command, c.path.c_str());
            EXPECT_EQ(settings.GetCommandFile(c.command), c.back) << c.command;
        }
        EXPECT_EQ(settings.GetCommandFile(33340), L"");
        settings.Save();
    }
    {
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        for (const auto& c : cases) {
            EXPECT_EQ(settings.GetCommandFile(c.command), c.back) << c.command;
            std::wstring stored;
            ASSERT_TRUE(profile.GetString(L"CommandFile", std::to_wstring(c.command).c_str(),
                                          settings.GetIniPath().c_str(), stored));
            EXPECT_EQ(stored, c.stored ? c.stored : c.path) << c.command;
        }
        // An unchanged map leaves the section as it is on disk.
        profile.WriteString(L"CommandFile", L"33349", L"written by hand", settings.GetIniPath().c_str());
        profile.Flush();
        settings.Save();
        EXPECT_TRUE(profile.GetString(L"CommandFile", L"33349", settings.GetIniPath().c_str()));

        // Removing this store's bindings removes their keys only.
        for (const auto& c : cases)
            settings.SetCommandFile(c.command, nullptr);
        settings.Save();
        for (const auto& c : cases)
            EXPECT_FALSE(profile.GetString(L"CommandFile", std::to_wstring(c.command).c_str(), settings.GetIniPath().c_str()));
        EXPECT_TRUE(profile.GetString(L"CommandFile", L"33349", settings.GetIniPath().c_str()));
    }
}

// Two running Vemos bind macro files to commands, each in its own store of the same file: each
// save writes its own changes, and keeps the binding the other saved meanwhile.
TEST(CQVSettings, TwoVemosKeepEachOthersMacroFileBindings)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, const wchar_t*>> before;  // on disk when both read the file
        std::pair<int, const wchar_t*> first, second;       // each one's change; null unbinds
        std::map<int, std::wstring> after;                  // on disk after both saved
    } cases[] = {
        {"both bind", {}, {33331, L"D:\\a.js"}, {33332, L"D:\\b.js"}, {{33331, L"D:\\a.js"}, {33332, L"D:\\b.js"}}},
        {"one changes, one binds", {{33331, L"D:\\old.js"}}, {33331, L"D:\\a.js"}, {33332, L"D:\\b.js"},
         {{33331, L"D:\\a.js"}, {33332, L"D:\\b.js"}}},
        {"one unbinds, one binds", {{33331, L"D:\\old.js"}}, {33331, nullptr}, {33332, L"D:\\b.js"},
         {{33332, L"D:\\b.js"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        {
            CQVProfile profile;
            CQVSettings settings(&profile, dir.Path());
            settings.Load();
            for (const auto& [command, file] : c.before)
                settings.SetCommandFile(command, file);
            settings.Save();
        }
        CQVProfile firstProfile, secondProfile;
        CQVSettings first(&firstProfile, dir.Path()), second(&secondProfile, dir.Path());
        first.Load();
        second.Load();
        first.SetCommandFile(c.first.first, c.first.second);
        second.SetCommandFile(c.second.first, c.second.second);
        first.Save();
        second.Save();

        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        for (int command : {33331, 33332}) {
            auto it = c.after.find(command);
            EXPECT_EQ(it == c.after.end() ? std::wstring() : it->second, settings.GetCommandFile(command)) << command;
        }
    }
}

// Two running Vemos change the mouse lists, each in its own store of "Mouse.ini": the second save
// keeps the button and the gestures the first one saved, and its own changes too.
TEST(CQVSettings, TwoVemosKeepEachOthersMouseChanges)
{
    struct Case {
        const char* what;
        bool firstRemovesABuiltInGesture;
    } cases[] = {
        {"both add", false},
        {"one removes, the other adds", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        CQVProfile firstProfile, secondProfile;
        CQVSettings first(&firstProfile, dir.Path()), second(&secondProfile, dir.Path());
        first.Load();
        second.Load();
        const std::vector<QV_GESTURE_ITEM> builtIn = first.GetOptions().gestures;
        ASSERT_FALSE(builtIn.empty());
        first.ChangeOptions([](CQVOptionSet& o) { SetMouseAssign(o.mouseAssign, 0, 2, 33001); });
        first.AddGesture(33002, L"→←→←");
        if (c.firstRemovesABuiltInGesture)
            first.ChangeOptions([](CQVOptionSet& o) { o.gestures.erase(o.gestures.begin()); });
        second.ChangeOptions([](CQVOptionSet& o) { SetMouseAssign(o.mouseAssign, 1, 3, 33003); });
        second.AddGesture(33004, L"↑↓↑↓");
        ASSERT_EQ(first.Save() & QV_SETTINGS_WRITE_FAILED, 0);
        ASSERT_EQ(second.Save() & QV_SETTINGS_WRITE_FAILED, 0);

        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        const CQVOptionSet& o = settings.GetOptions();
        EXPECT_EQ(o.mouseAssign[0][2], 33001);
        EXPECT_EQ(o.mouseAssign[1][3], 33003);
        std::vector<QV_GESTURE_ITEM> expected(builtIn.begin() + (c.firstRemovesABuiltInGesture ? 1 : 0), builtIn.end());
        expected.push_back({33002, L"→←→←"});
        expected.push_back({33004, L"↑↓↑↓"});
        EXPECT_EQ(o.gestures, expected);
    }
}


namespace {
std::vector<std::wstring> g_mouseFailuresTold;
}  // namespace

// The second Vemo's mouse save cannot write "Mouse.ini": the user hears of it once, the file
// keeps the first Vemo's save byte for byte, and once it can be written both Vemos' gestures stay.
TEST(CQVSettings, TwoVemosMouseSaveThatCannotWriteIsToldOnce)
{
    ScratchFolder dir;
    CQVProfile firstProfile, secondProfile;
    CQVSettings first(&firstProfile, dir.Path()), second(&secondProfile, dir.Path());
    first.Load();
    second.Load();
    first.AddGesture(33002, L"→←→←");
    ASSERT_EQ(first.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    const std::wstring path = second.GetMouseIniPath();
    const std::string saved = ReadFileBytes(path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    g_mouseFailuresTold.clear();
    CQVProfile::SetWriteFailureReporter([](const std::wstring& told) { g_mouseFailuresTold.push_back(told); });
    second.AddGesture(33004, L"↑↓↑↓");
    EXPECT_NE(second.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    EXPECT_EQ(g_mouseFailuresTold, std::vector<std::wstring>{path});
    EXPECT_EQ(ReadFileBytes(path), saved);
    second.AddGesture(33005, L"←→←→");
    EXPECT_NE(second.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    EXPECT_EQ(g_mouseFailuresTold.size(), 1u);  // the same file failing again is not told again
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});

    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(second.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    const std::vector<QV_GESTURE_ITEM> gestures = settings.GetOptions().gestures;
    for (const QV_GESTURE_ITEM& made : {QV_GESTURE_ITEM{33002, L"→←→←"}, QV_GESTURE_ITEM{33004, L"↑↓↑↓"}, QV_GESTURE_ITEM{33005, L"←→←→"}})
        EXPECT_EQ(std::count(gestures.begin(), gestures.end(), made), 1) << made.command;
}

TEST(CQVSettings, DamagedIniKeepsItsGoodKeysAndIsNotRewritten)
{
    ScratchFolder dir;
    const std::wstring ini = dir.Path() + L"Vemo.ini";
    // Starts like a UTF-16 byte-order mark, which it is not.
    std::string bytes("\xFF\xFE\x00junk without a section\r\n", 27);
    bytes += "[OptionFlag]\r\nWindow=abc\r\nTab=12xyz\r\n";
    bytes += std::string("\0\x01\x02\x80\xFF\r\n", 7);
    bytes += "Browser\r\n=\r\n[Panel\r\nBkColor=255\r\n[Test]\r\nTest=1\r\n[Edit]\r\nFlag=99999999999\r\n"
             "[CommandFile]\r\n33331=\r\n40000=x.js\r\n33332=C:\\a.js\r\n:List@1000\r\n";
    ASSERT_TRUE(WriteBytes(ini, bytes));

    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    const CQVOptionSet& o = settings.GetOptions();
    EXPECT_EQ(o.windowFlag, 0);   // present but not a number
    EXPECT_EQ(o.tabFlag, 12);
    EXPECT_EQ(o.panelBkColor, 255);
    EXPECT_EQ(o.editFlag, 2147483647);
    EXPECT_TRUE(settings.IsTest());
    EXPECT_EQ(o.fileFlag, 327815);  // missing: the default
    EXPECT_EQ(o.commandFiles, (std::map<int, std::wstring>{{33332, L"C:\\a.js"}}));

    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(ReadBytes(ini), bytes);
}

TEST(CQVSettings, ReadersSeeWholeSetsWhileAnotherThreadImportsAndReverts)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    const size_t builtIn = settings.GetOptions().gestures.size();
    std::vector<QV_GESTURE_ITEM> many;
    for (int i = 0; i < 50; ++i)
        many.push_back({33024 + i, std::wstring(size_t(i % 7 + 1), L'→')});
    settings.ChangeOptions([&](CQVOptionSet& o) { o.gestures = many; });
    const std::wstring path = dir / L"many.qmg";
    ASSERT_EQ(settings.ExportGestures(path), S_OK);
    settings.Revert();

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const std::vector<QV_GESTURE_ITEM> seen = settings.GetOptions().gestures;
            if (seen.size() != builtIn && seen != many)
                ++torn;
            for (const auto& g : seen)
                torn += g.command == 0 || g.stroke.empty();
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(settings.ImportGestures(path), S_OK);
        settings.Revert();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

namespace {
// Read by the reporter below: the settings whose save is telling of its failed write.
CQVSettings* g_savingSettings = nullptr;
std::atomic<bool> g_otherThreadRead{false};
std::thread g_reader;
}  // namespace

TEST(CQVSettings, SaveThatCannotWriteVemoIniSaysSoWhileOtherThreadsReadOn)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    settings.ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 12; });
    ASSERT_EQ(settings.Save(), QV_SETTINGS_CHANGED_LAYOUT);
    ASSERT_TRUE(SetFileAttributesW(settings.GetIniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    settings.ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 14; });

    // The message box stands in here: while the user has not closed it, the other frames' threads
    // go on reading the options (up to 60 s allowed, as a loaded machine may need).
    g_savingSettings = &settings;
    g_otherThreadRead = false;
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {
        g_reader = std::thread([] {
            g_savingSettings->GetOption(&CQVOptionSet::rulerHeight);
            g_otherThreadRead = true;
        });
        for (int waited = 0; waited < 60000 && !g_otherThreadRead; waited += 10)
            Sleep(10);
    });
    EXPECT_EQ(settings.Save(), QV_SETTINGS_CHANGED_LAYOUT | QV_SETTINGS_WRITE_FAILED);
    EXPECT_TRUE(g_otherThreadRead);  // read while the failure was being told
    ASSERT_TRUE(g_reader.joinable());
    g_reader.join();  // a reader left waiting gets the lock once the save is over
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
    SetFileAttributesW(settings.GetIniPath().c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {
CQVSettings* g_firstSaver = nullptr;
std::wstring g_folder;
std::vector<std::wstring> g_told;
CQVOptionSet g_seenWhileTold;  // what a fresh read found while the first failure was being told
int g_secondSave = 0;
}  // namespace

// Two frames save on their own threads while the settings files cannot be written: the second
// saves while the first one's failure is being told. Neither leaves an unwritten value looking
// saved, so once the files can be written the next save writes what is live then.
TEST(CQVSettings, TwoFailingSavesOnTwoThreadsLeaveTheLiveValuesToTheNextSave)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    settings.Load();
    settings.ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 12; });
    settings.AddGesture(33000, L"→←");
    ASSERT_EQ(settings.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    const std::vector<QV_GESTURE_ITEM> saved = settings.GetOptions().gestures;
    for (const std::wstring& path : {settings.GetIniPath(), settings.GetMouseIniPath()})
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    settings.ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 20; });
    settings.AddGesture(33001, L"↓↑↓");

    g_firstSaver = &settings;
    g_folder = dir.Path();
    g_told.clear();
    g_secondSave = 0;
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) {
        g_told.push_back(path);
        if (g_told.size() != 1)
            return;
        std::thread second([] {
            CQVSettings fresh(g_firstSaver->GetProfile(), g_folder);
            fresh.Load();
            g_seenWhileTold = fresh.GetOptions();
            g_firstSaver->ChangeOptions([](CQVOptionSet& o) { o.rulerHeight = 30; });
            g_secondSave = g_firstSaver->Save();
        });
        second.join();
    });
    EXPECT_EQ(settings.Save() & QV_SETTINGS_WRITE_FAILED, QV_SETTINGS_WRITE_FAILED);
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
    EXPECT_EQ(g_seenWhileTold.rulerHeight, 12);
    EXPECT_EQ(g_seenWhileTold.gestures, saved);
    EXPECT_EQ(g_secondSave & QV_SETTINGS_WRITE_FAILED, QV_SETTINGS_WRITE_FAILED);
    std::sort(g_told.begin(), g_told.end());
    EXPECT_EQ(g_told, (std::vector<std::wstring>{settings.GetMouseIniPath(), settings.GetIniPath()}));  // each once

    for (const std::wstring& path : {settings.GetIniPath(), settings.GetMouseIniPath()})
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(settings.Save() & QV_SETTINGS_WRITE_FAILED, 0);
    CQVProfile reread;
    CQVSettings next(&reread, dir.Path());
    next.Load();
    EXPECT_EQ(next.GetOptions().rulerHeight, 30);
    EXPECT_EQ(next.GetOptions().gestures, settings.GetOptions().gestures);
    EXPECT_EQ(next.GetOptions().gestures.size(), saved.size() + 1);
}

// Another Vemo keeps the settings file while two frames save on their own threads: both saves are
// in flight at once, the second one's writes made while the first one waits to flush. The file
// is read-only, so both fail and say so, the backup still holds what the disk holds, and once the
// file can be written the next save writes the latest live value.
TEST(CQVSettings, TwoSavesInFlightAtOnceBothFailAndLeaveTheLatestValueToTheNextSave)
{
    struct Row {
        const char* name;
        bool mouseFile;  // the gestures' file fails, else the options' file
    };
    const Row rows[] = {{"Vemo.ini", false}, {"Mouse.ini", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder dir;
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        auto change = [&](int value) {
            if (row.mouseFile)
                settings.AddGesture(33000 + value, value == 12 ? L"→←" : value == 20 ? L"↓↑" : L"←↓→");
            else
                settings.ChangeOptions([value](CQVOptionSet& o) { o.rulerHeight = value; });
        };
        auto sameValue = [&](const CQVOptionSet& a, const CQVOptionSet& b) {
            return row.mouseFile ? a.gestures == b.gestures : a.rulerHeight == b.rulerHeight;
        };
        change(12);
        ASSERT_EQ(settings.Save() & QV_SETTINGS_WRITE_FAILED, 0);
        const CQVOptionSet onDisk = settings.GetOptions();
        const std::wstring path = row.mouseFile ? settings.GetMouseIniPath() : settings.GetIniPath();
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});

        int first = 0, second = 0;
        std::optional<CQVSharedFileLock> held(std::in_place, path);  // the flushes wait for it
        ASSERT_TRUE(held->Held());
        change(20);
        std::thread a([&] { first = settings.Save(); });
        Sleep(300);  // the first save writes and then waits to flush
        change(30);
        std::thread b([&] { second = settings.Save(); });
        Sleep(300);
        held.reset();
        a.join();
        b.join();
        CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});

        EXPECT_EQ(first & QV_SETTINGS_WRITE_FAILED, QV_SETTINGS_WRITE_FAILED);
        EXPECT_EQ(second & QV_SETTINGS_WRITE_FAILED, QV_SETTINGS_WRITE_FAILED);
        EXPECT_TRUE(sameValue(settings.GetBackup(), onDisk));
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(settings.Save() & QV_SETTINGS_WRITE_FAILED, 0);
        CQVProfile reread;
        CQVSettings next(&reread, dir.Path());
        next.Load();
        EXPECT_TRUE(sameValue(next.GetOptions(), settings.GetOptions()));
        EXPECT_FALSE(sameValue(next.GetOptions(), onDisk));
    }
}

// One writer's changes are put back while another writer changed the same option word since:
// each switch goes back alone, each choice or number of several bits whole, so no field ends as
// a value that neither writer chose, and a field the other writer changed keeps its choice.
TEST(CQVSettings, PuttingBackTakesSwitchesAloneAndFieldsWhole)
{
    const struct {
        const char* name;
        int CQVOptionSet::*word;
        uint32_t was, made;  // the word before the writer's change and after it
        uint32_t live;       // the word when the change is put back
        uint32_t expected;
        int changes;
    } cases[] = {
        // Bit by bit these gave 0 start-up choice and 2 minutes.
        {"start-up choice 1 to 3, another writer chose 2", &CQVOptionSet::windowFlag, 0x100003C1, 0x300003C1,
         0x200003C1, 0x200003C1, 0},
        {"auto-save minutes 3 to 5, another writer set 6", &CQVOptionSet::fileFlag, 0x00030087, 0x00050087,
         0x00060087, 0x00060087, 0},
        {"auto-save minutes 3 to 5, nobody else", &CQVOptionSet::fileFlag, 0x00030087, 0x00050087, 0x00050087,
         0x00030087, QV_SETTINGS_CHANGED_FRAME},
        {"a switch turned, another writer chose the input method", &CQVOptionSet::windowFlag, 0x100003C1,
         0x100003D1, 0x110003D1, 0x110003C1, 0},
        {"the input method chosen, another writer turned a switch", &CQVOptionSet::windowFlag, 0x100003C1,
         0x120003C1, 0x120003C3, 0x100003C3, 0},
        {"insert position and a switch, another writer chose the closing rule", &CQVOptionSet::tabFlag,
         0x20001A11, 0x30001A01, 0x31001A01, 0x21001A11, QV_SETTINGS_CHANGED_FRAME},
        {"a whole number changed by both", &CQVOptionSet::rulerHeight, 10, 12, 14, 14, 0},
        // The tab's width and height share a word: the writer's height goes back, the width another
        // writer set stays.
        {"tab height changed, another writer set the width", &CQVOptionSet::tabSize, 0x003C0019, 0x003C0020,
         0x00500020, 0x00500019, QV_SETTINGS_CHANGED_FRAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        CQVProfile profile;
        CQVSettings settings(&profile, dir.Path());
        settings.Load();
        CQVOptionSet before = settings.GetOptions(), after = before;
        before.*c.word = static_cast<int>(c.was);
        after.*c.word = static_cast<int>(c.made);
        settings.ChangeOptions([&](CQVOptionSet& o) { o.*c.word = static_cast<int>(c.live); });
        EXPECT_EQ(settings.Revert(before, after), c.changes);
        EXPECT_EQ(static_cast<uint32_t>(settings.GetOptions().*c.word), c.expected) << std::hex << c.expected;
    }
}
