// LastOpen.ini: written in tab order with the active item, read back with broken items left
// out, opened again in order with the active one brought forward, and shared by the instances
// that run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "base/Utility.h"
#include "frame/CQVLastOpenFiles.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A frame that records what the restore asks of it; files named "missing" do not open.
class RecordingFrame : public ILastOpenTarget {
public:
    // One text for each request that acts on the frame, in order. The queries FindChild,
    // IsClosingChildren and FirstTab leave no entry, so expected lists do not mention them.
    std::vector<std::wstring> calls;
    // Paths that did open, in tab order. A path's position decides its window handle, so entries
    // may be appended but not removed or reordered while handles are in use.
    std::vector<std::wstring> open;
    bool closing = false;

    void OpenPath(const std::wstring& path) override
    {
        // Recorded before the name is looked at, so a file that fails to open still shows up as an
        // attempt.
        calls.push_back(L"open " + path);
        if (path.find(L"missing") == std::wstring::npos)
            open.push_back(path);
    }
    // OpenPath returns nothing, so a null here is how the restore finds out that a file did not
    // open.
    HWND FindChild(const std::wstring& path) override
    {
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i] == path)
                return Child(i);
        }
        return nullptr;
    }
    void PlaceChild(HWND child, const WINDOWPLACEMENT& p) override
    {
        // Each showCmd other than SW_SHOWMAXIMIZED is written as normal, a minimized one included.
        calls.push_back(L"place " + Name(child) + (p.showCmd == SW_SHOWMAXIMIZED ? L" maximized" : L" normal"));
    }
    void ReactToActivation(HWND child) override { calls.push_back(L"react " + Name(child)); }
    bool IsClosingChildren() override { return closing; }
    void ActivateAndFocus(HWND child) override { calls.push_back(L"activate " + Name(child)); }
    HWND FirstTab() override { return open.empty() ? nullptr : Child(0); }
    void ActivateMaximized(HWND child) override { calls.push_back(L"maximize " + Name(child)); }
    void MaximizeActiveChild() override { calls.push_back(L"maximize active"); }

private:
    // Made-up handles that stand for an index and must not reach a real window call. The offset
    // keeps the first tab from being a null handle: index 0 gives 0x100, index 2 gives 0x102.
    static HWND Child(size_t i) { return reinterpret_cast<HWND>(0x100 + i); }
    // The reverse of Child: 0x102 gives open[2]. The handle must come from Child, since a null one
    // would wrap round to an index far outside the vector.
    std::wstring Name(HWND child) const { return open[reinterpret_cast<size_t>(child) - 0x100]; }
};

// A negative show means that no placement was recorded. The default of -1 is needed as the mark
// because 0 is itself a show command, SW_HIDE.
QV_LAST_OPEN_ITEM Item(const wchar_t* path, int show = -1)
{
    QV_LAST_OPEN_ITEM item;
    item.path = path;
    if (show >= 0) {
        item.hasPlacement = true;
        item.placement.showCmd = show;
        item.placement.rcNormalPosition = {0, 0, 400, 300};
    }
    return item;
}

}  // namespace

TEST(CQVLastOpenFiles, WrittenInTabOrderAndReadBackWithTheActiveItem)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"LastOpen.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    // Lies beyond the three items written below, so it can disappear only if Write clears the old
    // section and does not merely overwrite the keys it needs.
    profile->WriteString(L"FileOpenState", L"Item05", L"C:\\stale.txt", ini.c_str());

    QV_LAST_OPEN_FILES files;
    files.items = {Item(L"C:\\a.txt", SW_SHOWNORMAL), Item(L"C:\\文書\\b.txt", SW_SHOWMAXIMIZED), Item(L"C:\\c.txt")};
    // An index into items, counted from zero like the ItemNN keys: 1 is the file stored as Item01.
    files.active = 1;
    files.maximize = 1;
    CQVLastOpenFiles::Write(ini.c_str(), files);

    std::wstring value;
    EXPECT_FALSE(profile->GetString(L"FileOpenState", L"Item05", ini.c_str(), value));  // the section is rewritten whole
    ASSERT_TRUE(profile->GetString(L"FileOpenState", L"Item01", ini.c_str(), value));
    EXPECT_EQ(value, L"C:\\文書\\b.txt");
    ASSERT_TRUE(profile->GetString(L"FileOpenState", L"Count", ini.c_str(), value));
    EXPECT_EQ(value, L"3");

    const QV_LAST_OPEN_FILES read = CQVLastOpenFiles::Read(ini.c_str());
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[1].path, L"C:\\文書\\b.txt");
    EXPECT_EQ(read.items[1].placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // Compared as raw bytes, so the flags, positions and length have to survive the trip through
    // text as well as showCmd.
    EXPECT_EQ(memcmp(&read.items[0].placement, &files.items[0].placement, sizeof(WINDOWPLACEMENT)), 0);
    EXPECT_FALSE(read.items[2].hasPlacement);
    EXPECT_EQ(read.active, 1);
    EXPECT_EQ(read.maximize, 1);

    // A frame without tabs leaves the section empty.
    CQVLastOpenFiles::Write(ini.c_str(), QV_LAST_OPEN_FILES{});
    EXPECT_TRUE(CQVLastOpenFiles::Read(ini.c_str()).items.empty());
}

