// The tab history store: TabHistory.ini with its time bytes, the matching of recorded tabs, the
// trim at save, the last session, a failed write, damaged files, and frames changing it from
// several threads at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "panes/CQVTabHistory.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Drives the tab history store through real ini files in a scratch folder and checks both what the
// store returns and what lands on disk. A typical test writes a file, loads a store from it,
// changes items by their ids, saves, and reads the bytes or a second store back. The ini files are
// reached through the process-wide CQVProfile, so a test has to close a file there before it
// replaces or rereads it. Failed writes arrive through a reporter callback, which the fixture
// installs before each test and removes afterwards. The bit below, passed to Save, switches the
// writing of the history on.
constexpr int kTabHistoryBit = 0x40000;

// Global because the reporter lambda captures nothing and so has no other place to put the paths.
// SetUp empties it, so a test counts only its own failures.
std::vector<std::wstring> g_tabHistoryFailures;

// Gives each test a scratch folder and a failure reporter. The profile object is shared by the
// whole process, so TearDown must undo what a test did to it.
class TabHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_tabHistoryFailures.clear();
        CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { g_tabHistoryFailures.push_back(path); });
    }
    void TearDown() override
    {
        // The reporter belongs to the class, not to the test, and would go on collecting after
        // this test has ended.
        CQVProfile::SetWriteFailureReporter(nullptr);
        for (const wchar_t* name : {L"TabHistory.ini", L"Vemo.ini", L"LastOpen.ini"}) {
            // A test that stops at a failed ASSERT may leave its file read-only, and Windows does
            // not delete a read-only file. For a name that was never written the call merely
            // fails.
            SetFileAttributesW((m_folder / name).c_str(), FILE_ATTRIBUTE_NORMAL);
            CQVProfile::GetInstance()->StartNewFile((m_folder / name).c_str());
        }
    }
    std::wstring File(const wchar_t* name) const { return m_folder / name; }
    // Closes the file in the shared profile, so that the next access starts from the bytes on
    // disk. Needed before a file is changed behind the profile's back and before a check that must
    // see what was really saved.
    void Forget(const wchar_t* name) { CQVProfile::GetInstance()->CloseFile(File(name).c_str()); }
    // Closes the file first, so that text the profile holds from before cannot stand in for the
    // new bytes. The ASSERT leaves only this helper: after a failed write the calling test still
    // runs on, with the failure recorded.
    void Write(const wchar_t* name, const std::string& text)
    {
        Forget(name);
        ASSERT_TRUE(WriteBytes(File(name), text));
    }
    ScratchFolder m_folder;
};

// A fixed time in which only the second varies, so the saved bytes can be compared literally. 15
// January 2024 was a Monday, hence day of week 1.
SYSTEMTIME TabHistoryTime(WORD second)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDayOfWeek = 1;
    t.wDay = 15;
    t.wHour = 10;
    t.wMinute = 30;
    t.wSecond = second;
    t.wMilliseconds = 123;
    return t;
}

