// The format manager against a scratch settings folder: numbering of the registered files
// through every list operation and across a reload, gap repair, file look-up by extension,
// whole-format export and import, failures rolled back, and the format menu.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <stdexcept>

#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/settings/FormatFolder.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/probes/HeapPeak.h"

namespace {

// Paths handed to the error reporter, one entry per report, so a test can check both that a
// failure was reported and that it was reported once. It is shared by the whole file, so counts
// only mean something after a Reporter has cleared it.
std::vector<std::wstring> g_reported;
void Capture(const std::wstring& path) { g_reported.push_back(path); }

// What the renumbering hook was told, as "deleted 1", "swapped 0 3", "added 4".
std::vector<std::string> g_renumbered;
const CQVFormatManager* g_renumbering = nullptr;  // its stamp is odd while the hook is told
// Takes down each call as text; the second index is kept only for a swap, the one change that
// concerns two formats.
void CaptureRenumber(QV_FORMAT_RENUMBER what, int index, int other)
{
    // Left null by tests that do not watch a particular manager, and then only the text is
    // recorded.
    if (g_renumbering) {
        // An odd stamp means the numbers are changing, an even one that they are settled. The hook
        // therefore has to run before the stamp is made even again.
        EXPECT_EQ(g_renumbering->GetRenumberStamp() % 2, 1u);
    }
    // Indexed by the enum value itself, so the order of these words must match QV_FORMAT_RENUMBER.
    static const char* const names[] = {"deleted", "swapped", "added"};
    std::string told = std::string(names[what]) + " " + std::to_string(index);
    if (what == QV_FORMAT_RENUMBER_SWAPPED)
        told += " " + std::to_string(other);
    g_renumbered.push_back(told);
}

// Installs Capture for the length of one test. Without a reporter a file error is shown in a
// message box, as the test with BoxAnswerer relies on, so tests that provoke errors need this
// object first.
struct Reporter {
    Reporter()
    {
        g_reported.clear();
        CQVFormat::SetErrorReporter(&Capture);
    }
    // The reporter is static to CQVFormat and would otherwise stay in force for the tests that
    // follow.
    ~Reporter() { CQVFormat::SetErrorReporter(nullptr); }
};

// The names in the registered files on disk, in file order, up to the first missing number;
// "<tmp>" marks a leftover temporary file.
std::vector<std::wstring> NamesOnDisk(const FormatFolder& dir)
{
    std::vector<std::wstring> names;
    // Stopping at the first missing number makes a gap visible: files 0, 1 and 3 give only two
    // names, and the comparison with the expected list fails.
    for (int n = 0; n < 100 && FormatFileExists(dir.Registered(n)); ++n)
        names.push_back(IniValue(ReadIni(dir.Registered(n)), L"Config", L"Name"));
    WIN32_FIND_DATAW data;
    // One match is enough, so several leftovers still add a single mark. The pattern matches
    // folders as well as files.
    HANDLE find = FindFirstFileW((dir / L"Format\\Registered\\*.tmp").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        names.push_back(L"<tmp>");
        FindClose(find);
    }
    return names;
}

// Also checks that each format's own number equals its place in the list, so every comparison made
// through this function covers the numbering too.
std::vector<std::wstring> NamesInMemory(const CQVFormatManager& manager)
{
    std::vector<std::wstring> names;
    for (int n = 0; n < manager.GetRegisteredCount(); ++n) {
        EXPECT_EQ(manager.GetRegistered(n)->GetRegisteredIndex(), n);
        names.push_back(manager.GetRegistered(n)->GetRecord().Name);
    }
    return names;
}

// Writes the file directly, past any profile, so it belongs before LoadRegistered of the manager
// under test.
void WriteRegistered(const FormatFolder& dir, int n, const char* name, const char* ext)
{
    WriteBytes(dir.Registered(n), std::string("[Config]\r\nName=") + name + "\r\nExt=" + ext + "\r\n");
}

// Stands in for a window that shows a file of type "c". The manager must be set before a change
// can be announced, and the object must not be copied, because the link holds a pointer to this
// very listener.
struct Listener : CQVFormatEventer {
    CQVFormatManager* manager = nullptr;
    CQVFormatLink link{this};
    std::vector<uint32_t> calls;
    void OnFormatChanged(uint32_t bits) override
    {
        calls.push_back(bits);
        // The listener moves itself to another format from inside the notification, so the look-up
        // must already give the right answer while the listeners are being told.
        if (bits & QV_FORMAT_CHANGE_RECHOOSE)
            AttachFormatEventer(link, manager->GetFormatForFile(L"c"));
    }
};

}  // namespace