TEST(CQVLastOpenFiles, MissingEmptyRelativeAndDeviceItemsAreLeftOutNotOpenedUntitled)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"LastOpen.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    // Replaced by 8 further down, before anything is read. Item01 is left unwritten on purpose: it
    // is the missing item of this test.
    profile->WriteInt(L"FileOpenState", L"Count", 5, ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item00", L"C:\\a.txt", ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item02", L"", ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item03", L"relative.txt", ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item04", L"\\\\server\\share\\e.txt", ini.c_str());
    // Names of devices are not files to open again.
    profile->WriteInt(L"FileOpenState", L"Count", 8, ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item05", L"\\\\.\\PhysicalDrive0", ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item06", L"C:\\dir\\CON", ini.c_str());
    profile->WriteString(L"FileOpenState", L"Item07", L"C:\\dir\\aux.txt", ini.c_str());
    // Active counts stored items, while the result counts those that were kept. Item04 is the
    // second survivor after Item00, so 4 becomes 1.
    profile->WriteInt(L"FileOpenState", L"Active", 4, ini.c_str());

    const QV_LAST_OPEN_FILES read = CQVLastOpenFiles::Read(ini.c_str());
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].path, L"C:\\a.txt");
    EXPECT_EQ(read.items[1].path, L"\\\\server\\share\\e.txt");
    EXPECT_EQ(read.active, 1);
    // Maximize was not written; -1 says so and differs from a recorded 0.
    EXPECT_EQ(read.maximize, -1);

    RecordingFrame frame;
    CQVLastOpenFiles::Restore(read, frame);
    // Neither item has a placement, so no place or react call is expected, just the two opens and
    // the activation.
    EXPECT_EQ(frame.calls, (std::vector<std::wstring>{L"open C:\\a.txt", L"open \\\\server\\share\\e.txt",
                                                      L"activate \\\\server\\share\\e.txt"}));
}

TEST(CQVLastOpenFiles, RestoreOpensInOrderAndActivatesTheSavedActiveOne)
{
    // Each files value lists the items, the active index and the maximize value. An active index
    // of -1 stands for an untitled tab, which has no path to go back to; then the active child is
    // maximized for 1 and for an unrecorded -1, but not for 0.
    struct Case {
        const char* name;
        QV_LAST_OPEN_FILES files;
        bool closing;
        std::vector<std::wstring> calls;
    } cases[] = {
        {"three files, the second active",
         {{Item(L"a", SW_SHOWNORMAL), Item(L"b", SW_SHOWNORMAL), Item(L"c", SW_SHOWNORMAL)}, 1, 0},
         false,
         {L"open a", L"place a normal", L"open b", L"place b normal", L"open c", L"place c normal", L"react c",
          L"activate b"}},
        {"once one was maximized all are",
         {{Item(L"a", SW_SHOWMAXIMIZED), Item(L"b", SW_SHOWNORMAL)}, 0, 1},
         false,
         {L"open a", L"place a maximized", L"open b", L"place b maximized", L"react b", L"activate a"}},
        {"the active file is gone: the first tab comes forward maximized",
         {{Item(L"a"), Item(L"missing")}, 1, 1},
         false,
         {L"open a", L"open missing", L"maximize a"}},
        {"the active tab was untitled",
         {{Item(L"a", SW_SHOWNORMAL)}, -1, 1},
         false,
         {L"open a", L"place a normal", L"react a", L"maximize active"}},
        {"untitled active and not maximized",
         {{Item(L"a")}, -1, 0},
         false,
         {L"open a"}},
        {"untitled active and nothing recorded",
         {{Item(L"a")}, -1, -1},
         false,
         {L"open a", L"maximize active"}},
        {"the frame is closing its children",
         {{Item(L"a", SW_SHOWNORMAL)}, 0, 0},
         true,
         {L"open a", L"place a normal", L"activate a"}},
    };
    // Placing comes right after each open, and one react call follows for the last placed child
    // before the saved active one is activated. With a, b, c and active 1 that is react c, then
    // activate b. A maximized placement carries over to later files: b was saved as normal, yet is
    // placed maximized after a.
    for (const Case& c : cases) {
        RecordingFrame frame;
        // Set before the restore starts. It drops the react call but not the activation, as the
        // last case shows.
        frame.closing = c.closing;
        CQVLastOpenFiles::Restore(c.files, frame);
        EXPECT_EQ(frame.calls, c.calls) << c.name;
    }
}

