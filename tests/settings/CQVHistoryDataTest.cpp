// The input histories of a frame: what Vemo.ini holds after a save and what a new frame reads
// back, the matching and trimming rules, the History Flag bits, and damaged sections.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr int kAllHistoryBits = 0x80000 | 0x100000 | 0x200000 | 0x400000;

class HistoryDataTest : public ::testing::Test {
protected:
    std::wstring Ini() const { return m_folder / L"Vemo.ini"; }
    // Writes the cache to disk and forgets it, as a later start would find the file.
    void FlushAndForget() { CQVProfile::GetInstance()->CloseFile(Ini().c_str()); }
    void WriteIni(const std::string& text)
    {
        CQVProfile::GetInstance()->CloseFile(Ini().c_str());
        ASSERT_TRUE(WriteBytes(Ini(), text));
    }
    void TearDown() override { CQVProfile::GetInstance()->StartNewFile(Ini().c_str()); }
    ScratchFolder m_folder;
};

TEST_F(HistoryDataTest, AddItemKeepsNewestFirstWithoutRepeats)
{
    struct Case {
        std::vector<std::wstring> added;
        std::vector<std::wstring> expected;
        int kind = QV_HISTORY_FIND;
    } cases[] = {
        {{L"a", L"b", L"c"}, {L"c", L"b", L"a"}},
        {{L"a", L"b", L"b"}, {L"b", L"a"}},              // the newest again: no change
        {{L"a", L"b", L"c", L"a"}, {L"a", L"c", L"b"}},  // an older one moves to the front
        {{L"abc", L"ABC"}, {L"ABC", L"abc"}},            // letter case makes another entry
        {{L"", L"x", L""}, {L"", L"x"}},                 // an empty text is an entry too
        // A folder is one folder whatever the letter case it was typed in; the newest spelling stays.
        {{L"C:\\Foo", L"D:\\x", L"c:\\foo"}, {L"c:\\foo", L"D:\\x"}, QV_HISTORY_FOLDER},
        {{L"C:\\Ä", L"c:\\ä"}, {L"c:\\ä"}, QV_HISTORY_TAGS},
        {{L"C:\\Foo", L"C:\\Foo2"}, {L"C:\\Foo2", L"C:\\Foo"}, QV_HISTORY_GREPCLOSE},
    };
    for (const Case& c : cases) {
        WriteIni("");
        CQVHistoryData data(Ini());
        for (const std::wstring& text : c.added)
            data.AddItem(c.kind, text);
        EXPECT_EQ(data.Items(c.kind), c.expected);
    }
}

TEST_F(HistoryDataTest, FortyEntriesAtMost)
{
    WriteIni("");
    CQVHistoryData data(Ini());
    for (int i = 0; i < 41; ++i)
        data.AddItem(QV_HISTORY_REPLACE, std::to_wstring(i));
    ASSERT_EQ(data.Items(QV_HISTORY_REPLACE).size(), 40u);
    EXPECT_EQ(data.Items(QV_HISTORY_REPLACE).front(), L"40");
    EXPECT_EQ(data.Items(QV_HISTORY_REPLACE).back(), L"1");
}

TEST_F(HistoryDataTest, SavedHistoriesReadBack)
{
    WriteIni("");
    {
        CQVHistoryData data(Ini());
        data.AddItem(QV_HISTORY_FIND, L"older");
        data.AddItem(QV_HISTORY_FIND, L"newer");
        data.SetCurrent(QV_HISTORY_FIND, L"now");
        data.AddItem(QV_HISTORY_TAGS, L"C:\\src");
        data.Save(kAllHistoryBits);
    }
    FlushAndForget();
    EXPECT_EQ(ReadBytes(Ini()),
              "[HistoryFind]\r\nCount=2\r\nCurrent=now\r\nItem00=newer\r\nItem01=older\r\n\r\n"
              "[HistoryTags]\r\nCount=1\r\nItem00=C:\\src\r\n");
    CQVHistoryData again(Ini());
    again.Load(QV_HISTORY_FIND);
    EXPECT_EQ(again.Items(QV_HISTORY_FIND), (std::vector<std::wstring>{L"newer", L"older"}));
    EXPECT_EQ(again.Current(QV_HISTORY_FIND), L"now");
}

