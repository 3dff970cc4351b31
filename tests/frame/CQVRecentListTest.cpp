// Recent-file and recent-folder lists: their ini sections, the bound, reopening the file closed
// last, menu items, and frames on two threads saving over each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/Utility.h"
#include "frame/CQVRecentList.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/support/ScratchFolder.h"

namespace {

using Kind = CQVRecentList::Kind;

// Gives the entries by index, which is oldest first: Add puts a path at the highest index, and
// index 0 is the entry that a full list drops. The ini sections run the other way, with Item01 as
// the newest, so comparisons with stored keys have to reverse one side.
std::vector<std::wstring> Entries(const CQVRecentList& list)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetEntry(i));
    return out;
}

std::wstring StoredEntry(const wchar_t* section, const wchar_t* key, const std::wstring& ini)
{
    std::wstring value;
    return CQVProfile::GetInstance()->GetString(section, key, ini.c_str(), value) ? value : L"<none>";
}

// The number has no leading zeros and .txt is appended even when a folder list is being filled:
// (L"C:\\old", 1) gives C:\old1.txt.
std::wstring Numbered(const wchar_t* stem, int n)
{
    return std::wstring(stem) + std::to_wstring(n) + L".txt";
}

// Returns once the system clock has moved on, so that the next use is later than the last.
void WaitForTheClock()
{
    FILETIME start, now;
    GetSystemTimeAsFileTime(&start);
    // The system time advances in steps that can be longer than one Sleep(1), so one sleep is no
    // proof that it moved. The loop goes on while the time is equal to the start or, after the
    // clock was set back, before it.
    do {
        Sleep(1);
        GetSystemTimeAsFileTime(&now);
    } while (CompareFileTime(&now, &start) <= 0);
}

// The time of use as another Vemo stores it, hours from now.
std::wstring TimeOfUse(const wchar_t* path, int hoursFromNow)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A FILETIME counts units of 100 ns, so one hour is 3600 * 10,000,000 = 36,000,000,000. A
    // negative offset works too: -5 hours gives -180,000,000,000, which wraps when converted to
    // unsigned, and the wrapping addition then comes out as the wanted subtraction.
    const unsigned long long time = ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) +
                                    static_cast<long long>(hoursFromNow) * 36000000000LL;
    // A stored time is 16 hexadecimal digits, one space and then the path. The path ties the time
    // to its entry, so the number in the key need not match the entry's number in the list
    // section.
    return FormatText(L"%016llX ", time) + path;
}

}  // namespace

// Runs the same three paths through both kinds of list, which differ in section name and key form.
// The fourth key is there to prove that a save writes no more keys than the list has entries.
TEST(CQVRecentList, SaveWritesTheNewestAsItem01AndLoadGivesTheSameOrder)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    struct Case {
        Kind kind;
        const wchar_t* section;
        const wchar_t* keys[4];
    } cases[] = {
        {Kind::Files, L"MruFile", {L"Item01.Path", L"Item02.Path", L"Item03.Path", L"Item04.Path"}},
        {Kind::Folders, L"MruFolder", {L"Item01", L"Item02", L"Item03", L"Item04"}},
    };
    for (const Case& c : cases) {
        CQVRecentList list(c.kind, 25);
        for (const wchar_t* path : {L"C:\\F1", L"C:\\F2", L"C:\\F3"})
            list.Add(path);
        list.Save(ini.c_str());
        // F3 was added last, so it is Item01, and F1, the oldest, is Item03.
        EXPECT_EQ(StoredEntry(c.section, c.keys[0], ini), L"C:\\F3");
        EXPECT_EQ(StoredEntry(c.section, c.keys[1], ini), L"C:\\F2");
        EXPECT_EQ(StoredEntry(c.section, c.keys[2], ini), L"C:\\F1");
        EXPECT_EQ(StoredEntry(c.section, c.keys[3], ini), L"<none>");

        // Takes the largest number of keys the kind can have as its maximum, so that the maximum
        // cannot hide an entry that was stored by mistake.
        CQVRecentList again(c.kind, CQVRecentList::KeyLimit(c.kind));
        again.Load(ini.c_str());
        // Same order as the Add calls: loading has to turn the newest-first keys back into an
        // oldest-first list.
        EXPECT_EQ(Entries(again), (std::vector<std::wstring>{L"C:\\F1", L"C:\\F2", L"C:\\F3"}));
    }
}