TEST(CQVLastOpenFiles, DamagedFilesReadAsSomethingSafe)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"LastOpen.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    const wchar_t* numbers[] = {L"", L"-1", L"0", L"2", L"99999999", L"x", L"2147483648", L"-2147483648"};
    const std::wstring paths[] = {L"", L"C:\\a.txt", L"rel", L"\\\\s\\h\\b", L"C:\\" + std::wstring(400, L'p')};
    const std::wstring placements[] = {L"", L"2C", L"ZZ", L"2C000000FFFFFFFF", std::wstring(200, L'F')};
    // A fixed seed makes the 200 rounds the same on each run, so a failure can be repeated.
    unsigned seed = 12345;
    // Gives 0 to n - 1 for a positive n. The seed is unsigned, so its overflow wraps and is well
    // defined; the upper bits are used because the low bits of such a generator repeat after few
    // steps.
    auto pick = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % n);
    };
    for (int round = 0; round < 200; ++round) {
        // Keys are written only in some rounds, so without this a value from an earlier round
        // would stand in for one meant to be missing.
        profile->DeleteSection(L"FileOpenState", ini.c_str());
        // The arguments of pick must match the array lengths, 8 numbers here and 5 paths or
        // placements below; a longer array needs a larger argument, a shorter one would be read
        // past its end.
        profile->WriteString(L"FileOpenState", L"Count", numbers[pick(8)], ini.c_str());
        profile->WriteString(L"FileOpenState", L"Active", numbers[pick(8)], ini.c_str());
        profile->WriteString(L"FileOpenState", L"Maximize", numbers[pick(8)], ini.c_str());
        for (int i = 0; i < 3; ++i) {
            if (pick(3))
                profile->WriteString(L"FileOpenState", (L"Item0" + std::to_wstring(i)).c_str(), paths[pick(5)].c_str(), ini.c_str());
            if (pick(2))
                profile->WriteString(L"FileOpenState", (L"Placement0" + std::to_wstring(i)).c_str(), placements[pick(5)].c_str(),
                                     ini.c_str());
        }
        const QV_LAST_OPEN_FILES read = CQVLastOpenFiles::Read(ini.c_str());
        // Three items at most are ever written, so a Count of 99999999 must not produce more.
        EXPECT_LE(read.items.size(), 3u);
        EXPECT_GE(read.active, -1);
        // Together with the check before it this keeps active within -1 to size - 1. For an empty
        // list only -1 passes, so a restore cannot index into nothing.
        EXPECT_LT(read.active, static_cast<int>(read.items.size()));
        for (const QV_LAST_OPEN_ITEM& item : read.items) {
            EXPECT_FALSE(item.path.empty());
            // Holds for items with a damaged or absent placement too. Windows expects this length
            // in the structure when a placement is applied.
            EXPECT_EQ(item.placement.length, sizeof(WINDOWPLACEMENT));
        }
        // The calls are not compared here; whatever was read, the restore has to run to its end.
        RecordingFrame frame;
        CQVLastOpenFiles::Restore(read, frame);
    }
}