TEST_F(HistoryDataTest, HistoryFlagDecidesWhatIsSaved)
{
    WriteIni("[HistoryFind]\r\nCount=1\r\nItem00=kept\r\n");
    {
        CQVHistoryData data(Ini());
        data.AddItem(QV_HISTORY_FIND, L"new");       // bit 0x80000 is clear: not written
        data.AddItem(QV_HISTORY_GREPCLOSE, L"C:\\g");  // always written
        data.Save(0);
    }
    FlushAndForget();
    EXPECT_EQ(ReadBytes(Ini()), "[HistoryFind]\r\nCount=1\r\nItem00=kept\r\n\r\n[HistoryGrepClose]\r\nCount=1\r\nItem00=C:\\g\r\n");
}

TEST_F(HistoryDataTest, FileFiltersDefaultAndClear)
{
    WriteIni("[HistoryFind]\r\nCount=1\r\nItem00=x\r\nCurrent=y\r\n");
    CQVHistoryData data(Ini());
    data.Load(QV_HISTORY_FILEEXT);
    EXPECT_EQ(data.Items(QV_HISTORY_FILEEXT).size(), 4u);
    EXPECT_EQ(data.Items(QV_HISTORY_FILEEXT).front(), L"*.*");
    data.Clear(QV_HISTORY_FILEEXT);
    EXPECT_EQ(data.Items(QV_HISTORY_FILEEXT), std::vector<std::wstring>{L"*.*"});
    // A cleared kind saved with force is written even with its bit clear; an emptied one
    // leaves no section.
    data.Clear(QV_HISTORY_FIND);
    data.SaveHistory(QV_HISTORY_FIND, true, 0);
    data.SaveHistory(QV_HISTORY_FILEEXT, true, 0);
    FlushAndForget();
    EXPECT_EQ(ReadBytes(Ini()), "[HistoryFileExt]\r\nCount=1\r\nItem00=*.*\r\n");
}

TEST_F(HistoryDataTest, TwoFramesKeepWhatTheOtherGathered)
{
    WriteIni("");
    CQVHistoryData first(Ini()), second(Ini());
    first.AddItem(QV_HISTORY_FIND, L"one");
    second.AddItem(QV_HISTORY_FIND, L"two");
    first.Save(kAllHistoryBits);
    second.Save(kAllHistoryBits);  // closes last
    CQVHistoryData third(Ini());
    third.Load(QV_HISTORY_FIND);
    EXPECT_EQ(third.Items(QV_HISTORY_FIND), (std::vector<std::wstring>{L"two", L"one"}));
}

// Another running Vemo (its own store) saves the history between this frame's read and its save.
TEST_F(HistoryDataTest, ASaveKeepsWhatAnotherRunningVemoSavedMeanwhile)
{
    WriteIni("[HistoryFind]\r\nCount=1\r\nItem00=old\r\n");
    CQVHistoryData mine(Ini());
    mine.Load(QV_HISTORY_FIND);
    {
        CQVProfile other;
        other.WriteString(L"HistoryFind", L"Count", L"2", Ini().c_str());
        other.WriteString(L"HistoryFind", L"Item00", L"theirs", Ini().c_str());
        other.WriteString(L"HistoryFind", L"Item01", L"old", Ini().c_str());
        ASSERT_TRUE(other.SaveFile(Ini().c_str()));
    }
    mine.AddItem(QV_HISTORY_FIND, L"mine");
    mine.Save(kAllHistoryBits);
    CQVProfile reader;
    QV_PROFILE_SECTION stored;
    ASSERT_TRUE(reader.GetSection(L"HistoryFind", Ini().c_str(), stored));
    EXPECT_EQ(stored.keys[L"Item00"], L"mine");
    EXPECT_EQ(stored.keys[L"Item01"], L"theirs");
    EXPECT_EQ(stored.keys[L"Item02"], L"old");
}