// Round trip through the file: files, names, flags and times come back in the order they were
// recorded. Saving also turns on UseTabHistory in Vemo.ini, a different file from the history.
TEST_F(TabHistoryTest, SavedItemsReadBackWithTheirTimeBytes)
{
    {
        // The inner block ends this store before the file is examined, so the second store has
        // only the file to go by.
        CQVTabHistory store(m_folder.Path());
        const SYSTEMTIME t = TabHistoryTime(45);
        ASSERT_TRUE(store.AddCurrentTabs(nullptr, {L"C:\\a.txt", L"C:\\b.txt"}, &t));
        ASSERT_TRUE(store.AddCurrentTabs(L"作業", {L"C:\\c.txt"}, &t));
        const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
        // The 0x100 bit is set next to the startup flag to show that the store keeps bits beyond
        // the named one: 1 + 256 is the Flags=257 looked for below.
        ASSERT_TRUE(store.SetFlags(items[1].Id, QV_TAB_HISTORY_STARTUP | 0x100));
        ASSERT_TRUE(store.Save(kTabHistoryBit));
    }
    Forget(L"TabHistory.ini");
    const std::string text = ReadBytes(File(L"TabHistory.ini"));
    // The eight WORDs of SYSTEMTIME in memory order, low byte first, as hex: 2024 is 0x07E8 and
    // becomes E807, day 15 becomes 0F00, second 45 becomes 2D00 and 123 ms becomes 7B00.
    EXPECT_NE(text.find("Datetime=E807010001000F000A001E002D007B00"), std::string::npos) << text;
    EXPECT_NE(text.find("Flags=257"), std::string::npos);
    CQVTabHistory again(m_folder.Path());
    again.Load();
    const std::vector<QV_TAB_HISTORY_ITEM> items = again.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Files, (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b.txt"}));
    EXPECT_EQ(items[0].Name, L"");
    EXPECT_EQ(items[1].Name, L"作業");
    EXPECT_EQ(items[1].Flags, QV_TAB_HISTORY_STARTUP | 0x100);
    EXPECT_EQ(items[1].Datetime.wMilliseconds, 123);
    // The startup index is the position of the item that carries the startup flag, here the second
    // one.
    EXPECT_EQ(again.GetStartupIndex(), 1);
    std::wstring use;
    CQVProfile::GetInstance()->GetString(L"Startup", L"UseTabHistory", File(L"Vemo.ini").c_str(), use);
    EXPECT_EQ(use, L"1");
}

// Recording a set of tabs either updates an item with the same files or appends a new one. The
// file lists must agree in order and case. An unnamed recording matches a named item and the
// reverse, but two different names keep two items apart.
TEST_F(TabHistoryTest, RecordingMatchesEarlierItems)
{
    struct Step {
        const wchar_t* name;  // null: unnamed recording
        std::vector<std::wstring> files;
    };
    // One run of recordings and the list expected afterwards; names and counts run in parallel,
    // one entry for each remaining item. In the first case a,b is recorded, then c, then a,b
    // again: the old a,b item moves behind c, which leaves the counts 1 and 2.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::wstring> names;  // oldest first, after the steps
        std::vector<size_t> counts;
    } cases[] = {
        {"same files move to the end", {{nullptr, {L"a", L"b"}}, {nullptr, {L"c"}}, {nullptr, {L"a", L"b"}}}, {L"", L""}, {1, 2}},
        {"a name takes over the unnamed item", {{nullptr, {L"a"}}, {L"N", {L"a"}}}, {L"N"}, {1}},
        {"a named item keeps its name when recorded unnamed", {{L"N", {L"a"}}, {nullptr, {L"a"}}}, {L"N"}, {1}},
        {"a second name makes a second item", {{L"N", {L"a"}}, {L"M", {L"a"}}}, {L"N", L"M"}, {1, 1}},
        {"order and case make other items", {{nullptr, {L"a", L"b"}}, {nullptr, {L"b", L"a"}}, {nullptr, {L"A", L"b"}}}, {L"", L"", L""}, {2, 2, 2}},
        {"repeated and untitled tabs are left out", {{nullptr, {L"a", L"", L"a", L"b"}}}, {L""}, {2}},
    };
    for (const Case& c : cases) {
        // A new store for each case, never loaded or saved, so the shared folder carries nothing
        // from one case to the next.
        CQVTabHistory store(m_folder.Path());
        for (const Step& step : c.steps)
            store.AddCurrentTabs(step.name, step.files);
        const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
        // Must be an ASSERT: the loop below indexes names and counts by the item's position, and
        // surplus items would read past their ends.
        ASSERT_EQ(items.size(), c.names.size()) << c.what;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Name, c.names[i]) << c.what;
            EXPECT_EQ(items[i].Files.size(), c.counts[i]) << c.what;
        }
    }
    CQVTabHistory store(m_folder.Path());
    // With the untitled tabs left out nothing remains, so the call reports false and adds no empty
    // item.
    EXPECT_FALSE(store.AddCurrentTabs(nullptr, {L"", L""}));
    EXPECT_EQ(store.GetCount(), 0u);
}