namespace {

// Process ids and start times of the instances in the session tests: "me" started at 1000, an
// earlier run's instance ended before that, "other" runs beside me.
constexpr DWORD kMe = 10, kOther = 20, kEarlier = 30;

// The three numbers fill the owner's process id, start time and time of writing. The frame number
// is not set here; tests that tell frames apart assign it afterwards.
QV_LAST_OPEN_ITEM Owned(const wchar_t* path, DWORD pid, ULONGLONG started, ULONGLONG written)
{
    QV_LAST_OPEN_ITEM item = Item(path);
    item.owner = {pid, started, written};
    return item;
}

// Builds a writer whose clock and process list are fixed by the test. now becomes the written time
// of the items it saves, and me carries 0 there until then.
QV_SESSION_WRITER Writer(DWORD pid, ULONGLONG started, ULONGLONG now, std::vector<DWORD> running,
                         std::vector<QV_SESSION_OWNER> runningAtStart = {})
{
    QV_SESSION_WRITER writer;
    writer.me = {pid, started, 0};
    writer.now = now;
    writer.runningAtStart = std::move(runningAtStart);
    writer.isRunning = [running](const QV_SESSION_OWNER& owner) {
        return std::find(running.begin(), running.end(), owner.pid) != running.end();
    };
    return writer;
}

std::vector<std::wstring> Paths(const QV_LAST_OPEN_FILES& files)
{
    std::vector<std::wstring> paths;
    for (const QV_LAST_OPEN_ITEM& item : files.items)
        paths.push_back(item.path);
    return paths;
}

}  // namespace