TEST(CQVRecentList, LoadSkipsEmptyAndOverlongValuesAndTheNextSaveIsCompact)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    // 3 + 300 = 303 characters, too long for the 260-character field of an entry.
    const std::wstring overlong = L"C:\\" + std::wstring(300, L'x');
    profile->WriteString(L"MruFile", L"Item01.Path", L"C:\\newest", ini.c_str());
    profile->WriteString(L"MruFile", L"Item02.Path", L"", ini.c_str());
    profile->WriteString(L"MruFile", L"Item03.Path", overlong.c_str(), ini.c_str());
    // Item49 is the last key that the list below reads, and Item50 lies just past it. The large
    // gap after Item03 also checks that loading does not stop at the first missing or rejected
    // key.
    profile->WriteString(L"MruFile", L"Item49.Path", L"C:\\oldest", ini.c_str());
    profile->WriteString(L"MruFile", L"Item50.Path", L"C:\\beyond", ini.c_str());

    CQVRecentList list(Kind::Files, 49);
    list.Load(ini.c_str());
    EXPECT_EQ(Entries(list), (std::vector<std::wstring>{L"C:\\oldest", L"C:\\newest"}));
    // Saving renumbers the two survivors, so C:\oldest moves from Item49 to Item02. Its old key
    // and the overlong Item03 must go as well, or the next load would meet stale values.
    list.Save(ini.c_str());
    EXPECT_EQ(StoredEntry(L"MruFile", L"Item01.Path", ini), L"C:\\newest");
    EXPECT_EQ(StoredEntry(L"MruFile", L"Item02.Path", ini), L"C:\\oldest");
    EXPECT_EQ(StoredEntry(L"MruFile", L"Item03.Path", ini), L"<none>");
    EXPECT_EQ(StoredEntry(L"MruFile", L"Item49.Path", ini), L"<none>");
}

// Names of devices in a damaged or hand-edited file never become entries: choosing one, or
// looking whether it exists, would make the editor touch the device.
TEST(CQVRecentList, DeviceNamesAreNeitherLoadedNorAdded)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    const wchar_t* devices[] = {L"\\\\.\\PhysicalDrive0", L"C:\\dir\\CON", L"C:\\dir\\nul.txt", L"\\\\?\\C:\\a.txt",
                                L"COM1"};
    for (Kind kind : {Kind::Files, Kind::Folders}) {
        const wchar_t* section = kind == Kind::Files ? L"MruFile" : L"MruFolder";
        profile->DeleteSection(section, ini.c_str());
        int n = 1;
        for (const wchar_t* device : devices) {
            // Pads the number to two digits and adds .Path for files, as the keys of each section
            // need. The five devices take Item01 to Item05.
            const std::wstring key = (n < 10 ? L"Item0" : L"Item") + std::to_wstring(n) + (kind == Kind::Files ? L".Path" : L"");
            profile->WriteString(section, key.c_str(), device, ini.c_str());
            ++n;
        }
        // The real path stands after both the rejected values and the unused numbers 06 to 08, so
        // it is loaded only if the load passes over all of them.
        profile->WriteString(section, kind == Kind::Files ? L"Item09.Path" : L"Item09", L"C:\\real.txt", ini.c_str());
        CQVRecentList list(kind, CQVRecentList::KeyLimit(kind));
        list.Load(ini.c_str());
        EXPECT_EQ(Entries(list), (std::vector<std::wstring>{L"C:\\real.txt"}));
        for (const wchar_t* device : devices)
            EXPECT_FALSE(list.Add(device)) << device;
        // A refused Add leaves the list as it was.
        EXPECT_EQ(list.GetCount(), 1);
    }
}