TEST(CQVFormatManager, ListOperationsKeepTheFilesNumberedWithoutGaps)
{
    Reporter reporter;
    FormatFolder dir;
    CQVProfile profile;
    using Names = std::vector<std::wstring>;
    {
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"})
            manager.Add(name);
        // Flushing comes before each look at the files, so that the comparison does not depend on
        // writes the profile may still hold.
        profile.Flush();
        EXPECT_EQ(NamesOnDisk(dir), (Names{L"A", L"B", L"C", L"D", L"E"}));

        // Every change of numbers is told, so that what is kept by a format's number follows it.
        manager.SetRenumberHook(&CaptureRenumber);
        // Set together with the hook and after the five adds, so those are not recorded and each
        // later call is checked against this manager's stamp.
        g_renumbering = &manager;
        // The steps build on one another: each starts from the list the one before it left, so
        // they cannot be reordered or removed singly. An empty told means the hook must stay
        // silent, as for a rename, which moves no numbers. A swap is told with the lower number
        // first, whatever the order of the arguments: Swap(D, C) with D at 2 and C at 1 gives
        // "swapped 1 2".
        struct Step {
            const char* what;
            std::function<bool(CQVFormatManager&)> run;
            Names names;
            const char* told;
        } steps[] = {
            {"delete second", [](CQVFormatManager& m) { return m.Delete(L"B"); }, {L"A", L"C", L"D", L"E"}, "deleted 1"},
            {"swap neighbours", [](CQVFormatManager& m) { return m.Swap(L"D", L"C"); }, {L"A", L"D", L"C", L"E"},
             "swapped 1 2"},
            {"swap apart", [](CQVFormatManager& m) { return m.Swap(L"A", L"E"); }, {L"E", L"D", L"C", L"A"},
             "swapped 0 3"},
            {"rename", [](CQVFormatManager& m) { return m.Rename(L"D", L"D2"); }, {L"E", L"D2", L"C", L"A"}, ""},
            {"copy", [](CQVFormatManager& m) { return m.Copy(L"C", L"C2") != nullptr; }, {L"E", L"D2", L"C", L"A", L"C2"},
             "added 4"},
            {"delete last", [](CQVFormatManager& m) { return m.Delete(L"C2"); }, {L"E", L"D2", L"C", L"A"}, "deleted 4"},
            {"delete first", [](CQVFormatManager& m) { return m.Delete(L"E"); }, {L"D2", L"C", L"A"}, "deleted 0"},
            {"unknown name", [](CQVFormatManager& m) { return m.Delete(L"nobody") && m.Swap(L"A", L"nobody"); },
             {L"D2", L"C", L"A"}, ""},
            {"add after delete", [](CQVFormatManager& m) { return m.Add(L"F") != nullptr; }, {L"D2", L"C", L"A", L"F"},
             "added 3"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            g_renumbered.clear();
            // Unknown names count as success with nothing done: in that step Delete must return
            // true for Swap to be reached, and Swap must return true as well.
            EXPECT_TRUE(step.run(manager));
            profile.Flush();
            EXPECT_EQ(NamesInMemory(manager), step.names);
            EXPECT_EQ(NamesOnDisk(dir), step.names);
            // Comparing the whole list also catches a hook called twice for one change.
            EXPECT_EQ(g_renumbered, *step.told ? std::vector<std::string>{step.told} : std::vector<std::string>());
            EXPECT_EQ(manager.GetRenumberStamp() % 2, 0u);
        }
        // Both are undone before the manager goes out of scope, since g_renumbering points at this
        // local object.
        manager.SetRenumberHook(nullptr);
        g_renumbering = nullptr;
        EXPECT_TRUE(g_reported.empty());
    }
    profile.Flush();
    // The numbers are taken anew from the files, which shows that the order and the renamed D2
    // were really stored and not just kept in memory.
    CQVFormatManager reloaded(&profile, dir.Path());
    reloaded.LoadRegistered();
    EXPECT_EQ(NamesInMemory(reloaded), (Names{L"D2", L"C", L"A", L"F"}));
}

TEST(CQVFormatManager, NewFormatsSurviveASettingsFolderWithoutFormatFolders)
{
    Reporter reporter;
    ScratchFolder dir;  // no "Format" folder at all
    CQVProfile profile;
    {
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        ASSERT_NE(manager.Add(L"A"), nullptr);
        // The copy needs a second file in the same folder, so both ways of creating a format are
        // tried where the folders had to be made first.
        ASSERT_NE(manager.Copy(L"A", L"B"), nullptr);
        profile.Flush();
    }
    // A new profile, so that nothing the first one may hold in memory can answer for the files.
    CQVProfile fresh;
    CQVFormatManager reloaded(&fresh, dir.Path());
    reloaded.LoadRegistered();
    EXPECT_EQ(NamesInMemory(reloaded), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_TRUE(g_reported.empty());
}

TEST(CQVFormatManager, NoFormatIsAddedPastTheHundredthFile)
{
    FormatFolder dir;
    // Fills the numbers 0 to 99, which are all the numbers a registered file can have.
    for (int n = 0; n < 100; ++n)
        WriteRegistered(dir, n, ("F" + std::to_string(n)).c_str(), "");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    ASSERT_EQ(manager.GetRegisteredCount(), 100);
    EXPECT_EQ(manager.Add(L"More"), nullptr);
    // Copy creates a file just as Add does and must meet the same limit, returning null and
    // leaving the list at 100.
    EXPECT_EQ(manager.Copy(L"F0", L"More"), nullptr);
    EXPECT_EQ(manager.GetRegisteredCount(), 100);
    profile.Flush();
    EXPECT_FALSE(FormatFileExists(dir / L"Format\\Registered\\Registered100.ini"));
}

TEST(CQVFormatManager, GapInTheNumberingIsClosedNotTruncated)
{
    Reporter reporter;
    FormatFolder dir;
    WriteRegistered(dir, 0, "Zero", "a");
    WriteRegistered(dir, 1, "One", "b");
    // With 0, 1, 3 and 7 present, Three has to move to number 2 and Seven to number 3.
    WriteRegistered(dir, 3, "Three", "c");
    WriteRegistered(dir, 7, "Seven", "d");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    using Names = std::vector<std::wstring>;
    EXPECT_EQ(NamesInMemory(manager), (Names{L"Zero", L"One", L"Three", L"Seven"}));
    EXPECT_EQ(NamesOnDisk(dir), (Names{L"Zero", L"One", L"Three", L"Seven"}));
    // The file must have been moved, not copied; a leftover number 7 would be listed as a fifth
    // format at the next start.
    EXPECT_FALSE(FormatFileExists(dir.Registered(7)));
    EXPECT_TRUE(g_reported.empty());
    // The formats are listed, not loaded.
    EXPECT_FALSE(manager.GetRegistered(2)->IsLoaded());

    // What is kept by a format's number follows it: the hook set after the listing is told of
    // the lost formats' places as of deleted ones (2, then 4 to 6, each one below the last),
    // and until then the numbers count as being renumbered.
    EXPECT_EQ(manager.GetRenumberStamp() % 2, 1u);
    g_renumbered.clear();
    manager.SetRenumberHook(&CaptureRenumber);
    // Each deletion shifts the numbers above it down by one. After "deleted 2" the old 3 is at 2,
    // and the missing 4, 5 and 6 are at 3, 4 and 5; deleting place 3 three times removes them one
    // after the other and brings the old 7 to 3, where its file now is.
    EXPECT_EQ(g_renumbered, (std::vector<std::string>{"deleted 2", "deleted 3", "deleted 3", "deleted 3"}));
    EXPECT_EQ(manager.GetRenumberStamp() % 2, 0u);
    g_renumbered.clear();
    manager.SetRenumberHook(&CaptureRenumber);
    EXPECT_TRUE(g_renumbered.empty());  // told once

    // Another manager's renumbering is not this one's hook's business.
    CQVFormatManager other(&profile, dir.Path());
    other.LoadRegistered();
    // This changes the files under the first manager, whose list no longer matches the disk
    // afterwards, so its list is not looked at again in this test.
    ASSERT_TRUE(other.Delete(L"Zero"));
    EXPECT_TRUE(g_renumbered.empty());
    manager.SetRenumberHook(nullptr);
}

TEST(CQVFormatManager, FileTypeLookUpTakesTheFirstListedExtension)
{
    FormatFolder dir;
    WriteRegistered(dir, 0, "Text", "txt;log");
    WriteRegistered(dir, 1, "C", "c;h");
    WriteRegistered(dir, 2, "C again", "C");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    // An empty name stands for built-in format 0, the fallback when no extension matches; a null
    // extension ends there too, without an error. The upper-case "C" also falls back, although two
    // formats list that letter, so callers have to pass the extension in lower case.
    struct Case {
        const wchar_t* ext;
        const wchar_t* name;
    } cases[] = {{L"c", L"C"}, {L"log", L"Text"}, {L"xyz", L""}, {L"C", L""}, {nullptr, L""}};
    for (const Case& c : cases) {
        CQVFormat* format = manager.GetFormatForFile(c.ext);
        ASSERT_NE(format, nullptr);
        // LoadRegistered only lists the formats; the look-up has to load the one it returns,
        // fallback included.
        EXPECT_TRUE(format->IsLoaded());
        EXPECT_EQ(format->GetRecord().Name, c.name);
    }
    EXPECT_EQ(manager.GetFormatForFile(L"zzz"), manager.GetBuiltinFormat(0));
    EXPECT_EQ(manager.FindByName(L"C again"), manager.GetRegistered(2));
    // Names are compared with their case, so "c again" is a different name from "C again".
    EXPECT_EQ(manager.FindByName(L"c again"), nullptr);
    // A null name is an error of the caller and throws, whereas an unknown name just gives null
    // or, for Delete, changes nothing.
    EXPECT_THROW(manager.FindByName(nullptr), std::invalid_argument);
    EXPECT_THROW(manager.Delete(nullptr), std::invalid_argument);
}

TEST(CQVFormatManager, DeletedFormatSendsItsListenersElsewhere)
{
    FormatFolder dir;
    WriteRegistered(dir, 0, "First", "c");
    WriteRegistered(dir, 1, "Second", "c");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    Listener listener;
    listener.manager = &manager;
    // Both formats list "c", and the first in order wins, so the listener starts on First.
    AttachFormatEventer(listener.link, manager.GetFormatForFile(L"c"));
    EXPECT_TRUE(manager.Delete(L"First"));
    // A single call with 0xFFFF, which has the rechoose bit set. On it the listener looks "c" up
    // again and must no longer get First.
    EXPECT_EQ(listener.calls, (std::vector<uint32_t>{0xFFFF}));
    // Second has moved from number 1 to number 0 by now.
    EXPECT_EQ(listener.link.format, manager.GetRegistered(0));
    EXPECT_EQ(listener.link.format->GetRecord().Name, L"Second");
    EXPECT_TRUE(listener.link.format->IsLoaded());
}

TEST(CQVFormatManager, ExportImportRoundTripKeepsEveryKey)
{
    FormatFolder dir;
    // Gives values in every section a format file can have, with gaps such as Item00 and Item02
    // among the line comments and keyword groups 1 and 4 without 2 and 3, so the round trip covers
    // sparse lists as well.
    WriteBytes(dir.Registered(0),
               "[Config]\r\nName=Full\r\nExt=c;h\r\n"
               "[Display]\r\nLineLimit=100\r\nTabWidth=8\r\nTabDisplay=>\r\nSpaceTab=1\r\nLineGap=2\r\nCharGap=1\r\n"
               "HScrollBar=0\r\n[DirectWrite]\r\nFlag=65537\r\nGamma=180\r\nContrast=53\r\nClearTypeLv=20\r\n"
               "[BlockComment]\r\nItemS00=/*\r\nItemE00=*/\r\n[LineComment]\r\nItem00=//\r\nItem02=#\r\n"
               "[Keyword1]\r\nCase=1\r\n:List@2\r\nint\r\nchar\r\n[Keyword4]\r\nCase=0\r\n:List@1\r\nIf\r\n"
               "[Color]\r\nItem00=00000000FFFFFF0001000000\r\nFlag=0\r\n"
               "[General]\r\nIndent=2\r\nTurnLine=1\r\nDisplayMode=1\r\nWebDiv=3\r\nDefaultCharCode=4\r\n"
               "DefaultEOL=3\r\nDefaultCharCodeSaveDlg=1\r\n[Outline]\r\nFlag=16777245\r\nLimit=5000\r\nSyncLevel=2\r\n"
               "[OutlineParse]\r\nCount=1\r\nItem00=^(\\w+)\r\nItemDisplay00=$1\r\nItemLv00=1\r\n"
               "[InputSupport]\r\nFlag=255\r\nHistoryCount=9\r\n[InputSupportDicFile]\r\nCount=1\r\nItem00=c.dic\r\n"
               "[ReferFolder]\r\nCount=2\r\nItem00=C:\\inc\r\nItem01=D:\\lib\r\n"
               "[Marker]\r\nCount=1\r\nMarker00-Color=47\r\nMarker00-Name=todo\r\nMarker00-Hidden=1\r\n"
               "Marker00-Enable=0\r\nMarker00-Text=TODO\r\nMarker00-Regexp=1\r\nMarkerAuto-Enable=0\r\n"
               "MarkerAuto-WordLap=0\r\nMarkerSelect-Enable=1\r\nMarkerSelect-MatchCase=1\r\n");
    const std::wstring exported = dir / L"full.qfm";
    const std::wstring again = dir / L"again.qfm";
    WriteBytes(exported, "[Stale]\r\nold=1\r\n");  // an export over an older file replaces it whole
    {
        CQVProfile profile;
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        ASSERT_TRUE(manager.ExportFormat(*manager.GetRegistered(0), exported.c_str()));
    }
    // If the older file had been merged instead of replaced, its [Stale] section would make this
    // 16.
    IniSections ini = ReadIni(exported);
    EXPECT_EQ(ini.size(), 15u);  // every section, keyword groups 1 and 4 only
    EXPECT_EQ(IniValue(ini, L"Marker", L"Marker00-Text"), L"TODO");
    EXPECT_EQ(IniValue(ini, L"Config", L"Version"), L"<none>");

    FormatFolder other;
    CQVProfile profile;
    CQVFormatManager manager(&profile, other.Path());
    manager.LoadRegistered();
    // Static so that the lambda can set it without a capture and still convert to a plain function
    // pointer.
    static bool s_existing;
    auto confirm = [](HWND, const std::wstring&, bool existing) {
        s_existing = existing;
        return true;
    };
    ASSERT_EQ(manager.ImportFormat(exported.c_str(), nullptr, confirm), QV_FORMAT_IMPORTED);
    EXPECT_FALSE(s_existing);
    ASSERT_EQ(manager.GetRegisteredCount(), 1);
    // The imported format has to be on disk before another manager with its own profile reads it.
    profile.Flush();

    // A fresh manager reads the new file and exports exactly the same text.
    CQVProfile fresh;
    CQVFormatManager reread(&fresh, other.Path());
    reread.LoadRegistered();
    ASSERT_TRUE(reread.ExportFormat(*reread.GetRegistered(0), again.c_str()));
    // Comparing bytes covers every key, order and spelling, including those no line here names.
    // The comparison is between two exports, not with the hand-written source file.
    EXPECT_EQ(ReadBytes(again), ReadBytes(exported));

    // Importing the same name again overwrites that format instead of adding one.
    ASSERT_EQ(manager.ImportFormat(exported.c_str(), nullptr, confirm), QV_FORMAT_IMPORTED);
    EXPECT_TRUE(s_existing);
    EXPECT_EQ(manager.GetRegisteredCount(), 1);
}

TEST(CQVFormatManager, ImportChecksItsFileAndKeepsBuiltinFormatsBuiltin)
{
    FormatFolder dir;
    WriteBytes(dir.Standard(), "[Config]\r\nName=Standard\r\n");
    WriteBytes(dir / L"std.qfm", "[Config]\r\nName=Standard\r\n[Display]\r\nTabWidth=3\r\n");
    WriteBytes(dir / L"junk.qfm", "not an ini file");
    WriteBytes(dir / L"nameless.qfm", "[Config]\r\nExt=txt\r\n");
    WriteBytes(dir / L"legacy.qfm", "[Config]\r\nName=Legacy\r\n[Keyword]\r\nItem01=Words\r\n"
                                    "[Keyword:Words]\r\nCase=1\r\nItem00=Foo\r\nItem05=bar\r\n");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    auto yes = [](HWND, const std::wstring&, bool) { return true; };
    auto no = [](HWND, const std::wstring&, bool) { return false; };

    // A missing file, a file that is no ini file and a file without a Name key all give the same
    // result, even though the user's answer would be yes.
    EXPECT_EQ(manager.ImportFormat((dir / L"missing.qfm").c_str(), nullptr, yes), QV_FORMAT_IMPORT_UNREADABLE);
    EXPECT_EQ(manager.ImportFormat((dir / L"junk.qfm").c_str(), nullptr, yes), QV_FORMAT_IMPORT_UNREADABLE);
    EXPECT_EQ(manager.ImportFormat((dir / L"nameless.qfm").c_str(), nullptr, yes), QV_FORMAT_IMPORT_UNREADABLE);
    // The refusal is tried before the accepted import of the same file, while the built-in format
    // still has its own settings.
    EXPECT_EQ(manager.ImportFormat((dir / L"std.qfm").c_str(), nullptr, no), QV_FORMAT_IMPORT_CANCELLED);

    // The name in the file is that of a built-in format, so the import overwrites that format and
    // its file under Default, and the registered list stays empty.
    ASSERT_EQ(manager.ImportFormat((dir / L"std.qfm").c_str(), nullptr, yes), QV_FORMAT_IMPORTED);
    EXPECT_EQ(manager.GetBuiltinFormat(0)->GetRecord().TabWidth, 3);
    EXPECT_EQ(manager.GetRegisteredCount(), 0);
    EXPECT_EQ(IniValue(ReadIni(dir.Standard()), L"Display", L"TabWidth"), L"3");
    // This is the name a registered file would get from the number -1; a format outside the
    // registered list must never be written by number.
    EXPECT_FALSE(FormatFileExists(dir / L"Format\\Registered\\Registered-1.ini"));

    ASSERT_EQ(manager.ImportFormat((dir / L"legacy.qfm").c_str(), nullptr, yes), QV_FORMAT_IMPORTED);
    // In the old layout Item01 in [Keyword] names the group, which makes it group 1, and its words
    // stand in [Keyword:Words].
    CQVKeywordTable* words = manager.GetRegistered(0)->GetKeyword(1, false);
    ASSERT_NE(words, nullptr);
    std::vector<std::wstring> list;
    words->GetWords(list);
    // Item00 and Item05 are both found, so reading the words must not stop at the first missing
    // number.
    EXPECT_EQ(list, (std::vector<std::wstring>{L"Foo", L"bar"}));
    EXPECT_EQ(words->IsCaseSensitive(), 1);
}

TEST(CQVFormatManager, FailedFileMovesLeaveFilesAndOrderAsTheyWere)
{
    Reporter reporter;
    FormatFolder dir;
    WriteRegistered(dir, 0, "A", "a");
    WriteRegistered(dir, 1, "B", "b");
    WriteRegistered(dir, 2, "C", "c");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    using Names = std::vector<std::wstring>;

    // A folder in the way of the temporary name stops the swap before any file moved.
    const std::wstring blocker = dir.Registered(0) + L".tmp";
    // A folder named like the temporary file makes the first move of the swap fail.
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    EXPECT_FALSE(manager.Swap(L"A", L"B"));
    EXPECT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(NamesInMemory(manager), (Names{L"A", L"B", L"C"}));
    // Taken away before the next check of the disk, where the search for "*.tmp" would report it
    // as a leftover.
    RemoveDirectoryW(blocker.c_str());

    // A file held open cannot be moved: the delete puts back what it had moved.
    HANDLE held = CreateFileW(dir.Registered(2).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle shares reading but not deleting, so Windows refuses to rename the file. Deleting
    // A means moving B from 1 to 0 and C from 2 to 1; the last move fails after others were done,
    // so B must go back to 1 and A to 0.
    EXPECT_FALSE(manager.Delete(L"A"));
    CloseHandle(held);
    // One report per failed operation, even though undoing it moves further files.
    EXPECT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(NamesInMemory(manager), (Names{L"A", L"B", L"C"}));
    // Checked after the handle is closed, and free of "<tmp>", so the undo has left no temporary
    // file behind either.
    EXPECT_EQ(NamesOnDisk(dir), (Names{L"A", L"B", L"C"}));

    // A rename whose file cannot be written says so.
    SetFileAttributesW(dir.Registered(1).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(manager.Rename(L"B", L"B2"));
    EXPECT_EQ(g_reported.size(), 3u);
    // Windows does not delete a read-only file, so the attribute would get in the way of removing
    // the scratch folder.
    SetFileAttributesW(dir.Registered(1).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CQVFormatMenu, RebuildListsEveryFormatWithItsKey)
{
    FormatFolder dir;
    WriteBytes(dir.Standard(), "[Config]\r\nName=Std\r\n");
    WriteBytes(dir / L"Format\\Default\\SearchResult.ini", "[Config]\r\nName=Grep\r\n");
    for (int n = 0; n < 10; ++n)
        WriteRegistered(dir, n, ("R" + std::to_string(n)).c_str(), "");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();

    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 100, L"Other");
    CQVFormatMenu section{menu, 33090, 33125};
    // The menu has no item in the section's id range yet, so there is no place to fill and Rebuild
    // returns false.
    EXPECT_FALSE(section.Rebuild(&manager));
    AppendMenuW(menu, MF_STRING, 33090, L"old");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 33093, L"old checked");
    ASSERT_TRUE(section.Rebuild(&manager));
    // The unrelated item, two built-in formats and ten registered ones: 1 + 2 + 10.
    ASSERT_EQ(GetMenuItemCount(menu), 13);
    // Ids run on from 33090 in list order, so position 1 has 33090 and position 12 has 33101. The
    // keys are 1 to 9 and then letters, the tenth format getting A and the twelfth C.
    struct Case {
        int position;
        UINT id;
        const wchar_t* text;
    } cases[] = {{0, 100, L"Other"},       {1, 33090, L"&1) Std"},     {2, 33091, L"&2) Grep"},
                 {3, 33092, L"&3) R0"},     {9, 33098, L"&9) R6"},      {10, 33099, L"&A) R7"},
                 {12, 33101, L"&C) R9"}};
    for (const Case& c : cases) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(c.position), text, 64, MF_BYPOSITION);
        EXPECT_EQ(GetMenuItemID(menu, c.position), c.id);
        EXPECT_STREQ(text, c.text);
    }
    // The check mark belongs to the id, not to the text: 33093 was checked before the rebuild and
    // is still checked now that it names R1.
    EXPECT_TRUE(GetMenuState(menu, 33093, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, 33092, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);

    // A list with items after it fills in its own place; the items after it stay after it.
    menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 33090, L"old");
    AppendMenuW(menu, MF_STRING, 200, L"After");
    section.menu = menu;
    ASSERT_TRUE(section.Rebuild(&manager));
    // Twelve formats take the place of the one old item, and the item after them is pushed from
    // position 1 to position 12.
    ASSERT_EQ(GetMenuItemCount(menu), 13);
    EXPECT_EQ(GetMenuItemID(menu, 0), 33090u);
    EXPECT_EQ(GetMenuItemID(menu, 11), 33101u);
    EXPECT_EQ(GetMenuItemID(menu, 12), 200u);
    DestroyMenu(menu);
}

TEST(CQVFormatManager, NamesAreLookedUpAsSavedWhileADialogHoldsOrRenamesTheType)
{
    FormatFolder dir;
    WriteRegistered(dir, 0, "A", "a");
    WriteRegistered(dir, 1, "B", "b");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    CQVFormat* a = manager.FindByName(L"A");
    ASSERT_NE(a, nullptr);
    // A dialog's page has stored a new name, not confirmed: scripts and menus of other windows
    // still know the type by its saved name.
    {
        // Anyone who touches the record directly holds this lock; the block ends it before the
        // look-ups below.
        std::unique_lock<std::mutex> held = a->HoldRecord();
        a->GetRecord().Name = L"Unconfirmed";
    }
    EXPECT_EQ(manager.FindByName(L"Unconfirmed"), nullptr);
    EXPECT_EQ(manager.FindByName(L"A"), a);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 33090, L"old");
    CQVFormatMenu section{menu, 33090, 33125};
    ASSERT_TRUE(section.Rebuild(&manager));
    wchar_t text[64] = {};
    // Position 2 comes right after the two built-in formats, which are listed even without files
    // of their own.
    GetMenuStringW(menu, 2, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&3) A");
    DestroyMenu(menu);
    // Drops the unconfirmed name, so that the rename below starts from a record that says A.
    a->AssignRecord(a->GetSavedRecord());

    // A rename waits while a page reads or stores the record.
    std::thread rename;
    {
        std::unique_lock<std::mutex> held = a->HoldRecord();
        // The thread is declared outside the block because it can only be joined once the lock is
        // released; joining it in here would wait for ever.
        rename = std::thread([&] { EXPECT_TRUE(manager.Rename(L"A", L"Renamed")); });
        // Gives the rename time to reach the lock. On a slow machine the name is still A, so the
        // check cannot fail by mistake.
        Sleep(100);
        EXPECT_EQ(a->GetRecord().Name, L"A");
    }
    rename.join();
    EXPECT_EQ(manager.FindByName(L"Renamed"), a);

    // Windows of other threads look names up and fill their menus while the type is renamed
    // back and forth (to a name too long to be kept inside the string).
    const std::wstring names[] = {L"Renamed", std::wstring(40, L'x')};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        // The reader fills a menu of its own, so the only things the two threads share are the
        // manager and its formats.
        HMENU own = CreatePopupMenu();
        AppendMenuW(own, MF_STRING, 33090, L"old");
        CQVFormatMenu list{own, 33090, 33125};
        while (!done) {
            CQVFormat* found = manager.FindByName(names[0].c_str());
            // Null is a correct answer here, since half of the time the type bears the other name;
            // only a different format would be wrong.
            if (found && found != a)
                ++wrong;
            // The copied name must be one of the two in full, never a mixture of both.
            const std::wstring name = a->GetName();
            if (name != names[0] && name != names[1])
                ++wrong;
            list.Rebuild(&manager);
        }
        DestroyMenu(own);
    });
    // Odd rounds go from names[0] to names[1] and even ones back again; with 200 rounds the last
    // is even, so the type ends as "Renamed", which the final look-up expects.
    for (int i = 1; i <= 200; ++i)
        manager.Rename(names[(i + 1) % 2].c_str(), names[i % 2].c_str());
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(manager.FindByName(names[0].c_str()), a);
}