// Saves made while another Vemo held the file too long keep their merge out of the store, so no
// later write of the file puts it over what that Vemo saved; their entries (also of a frame that
// closed meanwhile) go on top of the disk's at the next save under the lock or at the end.
TEST_F(HistoryDataTest, ASaveAfterOneThatCouldNotWaitKeepsTheOtherVemosEntries)
{
    for (bool byTheLastWindow : {false, true}) {
        SCOPED_TRACE(byTheLastWindow ? "merged when the last window ends" : "merged by the next save");
        WriteIni("[HistoryFind]\r\nCount=1\r\nItem00=old\r\n");
        CQVHistoryData mine(Ini());
        mine.Load(QV_HISTORY_FIND);
        {
            CQVProfile other;
            other.WriteString(L"HistoryFind", L"Count", L"2", Ini().c_str());
            other.WriteString(L"HistoryFind", L"Item00", L"theirs", Ini().c_str());
            other.WriteString(L"HistoryFind", L"Item01", L"old", Ini().c_str());
            ASSERT_TRUE(other.SaveFile(Ini().c_str()));
        }
        std::atomic<bool> held{false}, done{false};
        std::thread holder([&] {
            CQVSharedFileLock lock(Ini());
            held = true;
            while (!done)
                Sleep(10);
        });
        while (!held)
            Sleep(10);
        mine.AddItem(QV_HISTORY_FIND, L"mine");
        mine.Save(kAllHistoryBits);  // waits, then gives up
        {
            CQVHistoryData closing(Ini());
            closing.AddItem(QV_HISTORY_FIND, L"closed");
            closing.Save(kAllHistoryBits);
        }
        done = true;
        holder.join();
        CQVProfile::GetInstance()->SaveFile(Ini().c_str());  // another save of the file comes first
        if (byTheLastWindow) {
            CQVHistoryData::SavePendingChanges();
        } else {
            mine.Save(kAllHistoryBits);
        }
        CQVProfile reader;
        QV_PROFILE_SECTION stored;
        ASSERT_TRUE(reader.GetSection(L"HistoryFind", Ini().c_str(), stored));
        EXPECT_EQ(stored.keys[L"Count"], L"4");
        EXPECT_EQ(stored.keys[L"Item00"], L"closed");
        EXPECT_EQ(stored.keys[L"Item01"], L"mine");
        EXPECT_EQ(stored.keys[L"Item02"], L"theirs");
        EXPECT_EQ(stored.keys[L"Item03"], L"old");
    }
}

// What waits after a save that could not take the file's lock is written as the user left the
// history: a clear made meanwhile stays cleared, and the search text of the moment is kept.
TEST_F(HistoryDataTest, WhatWaitsAfterATimedOutSaveKeepsTheUsersClearAndCurrentText)
{
    for (bool clearedMeanwhile : {true, false}) {
        SCOPED_TRACE(clearedMeanwhile ? "cleared after the timed-out save" : "current text set before it");
        WriteIni("[HistoryFind]\r\nCount=1\r\nItem00=old\r\nCurrent=old\r\n");
        {
            CQVHistoryData mine(Ini());
            mine.Load(QV_HISTORY_FIND);
            std::atomic<bool> held{false}, done{false};
            std::thread holder([&] {
                CQVSharedFileLock lock(Ini());
                held = true;
                while (!done)
                    Sleep(10);
            });
            while (!held)
                Sleep(10);
            mine.AddItem(QV_HISTORY_FIND, L"x");
            mine.SetCurrent(QV_HISTORY_FIND, L"new");
            mine.Save(kAllHistoryBits);  // waits, then gives up
            if (clearedMeanwhile) {
                mine.Clear(QV_HISTORY_FIND);
                mine.Save(kAllHistoryBits);
            }
            done = true;
            holder.join();
        }  // its frame closes
        CQVHistoryData::SavePendingChanges();
        CQVProfile reader;
        QV_PROFILE_SECTION stored;
        reader.GetSection(L"HistoryFind", Ini().c_str(), stored);
        const std::map<std::wstring, std::wstring> expected = clearedMeanwhile
            ? std::map<std::wstring, std::wstring>{}
            : std::map<std::wstring, std::wstring>{{L"Count", L"2"}, {L"Item00", L"x"}, {L"Item01", L"old"}, {L"Current", L"new"}};
        EXPECT_EQ(stored.keys, expected);
    }
}