TEST(CQVRecentList, HoldsAtMostItsMaximumAndMovesAnEntryAddedAgainInAnyCase)
{
    // The maximum is above the 30 paths added, so nothing is dropped until SetMaximum lowers it.
    CQVRecentList list(Kind::Files, 49);
    for (int n = 1; n <= 30; ++n)
        list.Add(Numbered(L"C:\\d\\f", n));
    EXPECT_EQ(list.GetCount(), 30);
    list.SetMaximum(25);  // what the frame does right after loading
    ASSERT_EQ(list.GetCount(), 25);
    // Going from 30 entries to 25 drops the five oldest, f1 to f5, which leaves f6 at index 0.
    EXPECT_EQ(list.GetEntry(0), L"C:\\d\\f6.txt");

    // Differs from f10.txt in case alone, so it counts as the same file: the entry moves to the
    // newest place, index 24, and takes the new spelling. The count stays 25 and f6 is not pushed
    // out.
    list.Add(L"C:\\D\\F10.TXT");
    EXPECT_EQ(list.GetCount(), 25);
    EXPECT_EQ(list.GetEntry(24), L"C:\\D\\F10.TXT");
    EXPECT_EQ(list.GetEntry(0), L"C:\\d\\f6.txt");

    // A path that is new to a full list does push out the oldest: f6 goes and f7 becomes index 0.
    list.Add(L"C:\\d\\new.txt");
    EXPECT_EQ(list.GetCount(), 25);
    EXPECT_EQ(list.GetEntry(0), L"C:\\d\\f7.txt");

    // A path that does not fit the 260-character field is refused, not cut into another path.
    EXPECT_FALSE(list.Add(L"C:\\" + std::wstring(MAX_PATH, L'y')));
    EXPECT_FALSE(list.Add(L""));
    // The newest entry is still the one added before the two refusals, so a refused path neither
    // enters the list nor drops anything from it.
    EXPECT_EQ(list.GetEntry(24), L"C:\\d\\new.txt");
}