// Each running instance keeps what the others of the session recorded; only what an earlier run
// left is replaced.
TEST(CQVLastOpenFiles, MergeKeepsTheItemsOfEveryInstanceOfTheSession)
{
    // This instance started at 1000 and writes at 2000. A stored item stays if its owner has this
    // id and start, still runs, ran when this instance started, or wrote after that start: written
    // at 1200 it stays although its owner ended, at 900 it needs one of the other reasons. Id 10
    // with start 1 is not this instance, since both must match.
    struct Case {
        const char* name;
        QV_LAST_OPEN_FILES stored;
        std::vector<DWORD> running;
        std::vector<std::wstring> paths;
        int active;
        std::vector<QV_SESSION_OWNER> runningAtStart;
    } cases[] = {
        {"an earlier run's items are replaced",
         {{Owned(L"C:\\old.txt", kEarlier, 1, 500)}, 0, 1}, {}, {L"C:\\mine.txt"}, 0},
        {"items of an older version (no owner) are replaced",
         {{Item(L"C:\\old.txt")}, 0, 1}, {}, {L"C:\\mine.txt"}, 0},
        {"a frame this instance closed before is kept",
         {{Owned(L"C:\\first.txt", kMe, 1000, 1100)}, 0, 1}, {}, {L"C:\\first.txt", L"C:\\mine.txt"}, 1},
        {"another instance that still runs keeps its items, written before I started",
         {{Owned(L"C:\\other.txt", kOther, 400, 900)}, 0, 1}, {kOther}, {L"C:\\other.txt", L"C:\\mine.txt"}, 1},
        {"another instance that ended after I started keeps its items",
         {{Owned(L"C:\\other.txt", kOther, 400, 1200)}, 0, 1}, {}, {L"C:\\other.txt", L"C:\\mine.txt"}, 1},
        {"another instance that ran when I started keeps its items, written before and ended since",
         {{Owned(L"C:\\other.txt", kOther, 400, 900)}, 0, 1}, {}, {L"C:\\other.txt", L"C:\\mine.txt"}, 1,
         {{kOther, 400, 0}}},
        {"an instance with a reused id and an earlier start is an earlier run's",
         {{Owned(L"C:\\old.txt", kMe, 1, 500)}, 0, 1}, {}, {L"C:\\mine.txt"}, 0},
        {"a file both showed is listed once, at its first place",
         {{Owned(L"C:\\MINE.TXT", kOther, 400, 1200), Owned(L"C:\\b.txt", kOther, 400, 1200)}, 1, 1}, {},
         {L"C:\\MINE.TXT", L"C:\\b.txt"}, 0},
    };
    QV_LAST_OPEN_FILES mine;
    mine.items = {Item(L"C:\\mine.txt")};
    mine.active = 0;
    // Differs from the 1 in each stored list, so the check on maximize shows that the value of the
    // frame being saved wins.
    mine.maximize = 0;
    for (const Case& c : cases) {
        const QV_LAST_OPEN_FILES merged =
            CQVLastOpenFiles::MergeSession(c.stored, mine, Writer(kMe, 1000, 2000, c.running, c.runningAtStart));
        EXPECT_EQ(Paths(merged), c.paths) << c.name;
        // The saved frame's active file is looked up in the merged list: behind one kept item,
        // mine.txt moves from index 0 to 1.
        EXPECT_EQ(merged.active, c.active) << c.name;
        EXPECT_EQ(merged.maximize, 0) << c.name;
        for (const QV_LAST_OPEN_ITEM& item : merged.items) {
            // In the case of the shared file the stored spelling MINE.TXT and its place at index 0
            // stay, but the owner and written time become those of the instance saving now. Hence
            // the comparison by SamePath and not by text.
            if (SamePath(item.path, L"C:\\mine.txt")) {
                EXPECT_EQ(item.owner.pid, kMe) << c.name;
                EXPECT_EQ(item.owner.written, 2000u) << c.name;
            }
        }
    }

    // A close of a frame holding {a, x} was cancelled at its question; the user closed x, opened
    // y and closed the frame again: the list holds what the frame shows now, beside what another
    // frame of this process recorded.
    {
        QV_LAST_OPEN_ITEM other = Owned(L"C:\\z.txt", kMe, 1000, 1100);
        // Frame 2 is not the one being saved, so z.txt has to stay although it has the same
        // process id and start as a and x.
        other.owner.frame = 2;
        QV_LAST_OPEN_ITEM a = Owned(L"C:\\a.txt", kMe, 1000, 1500), x = Owned(L"C:\\x.txt", kMe, 1000, 1500);
        a.owner.frame = x.owner.frame = 1;
        QV_LAST_OPEN_FILES again;
        again.items = {Item(L"C:\\a.txt"), Item(L"C:\\y.txt")};
        again.active = 1;
        QV_SESSION_WRITER writer = Writer(kMe, 1000, 2000, {});
        writer.me.frame = 1;
        // The stored items of frame 1 are replaced as a group: x goes, a and y follow z. The
        // active index 1 of the saved frame means y, which lands at 2 in the merged list.
        const QV_LAST_OPEN_FILES merged =
            CQVLastOpenFiles::MergeSession(QV_LAST_OPEN_FILES{{other, a, x}, 2, 1}, again, writer);
        EXPECT_EQ(Paths(merged), (std::vector<std::wstring>{L"C:\\z.txt", L"C:\\a.txt", L"C:\\y.txt"}));
        EXPECT_EQ(merged.active, 2);
        for (const QV_LAST_OPEN_ITEM& item : merged.items)
            EXPECT_EQ(item.owner.frame, SamePath(item.path, L"C:\\z.txt") ? 2u : 1u) << item.path;
    }

    // A frame without files leaves the session as the others left it, their active file too.
    QV_LAST_OPEN_FILES stored{{Owned(L"C:\\a.txt", kOther, 400, 900), Owned(L"C:\\b.txt", kOther, 400, 900)}, 1, 1};
    const QV_LAST_OPEN_FILES merged =
        CQVLastOpenFiles::MergeSession(stored, QV_LAST_OPEN_FILES{}, Writer(kMe, 1000, 2000, {kOther}));
    EXPECT_EQ(Paths(merged), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b.txt"}));
    EXPECT_EQ(merged.active, 1);
    EXPECT_EQ(merged.maximize, 1);
}

// Two instances whose frames close at the same moment, each with its own settings store (as two
// processes have): every file either recorded is in the file afterwards, and the owners survive
// the round trip through the disk.
TEST(CQVLastOpenFiles, TwoInstancesSavingAtOnceLoseNothing)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"LastOpen.ini";
    constexpr int kFrames = 40;
    // Each thread has its own profile, so the two share nothing but the file. A save that merged
    // with what its profile remembered, and not with the file as it is now, would drop the other
    // thread's items.
    auto closeFrames = [&ini](DWORD pid, const wchar_t* stem) {
        CQVProfile profile;
        // Both writers see both ids as running, so neither takes the other's items for those of an
        // earlier run.
        QV_SESSION_WRITER writer = Writer(pid, 1000, 2000, {kMe, kOther});
        for (int i = 0; i < kFrames; ++i) {
            // Each pass acts as a different frame, numbered from 1. With one number for all
            // passes, each save would replace the item of the pass before.
            writer.me.frame = static_cast<ULONGLONG>(i) + 1;
            QV_LAST_OPEN_FILES frame;
            frame.items = {Item((std::wstring(L"C:\\") + stem + std::to_wstring(i) + L".txt").c_str())};
            frame.active = 0;
            EXPECT_EQ(CQVLastOpenFiles::Save(ini.c_str(), frame, writer, &profile),
                      CQVLastOpenFiles::SaveResult::saved);
        }
    };
    std::thread first(closeFrames, kMe, L"me"), second(closeFrames, kOther, L"other");
    first.join();
    second.join();

    // A new profile has nothing in memory from the saves, so the check sees what reached the disk.
    CQVProfile reader;
    const QV_LAST_OPEN_FILES stored = CQVLastOpenFiles::Read(ini.c_str(), &reader);
    std::set<std::wstring> paths;
    for (const QV_LAST_OPEN_ITEM& item : stored.items) {
        paths.insert(item.path);
        EXPECT_EQ(item.owner.pid, item.path.find(L"other") != std::wstring::npos ? kOther : kMe) << item.path;
        EXPECT_EQ(item.owner.started, 1000u);
        // The frame number can be worked out from the path: C:\me7.txt was saved with i = 7 and so
        // by frame 8. The digits are found by search because the two stems differ in length.
        const size_t digits = item.path.find_first_of(L"0123456789");
        EXPECT_EQ(item.owner.frame, std::stoull(item.path.substr(digits)) + 1) << item.path;
    }
    // Forty files from each of the two threads, 80 in all; a set is used so that a duplicate
    // cannot hide a lost one.
    EXPECT_EQ(paths.size(), 2u * kFrames);
}