// The folder another running Vemo saved is the one this frame adds in other letter case: one entry.
TEST_F(HistoryDataTest, AFolderSavedByAnotherVemoInOtherLetterCaseIsOneEntry)
{
    WriteIni("[HistoryFolder]\r\nCount=1\r\nItem00=D:\\x\r\n");
    CQVHistoryData mine(Ini());
    mine.Load(QV_HISTORY_FOLDER);
    {
        CQVProfile other;
        other.WriteString(L"HistoryFolder", L"Count", L"2", Ini().c_str());
        other.WriteString(L"HistoryFolder", L"Item00", L"C:\\Foo", Ini().c_str());
        other.WriteString(L"HistoryFolder", L"Item01", L"D:\\x", Ini().c_str());
        ASSERT_TRUE(other.SaveFile(Ini().c_str()));
    }
    mine.AddItem(QV_HISTORY_FOLDER, L"c:\\foo");
    mine.Save(kAllHistoryBits);
    CQVHistoryData reader(Ini());
    CQVProfile::GetInstance()->DiscardFile(Ini().c_str());
    reader.Load(QV_HISTORY_FOLDER);
    EXPECT_EQ(reader.Items(QV_HISTORY_FOLDER), (std::vector<std::wstring>{L"c:\\foo", L"D:\\x"}));
}

// With a full history, the frame that closed last put its own list first and cut it at 40: what
// the other frame had searched for meanwhile fell off the end and was lost.
TEST_F(HistoryDataTest, AFullHistoryKeepsTheOtherFramesNewestEntries)
{
    std::string full = "[HistoryFind]\r\nCount=40\r\n";
    for (int i = 0; i < 40; ++i)
        full += "Item" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=x" + std::to_string(i) + "\r\n";
    const struct {
        const char* what;
        const wchar_t* firstAdds;  // null: the first frame only looked
        std::vector<std::wstring> front;
    } cases[] = {
        {"both searched", L"one", {L"one", L"two", L"x0", L"x1"}},
        {"the last only looked", nullptr, {L"two", L"x0", L"x1", L"x2"}},
    };
    for (const auto& c : cases) {
        WriteIni(full);
        CQVHistoryData first(Ini()), second(Ini());
        first.Load(QV_HISTORY_FIND);
        second.AddItem(QV_HISTORY_FIND, L"two");
        second.Save(kAllHistoryBits);
        if (c.firstAdds)
            first.AddItem(QV_HISTORY_FIND, c.firstAdds);
        first.Save(kAllHistoryBits);  // closes last
        CQVHistoryData third(Ini());
        third.Load(QV_HISTORY_FIND);
        const std::vector<std::wstring>& items = third.Items(QV_HISTORY_FIND);
        ASSERT_EQ(items.size(), CQVHistoryData::kMaxItems) << c.what;
        EXPECT_EQ(std::vector<std::wstring>(items.begin(), items.begin() + 4), c.front) << c.what;
    }
}

TEST_F(HistoryDataTest, DamagedCountsStayBounded)
{
    struct Case {
        const char* section;
        size_t expected;
    } cases[] = {
        {"[HistoryFind]\r\nCount=2147483647\r\nItem00=a\r\nItem01=b\r\n", 2},  // stops at the first missing key
        {"[HistoryFind]\r\nCount=99999999999999999999\r\nItem00=a\r\n", 1},
        {"[HistoryFind]\r\nCount=-5\r\nItem00=a\r\n", 0},
        {"[HistoryFind]\r\nCount=x\r\nItem00=a\r\n", 0},
        {"[HistoryFind]\r\nItem00=a\r\n", 0},
    };
    for (const Case& c : cases) {
        WriteIni(c.section);
        CQVHistoryData data(Ini());
        data.Load(QV_HISTORY_FIND);
        EXPECT_EQ(data.Items(QV_HISTORY_FIND).size(), c.expected) << c.section;
    }
    std::string many = "[HistoryFind]\r\nCount=60\r\n";
    for (int i = 0; i < 60; ++i)
        many += "Item" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=t" + std::to_string(i) + "\r\n";
    WriteIni(many);
    CQVHistoryData data(Ini());
    data.Load(QV_HISTORY_FIND);
    EXPECT_EQ(data.Items(QV_HISTORY_FIND).size(), CQVHistoryData::kMaxItems);
}