// A menu command is the list's first id plus the distance from the newest entry, so with three
// entries the index is 2 - (command - first id). For files the first id is 32900: 32900 gives
// index 2 (the newest), 32902 gives 0, and 32903 has no entry and gives -1. Folders start at
// 32950, and each list must answer -1 to the other's commands, because the caller picks the entry
// by this index.
TEST(CQVRecentList, CommandsCountFromTheNewestEntry)
{
    CQVRecentList files(Kind::Files, 25);
    CQVRecentList folders(Kind::Folders, 25);
    for (const wchar_t* path : {L"C:\\a", L"C:\\b", L"C:\\c"}) {
        files.Add(path);
        folders.Add(path);
    }
    struct Case {
        const CQVRecentList* list;
        UINT command;
        int index;
    } cases[] = {
        {&files, 32900, 2}, {&files, 32902, 0}, {&files, 32903, -1}, {&files, 32899, -1}, {&files, 32950, -1},
        {&folders, 32950, 2}, {&folders, 32952, 0}, {&folders, 32986, -1}, {&folders, 32900, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list->IndexOfCommand(c.command), c.index) << c.command;
}

// The folder is everything up to and including the last backslash, which also works for a share. A
// bare file name has no folder and gives an empty string.
TEST(CQVRecentList, FolderOfAPathKeepsItsBackslash)
{
    EXPECT_EQ(RecentFolderOf(L"C:\\dir\\a.txt"), L"C:\\dir\\");
    EXPECT_EQ(RecentFolderOf(L"\\\\server\\share\\b.txt"), L"\\\\server\\share\\");
    EXPECT_EQ(RecentFolderOf(L"a.txt"), L"");

    CQVRecentList folders(Kind::Folders, 25);
    folders.Add(RecentFolderOf(L"C:\\dir\\a.txt"));
    folders.Add(RecentFolderOf(L"D:\\other\\c.txt"));
    folders.Add(RecentFolderOf(L"C:\\DIR\\b.txt"));
    EXPECT_EQ(Entries(folders), (std::vector<std::wstring>{L"D:\\other\\", L"C:\\DIR\\"}));
}

TEST(CQVRecentList, ReopenLastClosedSkipsOpenAndDeletedFiles)
{
    ScratchFolder dir;
    const std::wstring older = dir / L"older.txt", open = dir / L"open.txt", deleted = dir / L"deleted.txt";
    // Creates empty files for two of the three paths; deleted.txt is left out on purpose. Each
    // handle is closed at once, so no open handle stands in the way of the later lookup.
    for (const std::wstring& path : {older, open})
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

    CQVRecentList list(Kind::Files, 25);
    for (const std::wstring& path : {older, open, deleted})
        list.Add(path);
    auto isOpen = [&](const std::wstring& path) { return SamePath(path, open); };
    // The search runs from the newest entry: deleted.txt does not exist, open.txt is reported as
    // open by the callback, and older.txt is the first that passes both tests.
    EXPECT_EQ(list.FindLastClosed(isOpen), older);
    EXPECT_EQ(list.GetCount(), 3);  // finding changes nothing
    // With every file reported as open nothing is left to reopen, and the result is an empty
    // string.
    EXPECT_EQ(list.FindLastClosed([](const std::wstring&) { return true; }), L"");
}

TEST(CQVRecentList, MenuShowsTheNewestFirstInPlaceOfThePlaceholder)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 57601, L"開く");
    // This item carries the first command id of the file list and marks where the entries go. The
    // items on both sides must survive each update in their places.
    AppendMenuW(menu, MF_STRING, 32900, L"最近使ったファイル");
    AppendMenuW(menu, MF_STRING, 57665, L"終了");
    auto text = [&](int position) {
        // The 8 characters beyond MAX_PATH leave room for the digit, its ampersand and the space
        // that are put before a path. The zeroed buffer reads as empty text if the item does not
        // exist.
        wchar_t buffer[MAX_PATH + 8] = {};
        GetMenuStringW(menu, position, buffer, MAX_PATH + 8, MF_BYPOSITION);
        return std::wstring(buffer);
    };

    CQVRecentList list(Kind::Files, 25);
    list.SetMenu(menu);
    list.UpdateMenu();
    // An empty list still takes one item, grayed, so the menu keeps its place for later entries.
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(text(1), L"(&なし)");
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);

    for (int n = 1; n <= 11; ++n)
        list.Add(Numbered(L"C:\\f", n));
    // An ampersand in a menu text marks the next letter as an access key, so the one in this path
    // has to be doubled to be shown as itself.
    list.Add(L"C:\\R&D\\x.txt");
    list.UpdateMenu();
    // 11 numbered files and the R&D one make 12 entries, plus the two neighbours: 14 items.
    ASSERT_EQ(GetMenuItemCount(menu), 14);
    EXPECT_EQ(text(0), L"開く");
    EXPECT_EQ(text(1), L"&1 C:\\R&&D\\x.txt");
    EXPECT_EQ(GetMenuItemID(menu, 1), 32900u);
    EXPECT_EQ(text(2), L"&2 C:\\f11.txt");
    // Access keys run from 1 to 9 and go on with A, so the tenth entry has A and the twelfth C.
    // The numbered files follow the newest entry downwards: position 10 holds f3 and position 12
    // holds f1, whose id is 32900 + 11 = 32911.
    EXPECT_EQ(text(10), L"&A C:\\f3.txt");
    EXPECT_EQ(text(12), L"&C C:\\f1.txt");
    EXPECT_EQ(GetMenuItemID(menu, 12), 32911u);
    EXPECT_EQ(text(13), L"終了");

    // After a clear the update has to take out all 12 items and put the single grayed one back,
    // not just remove texts.
    list.Clear();
    list.UpdateMenu();
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(text(1), L"(&なし)");
    DestroyMenu(menu);
}

