// The last caret positions: order of use, the unchanged update, pruning of old entries beyond
// 250, and the ini form read back by a fresh store.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "document/CQVFileLastData.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::vector<std::wstring> Paths(const CQVFileLastData& store)
{
    std::vector<std::wstring> paths;
    for (const QV_FILE_LAST_DATA& e : store.GetEntries())
        paths.push_back(e.path);
    return paths;
}

class FileLastDataTest : public ::testing::Test {
protected:
    std::wstring Ini() const { return folder / L"FileLastData.ini"; }
    ScratchFolder folder;
};

TEST_F(FileLastDataTest, UpdatesKeepTheMostRecentFirstAndOneEntryPerPath)
{
    CQVFileLastData store(Ini());
    store.Update(L"C:\\a.txt", 3, 1, 0, 0);
    store.Update(L"C:\\b.txt", 5, 2, 1, 0);
    store.Save();
    ASSERT_FALSE(store.IsChanged());

    // The same position again changes nothing.
    store.Update(L"C:\\b.txt", 5, 2, 1, 0);
    EXPECT_FALSE(store.IsChanged());

    // Another spelling of the same path replaces the entry and keeps the new spelling.
    store.Update(L"c:\\A.TXT", 9, 0, 4, 1);
    EXPECT_TRUE(store.IsChanged());
    EXPECT_EQ(Paths(store), (std::vector<std::wstring>{L"c:\\A.TXT", L"C:\\b.txt"}));
    QV_FILE_LAST_DATA e;
    ASSERT_TRUE(store.Find(L"C:\\a.txt", e));
    EXPECT_EQ(e.docY, 9);
    EXPECT_EQ(e.viewY, 4);
    EXPECT_EQ(e.viewLine, 1);
    EXPECT_GE(e.accessTime.wYear, 2000);
    EXPECT_EQ(e.accessTime.wMilliseconds, 0);

    // Opening from the recent list brings the entry forward with a new time, to be saved.
    store.Save();
    store.Lookup(L"C:\\B.txt");
    EXPECT_EQ(Paths(store), (std::vector<std::wstring>{L"C:\\b.txt", L"c:\\A.TXT"}));
    EXPECT_TRUE(store.IsChanged());
    store.Lookup(L"C:\\missing.txt");
    EXPECT_EQ(store.GetEntries().size(), 2u);
}

TEST_F(FileLastDataTest, PruningDropsOnlyOldEntriesBeyondTheKeptCount)
{
    SYSTEMTIME now{};
    now.wYear = 2024, now.wMonth = 6, now.wDay = 30, now.wHour = 12;
    SYSTEMTIME recent = now;
    recent.wMonth = 5;  // about 30 days before
    SYSTEMTIME old = now;
    old.wMonth = 3, old.wDay = 20;  // 102 days before
    SYSTEMTIME invalid{};
    invalid.wYear = 2024, invalid.wMonth = 13, invalid.wDay = 1;

    auto make = [](size_t n, const SYSTEMTIME& time) {
        std::vector<QV_FILE_LAST_DATA> v(n);
        for (size_t i = 0; i < n; ++i) {
            v[i].path = L"C:\\f" + std::to_wstring(i);
            v[i].accessTime = time;
        }
        return v;
    };
    struct Case {
        std::vector<QV_FILE_LAST_DATA> entries;
        size_t kept;
    };
    std::vector<Case> cases;
    cases.push_back({make(250, old), 250});     // not above the kept count
    cases.push_back({make(251, recent), 251});  // all used within 90 days
    {
        auto v = make(251, recent);
        v.back().accessTime = old;
        cases.push_back({v, 250});
    }
    {
        auto v = make(253, recent);
        v[252].accessTime = old;
        v[251].accessTime = invalid;  // not a date: as old as can be, and the save goes on
        v[250].accessTime = SYSTEMTIME{};
        cases.push_back({v, 250});
    }
    {
        auto v = make(252, old);
        v[251].accessTime = recent;  // a recent entry at the end stops pruning
        cases.push_back({v, 252});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        CQVFileLastData::Prune(cases[i].entries, now);
        EXPECT_EQ(cases[i].entries.size(), cases[i].kept) << "case " << i;
    }
}