TEST(CQVFormatManager, TwoThreadsMeetingOnAListedTypeBothFindItWhollyRead)
{
    // Whether the threads really meet depends on timing, so the test is repeated, each time with a
    // new folder and a format not loaded yet.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        FormatFolder dir;
        std::string file = "[Config]\r\nName=Late\r\nExt=late\r\n[Display]\r\nLineLimit=33\r\n[Keyword]\r\n";
        // The many keys make the file slower to read and so lengthen the time in which the second
        // thread can find it half loaded.
        for (int k = 0; k < 200; ++k)
            file += "Key" + std::to_string(k) + "=value\r\n";
        WriteBytes(dir.Registered(0), file);
        CQVProfile profile;
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        ASSERT_FALSE(manager.GetRegistered(0)->IsLoaded());
        std::atomic<int> ready{0};
        int seen[2] = {};
        const auto look = [&](int n) {
            ++ready;
            // Neither thread goes on until both have started, so that the look-ups begin as nearly
            // together as possible.
            while (ready < 2) {
            }
            CQVFormat* format = manager.FindByName(L"Late");
            // A format seen too early would not show the 33 from its file, and -1 marks one that
            // was not found. Each thread writes its own element, which is read only after both
            // joins.
            seen[n] = format ? format->GetDocumentSettings()->LineLimit : -1;
        };
        std::thread first(look, 0), second(look, 1);
        first.join();
        second.join();
        EXPECT_EQ(seen[0], 33);
        EXPECT_EQ(seen[1], 33);
    }
}