TEST(CQVRecentList, SavesOfTwoFramesKeepEachOthersEntriesInEitherOrder)
{
    // Both orders of saving must give the same file, since the result depends on when entries were
    // used and not on which frame wrote last.
    for (bool firstSavesFirst : {true, false}) {
        ScratchFolder dir;
        const std::wstring ini = dir / L"Vemo.ini";
        {
            CQVRecentList earlier(Kind::Files, 25);
            for (const wchar_t* path : {L"C:\\old1", L"C:\\old2", L"C:\\gone"})
                earlier.Add(path);
            earlier.Save(ini.c_str());
        }
        // Both frames load before either one adds, so neither knows the other's new entry and the
        // saves have to merge.
        CQVRecentList first(Kind::Files, 25), second(Kind::Files, 25);
        first.Load(ini.c_str());
        second.Load(ini.c_str());
        // Sets the two frames' uses at different clock times. With equal times the order between
        // C:\first and C:\second would not be settled.
        WaitForTheClock();
        first.Add(L"C:\\first");
        WaitForTheClock();
        second.Add(L"C:\\second");
        second.Add(L"C:\\old1");
        // The list is now old2, gone, second, old1, so 4 - 3 = index 1 is C:\gone. The first frame
        // still lists that path in memory, yet its save must not bring it back, even when it comes
        // last.
        second.Remove(second.GetCount() - 3);  // C:\gone: the user found it deleted

        CQVRecentList* order[2] = {&first, &second};
        if (!firstSavesFirst)
            std::swap(order[0], order[1]);
        order[0]->Save(ini.c_str());
        order[1]->Save(ini.c_str());

        CQVRecentList reloaded(Kind::Files, 25);
        reloaded.Load(ini.c_str());
        // By time of use, whichever frame saved last.
        const std::vector<std::wstring> expected{L"C:\\old2", L"C:\\first", L"C:\\second", L"C:\\old1"};
        EXPECT_EQ(Entries(reloaded), expected) << firstSavesFirst;
    }
}

// Another running Vemo (its own store) saves the list between this list's load and its save.
TEST(CQVRecentList, ASaveKeepsWhatAnotherRunningVemoSavedMeanwhile)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CQVRecentList mine(Kind::Folders, 3);
    mine.Add(L"C:\\old\\");
    mine.Add(L"C:\\gone\\");
    mine.Save(ini.c_str());
    {
        // A separate CQVProfile stands for another process: it shares the file with this process's
        // store but none of the values held in memory. It writes no times of use, so the merge has
        // just the order of its keys to go by.
        CQVProfile other;
        other.WriteString(L"MruFolder", L"Item01", L"C:\\theirs\\", ini.c_str());
        other.WriteString(L"MruFolder", L"Item02", L"C:\\gone\\", ini.c_str());
        other.WriteString(L"MruFolder", L"Item03", L"C:\\old\\", ini.c_str());
        ASSERT_TRUE(other.SaveFile(ini.c_str()));
    }
    mine.Add(L"C:\\mine\\");
    // The list is old, gone, mine, so 3 - 2 = index 1 is the folder to remove.
    mine.Remove(mine.GetCount() - 2);  // the folder "gone"
    mine.Save(ini.c_str());
    CQVProfile reader;
    QV_PROFILE_SECTION stored;
    ASSERT_TRUE(reader.GetSection(L"MruFolder", ini.c_str(), stored));
    EXPECT_EQ(stored.keys, (std::map<std::wstring, std::wstring>{
                               {L"Item01", L"C:\\mine\\"}, {L"Item02", L"C:\\theirs\\"}, {L"Item03", L"C:\\old\\"}}));
}