TEST_F(FileLastDataTest, IniRoundTripReplacesTheWholeSection)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    {
        CQVFileLastData store(Ini());
        for (int i = 0; i < 102; ++i)
            store.Update(L"C:\\f" + std::to_wstring(101 - i), i + 1, i, i * 2, i % 3);
        store.Save();
        ASSERT_TRUE(profile->SaveFile(Ini().c_str()));
    }
    std::wstring value;
    EXPECT_TRUE(profile->GetString(L"FileLastData", L"Item07.DocX", Ini().c_str(), value));
    EXPECT_EQ(value, L"94");
    EXPECT_TRUE(profile->GetString(L"FileLastData", L"Item101.Path", Ini().c_str(), value));
    EXPECT_EQ(value, L"C:\\f101");
    profile->CloseFile(Ini().c_str());

    CQVFileLastData loaded(Ini());
    loaded.Load();
    std::vector<QV_FILE_LAST_DATA> entries = loaded.GetEntries();
    ASSERT_EQ(entries.size(), 102u);
    EXPECT_EQ(entries[0].path, L"C:\\f0");
    EXPECT_EQ(entries[0].docY, 102);
    EXPECT_EQ(entries[0].docX, 101);
    EXPECT_EQ(entries[0].viewY, 202);
    EXPECT_EQ(entries[0].viewLine, 2);
    EXPECT_GE(entries[0].accessTime.wYear, 2000);
    EXPECT_FALSE(loaded.IsChanged());

    // Another Vemo's save keeps these entries; this one's path comes first, as the last used.
    CQVFileLastData other(Ini());
    other.Update(L"C:\\only.txt", 1, 0, 0, 0);
    other.Save();
    profile->CloseFile(Ini().c_str());
    loaded.Load();
    ASSERT_EQ(loaded.GetEntries().size(), 103u);
    EXPECT_EQ(loaded.GetEntries()[0].path, L"C:\\only.txt");
    EXPECT_FALSE(profile->GetString(L"FileLastData", L"Item103.Path", Ini().c_str(), value));
    profile->CloseFile(Ini().c_str());
}

// Two Vemos that read the file at one time each record a file and save: both positions are kept.
TEST_F(FileLastDataTest, TwoProcessesSavingOneAfterTheOtherKeepBothPositions)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    CQVFileLastData first(Ini()), second(Ini());
    first.Load();
    second.Load();
    first.Update(L"C:\\a.txt", 10, 1, 5, 0);
    second.Update(L"C:\\b.txt", 20, 2, 15, 0);
    first.Save();
    second.Save();
    EXPECT_FALSE(first.IsChanged());
    profile->CloseFile(Ini().c_str());
    CQVFileLastData after(Ini());
    after.Load();
    QV_FILE_LAST_DATA a, b;
    ASSERT_TRUE(after.Find(L"C:\\a.txt", a));
    ASSERT_TRUE(after.Find(L"C:\\b.txt", b));
    EXPECT_EQ(a.docY, 10);
    EXPECT_EQ(b.docY, 20);
    EXPECT_EQ(after.GetEntries().size(), 2u);
    profile->CloseFile(Ini().c_str());
}

