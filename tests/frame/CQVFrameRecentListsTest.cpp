// A frame's recent files and folders: the history options, the menus they fill, and choosing
// an entry whose file or folder is gone.
#include <gtest/gtest.h>

#include "frame/CQVFrameRecentLists.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring Stored(const wchar_t* section, const wchar_t* key, const std::wstring& ini)
{
    std::wstring value;
    return CQVProfile::GetInstance()->GetString(section, key, ini.c_str(), value) ? value : L"<none>";
}

// CREATE_ALWAYS makes an empty file, or empties one that is there; the handle is closed at once so
// that it does not block later access.
void Touch(const std::wstring& path)
{
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

}  // namespace

TEST(CQVFrameRecentLists, OpeningAFileRecordsItsFolderOnceAsTheNewest)
{
    CQVFrameRecentLists lists(nullptr);
    lists.AddFile(L"C:\\dir\\a.txt");
    lists.AddFile(L"D:\\x\\c.txt");
    lists.AddFile(L"C:\\dir\\b.txt");
    ASSERT_EQ(lists.Folders().GetCount(), 2);
    EXPECT_EQ(lists.Folders().GetEntry(1), L"C:\\dir\\");
    EXPECT_EQ(lists.Files().GetEntry(2), L"C:\\dir\\b.txt");
    // Too long for the field: neither the file nor its folder is recorded.
    lists.AddFile(L"C:\\" + std::wstring(300, L'z') + L"\\d.txt");
    EXPECT_EQ(lists.Files().GetCount(), 3);
    EXPECT_EQ(lists.Folders().GetCount(), 2);
}

TEST(CQVFrameRecentLists, ListsAreSavedOnlyWhileTheirHistoryBitIsSet)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CQVProfile::GetInstance()->WriteString(L"MruFile", L"Item01.Path", L"C:\\kept.txt", ini.c_str());
    CQVProfile::GetInstance()->WriteString(L"MruFolder", L"Item01", L"C:\\kept\\", ini.c_str());
    struct Case {
        int flag;
        const wchar_t* file;
        const wchar_t* folder;
    } cases[] = {
        {0, L"C:\\kept.txt", L"C:\\kept\\"},
        {kHistoryRecordFolders, L"C:\\kept.txt", L"C:\\new\\"},
        {kHistoryRecordFiles | kHistoryRecordFolders, L"C:\\new\\n.txt", L"C:\\new\\"},
    };
    // The cases share one ini and build on each other, so their order matters: flag 0 must leave
    // both seeded values, the folder bit then replaces C:\kept\, and with both bits the file
    // changes too.
    for (const Case& c : cases) {
        CQVFrameRecentLists lists(nullptr);
        lists.Load(ini.c_str());
        lists.AddFile(L"C:\\new\\n.txt");
        // Load and AddFile take no flag, so the new file is in memory in each case; the bits
        // decide here what is written. The newest entry goes to Item01.
        lists.Save(ini.c_str(), c.flag);
        EXPECT_EQ(Stored(L"MruFile", L"Item01.Path", ini), c.file) << c.flag;
        EXPECT_EQ(Stored(L"MruFolder", L"Item01", ini), c.folder) << c.flag;
    }
}

TEST(CQVFrameRecentLists, PlaceholdersInTheMenuOrFirstInASubMenuAreFilled)
{
    HMENU menu = CreatePopupMenu();
    HMENU folders = CreatePopupMenu();
    HMENU other = CreatePopupMenu();
    AppendMenuW(folders, MF_STRING, 32950, L"最近使ったフォルダ");
    AppendMenuW(other, MF_STRING, 57601, L"開く");
    AppendMenuW(other, MF_STRING, 32900, L"最近使ったファイル");  // not first: left alone
    AppendMenuW(menu, MF_STRING, 32900, L"最近使ったファイル");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(folders), L"フォルダ");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(other), L"その他");

    CQVFrameRecentLists lists(nullptr);
    lists.AddFile(L"C:\\dir\\a.txt");
    // A list attaches to the popup that directly holds its placeholder: the menu itself for files,
    // the submenu for folders.
    lists.AttachMenus(menu);
    EXPECT_EQ(lists.Files().GetMenu(), menu);
    EXPECT_EQ(lists.Folders().GetMenu(), folders);
    wchar_t text[64] = {};
    GetMenuStringW(folders, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&1 C:\\dir\\");
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&1 C:\\dir\\a.txt");
    GetMenuStringW(other, 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"最近使ったファイル");
    // Destroying a menu destroys its submenus too, so folders and other need no call of their own.
    DestroyMenu(menu);
}

TEST(CQVFrameRecentLists, ChoosingAGoneEntryRemovesItAndSavesOnlyWhenRecorded)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    const std::wstring here = dir / L"here.txt", gone = dir / L"gone.txt";
    Touch(here);
    for (int flag : {0, kHistoryRecordFiles | kHistoryRecordFolders}) {
        // Both rounds use the same ini; what the first one stored must not be taken for the second
        // one's.
        CQVProfile::GetInstance()->DeleteSection(L"MruFile", ini.c_str());
        CQVFrameRecentLists lists(nullptr);
        lists.AddFile(gone);
        lists.AddFile(here);
        // The fixed flag puts both files in the ini in each round, gone.txt as Item02, so the last
        // check shows whether ChooseFile itself saved.
        lists.Save(ini.c_str(), kHistoryRecordFiles);

        // 32900 is the newest (here.txt), 32901 the one before (gone.txt).
        const QV_RECENT_FILE_CHOICE open = lists.ChooseFile(32900, ini.c_str(), flag);
        EXPECT_EQ(open.kind, QV_RECENT_FILE_CHOICE::Open);
        EXPECT_EQ(open.path, here);
        const QV_RECENT_FILE_CHOICE missing = lists.ChooseFile(32901, ini.c_str(), flag);
        EXPECT_EQ(missing.kind, QV_RECENT_FILE_CHOICE::Missing);
        EXPECT_EQ(missing.path, gone);
        EXPECT_EQ(lists.Files().GetCount(), 1);
        EXPECT_EQ(lists.ChooseFile(32901, ini.c_str(), flag).kind, QV_RECENT_FILE_CHOICE::None);
        EXPECT_EQ(Stored(L"MruFile", L"Item02.Path", ini), flag ? L"<none>" : gone) << flag;
    }
}

TEST(CQVFrameRecentLists, ChoosingAFolderMovesItUpOrDropsItWhenGone)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    CQVFrameRecentLists lists(nullptr);
    lists.AddFile(dir / L"sub\\a.txt");
    lists.AddFile(dir / L"gone\\b.txt");
    lists.AddFile(L"C:\\" + std::wstring(20, L'q') + L"\\c.txt");

    EXPECT_EQ(lists.ChooseFolder(32951, ini.c_str(), kHistoryRecordFolders), L"");  // gone\ leaves quietly
    EXPECT_EQ(lists.Folders().GetCount(), 2);
    EXPECT_EQ(lists.ChooseFolder(32951, ini.c_str(), kHistoryRecordFolders), dir / L"sub\\");
    EXPECT_EQ(lists.Folders().GetEntry(1), dir / L"sub\\");
    EXPECT_EQ(Stored(L"MruFolder", L"Item01", ini), dir / L"sub\\");

    lists.ClearFolders(ini.c_str());
    EXPECT_EQ(lists.Folders().GetCount(), 0);
    EXPECT_EQ(Stored(L"MruFolder", L"Item01", ini), L"<none>");
}
