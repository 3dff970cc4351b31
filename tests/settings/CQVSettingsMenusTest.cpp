// Settings and the customisation files on disk: "MenuW.dat" / "Menu.dat" rules and the export-import round trips.
#include <gtest/gtest.h>

#include <memory>

#include "base/CustomFileIO.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/MouseCustomFiles.h"

namespace {

// Checks that menus, gestures and mouse assignments survive saving, restarting, exporting and
// importing, and that files which are read-only, locked, stale or too large do no harm. The
// fixture gives each test its own temporary folder, and the files there are the only state carried
// from one simulated program start to the next. A typical test plants files, starts, changes
// options, saves, and starts again to see what a later run would read. The file checks look at the
// disk directly, so they don't depend on what the settings object believes it wrote.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        // Static, so it goes on counting across fixture objects. Together with the process id it
        // keeps tests in one run, and runs side by side, in separate folders, for example
        // "vemo_set_1234_1\" and then "vemo_set_1234_2\".
        static int serial = 0;
        m_folder = std::wstring(dir) + L"vemo_set_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(++serial) + L"\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        // A test that creates a file under a new name must add it here: RemoveDirectoryW removes
        // only an empty folder. Names a test didn't use just make the two calls fail, which is
        // ignored.
        for (const wchar_t* f : {L"MenuW.dat", L"Menu.dat", L"Menu.dat.bak", L"Mouse.ini", L"Vemo.ini", L"x.qrm",
                                 L"x.qmg", L"x.qma"}) {
            // DeleteFileW refuses read-only files, and some tests end with one.
            SetFileAttributesW((m_folder + f).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW((m_folder + f).c_str());
        }
        RemoveDirectoryW(m_folder.c_str());
    }
    // A fresh profile and settings object, as at a program start.
    std::unique_ptr<CQVSettings> Start()
    {
        // This destroys the profile of the previous start, to which the earlier settings object
        // holds a plain pointer. After another call, use only the newest object.
        m_profile = std::make_unique<CQVProfile>();
        auto s = std::make_unique<CQVSettings>(m_profile.get(), m_folder);
        s->Load();
        return s;
    }
    bool Exists(const wchar_t* name) { return GetFileAttributesW((m_folder + name).c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The read's result is dropped, so a test that compares two reads should first make sure that
    // the earlier one is not empty.
    std::vector<uint8_t> Bytes(const wchar_t* name)
    {
        std::vector<uint8_t> d;
        ReadWholeFile(m_folder + name, d, 1 << 20);
        return d;
    }

    std::wstring m_folder;
    std::unique_ptr<CQVProfile> m_profile;
};

// Loads the trees straight from the default tables, without a settings object, so that comparisons
// have an independent reference.
CQVMenuTrees BuiltIn()
{
    CQVMenuTrees t;
    for (int i = 0; i < QV_MENU_TREE_COUNT; ++i) t[i].LoadDefaults(g_defaultMenus[i]);
    return t;
}

CQVMenuTree OneCommand(int id)
{
    CQVMenuTree t;
    t.items = {CQVMenuTreeItem(QV_MENU_ROW_COMMAND, id)};
    return t;
}

}  // namespace

TEST_F(SettingsFolder, MenusSaveAndResetToBuiltIn)
{
    auto s = Start();
    EXPECT_TRUE(s->GetOptions().menus == BuiltIn());
    s->SetMenuTree(2, OneCommand(32995));
    // Save returns a set of bits that also tells what changed, so only the failure bit is tested.
    EXPECT_EQ(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);
    ASSERT_TRUE(Exists(L"MenuW.dat"));

    s = Start();
    CQVMenuTree copy;
    s->CopyMenuTree(copy, 2);
    EXPECT_TRUE(copy == OneCommand(32995));
    // Only tree 2 was edited; tree 0 must come back from the same file still equal to the built-in
    // one.
    s->CopyMenuTree(copy, 0);
    EXPECT_TRUE(copy == BuiltIn()[0]);

    s->SetDefaultMenus();
    s->Save();
    // Going back to the built-in menus removes the file instead of storing a copy of them.
    EXPECT_FALSE(Exists(L"MenuW.dat"));
    EXPECT_TRUE(Start()->GetOptions().menus == BuiltIn());
}

TEST_F(SettingsFolder, OlderMenuFileIsConvertedOnTheFirstChange)
{
    // "Menu.dat": tree 0 holds one submenu "変換" (code page 932) with one command; trees 1-4 empty.
    const uint8_t old[] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x95, 0xCF, 0x8A, 0xB7, 1, 0, 0, 0,
                           0, 0, 0, 0, 0x30, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat", old, sizeof old));
    auto s = Start();
    ASSERT_EQ(s->GetOptions().menus[0].items.size(), 1u);
    EXPECT_EQ(s->GetOptions().menus[0].items[0].caption, L"変換");
    EXPECT_EQ(s->GetOptions().menus[0].items[0].children.at(0).command, 33072);

    s->Save();  // unchanged: nothing written, nothing renamed
    EXPECT_FALSE(Exists(L"MenuW.dat"));
    EXPECT_TRUE(Exists(L"Menu.dat"));

    // Changing a single tree is enough to convert: the new file appears and the older one is
    // renamed to ".bak".
    s->SetMenuTree(1, OneCommand(57634));
    s->Save();
    EXPECT_TRUE(Exists(L"MenuW.dat"));
    EXPECT_FALSE(Exists(L"Menu.dat"));
    EXPECT_TRUE(Exists(L"Menu.dat.bak"));
    s = Start();
    // Tree 0 was not touched after loading, so the conversion must have carried over the unchanged
    // trees as well.
    EXPECT_EQ(s->GetOptions().menus[0].items[0].caption, L"変換");
    EXPECT_TRUE(s->GetOptions().menus[1] == OneCommand(57634));
}

TEST_F(SettingsFolder, StaleOlderMenuFileNeverHidesLaterEdits)
{
    // A "Menu.dat.bak" already there makes the rename fail: "Menu.dat" stays beside "MenuW.dat".
    const uint8_t old[20] = {1, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat", old, sizeof old));
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat.bak", "x", 1));
    auto s = Start();
    s->SetMenuTree(0, OneCommand(57637));
    s->Save();
    // Confirms that the rename did fail; otherwise the next check would not have two competing
    // files to choose between.
    EXPECT_TRUE(Exists(L"Menu.dat"));
    EXPECT_TRUE(Start()->GetOptions().menus[0] == OneCommand(57637));
}

TEST_F(SettingsFolder, ResetToBuiltInIsNotUndoneByAStaleOlderMenuFile)
{
    // The rename of "Menu.dat" fails (".bak" taken); the reset must still hold at the next start.
    const uint8_t old[20] = {1, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat", old, sizeof old));
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat.bak", "x", 1));
    auto s = Start();
    // The older file must really be in effect here, or the reset below would change nothing and
    // prove nothing.
    ASSERT_FALSE(s->GetOptions().menus == BuiltIn());
    s->SetDefaultMenus();
    // The failed rename alone does not count as a failed write.
    EXPECT_EQ(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);
    EXPECT_TRUE(Start()->GetOptions().menus == BuiltIn());
}

TEST_F(SettingsFolder, FailedMenuWriteIsReportedAndKeepsThePreviousFile)
{
    auto s = Start();
    s->SetMenuTree(0, OneCommand(1));
    s->Save();
    const auto before = Bytes(L"MenuW.dat");
    // Two empty reads would compare equal below, so an empty one stops the test here.
    ASSERT_FALSE(before.empty());
    SetFileAttributesW((m_folder + L"MenuW.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    s->SetMenuTree(0, OneCommand(2));
    EXPECT_NE(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);
    EXPECT_EQ(Bytes(L"MenuW.dat"), before);
}

TEST_F(SettingsFolder, FailedMenuWriteIsRetriedAtTheNextSave)
{
    auto s = Start();
    s->SetMenuTree(0, OneCommand(1));
    s->Save();
    SetFileAttributesW((m_folder + L"MenuW.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    s->SetMenuTree(0, OneCommand(2));
    // The failed save must not mark the menus as saved, or the save after the attribute is cleared
    // would find nothing to do.
    EXPECT_NE(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);
    SetFileAttributesW((m_folder + L"MenuW.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);  // nothing changed since, yet it is written now
    EXPECT_TRUE(Start()->GetOptions().menus[0] == OneCommand(2));
}

TEST_F(SettingsFolder, ExportImportRoundTrips)
{
    auto s = Start();
    // An empty tree has to be told apart from a missing one, which could otherwise be filled with
    // the built-in menu.
    s->SetMenuTree(0, CQVMenuTree());  // an empty tree survives too
    s->SetMenuTree(3, OneCommand(33286));
    s->ChangeOptions([](CQVOptionSet& o) {
        o.gestures = {{33024, L"→"}, {33399, L"↓→↑"}};
        // Table 4 is Ctrl alone (4 x Ctrl + 2 x Shift + Alt). The built-in value at index 5 there
        // is 33046, so 4711 is a real change.
        SetMouseAssign(o.mouseAssign, 4, 5, 4711);
    });
    // A copy, because the resets below change the live options.
    const CQVOptionSet before = s->GetOptions();
    ASSERT_EQ(s->ExportMenus(m_folder + L"x.qrm"), S_OK);
    ASSERT_EQ(s->ExportGestures(m_folder + L"x.qmg"), S_OK);
    ASSERT_EQ(s->ExportMouseAssign(m_folder + L"x.qma"), S_OK);

    // Without these resets the comparisons would pass even if the imports did nothing.
    s->SetDefaultMenus();
    s->SetDefaultGestures();
    s->SetDefaultMouseAssign();
    EXPECT_EQ(s->ImportMenus(m_folder + L"x.qrm"), S_OK);
    EXPECT_EQ(s->ImportGestures(m_folder + L"x.qmg"), S_OK);
    EXPECT_EQ(s->ImportMouseAssign(m_folder + L"x.qma"), S_OK);
    EXPECT_TRUE(s->GetOptions().menus == before.menus);
    EXPECT_EQ(s->GetOptions().gestures, before.gestures);
    EXPECT_EQ(s->GetOptions().mouseAssign, before.mouseAssign);

    // Wrong kinds and missing files are refused without a change.
    EXPECT_EQ(s->ImportMenus(m_folder + L"x.qmg"), E_FAIL);
    EXPECT_EQ(s->ImportGestures(m_folder + L"missing.qmg"), E_FAIL);
    EXPECT_EQ(s->ImportMouseAssign(m_folder + L"x.qrm"), E_FAIL);
    // Only the menus are compared at once; gestures and mouse assignments are compared with the
    // same copy after the restart below.
    EXPECT_TRUE(s->GetOptions().menus == before.menus);

    // Saved and read back through "Mouse.ini".
    s->Save();
    auto again = Start();
    EXPECT_EQ(again->GetOptions().gestures, before.gestures);
    EXPECT_EQ(again->GetOptions().mouseAssign, before.mouseAssign);
}

TEST_F(SettingsFolder, ExportToAReadOnlyFileFails)
{
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"x.qmg", "keep", 4));
    SetFileAttributesW((m_folder + L"x.qmg").c_str(), FILE_ATTRIBUTE_READONLY);
    auto s = Start();
    EXPECT_EQ(s->ExportGestures(m_folder + L"x.qmg"), E_FAIL);
    // The refused export must not have emptied or shortened the file either.
    EXPECT_EQ(Bytes(L"x.qmg"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(SettingsFolder, HiddenExportTargetStaysHidden)
{
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"x.qma", "old", 3));
    // Windows refuses to recreate a hidden file with CREATE_ALWAYS unless the hidden attribute is
    // passed too, so overwriting one is a case of its own.
    SetFileAttributesW((m_folder + L"x.qma").c_str(), FILE_ATTRIBUTE_HIDDEN);
    auto s = Start();
    EXPECT_EQ(s->ExportMouseAssign(m_folder + L"x.qma"), S_OK);
    EXPECT_NE(GetFileAttributesW((m_folder + L"x.qma").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // More than the 3 bytes of "old" shows that new content was written, not just that the
    // attribute was left alone.
    EXPECT_GT(Bytes(L"x.qma").size(), 3u);
}

TEST_F(SettingsFolder, OversizedImportIsRefused)
{
    // A valid first line followed by 17 MB: no exchange file is that large.
    const std::wstring path = m_folder + L"x.qrm";
    ASSERT_TRUE(ReplaceFileContents(path, ";Vemo RMenu Format\t1\r\n", 22));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 17 << 20 is 17,825,792 bytes. Moving the file pointer there and setting the end of file
    // extends the file without writing that much data.
    size.QuadPart = 17 << 20;
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    // The handle was opened without sharing. Left open, it would itself make the import fail, and
    // the size would not be what is tested.
    CloseHandle(h);
    auto s = Start();
    EXPECT_EQ(s->ImportMenus(path), E_FAIL);
    EXPECT_TRUE(s->GetOptions().menus == BuiltIn());
}

TEST_F(SettingsFolder, UnreadableMenuFileIsNeitherDeletedNorHiddenByTheOlderOne)
{
    auto s = Start();
    s->SetMenuTree(0, OneCommand(1));
    s->Save();
    const auto before = Bytes(L"MenuW.dat");
    const uint8_t old[20] = {1, 0, 0, 0, 0, 0, 0, 0, 0x22, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Menu.dat", old, sizeof old));

    // Another program holds "MenuW.dat" open without sharing while the editor starts and saves.
    HANDLE lock = CreateFileW((m_folder + L"MenuW.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    s = Start();
    EXPECT_TRUE(s->GetOptions().menus == BuiltIn());  // not the stale "Menu.dat"
    // The built-in menus are live only because the file could not be read. Saving them unchanged
    // must not be taken for a reset, which would delete the user's file.
    EXPECT_EQ(s->Save() & QV_SETTINGS_WRITE_FAILED, 0);
    // The lock has to go first, since it would block the reads below as well.
    CloseHandle(lock);
    EXPECT_EQ(Bytes(L"MenuW.dat"), before);
    // "Menu.dat" is still in the folder, yet the readable newer file wins again.
    EXPECT_TRUE(Start()->GetOptions().menus[0] == OneCommand(1));
}

TEST_F(SettingsFolder, SavingUnchangedBuiltInMouseSettingsLeavesMouseIniAsItWas)
{
    // Built-in gestures and the user's own assignments, with a comment the store cannot keep:
    // a save that changes nothing must not write the file again.
    const std::string bytes = "; my mouse settings\r\n[Assign]\r\nItem00000000=32995\r\n";
    ASSERT_TRUE(ReplaceFileContents(m_folder + L"Mouse.ini", bytes.data(), bytes.size()));
    auto s = Start();
    s->Save();
    // The second save catches a first one that leaves the unchanged settings looking changed.
    s->Save();
    const auto after = Bytes(L"Mouse.ini");
    EXPECT_EQ(std::string(after.begin(), after.end()), bytes);
}