// A file opened again is in use: its entry is not pruned with the old ones at the next save.
TEST_F(FileLastDataTest, AnOldEntryOpenedAgainIsNotPruned)
{
    std::string ini = "[FileLastData]\r\nCount=260\r\n";
    for (int i = 0; i < 260; ++i) {
        const std::string key = "Item" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        ini += key + ".Path=C:\\f" + std::to_string(i) + "\r\n";
        ini += key + ".AccessTime=E4070100000001000000000000000000\r\n";  // 1 January 2020
    }
    ASSERT_TRUE(WriteBytes(Ini(), ini));
    CQVProfile* profile = CQVProfile::GetInstance();
    {
        CQVFileLastData store(Ini());
        store.Load();
        store.Lookup(L"C:\\f259");
        store.Update(L"C:\\new", 1, 0, 0, 0);
        store.Save();
    }
    profile->CloseFile(Ini().c_str());
    CQVFileLastData after(Ini());
    after.Load();
    QV_FILE_LAST_DATA entry;
    EXPECT_TRUE(after.Find(L"C:\\f259", entry));
    EXPECT_TRUE(after.Find(L"C:\\new", entry));
    EXPECT_FALSE(after.Find(L"C:\\f258", entry));
    profile->CloseFile(Ini().c_str());
}

// Two Vemos save in turn, each after the other wrote: the file lists the files by when they were
// used, whichever Vemo wrote last, and a store that saves keeps the other's entries from then on.
TEST_F(FileLastDataTest, StoresSavingInTurnOrderTheFileByTimeOfUse)
{
    CQVFileLastData first(Ini()), second(Ini());
    first.Load();
    second.Load();
    first.Update(L"C:\\first.txt", 1, 0, 0, 0);
    ASSERT_TRUE(first.Save());  // first knows the file as it wrote it now
    first.Update(L"C:\\early.txt", 3, 0, 0, 0);
    // Used a second later in the other Vemo, which writes before the first writes again.
    SYSTEMTIME start;
    GetLocalTime(&start);
    for (SYSTEMTIME t = start; t.wSecond == start.wSecond; GetLocalTime(&t))
        Sleep(50);
    second.Update(L"C:\\late.txt", 2, 0, 0, 0);
    ASSERT_TRUE(second.Save());
    ASSERT_TRUE(first.Save());

    const std::vector<std::wstring> expected{L"C:\\late.txt", L"C:\\early.txt", L"C:\\first.txt"};
    EXPECT_EQ(Paths(first), expected);
    CQVFileLastData after(Ini());
    after.Load();
    EXPECT_EQ(Paths(after), expected);
    QV_FILE_LAST_DATA e;
    ASSERT_TRUE(after.Find(L"C:\\early.txt", e));
    EXPECT_EQ(e.docY, 3);
}

// A save that cannot write leaves the file as it was, tells the user and keeps the change for
// the next save; a file that cannot be read is not replaced either.
TEST_F(FileLastDataTest, AFailedWriteLeavesTheFileAndTellsTheUser)
{
    static std::vector<std::wstring> told;
    told.clear();
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { told.push_back(path); });
    CQVFileLastData store(Ini());
    store.Update(L"C:\\a.txt", 1, 0, 0, 0);
    ASSERT_TRUE(store.Save());
    const std::string before = ReadFileBytes(Ini());

    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY);
    store.Update(L"C:\\b.txt", 2, 0, 0, 0);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadFileBytes(Ini()), before);
    EXPECT_EQ(told, std::vector<std::wstring>{Ini()});
    EXPECT_TRUE(store.IsChanged());

    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(store.Save());
    CQVFileLastData after(Ini());
    after.Load();
    EXPECT_EQ(Paths(after), (std::vector<std::wstring>{L"C:\\b.txt", L"C:\\a.txt"}));

    // Held open by another program without sharing: not read, so not replaced.
    const std::string saved = ReadFileBytes(Ini());
    CQVFileLastData other(Ini());
    other.Update(L"C:\\c.txt", 3, 0, 0, 0);
    HANDLE held = CreateFileW(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(other.Save());
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(Ini()), saved);
    EXPECT_EQ(told.size(), 2u);
    CQVProfile::SetWriteFailureReporter(nullptr);
}