TEST_F(HistoryDataTest, MutatedSectionsReadSafely)
{
    const std::string real = "[HistoryFind]\r\nCount=3\r\nItem00=a\r\nItem01=\x82\xa0\r\nItem02=c\r\nCurrent=a\r\n"
                             "[HistoryFolder]\r\nCount=1\r\nItem00=C:\\x\r\n";
    std::mt19937 random(58);
    const DWORD end = GetTickCount() + 1500;
    while (GetTickCount() < end) {
        std::string bytes = real;
        for (int n = 1 + random() % 6; n > 0; --n) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.insert(at, random() % 2 ? "99999999" : "\r\nCount="); break;
            default: bytes.erase(at, random() % 8); break;
            }
        }
        WriteIni(bytes);
        CQVHistoryData data(Ini());
        for (int kind = 0; kind < QV_HISTORY_KIND_COUNT; ++kind) {
            data.Load(kind);
            ASSERT_LE(data.Items(kind).size(), CQVHistoryData::kMaxItems);
        }
    }
}

}  // namespace

namespace {

std::wstring ReadHistoryKey(const std::wstring& ini, const wchar_t* section, const wchar_t* key)
{
    std::wstring value = L"<none>";
    CQVProfile::GetInstance()->GetString(section, key, ini.c_str(), value);
    return value;
}

}  // namespace

TEST(CQVHistoryData, GrowsAtTheFrontWithoutDuplicates)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    CQVHistoryData histories(ini.c_str());
    for (const wchar_t* text : {L"a", L"b", L"A", L"b", L"a", L"a"})
        histories.AddItem(QV_HISTORY_FIND, text);
    EXPECT_EQ(histories.Items(QV_HISTORY_FIND), (std::vector<std::wstring>{L"a", L"b", L"A"}));
    for (int i = 0; i < 45; ++i)
        histories.AddItem(QV_HISTORY_REPLACE, std::to_wstring(i));
    ASSERT_EQ(histories.Items(QV_HISTORY_REPLACE).size(), CQVHistoryData::kMaxItems);
    EXPECT_EQ(histories.Items(QV_HISTORY_REPLACE).front(), L"44");
    EXPECT_EQ(histories.Items(QV_HISTORY_REPLACE).back(), L"5");
    histories.Load(QV_HISTORY_FILEEXT);
    EXPECT_EQ(histories.Items(QV_HISTORY_FILEEXT).size(), 4u);
    histories.Clear(QV_HISTORY_FILEEXT);
    EXPECT_EQ(histories.Items(QV_HISTORY_FILEEXT), (std::vector<std::wstring>{L"*.*"}));
}

TEST(CQVHistoryData, SavesWhatTheOptionsAllowAndReadsItBack)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    CQVProfile::GetInstance()->WriteString(L"HistoryFind", L"Count", L"1", ini.c_str());
    CQVProfile::GetInstance()->WriteString(L"HistoryFind", L"Item00", L"old", ini.c_str());
    const int saved = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag);
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.historyFlag = 0x100000; });
    {
        CQVHistoryData histories(ini.c_str());
        histories.AddItem(QV_HISTORY_FIND, L"new");
        histories.AddItem(QV_HISTORY_REPLACE, L"by");
        histories.SetCurrent(QV_HISTORY_TAGS, L"C:\\src");
        histories.Save();
    }
    // Find texts may not be saved: the section stays as it was; the others are written.
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryFind", L"Item00"), L"old");
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryReplace", L"Count"), L"1");
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryReplace", L"Item00"), L"by");
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryTags", L"Current"), L"C:\\src");
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryTags", L"Count"), L"<none>");
    {
        CQVHistoryData histories(ini.c_str());
        histories.AddItem(QV_HISTORY_FIND, L"newer");
        EXPECT_EQ(histories.Items(QV_HISTORY_FIND), (std::vector<std::wstring>{L"newer", L"old"}));
        // Saving with force writes even what the options keep back.
        histories.SaveHistory(QV_HISTORY_FIND, true);
    }
    EXPECT_EQ(ReadHistoryKey(ini, L"HistoryFind", L"Item01"), L"old");
    CQVSettings::GetInstance()->ChangeOptions([saved](CQVOptionSet& o) { o.historyFlag = saved; });
}