// Another running Vemo saved the list, with its times of use, after this list's last load: the
// merge orders by time of use, not by who saved last; a list rewritten by a build that keeps no
// times keeps its order.
TEST(CQVRecentList, ASaveOrdersWhatAnotherVemoSavedByTimeOfUse)
{
    const struct {
        const char* what;
        Kind kind;
        // The other Vemo's list, Item01 first, and its time section: paths and hours from the
        // time this Vemo used its entry (0: just after it).
        std::vector<std::wstring> list;
        std::vector<std::pair<const wchar_t*, int>> times;
        std::vector<std::wstring> expected;  // newest first
    } cases[] = {
        {"the other Vemo used its file later", Kind::Files,
         {L"C:\\theirs", L"C:\\old"}, {{L"C:\\theirs", 0}, {L"C:\\old", -5}},
         {L"C:\\theirs", L"C:\\mine", L"C:\\old"}},
        {"the other Vemo used its folder earlier", Kind::Folders,
         {L"C:\\theirs\\", L"C:\\old\\"}, {{L"C:\\theirs\\", -1}, {L"C:\\old\\", -5}},
         {L"C:\\mine\\", L"C:\\theirs\\", L"C:\\old\\"}},
        {"this Vemo's entry used again later by the other", Kind::Files,
         {L"C:\\mine", L"C:\\old"}, {{L"C:\\mine", 0}, {L"C:\\old", -5}},
         {L"C:\\mine", L"C:\\old"}},
        // An older build moved "up" above "down" and left the times as they were.
        {"an older build reordered the list", Kind::Files,
         {L"C:\\up", L"C:\\down"}, {{L"C:\\down", -1}, {L"C:\\up", -2}},
         {L"C:\\mine", L"C:\\up", L"C:\\down"}},
        {"an older build wrote times of a list it no longer holds", Kind::Files,
         {L"C:\\kept"}, {{L"C:\\dropped", 0}, {L"C:\\kept", -1}},
         {L"C:\\mine", L"C:\\kept"}},
        {"a time still to come", Kind::Files,
         {L"C:\\theirs", L"C:\\future"}, {{L"C:\\theirs", -1}, {L"C:\\future", 2}},
         {L"C:\\mine", L"C:\\theirs", L"C:\\future"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::wstring ini = dir / L"Vemo.ini";
        const bool files = c.kind == Kind::Files;
        const wchar_t* section = files ? L"MruFile" : L"MruFolder";
        const wchar_t* timeSection = files ? L"MruFileTime" : L"MruFolderTime";
        // Turns a position counted from 0 into a key: 0 gives Item01.Path for files and Item01 for
        // folders. The list section and the time section use the same keys.
        auto key = [files](size_t i) {
            return files ? FormatText(L"Item%02d.Path", static_cast<int>(i) + 1) : FormatText(L"Item%02d", static_cast<int>(i) + 1);
        };
        // The file does not exist yet, so the list loads empty and whatever the other store writes
        // below is news to its save.
        CQVRecentList mine(c.kind, 25);
        mine.Load(ini.c_str());
        mine.Add(files ? L"C:\\mine" : L"C:\\mine\\");
        // An offset of 0 hours in the table has to mean later than this list's own use, so the
        // clock must move on before the other store's times are made.
        WaitForTheClock();
        {
            CQVProfile other;
            for (size_t i = 0; i < c.list.size(); ++i)
                other.WriteString(section, key(i).c_str(), c.list[i].c_str(), ini.c_str());
            for (size_t i = 0; i < c.times.size(); ++i)
                other.WriteString(timeSection, key(i).c_str(), TimeOfUse(c.times[i].first, c.times[i].second).c_str(),
                                  ini.c_str());
            ASSERT_TRUE(other.SaveFile(ini.c_str()));
        }
        mine.Save(ini.c_str());

        CQVProfile reader;
        std::vector<std::wstring> stored;
        // Stops at the first missing key, which is enough because a saved section is numbered
        // without gaps.
        for (size_t i = 0;; ++i) {
            std::wstring value;
            if (!reader.GetString(section, key(i).c_str(), ini.c_str(), value))
                break;
            stored.push_back(value);
        }
        EXPECT_EQ(stored, c.expected) << ReadBytes(ini);
        // A third Vemo that loads the list sees the same order.
        CQVRecentList third(c.kind, 25);
        third.Load(ini.c_str());
        std::vector<std::wstring> loaded = Entries(third);
        // Entries gives the oldest first while the table lists the newest first.
        std::reverse(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, c.expected);
        CQVProfile::GetInstance()->StartNewFile(ini.c_str());
    }
}

// Saves made while another Vemo held the file (the wait ran out) wrote their merge into this
// process's store only; the next save under the lock must not write that old merge over what the
// other Vemo saved meanwhile, nor lose what a frame that closed since had added.
TEST(CQVRecentList, ASaveAfterOneThatCouldNotWaitKeepsTheOtherVemosChanges)
{
    // The waiting changes can reach the file in two ways, through the next save of a list or
    // through SavePendingChanges, and both must give the same result.
    for (bool byTheLastWindow : {false, true}) {
        SCOPED_TRACE(byTheLastWindow ? "merged when the last window ends" : "merged by the next save");
        ScratchFolder dir;
        const std::wstring ini = dir / L"Vemo.ini";
        CQVRecentList mine(Kind::Folders, 5);
        mine.Add(L"C:\\a\\");
        mine.Add(L"C:\\y\\");
        mine.Save(ini.c_str());
        {
            CQVProfile other;  // adds x and removes y
            other.DeleteSection(L"MruFolder", ini.c_str());
            other.WriteString(L"MruFolder", L"Item01", L"C:\\x\\", ini.c_str());
            other.WriteString(L"MruFolder", L"Item02", L"C:\\a\\", ini.c_str());
            ASSERT_TRUE(other.SaveFile(ini.c_str()));
        }
        mine.Add(L"C:\\m\\");
        std::atomic<bool> held{false}, done{false};
        // The lock is taken and released on a second thread, so that the saves on this thread find
        // it held as if by another process. The flags are atomic because both threads use them.
        std::thread holder([&] {
            CQVSharedFileLock lock(ini);
            held = true;
            while (!done)
                Sleep(10);
        });
        // The save below must not start before the lock is really held, or it would succeed and
        // the test would prove nothing.
        while (!held)
            Sleep(10);
        mine.Save(ini.c_str());  // waits, then gives up
        {
            CQVRecentList closing(Kind::Folders, 5);
            closing.Load(ini.c_str());
            closing.Add(L"C:\\n\\");
            closing.Save(ini.c_str());  // its frame closes while the file is still held
        }
        done = true;
        // The lock is released when the holder's function returns, so the join makes sure that the
        // file is free before the next save.
        holder.join();
        // Another save of the settings file comes first (a frame's other list, the options).
        CQVProfile::GetInstance()->SaveFile(ini.c_str());
        if (byTheLastWindow)
            CQVRecentList::SavePendingChanges();
        else
            mine.Save(ini.c_str());
        CQVProfile reader;
        QV_PROFILE_SECTION stored;
        ASSERT_TRUE(reader.GetSection(L"MruFolder", ini.c_str(), stored));
        EXPECT_EQ(stored.keys, (std::map<std::wstring, std::wstring>{{L"Item01", L"C:\\n\\"},
                                                                      {L"Item02", L"C:\\m\\"},
                                                                      {L"Item03", L"C:\\x\\"},
                                                                      {L"Item04", L"C:\\a\\"}}));
        CQVProfile::GetInstance()->StartNewFile(ini.c_str());
    }
}

// What waits after a save that could not take the file's lock is written at the end of the last
// window as the user left the list: a clear made meanwhile stays cleared, and the list keeps the
// user's maximum, not as many entries as the file could hold. A file still held then gets them at
// the process's last flush (which tells the user when it cannot write).
TEST(CQVRecentList, WhatWaitsAfterATimedOutSaveKeepsTheUsersClearAndMaximum)
{
    enum Case { clearedMeanwhile, longerStoredList, stillHeldAtTheEnd };
    for (Case c : {clearedMeanwhile, longerStoredList, stillHeldAtTheEnd}) {
        SCOPED_TRACE(c == clearedMeanwhile   ? "cleared after the timed-out save"
                     : c == longerStoredList ? "maximum 5 over a longer stored list"
                                             : "the file is still held at the end");
        ScratchFolder dir;
        const std::wstring ini = dir / L"Vemo.ini";
        {
            CQVProfile other;  // another Vemo with a longer maximum
            for (int n = 1; n <= 10; ++n)
                other.WriteString(L"MruFolder", FormatText(L"Item%02d", n).c_str(), Numbered(L"C:\\old", n).c_str(), ini.c_str());
            ASSERT_TRUE(other.SaveFile(ini.c_str()));
        }
        CQVRecentList mine(Kind::Folders, 5);
        mine.Load(ini.c_str());
        std::atomic<bool> held{false}, done{false};
        std::thread holder([&] {
            CQVSharedFileLock lock(ini);
            held = true;
            while (!done)
                Sleep(10);
        });
        while (!held)
            Sleep(10);
        mine.Add(L"C:\\x\\");
        mine.Save(ini.c_str());  // waits, then gives up
        if (c == clearedMeanwhile) {
            mine.Clear();
            mine.Save(ini.c_str());
        }
        // In this case the call comes while the lock is still held, so the changes are left for
        // the Flush that follows the release.
        if (c == stillHeldAtTheEnd)
            CQVRecentList::SavePendingChanges();
        done = true;
        holder.join();
        if (c == stillHeldAtTheEnd)
            EXPECT_TRUE(CQVProfile::GetInstance()->Flush());
        else
            CQVRecentList::SavePendingChanges();
        CQVProfile disk;
        std::vector<std::wstring> stored;
        // Looks at all possible keys and does not stop at a gap, so any of the ten stored entries
        // left behind at Item06 to Item10 would show up in the result.
        for (int n = 1; n <= CQVRecentList::KeyLimit(Kind::Folders); ++n) {
            std::wstring value;
            if (disk.GetString(L"MruFolder", FormatText(L"Item%02d", n).c_str(), ini.c_str(), value))
                stored.push_back(value);
        }
        const std::vector<std::wstring> expected = c == clearedMeanwhile
            ? std::vector<std::wstring>{}
            : std::vector<std::wstring>{L"C:\\x\\", Numbered(L"C:\\old", 1), Numbered(L"C:\\old", 2),
                                        Numbered(L"C:\\old", 3), Numbered(L"C:\\old", 4)};
        EXPECT_EQ(stored, expected);
        CQVProfile::GetInstance()->StartNewFile(ini.c_str());
    }
}

TEST(CQVRecentList, ClearingReplacesTheSectionWholeAndOtherFramesWriteTheirOwnBack)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    CQVRecentList cleared(Kind::Folders, 25), other(Kind::Folders, 25);
    cleared.Add(L"C:\\a\\");
    cleared.Save(ini.c_str());
    other.Load(ini.c_str());
    other.Add(L"C:\\b\\");
    cleared.Clear();
    cleared.Save(ini.c_str());
    EXPECT_EQ(StoredEntry(L"MruFolder", L"Item01", ini), L"<none>");
    other.Save(ini.c_str());
    EXPECT_EQ(StoredEntry(L"MruFolder", L"Item01", ini), L"C:\\b\\");
    EXPECT_EQ(StoredEntry(L"MruFolder", L"Item02", ini), L"<none>");
}

TEST(CQVRecentList, TwoUiThreadsAddingAndSavingAtOnceLoseNoEntry)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    // Each thread has its own list object, as each frame does; what they share is the ini file and
    // the process's profile store. Saving after every Add makes the two threads' merges overlap as
    // often as possible.
    auto frame = [&](const wchar_t* stem) {
        CQVRecentList list(Kind::Files, 49);
        list.Load(ini.c_str());
        list.SetMaximum(25);
        for (int n = 1; n <= 12; ++n) {
            list.Add(Numbered(stem, n));
            list.Save(ini.c_str());
        }
    };
    std::thread a(frame, L"C:\\a"), b(frame, L"C:\\b");
    a.join();
    b.join();

    CQVRecentList reloaded(Kind::Files, 49);
    reloaded.Load(ini.c_str());
    // 2 * 12 = 24 entries stay below the maximum of 25, so a missing one was lost in a merge and
    // not dropped for lack of room.
    ASSERT_EQ(reloaded.GetCount(), 24);
    for (const wchar_t* stem : {L"C:\\a", L"C:\\b"}) {
        // Starts below the first valid index, so that an entry at index 0 passes. How the two
        // threads' entries interleave is left open; within one stem the index must rise with n,
        // because the list is oldest first.
        int previous = -1;
        for (int n = 1; n <= 12; ++n) {
            const std::vector<std::wstring> entries = Entries(reloaded);
            const auto at = std::find(entries.begin(), entries.end(), Numbered(stem, n));
            ASSERT_NE(at, entries.end()) << Numbered(stem, n);
            const int index = static_cast<int>(at - entries.begin());
            EXPECT_GT(index, previous);  // each frame's own order survives
            previous = index;
        }
    }
}