// Paths beyond the code page and odd characters come back as they were written, and a file
// written the new way still reads through the settings store.
TEST_F(FileLastDataTest, PathsOfAnyCharacterReadBack)
{
    const std::vector<std::wstring> paths{L"C:\\日本語\\ファイル.txt", L"C:\\emoji\\\U0001F600.txt", L"C:\\x\\ÿ€.txt",
                                          L"C:\\plain.txt"};
    {
        CQVFileLastData store(Ini());
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            store.Update(*it, 5, 4, 3, 2);
        ASSERT_TRUE(store.Save());
    }
    CQVFileLastData after(Ini());
    after.Load();
    EXPECT_EQ(Paths(after), paths);
    std::wstring value;
    CQVProfile* profile = CQVProfile::GetInstance();
    EXPECT_TRUE(profile->GetString(L"FileLastData", L"Item00.Path", Ini().c_str(), value));
    EXPECT_EQ(value, paths[0]);
    EXPECT_TRUE(profile->GetString(L"FileLastData", L"Count", Ini().c_str(), value));
    EXPECT_EQ(value, L"4");
    profile->CloseFile(Ini().c_str());
}

// One thread records and saves positions while another (the windows' thread, closing tabs)
// does the same on the same store: every position reaches the file.
TEST_F(FileLastDataTest, TwoThreadsRecordingAndSavingKeepEveryPosition)
{
    // A save that failed would tell the user from the worker thread; none may fail here.
    static std::mutex toldLock;
    static std::vector<std::wstring> told;
    told.clear();
    CQVProfile::SetWriteFailureReporter([](const std::wstring& path) {
        std::lock_guard<std::mutex> guard(toldLock);
        told.push_back(path);
    });
    CQVFileLastData store(Ini());
    store.Load();
    constexpr int kRounds = 40;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            store.Update(L"C:\\worker" + std::to_wstring(i), i + 1, 0, 0, 0);
            store.Save();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        store.Update(L"C:\\tab" + std::to_wstring(i), i + 100, 0, 0, 0);
        if (i % 3 == 0)
            store.Save();
    }
    worker.join();
    const bool saved = store.Save();
    CQVProfile::SetWriteFailureReporter(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(store.IsChanged());
    CQVFileLastData after(Ini());
    after.Load();
    EXPECT_EQ(after.GetEntries().size(), 2u * kRounds);
    for (int i = 0; i < kRounds; ++i) {
        QV_FILE_LAST_DATA e;
        ASSERT_TRUE(after.Find(L"C:\\worker" + std::to_wstring(i), e)) << i;
        EXPECT_EQ(e.docY, i + 1);
        ASSERT_TRUE(after.Find(L"C:\\tab" + std::to_wstring(i), e)) << i;
        EXPECT_EQ(e.docY, i + 100);
    }
}

TEST_F(FileLastDataTest, DamagedCountsAreBounded)
{
    const struct {
        const wchar_t* count;
        size_t entries;
    } cases[] = {{L"-5", 0}, {L"x", 0}, {L"3", 3}, {L"2147483647", CQVFileLastData::kMaxLoadCount}};
    CQVProfile* profile = CQVProfile::GetInstance();
    for (const auto& c : cases) {
        profile->StartNewFile(Ini().c_str());
        profile->WriteString(L"FileLastData", L"Count", c.count, Ini().c_str());
        profile->WriteString(L"FileLastData", L"Item00.Path", L"C:\\a", Ini().c_str());
        CQVFileLastData store(Ini());
        store.Load();
        std::vector<QV_FILE_LAST_DATA> entries = store.GetEntries();
        ASSERT_EQ(entries.size(), c.entries) << c.count;
        if (!entries.empty()) {
            EXPECT_EQ(entries[0].path, L"C:\\a");
            EXPECT_EQ(entries[1].path, L"");  // missing keys read as empty and 0
            EXPECT_EQ(entries[1].docY, 0);
        }
    }
    profile->CloseFile(Ini().c_str());
}

}  // namespace