TEST(CQVFormatManager, NewAndCopiedFormatsReadBackTheValuesTheyHold)
{
    FormatFolder dir;
    // The line limit of 100 differs from the 80 of a new format, so a copy that merely took the
    // defaults would be noticed.
    WriteBytes(dir.Registered(0), "[Config]\r\nName=Src\r\n[Display]\r\nLineLimit=100\r\n"
                                  "[DirectWrite]\r\nGamma=180\r\n[Outline]\r\nFlag=0\r\n");
    CQVProfile profile;
    {
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        CQVFormat* fresh = manager.Add(L"New");
        EXPECT_EQ(fresh->GetRecord().LineLimit, 80);  // what its file will read back
        CQVFormat* copy = manager.Copy(L"Src", L"Copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRecord().LineLimit, 100);
        profile.Flush();
    }
    CQVProfile again;
    CQVFormatManager reloaded(&again, dir.Path());
    reloaded.LoadRegistered();
    CQVFormat* copy = reloaded.FindByName(L"Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRecord().LineLimit, 100);
    // The file holds gamma in hundredths: 180 is read as 1.8.
    EXPECT_FLOAT_EQ(copy->GetRecord().Gamma, 1.8f);
    // A stored 0 has to come back as 0 and not be taken for a missing key.
    EXPECT_EQ(copy->GetRecord().OutlineFlag, 0u);
    EXPECT_EQ(reloaded.FindByName(L"New")->GetRecord().LineLimit, 80);
}

TEST(CQVFormatManager, ImportQuestionAndWriteErrorShowTheWholeName)
{
    FormatFolder dir;
    WriteBytes(dir / L"cpp.qfm", "[Config]\r\nName=CPlusPlus\r\n");
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    // Answers each message box with Cancel and keeps its text. No Reporter is used here, because
    // the error has to reach a box.
    BoxAnswerer answerer(IDCANCEL);
    // Without a confirm function ImportFormat asks its own question, and Cancel there must end the
    // import.
    EXPECT_EQ(manager.ImportFormat((dir / L"cpp.qfm").c_str(), nullptr), QV_FORMAT_IMPORT_CANCELLED);
    const std::wstring path = L"C:\\設定\\Format\\Registered\\Registered00.ini";
    CQVFormat::ReportFileError(path);
    // One box for the import question and one for the write error, in that order.
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_NE(answerer.Seen()[0].text.find(L"\"CPlusPlus\""), std::wstring::npos) << answerer.Seen()[0].text;
    EXPECT_NE(answerer.Seen()[1].text.find(path), std::wstring::npos) << answerer.Seen()[1].text;
}

TEST(CQVFormatManager, NewFormatWithoutANameSurvivesARestart)
{
    FormatFolder dir;
    {
        CQVProfile profile;
        CQVFormatManager manager(&profile, dir.Path());
        manager.LoadRegistered();
        // An empty name is accepted, and the reload must list the file by its presence, not by
        // whether its name has any text.
        ASSERT_NE(manager.Add(L""), nullptr);
        profile.Flush();
    }
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    ASSERT_EQ(manager.GetRegisteredCount(), 1);
    EXPECT_EQ(manager.GetRegistered(0)->GetRecord().Name, L"");
}

TEST(CQVFormatManager, ImportOfALongLegacyGroupNameDoesNotCopyItPerKey)
{
    // Each of the 9999 numbered keys of an old-style group was once looked up with the whole
    // section name, copying it every time: a 100 KB name took 20 s.
    FormatFolder dir;
    // The name stands twice in the file, making it about 200 KB, and the limit below about 20 MB.
    // One wide copy of the name takes 200,000 bytes, so a copy for each of 9999 keys would come to
    // about 2 GB and go far past it.
    const std::string name(100000, 'w');
    const std::string file = "[Config]\r\nName=Legacy\r\n[Keyword]\r\nItem00=" + name + "\r\n[Keyword:" + name +
                             "]\r\nItem00=alpha\r\nItem01=beta\r\n";
    WriteBytes(dir / L"legacy.qfm", file);
    CQVProfile profile;
    CQVFormatManager manager(&profile, dir.Path());
    manager.LoadRegistered();
    auto yes = [](HWND, const std::wstring&, bool) { return true; };
    QV_FORMAT_IMPORT_RESULT result = QV_FORMAT_IMPORT_UNREADABLE;
    // Counts the memory handed out instead of the time taken, so the result does not depend on the
    // speed of the machine.
    const size_t taken =
        TotalHeapTaken([&] { result = manager.ImportFormat((dir / L"legacy.qfm").c_str(), nullptr, yes); });
    ASSERT_EQ(result, QV_FORMAT_IMPORTED);
    EXPECT_LT(taken, 100 * file.size()) << taken / 1048576.0 << " MB handed out";
    std::vector<std::wstring> words;
    // Item00 in [Keyword] makes this group 0.
    manager.FindByName(L"Legacy")->GetKeyword(0, false)->GetWords(words);
    EXPECT_EQ(words, (std::vector<std::wstring>{L"alpha", L"beta"}));
}