// Trim drops items from the old end and passes over marked ones. With 90 unmarked and 40 marked
// items, 30 of the unmarked go and 100 stay; with 120 marked ones nothing can go, so the list
// stays above the limit.
TEST_F(TabHistoryTest, TrimDropsOldestUnmarkedItems)
{
    struct Case {
        size_t unmarked, marked;
        size_t expected;
    } cases[] = {{103, 0, 100}, {90, 40, 100}, {0, 120, 120}, {50, 0, 50}};
    for (const Case& c : cases) {
        std::vector<QV_TAB_HISTORY_ITEM> items;
        for (size_t i = 0; i < c.unmarked + c.marked; ++i) {
            QV_TAB_HISTORY_ITEM item;
            // Marks every third item until enough are marked, so that marked and unmarked items
            // alternate and Trim cannot simply cut off the front.
            item.Flags = i % 3 == 0 && i / 3 < c.marked ? QV_TAB_HISTORY_PROTECTED : 0;
            item.Name = std::to_wstring(i);
            items.push_back(item);
        }
        size_t marked = 0;
        for (const auto& item : items)
            marked += item.Flags != 0;
        // Tops up the marks when every third item was not enough. For 0 unmarked and 120 marked
        // the first pass marks only 40, and this loop marks the other 80. It stays inside the list
        // because the total is never less than the marks wanted.
        for (size_t i = 0; marked < c.marked; ++i) {
            if (!items[i].Flags) {
                items[i].Flags = QV_TAB_HISTORY_PROTECTED;
                ++marked;
            }
        }
        CQVTabHistory::Trim(items, CQVTabHistory::kKeepItems);
        EXPECT_EQ(items.size(), c.expected);
        // Names are the original positions, so this shows that the newest item survived: 129 for
        // the list of 130.
        EXPECT_EQ(items.back().Name, std::to_wstring(c.unmarked + c.marked - 1));
    }
}

// LastOpen.ini is a fallback: its files become one history item, but only if Load found none. The
// calls must come in this order, since LoadLastSession decides by what the store already holds.
TEST_F(TabHistoryTest, LastSessionOnlyWhenTheHistoryIsEmpty)
{
    Write(L"LastOpen.ini", "[FileOpenState]\r\nCount=2\r\nItem00=C:\\x.txt\r\nItem01=C:\\y.txt\r\n");
    {
        // No TabHistory.ini exists yet, so Load leaves the store empty and the last session is
        // taken.
        CQVTabHistory store(m_folder.Path());
        store.Load();
        store.LoadLastSession();
        ASSERT_EQ(store.GetCount(), 1u);
        EXPECT_EQ(store.GetItems()[0].Files, (std::vector<std::wstring>{L"C:\\x.txt", L"C:\\y.txt"}));
        // -1 means that no item is marked for startup; the item made from the last session does
        // not get the flag.
        EXPECT_EQ(store.GetStartupIndex(), -1);
    }
    // LastOpen.ini is still in place, so a count of 1 and the name n below prove that it was
    // passed over.
    Write(L"TabHistory.ini", "[Items]\r\nCount=1\r\n[Item00]\r\nFlags=0\r\nName=n\r\n:List@1\r\nC:\\z.txt\r\n");
    CQVTabHistory store(m_folder.Path());
    store.Load();
    store.LoadLastSession();
    ASSERT_EQ(store.GetCount(), 1u);
    EXPECT_EQ(store.GetItems()[0].Name, L"n");
}

// A time cut short fills the fields it reaches and leaves the rest zero. E8070100 holds four
// bytes, enough for year 2024 and month 1; the second item has no time at all and reads as zero.
TEST_F(TabHistoryTest, ShortOrMissingTimesAreZero)
{
    Write(L"TabHistory.ini", "[Items]\r\nCount=2\r\n[Item00]\r\nDatetime=E8070100\r\n[Item01]\r\nName=x\r\n");
    CQVTabHistory store(m_folder.Path());
    store.Load();
    const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Datetime.wYear, 2024);
    EXPECT_EQ(items[0].Datetime.wMonth, 1);
    EXPECT_EQ(items[0].Datetime.wDay, 0);
    EXPECT_EQ(items[0].Datetime.wMilliseconds, 0);
    EXPECT_EQ(items[1].Datetime.wYear, 0);
}

// Without the history bit Save still succeeds, but it leaves the history file alone and records
// the choice as UseTabHistory=0.
TEST_F(TabHistoryTest, SavingSwitchedOffLeavesTheFile)
{
    const std::string old = "[Items]\r\nCount=1\r\n[Item00]\r\nName=old\r\n";
    Write(L"TabHistory.ini", old);
    CQVTabHistory store(m_folder.Path());
    store.Load();
    store.AddCurrentTabs(nullptr, {L"C:\\new.txt"});
    EXPECT_TRUE(store.Save(0));
    // Pushes out whatever the profile still has pending, so that a write merely put off would show
    // up in the byte comparison.
    CQVProfile::GetInstance()->Flush();
    EXPECT_EQ(ReadBytes(File(L"TabHistory.ini")), old);
    std::wstring use;
    CQVProfile::GetInstance()->GetString(L"Startup", L"UseTabHistory", File(L"Vemo.ini").c_str(), use);
    EXPECT_EQ(use, L"0");
}