// While another instance keeps the file past the wait, nothing is written: the file stays as it
// was, and the caller learns it.
TEST(CQVLastOpenFiles, AFileKeptByAnotherInstanceIsNotReplaced)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"LastOpen.ini";
    const std::string before = "[FileOpenState]\r\nCount=1\r\nItem00=C:\\kept.txt\r\n";
    WriteFileBytes(ini, before);

    // Both events are manual-reset and start unset: taken tells that the lock is held, done lets
    // the other thread give it up. The waits end after ten seconds so that a failure does not hang
    // the run.
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr), done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        // Held until the lambda returns, which is after done is set.
        CQVSharedFileLock lock(ini);
        SetEvent(taken);
        WaitForSingleObject(done, 10000);
    });
    // Without this wait the save could run before the other thread has the lock, and would
    // succeed.
    WaitForSingleObject(taken, 10000);
    QV_LAST_OPEN_FILES mine;
    mine.items = {Item(L"C:\\mine.txt")};
    CQVProfile profile;
    // The last argument limits the wait for the lock, here to 200 against a holder that does not
    // let go until done is set.
    EXPECT_EQ(CQVLastOpenFiles::Save(ini.c_str(), mine, Writer(kMe, 1000, 2000, {}), &profile, 200),
              CQVLastOpenFiles::SaveResult::busy);
    EXPECT_EQ(ReadFileBytes(ini), before);
    SetEvent(done);
    // The lock is released as the thread ends, so the second save has to come after the join.
    other.join();
    CloseHandle(taken);
    CloseHandle(done);

    // Once it is free the write goes through.
    EXPECT_EQ(CQVLastOpenFiles::Save(ini.c_str(), mine, Writer(kMe, 1000, 2000, {}), &profile, 200),
              CQVLastOpenFiles::SaveResult::saved);
    // kept.txt was stored without an owner and counts as left by an earlier run, so the save that
    // goes through replaces it.
    EXPECT_EQ(Paths(CQVLastOpenFiles::Read(ini.c_str(), &profile)), (std::vector<std::wstring>{L"C:\\mine.txt"}));
}