// A failed save returns false, leaves the old bytes whole and reports the path. The store keeps
// its changes, so a later save can still write them.
TEST_F(TabHistoryTest, FailedWriteKeepsTheOldFileAndTellsTheUser)
{
    const std::string old = "[Items]\r\nCount=1\r\n[Item00]\r\nName=old\r\n:List@1\r\nC:\\old.txt\r\n";
    Write(L"TabHistory.ini", old);
    // Set only after the file has been written, as the attribute would block that write too.
    ASSERT_TRUE(SetFileAttributesW(File(L"TabHistory.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    CQVTabHistory store(m_folder.Path());
    store.Load();
    store.AddCurrentTabs(nullptr, {L"C:\\new.txt"});
    EXPECT_FALSE(store.Save(kTabHistoryBit));
    EXPECT_EQ(ReadBytes(File(L"TabHistory.ini")), old);
    ASSERT_EQ(g_tabHistoryFailures.size(), 1u);
    EXPECT_EQ(g_tabHistoryFailures[0], File(L"TabHistory.ini"));
    // Locked by another program: the same.
    SetFileAttributesW(File(L"TabHistory.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Share mode 0 refuses any other open of the file while this handle lives, for reading as well
    // as writing. It must therefore be closed before ReadBytes looks at the file again.
    HANDLE lock = CreateFileW(File(L"TabHistory.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(store.Save(kTabHistoryBit));
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(File(L"TabHistory.ini")), old);
    // The same store, with nothing recorded again: the new tab was still waiting after two failed
    // saves.
    EXPECT_TRUE(store.Save(kTabHistoryBit));
    EXPECT_NE(ReadBytes(File(L"TabHistory.ini")).find("C:\\new.txt"), std::string::npos);
}

// Items are addressed by id, not by position, so an id kept from an earlier GetItems either finds
// its item or fails cleanly. The second argument of Remove is the position of a file in the item,
// and -1 removes the whole item.
TEST_F(TabHistoryTest, RemovedItemsAreGoneForHoldersOfTheirIds)
{
    CQVTabHistory store(m_folder.Path());
    store.AddCurrentTabs(nullptr, {L"a", L"b"});
    store.AddCurrentTabs(nullptr, {L"c"});
    const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
    EXPECT_TRUE(store.Remove(items[0].Id, 1));
    QV_TAB_HISTORY_ITEM item;
    ASSERT_TRUE(store.FindItem(items[0].Id, item));
    EXPECT_EQ(item.Files, std::vector<std::wstring>{L"a"});
    // Only one file is left, so position 5 is out of range: the call returns false and the item
    // stays.
    EXPECT_FALSE(store.Remove(items[0].Id, 5));
    EXPECT_TRUE(store.Remove(items[0].Id, -1));
    EXPECT_FALSE(store.FindItem(items[0].Id, item));
    EXPECT_FALSE(store.Remove(items[0].Id, -1));
    store.Clear();
    EXPECT_FALSE(store.FindItem(items[1].Id, item));
}

// Four notices are expected: the recording, the flag, the removal and the clearing. Clear tells
// its listeners even though the removal has already emptied the list.
TEST_F(TabHistoryTest, ListenersHearEveryChange)
{
    struct Counter : CQVTabHistoryNotify {
        int calls = 0;
        void OnTabHistoryChanged() override { ++calls; }
    } counter;
    CQVTabHistory store(m_folder.Path());
    store.AddListener(&counter);
    store.AddCurrentTabs(nullptr, {L"a"});
    const uint32_t id = store.GetItems()[0].Id;
    store.SetFlags(id, QV_TAB_HISTORY_PROTECTED);
    store.Remove(id, -1);
    store.Clear();
    store.AddCurrentTabs(nullptr, {});  // nothing recorded: nobody told
    store.RemoveListener(&counter);
    store.AddCurrentTabs(nullptr, {L"b"});
    EXPECT_EQ(counter.calls, 4);
}

// Feeds randomly damaged files to both readers for two seconds. Nothing is asked of the items
// read, only that reading ends and that the count and startup index stay within bounds.
TEST_F(TabHistoryTest, DamagedFilesReadSafely)
{
    const std::string real =
        "[Items]\r\nCount=2\r\n[Item00]\r\nDatetime=E807010001000F000A001E002D007B00\r\nFlags=1\r\nName=a\r\n"
        ":List@2\r\nC:\\a.txt\r\nC:\\b.txt\r\n[Item01]\r\nFlags=2\r\nName=\x82\xa0\r\n:List@1\r\nC:\\c.txt\r\n";
    const std::string lastOpen = "[FileOpenState]\r\nCount=1\r\nItem00=C:\\x.txt\r\n";
    // A fixed seed repeats the same damage on each run; only the number of rounds depends on the
    // speed of the machine.
    std::mt19937 random(1958);
    const DWORD end = GetTickCount() + 2000;
    while (GetTickCount() < end) {
        std::string bytes = random() % 2 ? real : lastOpen;
        // One to six edits a round. An erase may empty the text, and the check stops the loop
        // before the position is taken modulo zero.
        for (int n = 1 + random() % 6; n > 0 && !bytes.empty(); --n) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            // Numbers far beyond the real item count, aimed at code that would reserve or loop by
            // a count taken from the file.
            case 1: bytes.insert(at, random() % 2 ? "2147483647" : "\r\nCount=99999999\r\n"); break;
            case 2: bytes.insert(at, "\r\n[Item" + std::to_string(random() % 120) + "]\r\n"); break;
            default: bytes.erase(at, random() % 16); break;
            }
        }
        // The start of the text picks the file. A history damaged in its first seven bytes goes to
        // LastOpen.ini, so that reader also meets text that was never meant for it.
        Write(bytes.compare(0, 7, "[Items]") == 0 ? L"TabHistory.ini" : L"LastOpen.ini", bytes);
        CQVTabHistory store(m_folder.Path());
        store.Load();
        store.LoadLastSession();
        ASSERT_LE(store.GetCount(), CQVTabHistory::kMaxReadItems);
        const int startup = store.GetStartupIndex();
        // The cast keeps the comparison signed: an empty store gives -1 < 0, whereas -1 turned
        // into size_t would be the largest value and fail.
        ASSERT_LT(startup, static_cast<int>(store.GetCount()));
        // Both files go before the next round. A TabHistory.ini left behind could fill the store
        // and keep LoadLastSession from reading its damaged file.
        Forget(L"TabHistory.ini");
        Forget(L"LastOpen.ini");
        DeleteFileW(File(L"TabHistory.ini").c_str());
        DeleteFileW(File(L"LastOpen.ini").c_str());
    }
}

// Two threads record, remove and clear while this one reads. The interleaving differs from run to
// run, so the test checks no exact result, only that the work goes through and that the reader saw
// some files.
TEST_F(TabHistoryTest, FramesChangeTheStoreWhileAnotherReadsIt)
{
    CQVTabHistory store(m_folder.Path());
    std::atomic<bool> stop{false};
    auto changer = [&](int seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        while (!stop) {
            // Only twenty different file lists, so the threads often hit the same item and
            // matching runs as well as appending.
            store.AddCurrentTabs(random() % 2 ? L"n" : nullptr, {std::to_wstring(random() % 20), L"x"});
            const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
            // Guards the modulo below. The item picked may already have been removed by the other
            // thread, which is why the result of Remove is ignored. The position drawn is -1, 0 or
            // 1: the whole item or one of its two files.
            if (!items.empty())
                store.Remove(items[random() % items.size()].Id, static_cast<int>(random() % 3) - 1);
            if (random() % 50 == 0)
                store.Clear();
        }
    };
    std::thread a(changer, 1), b(changer, 2);
    size_t seen = 0;
    const DWORD end = GetTickCount() + 1000;
    while (GetTickCount() < end) {
        for (const QV_TAB_HISTORY_ITEM& item : store.GetItems())
            seen += item.Files.size();
    }
    // Must come before the joins, as the changers loop until they see it.
    stop = true;
    a.join();
    b.join();
    EXPECT_GT(seen, 0u);
}

}  // namespace

// Two instances read the same history; each records, renames or removes items and saves at its
// end, one after the other: the file holds the changes of both.
// The failure box waits for the user: another Vemo's save must not wait for it, so the file is
// let go before the user is told.
TEST_F(TabHistoryTest, TheFileIsLetGoBeforeTheUserIsToldOfAFailedWrite)
{
    // Static, so that the reporter below can use them without a capture. They outlive the test,
    // hence the clear before use when it runs more than once in a process.
    static std::wstring s_path;
    static std::vector<bool> s_freeWhenTold;
    s_path = File(L"TabHistory.ini");
    s_freeWhenTold.clear();
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {
        bool free = false;
        // The lock is tried on a second thread, in place of another instance, while the reporter
        // still runs inside Save. The join comes before free is read, since the other thread
        // writes it.
        std::thread other([&] { free = CQVSharedFileLock(s_path, 0).Held(); });
        other.join();
        s_freeWhenTold.push_back(free);
    });
    Write(L"TabHistory.ini", "[Items]\r\nCount=1\r\n[Item00]\r\nName=old\r\n:List@1\r\nC:\\old.txt\r\n");
    CQVTabHistory store(m_folder.Path());
    store.Load();
    store.AddCurrentTabs(nullptr, {L"C:\\new.txt"});
    // The write fails (read-only file), and the read fails (a file no one may open).
    ASSERT_TRUE(SetFileAttributesW(s_path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(store.Save(kTabHistoryBit));
    SetFileAttributesW(s_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(store.Save(kTabHistoryBit));  // a failure after a good write is told again
    // A fresh change, so that the next Save has something to write and must go to the locked file.
    store.AddCurrentTabs(nullptr, {L"C:\\newer.txt"});
    HANDLE locked = CreateFileW(s_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(store.Save(kTabHistoryBit));
    CloseHandle(locked);
    // One entry for each of the two failed saves, and both times the lock could be had. The good
    // save between them added none.
    EXPECT_EQ(s_freeWhenTold, (std::vector<bool>{true, true}));
}

// Save merges this instance's own changes into what the file holds by then, instead of writing its
// whole list over it. Otherwise the second save would drop the first one's new tab and name.
TEST_F(TabHistoryTest, TwoInstancesSavingOneAfterTheOtherKeepEachOthersChanges)
{
    Write(L"TabHistory.ini", "[Items]\r\nCount=3\r\n[Item00]\r\nName=\r\n:List@1\r\nC:\\x.txt\r\n"
                             "[Item01]\r\nName=\r\n:List@1\r\nC:\\y.txt\r\n[Item02]\r\nName=\r\n:List@1\r\nC:\\z.txt\r\n");
    CQVTabHistory first(m_folder.Path()), second(m_folder.Path());
    // Both load before either saves, so they start from the same x, y, z and know nothing of each
    // other's changes.
    first.Load();
    second.Load();
    const SYSTEMTIME t1 = TabHistoryTime(1), t2 = TabHistoryTime(2);
    ASSERT_TRUE(first.AddCurrentTabs(nullptr, {L"C:\\a.txt"}, &t1));
    // New items go to the end, so position 1 is still y.
    ASSERT_TRUE(first.SetName(first.GetItems()[1].Id, L"named"));
    ASSERT_TRUE(second.AddCurrentTabs(nullptr, {L"C:\\b.txt"}, &t2));
    ASSERT_TRUE(second.Remove(second.GetItems()[0].Id, -1));
    // The list is fetched again after x was removed, and everything has moved up by one: position
    // 1 is now z.
    ASSERT_TRUE(second.ToggleFlag(second.GetItems()[1].Id, QV_TAB_HISTORY_PROTECTED));
    ASSERT_TRUE(first.Save(kTabHistoryBit));
    ASSERT_TRUE(second.Save(kTabHistoryBit));
    // The first saves again at its end, with nothing new: it takes back nothing of the second's.
    ASSERT_TRUE(first.Save(kTabHistoryBit));

    Forget(L"TabHistory.ini");
    CQVTabHistory after(m_folder.Path());
    after.Load();
    std::vector<std::wstring> seen;
    for (const QV_TAB_HISTORY_ITEM& item : after.GetItems())
        seen.push_back(item.Files.at(0) + L" " + item.Name + L" " + std::to_wstring(item.Flags));
    // x is gone and z protected (flag 2) by the second instance, y named by the first, and both
    // new tabs are there. Each change appears once, although the first instance saved twice.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"C:\\y.txt named 0", L"C:\\z.txt  2", L"C:\\a.txt  0",
                                               L"C:\\b.txt  0"}));
    EXPECT_TRUE(g_tabHistoryFailures.empty());
}