// A save that failed is not made later by the flush at exit: that write would take no lock and
// carry a merge older than what other instances wrote meanwhile. A file that exists but cannot
// be read counts as a failed write, never as an empty list.
TEST(CQVLastOpenFiles, AFailedSaveIsNotWrittenLaterByTheExitFlush)
{
    struct Case {
        const char* name;
        // Sharing read and write but not delete lets the save read the file, while a replacement
        // by rename is refused. With 0 no other handle can be opened, so even the reading fails.
        DWORD share;  // of the handle another program keeps open during the save
    };
    const Case cases[] = {
        {"the file cannot be replaced", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"the file cannot be read", 0},
    };
    std::vector<std::wstring> told;
    // A static local can be used in a lambda without a capture, so the reporter reaches told
    // through this pointer.
    static std::vector<std::wstring>* s_told = nullptr;
    s_told = &told;
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { s_told->push_back(path); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::wstring ini = dir / L"LastOpen.ini";
        // The owner, process 77, is passed as running below, so this is an item that a save must
        // not lose.
        WriteFileBytes(ini, "[FileOpenState]\r\nCount=1\r\nItem00=C:\\kept.txt\r\nOwner00=77 1000 1500\r\n");
        const std::string before = ReadFileBytes(ini);

        CQVProfile mine;
        QV_LAST_OPEN_FILES frame;
        frame.items = {Item(L"C:\\a.txt")};
        HANDLE held = CreateFileW(ini.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(CQVLastOpenFiles::Save(ini.c_str(), frame, Writer(kMe, 1000, 2000, {77}), &mine, 200),
                  CQVLastOpenFiles::SaveResult::writeFailed);
        // Closed before the file is read back, since a handle that shares nothing would keep the
        // test itself out, and before the other instance saves.
        CloseHandle(held);
        EXPECT_EQ(ReadFileBytes(ini), before);

        // Another instance records its file; then this process ends and flushes.
        CQVProfile other;
        QV_LAST_OPEN_FILES otherFrame;
        otherFrame.items = {Item(L"C:\\b.txt")};
        ASSERT_EQ(CQVLastOpenFiles::Save(ini.c_str(), otherFrame, Writer(kOther, 1000, 2000, {kMe, 77}), &other, 200),
                  CQVLastOpenFiles::SaveResult::saved);
        const std::string afterOther = ReadFileBytes(ini);
        // Flush has nothing left to write and reports success. Had the failed save stayed pending
        // in this profile, the file would now hold the older merge, without b.txt.
        EXPECT_TRUE(mine.Flush());
        EXPECT_EQ(ReadFileBytes(ini), afterOther);
    }
    // The reporter writes into told, which ends with this test, so it must not stay installed.
    CQVProfile::SetWriteFailureReporter(nullptr);
    // The failure is told by the result of Save alone; the reporter is not called as well.
    EXPECT_TRUE(told.empty());
}

// The system's view of who runs: this process does, a process with its id but another start
// does not (ids are reused), nor does one that has ended.
TEST(CQVLastOpenFiles, ThisProcessKnowsWhichInstancesStillRun)
{
    const QV_SESSION_WRITER writer = QV_SESSION_WRITER::ThisProcess();
    ASSERT_NE(writer.me.started, 0u);
    EXPECT_GE(writer.now, writer.me.started);
    EXPECT_TRUE(writer.isRunning(writer.me));
    // A start time one unit off is already another process, so the match has to be exact.
    EXPECT_FALSE(writer.isRunning({writer.me.pid, writer.me.started + 1, 0}));
    EXPECT_FALSE(writer.isRunning({}));

    // CreateProcessW may write into the command line, so it must be an array and not a literal.
    wchar_t command[] = L"cmd.exe /c exit";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                               &process));
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user));
    // The start time joins the two halves of a FILETIME, the high one shifted up by 32 bits: high
    // 1 and low 5 give 4294967301. It has to be built as the session code builds its own, or the
    // check below would fail to match for the wrong reason.
    const QV_SESSION_OWNER child{process.dwProcessId,
                                 static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime, 0};
    WaitForSingleObject(process.hProcess, 10000);
    // The process handle is still open, so Windows keeps the ended process's object and does not
    // reuse its id. The answer must therefore rest on the process having ended, not on its id
    // being unknown.
    EXPECT_FALSE(writer.isRunning(child));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
