// The ini-file store against real files: caching, what reaches the disk and when, encodings,
// attributes, and files that are damaged, locked or read-only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/CustomFileIO.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/HungTest.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StandIn.h"

namespace {

std::wstring Get(CQVProfile& profile, const wchar_t* section, const wchar_t* key, const std::wstring& path)
{
    const wchar_t* value = profile.GetString(section, key, path.c_str());
    return value ? value : L"<null>";
}

}  // namespace

TEST(CQVProfile, WritesReachTheDiskAtFlushAndReadBack)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"a.ini";
    const std::wstring longValue(5000, L'v');
    {
        CQVProfile profile;
        profile.WriteString(L"Main", L"Name", L"日本語", path.c_str());
        profile.WriteInt(L"Main", L"Count", -65536, path.c_str());
        profile.WriteString(L"Main", L"Long", longValue.c_str(), path.c_str());
        profile.WriteList(L"Hist", {L"one", L"  [two]", std::wstring(3000, L'x')}, path.c_str());
        EXPECT_EQ(ReadBytes(path), "<missing>");
        profile.Flush();
    }
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 6), "[Hist]");
    EXPECT_NE(bytes.find("Name=\x93\xfa\x96\x7b\x8c\xea\r\n"), std::string::npos);  // code page 932
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    CQVProfile again;
    EXPECT_EQ(Get(again, L"Main", L"Name", path), L"日本語");
    EXPECT_EQ(Get(again, L"Main", L"Count", path), L"-65536");
    EXPECT_EQ(Get(again, L"Main", L"Long", path), longValue);
    // The dialect trims every line; a line of a header's form stays in the list.
    EXPECT_EQ(again.GetList(L"Hist", path.c_str()),
              (std::vector<std::wstring>{L"one", L"[two]", std::wstring(3000, L'x')}));
}

TEST(CQVProfile, TextThatCodePage932CannotCarryIsWrittenAsUtf8)
{
    ScratchFolder dir;
    struct Case {
        const wchar_t* value;
        bool utf8;
    } cases[] = {
        {L"C:\\文書\\メモ.txt", false},
        {L"\x2460 \xFF76", false},                // circled digit and half-width kana are in 932
        {L"C:\\\xD55C\xAD6D\\a.txt", true},       // Hangul
        {L"caf\x00E9", true},                     // 932 would only best-fit this to 'e'
        {L"\xD83D\xDE00", true},                  // outside the BMP
        {L"\xFF83\xFF7D", true},                  // "ﾃｽ": its 932 bytes C3 BD also read as UTF-8 "ý"
        {L"\xFF71\xFF72", false},                 // "ｱｲ": B1 B2 is no UTF-8
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring path = dir / (L"e" + std::to_wstring(n++) + L".ini");
        {
            CQVProfile profile;
            profile.WriteString(L"Last", L"File", c.value, path.c_str());
            profile.Flush();
        }
        EXPECT_EQ(ReadBytes(path).rfind("\xEF\xBB\xBF", 0) == 0, c.utf8) << c.value;
        CQVProfile again;
        EXPECT_EQ(Get(again, L"Last", L"File", path), c.value);
    }
}

TEST(CQVProfile, ReadsEveryEncodingItMayMeet)
{
    ScratchFolder dir;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"code page 932", "[s]\r\nk=\x93\xfa\x96\x7b\r\n"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[s]\r\nk=\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        {"UTF-8 without byte-order mark", "[s]\nk=\xE6\x97\xA5\xE6\x9C\xAC\n"},
        {"UTF-16LE", std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\xE5\x65\x2C\x67", 18)},
        {"UTF-16BE", std::string("\xFE\xFF\0[\0s\0]\0\n\0k\0=\x65\xE5\x67\x2C", 18)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring path = dir / (L"r" + std::to_wstring(n++) + L".ini");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        CQVProfile profile;
        EXPECT_EQ(Get(profile, L"s", L"k", path), L"日本") << c.what;
    }
}

TEST(CQVProfile, DamagedFileGivesItsGoodKeys)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"junk.ini";
    std::string junk = "\x01\x02\xFF\xFE\xFD garbage\r\n[Good]\r\nA=1\r\n";
    junk += std::string("\0\0\x80\x81\x9F\xE0\xEF\xFC", 8);
    junk += "\r\nno equals sign\r\n:List@999999\r\n";
    ASSERT_TRUE(WriteBytes(path, "[Before]\r\nB=2\r\n" + junk));
    CQVProfile profile;
    EXPECT_EQ(Get(profile, L"Before", L"B", path), L"2");
    EXPECT_EQ(Get(profile, L"Good", L"A", path), L"1");
    EXPECT_EQ(Get(profile, L"Good", L"Missing", path), L"<null>");
}

TEST(CQVProfile, NothingChangedWritesNothing)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"same.ini";
    const std::string original = "; kept only while the file is not rewritten\r\n[s]\r\nk=v\r\n";
    ASSERT_TRUE(WriteBytes(path, original));
    CQVProfile profile;
    EXPECT_EQ(Get(profile, L"s", L"k", path), L"v");
    profile.WriteString(L"s", L"k", L"v", path.c_str());
    profile.WriteList(L"s", {}, path.c_str());
    profile.Flush();
    profile.CloseFile(path.c_str());
    EXPECT_EQ(ReadBytes(path), original);

    // A key made with the empty value is a change: it is written (and then read back as
    // empty rather than as the reader's default).
    profile.WriteString(L"t", L"empty", nullptr, path.c_str());
    EXPECT_EQ(Get(profile, L"t", L"empty", path), L"");
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n\r\n[t]\r\nempty=\r\n");
}

// Two programs rewrite the file at once: it stays held until both are done, and then takes
// the owned section as the last of them left it.
TEST(CQVProfile, AFileHeldTwiceStaysHeldUntilBothHoldsAreReleased)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"held.ini";
    ASSERT_TRUE(WriteBytes(path, "[Relation]\r\nExt=txt\r\n"));
    CQVProfile profile;
    profile.HoldFile(path.c_str());
    profile.HoldFile(path.c_str());
    profile.ReleaseFile(path.c_str(), L"Relation");
    profile.WriteString(L"s", L"k", L"v", path.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[Relation]\r\nExt=txt\r\n") << "the second program is still at work";
    ASSERT_TRUE(WriteBytes(path, "[Relation]\r\nExt=log\r\n"));
    profile.ReleaseFile(path.c_str(), L"Relation");
    EXPECT_EQ(ReadBytes(path), "[Relation]\r\nExt=log\r\n\r\n[s]\r\nk=v\r\n") << "the flush that waited is made";
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[Relation]\r\nExt=log\r\n\r\n[s]\r\nk=v\r\n");
}

TEST(CQVProfile, HiddenFileStaysHidden)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"hidden.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=v\r\n"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    CQVProfile profile;
    profile.LoadFile(path.c_str());
    profile.WriteString(L"s", L"k", L"new", path.c_str());
    EXPECT_TRUE(profile.SaveFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=new\r\n");
    const DWORD attributes = GetFileAttributesW(path.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM);
}

TEST(CQVProfile, ReadOnlyFileIsLeftAloneAndTheChangeKept)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"ro.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=v\r\n"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    CQVProfile profile;
    profile.LoadFile(path.c_str());
    profile.WriteString(L"s", L"k", L"new", path.c_str());
    EXPECT_FALSE(profile.SaveFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);

    // Closing the file does not drop the change either.
    profile.CloseFile(path.c_str());
    EXPECT_EQ(Get(profile, L"s", L"k", path), L"new");

    // The change is still pending: once the file may be written, the next flush writes it.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=new\r\n");
}

TEST(CQVProfile, FailedWriteStaysPending)
{
    ScratchFolder dir;
    const std::wstring folder = dir / L"later";
    const std::wstring path = folder + L"\\x.ini";
    // A file where the folder should be: the folder cannot be made, so the write fails.
    ASSERT_TRUE(WriteBytes(folder, "x"));
    CQVProfile profile;
    profile.WriteString(L"s", L"k", L"v", path.c_str());
    EXPECT_FALSE(profile.SaveFile(path.c_str()));
    ASSERT_TRUE(DeleteFileW(folder.c_str()));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
    // No temporary file is left behind.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*.tmp").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST(CQVProfile, WritingIntoMissingSubFoldersMakesThem)
{
    // A settings folder made without the default files has no Format\Default yet.
    ScratchFolder dir;
    const std::wstring path = dir / L"Format\\Default\\Standard.ini";
    CQVProfile profile;
    profile.WriteString(L"Config", L"Version", L"1.0", path.c_str());
    EXPECT_TRUE(profile.SaveFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "[Config]\r\nVersion=1.0\r\n");
}

TEST(CQVProfile, LockedFileIsNeverReplacedByTheNewKeysAlone)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"locked.ini";
    ASSERT_TRUE(WriteBytes(path, "[Old]\r\nkeep=1\r\n"));
    HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    CQVProfile profile;
    EXPECT_EQ(Get(profile, L"Old", L"keep", path), L"<null>");
    profile.WriteString(L"New", L"k", L"v", path.c_str());
    EXPECT_FALSE(profile.SaveFile(path.c_str()));
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(path), "[Old]\r\nkeep=1\r\n");

    // Once readable, the file's own keys come back under what was written.
    EXPECT_EQ(Get(profile, L"Old", L"keep", path), L"1");
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[New]\r\nk=v\r\n\r\n[Old]\r\nkeep=1\r\n");
}

TEST(CQVProfile, WriterWithoutReadKeepsTheFilesOtherKeys)
{
    // A caller that writes before reading (or after closing the file around another program's
    // edit) must not replace the file with only its own keys.
    ScratchFolder dir;
    const std::wstring path = dir / L"w.ini";
    ASSERT_TRUE(WriteBytes(path, "[Cmd]\r\n1=a\r\n[Gone]\r\nx=1\r\n[Old]\r\nkeep=1\r\ndrop=2\r\n"));
    CQVProfile profile;
    profile.WriteString(L"New", L"k", L"v", path.c_str());
    profile.DeleteSection(L"Cmd", path.c_str());
    profile.WriteString(L"Cmd", L"2", L"b", path.c_str());
    profile.DeleteSection(L"Gone", path.c_str());
    profile.DeleteKey(L"Old", L"drop", path.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[Cmd]\r\n2=b\r\n\r\n[New]\r\nk=v\r\n\r\n[Old]\r\nkeep=1\r\n");

    // Closed for another program, changed there, then written again without a read.
    profile.CloseFile(path.c_str());
    ASSERT_TRUE(WriteBytes(path, "[Old]\r\nkeep=2\r\n"));
    profile.WriteString(L"New", L"k", L"w", path.c_str());
    EXPECT_EQ(Get(profile, L"Old", L"keep", path), L"2");
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[New]\r\nk=w\r\n\r\n[Old]\r\nkeep=2\r\n");

    // A file started anew replaces the old one whole.
    profile.StartNewFile(path.c_str());
    EXPECT_EQ(Get(profile, L"Old", L"keep", path), L"<null>");
    profile.WriteString(L"Only", L"k", L"1", path.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[Only]\r\nk=1\r\n");
}

TEST(CQVProfile, WriterWithoutReadStartsAfreshOverAFileWithoutSections)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"c.ini";
    ASSERT_TRUE(WriteBytes(path, "; comments only\r\nk=before any header\r\n"));
    CQVProfile profile;
    EXPECT_FALSE(profile.HasSection(L"s", path.c_str()));
    profile.WriteString(L"s", L"k", L"v", path.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
}

TEST(CQVProfile, DeletingKeysAndSections)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"d.ini";
    ASSERT_TRUE(WriteBytes(path, "[a]\r\nx=1\r\n:List@1\r\nitem\r\n[b]\r\ny=2\r\nz=3\r\n"));
    CQVProfile profile;
    profile.LoadFile(path.c_str());
    profile.DeleteKey(L"b", L"y", path.c_str());
    profile.DeleteKey(L"a", L"x", path.c_str());  // the last key: the section and its list go
    EXPECT_FALSE(profile.HasSection(L"a", path.c_str()));
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "[b]\r\nz=3\r\n");

    profile.DeleteSection(L"b", path.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(path), "<missing>");
}

TEST(CQVProfile, CloseFileWritesAndForgets)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"close.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=1\r\n"));
    CQVProfile profile;
    EXPECT_EQ(Get(profile, L"s", L"k", path), L"1");
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=2\r\n"));
    EXPECT_EQ(Get(profile, L"s", L"k", path), L"1");  // cached
    profile.WriteString(L"s", L"j", L"x", path.c_str());
    profile.CloseFile(path.c_str());
    // Only what this store changed is written: the key another program changed stays as it is.
    EXPECT_EQ(ReadBytes(path), "[s]\r\nj=x\r\nk=2\r\n");
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=3\r\n"));
    EXPECT_EQ(Get(profile, L"s", L"k", path), L"3");
}

TEST(CQVProfile, TypedReads)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"t.ini";
    ASSERT_TRUE(WriteBytes(path, "[Colors]\r\nOrange=#FF8000\r\nDec=255\r\nHex=0x0000FF\r\nBad=zz\r\n"
                                 "[Bin]\r\nOdd=0A0b1\r\nJunk=ZZ1\r\n[Marker]\r\nM=\r\n"));
    CQVProfile profile;
    struct ColorCase {
        const wchar_t* key;
        COLORREF expected;
    } colors[] = {
        {L"Orange", 0x000080FF}, {L"Dec", 0x00FF0000}, {L"Hex", 0x00FF0000}, {L"Bad", 0}, {L"Missing", 0x123456},
    };
    for (const auto& c : colors)
        EXPECT_EQ(profile.GetColor(c.key, 0x123456, path.c_str()), c.expected) << c.key;

    unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(profile.GetBinary(L"Bin", L"Odd", buffer, 4, path.c_str()));
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4), (std::vector<unsigned char>{0x0A, 0x0B, 0xEE, 0xEE}));
    EXPECT_TRUE(profile.GetBinary(L"Bin", L"Junk", buffer, 1, path.c_str()));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(profile.GetBinary(L"Bin", L"Missing", buffer, 4, path.c_str()));

    const unsigned char data[] = {0x00, 0xAB, 0x7F};
    profile.WriteBinary(L"Bin", L"New", data, 3, path.c_str());
    EXPECT_EQ(Get(profile, L"Bin", L"New", path), L"00AB7F");
    profile.WriteBinary(L"Bin", L"None", data, 0, path.c_str());
    EXPECT_EQ(Get(profile, L"Bin", L"None", path), L"");

    EXPECT_TRUE(profile.HasMarkerKey(L"M", path.c_str()));
    EXPECT_FALSE(profile.HasMarkerKey(L"m", path.c_str()));
    EXPECT_TRUE(profile.HasSection(L"Bin", path.c_str()));
    EXPECT_FALSE(profile.HasSection(L"bin", path.c_str()));
    std::wstring copy;
    EXPECT_TRUE(profile.GetString(L"Colors", L"Orange", path.c_str(), copy));
    EXPECT_EQ(copy, L"#FF8000");
}

TEST(CQVProfile, MigrateSectionsReplacesOnlyUntouchedSections)
{
    ScratchFolder dir;
    const std::wstring user = dir / L"user.ini";
    const std::wstring shipped = dir / L"shipped.ini";
    ASSERT_TRUE(WriteBytes(user, "[Same]\r\nk=old\r\n[Edited]\r\nk=mine\r\n[Older]\r\nk=v1\r\n[Gone]\r\nk=x\r\n"));
    ASSERT_TRUE(WriteBytes(shipped,
                           "[Same]\r\nk=new\r\n[Same-Migration1]\r\nk=old\r\n"
                           "[Edited]\r\nk=new\r\n[Edited-Migration1]\r\nk=old\r\n"
                           "[Older]\r\nk=v3\r\n[Older-Migration1]\r\nk=v2\r\n[Older-Migration2]\r\nk=v1\r\n"
                           "[Gone-Migration1]\r\nk=x\r\n"));
    CQVProfile profile;
    profile.LoadFile(user.c_str());
    profile.MigrateSections(user.c_str(), shipped.c_str());
    profile.Flush();
    EXPECT_EQ(ReadBytes(user), "[Edited]\r\nk=mine\r\n\r\n[Gone]\r\nk=x\r\n\r\n[Older]\r\nk=v3\r\n\r\n[Same]\r\nk=new\r\n");
}

TEST(CQVProfile, DestroyInstanceFlushes)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"singleton.ini";
    CQVProfile::GetInstance()->WriteString(L"s", L"k", L"v", path.c_str());
    CQVProfile::DestroyInstance();
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
    // A store made again after that works like the first.
    EXPECT_EQ(Get(*CQVProfile::GetInstance(), L"s", L"k", path), L"v");
    CQVProfile::GetInstance()->CloseFile(path.c_str());
}

TEST(CQVProfile, ChangesMadeLateInShutdownReachTheDisk)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"exit.ini";
    EXPECT_EQ(RunStandIn(L"ProfileExitStandin.exe", L"\"" + path + L"\""), 0u);
    EXPECT_EQ(ReadBytes(path), "[s]\r\nafter=2\r\nbefore=1\r\n");
}

TEST(CQVProfile, SharedByThreads)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"threads.ini";
    CQVProfile profile;
    struct Work {
        CQVProfile* profile;
        std::wstring path;
        int id;
    };
    auto run = [](void* p) -> DWORD {
        auto* w = static_cast<Work*>(p);
        const std::wstring section = L"T" + std::to_wstring(w->id);
        for (int i = 0; i < 300; ++i) {
            const std::wstring key = L"k" + std::to_wstring(i);
            w->profile->WriteInt(section.c_str(), key.c_str(), i, w->path.c_str());
            std::wstring value;
            w->profile->GetString(section.c_str(), key.c_str(), w->path.c_str(), value);
            if (i % 50 == 0)
                w->profile->Flush();
        }
        return 0;
    };
    Work work[4];
    HANDLE threads[4];
    for (int t = 0; t < 4; ++t) {
        work[t] = {&profile, path, t};
        threads[t] = CreateThread(nullptr, 0, run, &work[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    if (WaitForMultipleObjects(4, threads, TRUE, 600000) != WAIT_OBJECT_0)
        StopHungTest("four threads sharing the store did not end within 600 s");
    for (HANDLE h : threads)
        CloseHandle(h);
    profile.Flush();

    CQVProfile again;
    for (int t = 0; t < 4; ++t) {
        const std::wstring section = L"T" + std::to_wstring(t);
        for (int i = 0; i < 300; i += 37)
            EXPECT_EQ(Get(again, section.c_str(), (L"k" + std::to_wstring(i)).c_str(), path), std::to_wstring(i));
    }
}

namespace {
std::vector<std::wstring> g_writeFailures;
}  // namespace

TEST(CQVProfile, AWriteThatWaitedForAHoldAndFailsIsReportedWithItsPath)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"held.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=old\r\n"));
    CQVProfile::SetWriteFailureReporter([](const std::wstring& p) { g_writeFailures.push_back(p); });
    g_writeFailures.clear();
    {
        CQVProfile profile;
        profile.LoadFile(path.c_str());
        profile.HoldFile(path.c_str());
        profile.WriteString(L"s", L"k", L"new", path.c_str());
        EXPECT_TRUE(profile.SaveFile(path.c_str()));  // waits for the hold
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        profile.ReleaseFile(path.c_str(), L"other");
        EXPECT_EQ(g_writeFailures, std::vector<std::wstring>{path});
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
}

TEST(CQVProfile, FailedFlushIsReportedOnceUntilAWriteSucceeds)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"locked.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=old\r\n"));
    CQVProfile::SetWriteFailureReporter([](const std::wstring& p) { g_writeFailures.push_back(p); });
    g_writeFailures.clear();
    {
        CQVProfile profile;
        profile.LoadFile(path.c_str());
        profile.WriteString(L"s", L"k", L"new", path.c_str());
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(profile.Flush());
        EXPECT_FALSE(profile.Flush());
        EXPECT_EQ(g_writeFailures, std::vector<std::wstring>{path});  // once, not at every flush
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
        EXPECT_TRUE(profile.Flush());
        // After a good write, a new failure is news again.
        profile.WriteString(L"s", L"k", L"newer", path.c_str());
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(profile.Flush());
        EXPECT_EQ(g_writeFailures.size(), 2u);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // What the user sees names the file.
    CQVProfile::SetWriteFailureReporter(nullptr);
    BoxAnswerer answerer;
    CQVProfile::ShowWriteFailure(path);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_NE(answerer.Seen()[0].text.find(path), std::wstring::npos);
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
}

namespace {

struct SharerWork {
    std::wstring path;
    int id = 0;
    int rounds = 0;
    int failedSaves = 0;
    std::atomic<int>* loaded = nullptr;  // stores that have read the file once
};

// One store of its own, as another Vemo process has: reads the file once, then changes its own
// keys, its own list and one key of a section both write, saving after every change.
DWORD WINAPI ShareOneFile(void* p)
{
    auto* w = static_cast<SharerWork*>(p);
    CQVProfile profile;
    profile.LoadFile(w->path.c_str());
    // Both stores start from the file as it was: the first read, which takes no lock, must not
    // meet the other store's first replace of the file.
    ++*w->loaded;
    while (w->loaded->load() < 2)
        Sleep(1);
    const std::wstring own = L"Own" + std::to_wstring(w->id);
    const std::wstring shared = L"P" + std::to_wstring(w->id);
    QV_PROFILE_LIST list;
    for (int i = 0; i < w->rounds; ++i) {
        profile.WriteInt(own.c_str(), (L"k" + std::to_wstring(i)).c_str(), i, w->path.c_str());
        profile.WriteInt(L"Shared", shared.c_str(), i, w->path.c_str());
        list.push_back(L"item" + std::to_wstring(i));
        profile.WriteList((L"List" + std::to_wstring(w->id)).c_str(), list, w->path.c_str());
        if (i % 7 == 3)
            profile.DeleteKey(L"Shared", (L"Gone" + std::to_wstring(w->id)).c_str(), w->path.c_str());
        if (!profile.SaveFile(w->path.c_str()))
            ++w->failedSaves;
    }
    return 0;
}

}  // namespace

TEST(CQVProfile, TwoProcessesSavingOneFileKeepEachOthersChanges)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    ASSERT_TRUE(WriteBytes(path, "[Shared]\r\nGone0=x\r\nGone1=y\r\nKeep=1\r\n"));
    SharerWork work[2];
    HANDLE threads[2];
    std::atomic<int> loaded{0};
    for (int t = 0; t < 2; ++t) {
        work[t].loaded = &loaded;
        work[t].path = path;
        work[t].id = t;
        work[t].rounds = 60;
        threads[t] = CreateThread(nullptr, 0, ShareOneFile, &work[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    if (WaitForMultipleObjects(2, threads, TRUE, 600000) != WAIT_OBJECT_0)
        StopHungTest("two threads sharing the file did not end within 600 s");
    for (HANDLE h : threads)
        CloseHandle(h);

    CQVProfile after;
    EXPECT_EQ(Get(after, L"Shared", L"Keep", path), L"1");
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(work[t].failedSaves, 0);
        const std::wstring own = L"Own" + std::to_wstring(t);
        for (int i = 0; i < work[t].rounds; ++i)
            EXPECT_EQ(Get(after, own.c_str(), (L"k" + std::to_wstring(i)).c_str(), path), std::to_wstring(i));
        EXPECT_EQ(Get(after, L"Shared", (L"P" + std::to_wstring(t)).c_str(), path), std::to_wstring(work[t].rounds - 1));
        EXPECT_EQ(Get(after, L"Shared", (L"Gone" + std::to_wstring(t)).c_str(), path), L"<null>");
        EXPECT_EQ(after.GetList((L"List" + std::to_wstring(t)).c_str(), path.c_str()).size(),
                  static_cast<size_t>(work[t].rounds));
    }
}

TEST(CQVProfile, AFlushLaterThanAnotherProcessesWriteKeepsWhatThatWriteChanged)
{
    // The second store read the file before the first one wrote: its later flush lays only its
    // own change over the disk, and a section it deleted and wrote again replaces that section.
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    ASSERT_TRUE(WriteBytes(path, "[MainFrame]\r\nPlacement=00\r\n\r\n[MruFile]\r\n:List@1\r\nold.txt\r\n\r\n"
                                 "[OptionFlag]\r\nWindow=1\r\n\r\n[ReBar1]\r\nItem00=AA\r\nItem01=BB\r\n"));
    CQVProfile first, second;
    first.LoadFile(path.c_str());
    second.LoadFile(path.c_str());
    first.WriteString(L"OptionFlag", L"Window", L"2", path.c_str());
    first.WriteList(L"MruFile", {L"new.txt", L"old.txt"}, path.c_str());
    ASSERT_TRUE(first.SaveFile(path.c_str()));
    second.WriteString(L"MainFrame", L"Placement", L"FF", path.c_str());
    second.DeleteSection(L"ReBar1", path.c_str());
    second.WriteString(L"ReBar1", L"Item02", L"CC", path.c_str());
    ASSERT_TRUE(second.Flush());
    EXPECT_EQ(ReadBytes(path), "[MainFrame]\r\nPlacement=FF\r\n\r\n[MruFile]\r\n:List@2\r\nnew.txt\r\nold.txt\r\n\r\n"
                               "[OptionFlag]\r\nWindow=2\r\n\r\n[ReBar1]\r\nItem02=CC\r\n");
    // The store now holds what it wrote: the first store's keys too.
    EXPECT_EQ(Get(second, L"OptionFlag", L"Window", path), L"2");
}

TEST(CQVProfile, AWriteThatCannotTakeTheFileFromAnotherProcessLeavesItAsItWas)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    const std::string before = "[s]\r\nk=old\r\n";
    ASSERT_TRUE(WriteBytes(path, before));
    CQVProfile::SetWriteFailureReporter([](const std::wstring& p) { g_writeFailures.push_back(p); });
    g_writeFailures.clear();
    // Another process holds the file's lock for longer than the store waits.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Holder {
        std::wstring path;
        HANDLE held, release;
    } holder{path, held, release};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            CQVSharedFileLock lock(h->path);
            SetEvent(h->held);
            WaitForSingleObject(h->release, INFINITE);
            return 0;
        },
        &holder, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(held, INFINITE);
    {
        CQVProfile profile;
        profile.SetFileLockWait(200);
        profile.LoadFile(path.c_str());
        profile.WriteString(L"s", L"k", L"new", path.c_str());
        EXPECT_FALSE(profile.SaveFile(path.c_str()));
        EXPECT_FALSE(profile.Flush());
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(g_writeFailures, std::vector<std::wstring>{path});
        // Once the other process let go, the change is written.
        SetEvent(release);
        WaitForSingleObject(thread, INFINITE);
        EXPECT_TRUE(profile.Flush());
        EXPECT_EQ(ReadBytes(path), "[s]\r\nk=new\r\n");
    }
    CloseHandle(thread);
    CloseHandle(held);
    CloseHandle(release);
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
}

// Two stores stand for two running Vemos that read the file at the same time. The other one
// changes the file and saves; then this one makes its change and saves. What this one did is on
// disk, and what the other one wrote that this one did not touch stays.
TEST(CQVProfile, ALaterSaveKeepsTheOtherProcessesKeysAndWritesWhatThisOneDid)
{
    struct Row {
        const char* name;
        const char* before;
        void (*other)(CQVProfile&, const wchar_t*);
        void (*mine)(CQVProfile&, const wchar_t*);
        const char* after;
    };
    const Row rows[] = {
        {"deleting the last key this store saw keeps the key the other one added", "[S]\r\nk1=1\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"S", L"k2", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) { p.DeleteKey(L"S", L"k1", f); }, "[S]\r\nk2=2\r\n"},
        {"a value set back to what this store read is written", "[O]\r\nk=1\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"0", f); },
         [](CQVProfile& p, const wchar_t* f) {
             p.WriteString(L"O", L"k", L"0", f);
             p.WriteString(L"O", L"k", L"1", f);
         },
         "[O]\r\nk=1\r\n"},
        {"a value this store already held is written again", "[O]\r\nk=1\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"0", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"1", f); }, "[O]\r\nk=1\r\n"},
        {"a list set back to what this store read is written", "[L]\r\n:List@1\r\na\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteList(L"L", {L"b"}, f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteList(L"L", {L"a"}, f); }, "[L]\r\n:List@1\r\na\r\n"},
        {"a key this store never saw is deleted", "[O]\r\nk=1\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"x", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) { p.DeleteKey(L"O", L"x", f); }, "[O]\r\nk=1\r\n"},
        {"a section this store never saw is deleted", "[O]\r\nk=1\r\n",
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"N", L"x", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) { p.DeleteSection(L"N", f); }, "[O]\r\nk=1\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder dir;
        const std::wstring path = dir / L"Vemo.ini";
        ASSERT_TRUE(WriteBytes(path, row.before));
        CQVProfile mine, other;
        mine.LoadFile(path.c_str());
        other.LoadFile(path.c_str());
        row.other(other, path.c_str());
        ASSERT_TRUE(other.SaveFile(path.c_str()));
        row.mine(mine, path.c_str());
        ASSERT_TRUE(mine.SaveFile(path.c_str()));
        EXPECT_EQ(ReadBytes(path), row.after);
    }
}

// Another store (another Vemo) changes the file between this store's read and its write.
TEST(CQVProfile, WhatThisStoreDidNotChangeDoesNotUndoTheOtherProcessesLaterChange)
{
    struct Row {
        const char* name;
        void (*mineBefore)(CQVProfile&, const wchar_t*);
        void (*other)(CQVProfile&, const wchar_t*);
        void (*mineAfter)(CQVProfile&, const wchar_t*);
        const char* after;
    };
    const auto nothing = [](CQVProfile&, const wchar_t*) {};
    const Row rows[] = {
        {"a writer of all its state writes back the value it read", nothing,
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) {
             const int read = 1;
             p.WriteIntIfChanged(L"O", L"k", 1, &read, f);
             p.WriteStringIfChanged(L"O", L"m", L"3", nullptr, f);
         },
         "[O]\r\nk=2\r\nm=3\r\n"},
        {"a writer of all its state writes back the value it read after this store saved meanwhile", nothing,
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) {
             p.WriteString(L"U", L"u", L"1", f);
             p.SaveFile(f);
             const int read = 1;
             p.WriteIntIfChanged(L"O", L"k", 1, &read, f);
         },
         "[O]\r\nk=2\r\n\r\n[U]\r\nu=1\r\n"},
        {"a writer of all its state changes a value", nothing,
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"m", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) {
             const int read = 1;
             p.WriteIntIfChanged(L"O", L"k", 5, &read, f);
         }, "[O]\r\nk=5\r\nm=2\r\n"},
        {"a key missing everywhere is deleted, then the other sets it",
         [](CQVProfile& p, const wchar_t* f) { p.DeleteKey(L"O", L"x", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"x", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"1", f); }, "[O]\r\nk=1\r\nx=2\r\n"},
        {"a section missing everywhere is deleted, then the other makes it",
         [](CQVProfile& p, const wchar_t* f) { p.DeleteSection(L"N", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"N", L"x", L"2", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"k", L"1", f); }, "[N]\r\nx=2\r\n\r\n[O]\r\nk=1\r\n"},
        {"a key this store held is still deleted",
         [](CQVProfile& p, const wchar_t* f) { p.DeleteKey(L"O", L"k", f); },
         [](CQVProfile& p, const wchar_t* f) { p.WriteString(L"O", L"m", L"2", f); }, nothing, "[O]\r\nm=2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder dir;
        const std::wstring path = dir / L"Vemo.ini";
        ASSERT_TRUE(WriteBytes(path, "[O]\r\nk=1\r\n"));
        CQVProfile mine, other;
        mine.LoadFile(path.c_str());
        other.LoadFile(path.c_str());
        row.mineBefore(mine, path.c_str());
        row.other(other, path.c_str());
        ASSERT_TRUE(other.SaveFile(path.c_str()));
        row.mineAfter(mine, path.c_str());
        ASSERT_TRUE(mine.SaveFile(path.c_str()));
        EXPECT_EQ(ReadBytes(path), row.after);
    }
}

// Other threads read the file while the store saves it again and again: this program's readers
// in a loop, and another program's reader, which does not share delete, now and then. No save
// fails and no read sees half a file.
TEST(CQVProfile, SavesGoOnWhileOthersReadTheFile)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    const std::string whole[2] = {"[S]\r\nk=" + std::string(4000, 'a') + "\r\n",
                                  "[S]\r\nk=" + std::string(6000, 'b') + "\r\n"};
    ASSERT_TRUE(WriteBytes(path, whole[0]));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, halfReads{0};
    const auto check = [&](const std::string& bytes) {
        ++reads;
        if (bytes != whole[0] && bytes != whole[1])
            ++halfReads;
    };
    std::thread ownReader([&] {
        while (!done) {
            std::vector<uint8_t> data;
            if (ReadWholeFile(path, data, 1 << 20))
                check(std::string(data.begin(), data.end()));
            CQVProfile reader;
            std::wstring value;
            if (reader.GetString(L"S", L"k", path.c_str(), value) && value.size() != 4000 && value.size() != 6000)
                ++halfReads;
            Sleep(1);  // readers read now and then, as a program does, not without a pause
        }
    });
    std::thread otherProgram([&] {
        while (!done) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                std::string bytes;
                char buffer[65536];
                DWORD got = 0;
                while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
                    bytes.append(buffer, got);
                CloseHandle(h);
                check(bytes);
            }
            Sleep(20);
        }
    });
    CQVProfile store;
    store.LoadFile(path.c_str());
    int failed = 0;
    for (int i = 0; i < 100; ++i) {
        store.WriteString(L"S", L"k", std::wstring(i % 2 ? 4000 : 6000, i % 2 ? L'a' : L'b').c_str(), path.c_str());
        if (!store.SaveFile(path.c_str()))
            ++failed;
    }
    done = true;
    ownReader.join();
    otherProgram.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(halfReads.load(), 0);
}

// What a store read of a file earlier may be served again only while the disk still holds it:
// a file written again in place with its old size and time is read anew once it is no longer
// among the few kept (or on volumes whose stamps cannot tell), and a file another program
// holds unshared reads as unreadable even though it was read before.
TEST(CQVProfile, AFileReadBeforeIsReadAgainWhenItCannotBeTrusted)
{
    ScratchFolder dir;
    auto rewriteInPlace = [](const std::wstring& path, const std::string& bytes) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        FILETIME written{};
        DWORD put = 0;
        const bool ok = GetFileTime(h, nullptr, nullptr, &written) &&
                        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                        put == bytes.size() && SetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
        return ok;
    };
    auto fsName = [](const std::wstring& path) {
        wchar_t name[MAX_PATH + 1] = {};
        HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1);
            CloseHandle(h);
        }
        return std::wstring(name);
    };
    const struct {
        const wchar_t* name;
        int othersReadBetween;  // files read after it, each by a store of its own
        bool heldUnshared;
        const wchar_t* expected;
    } cases[] = {
        {L"pushed out by later files", 9, false, L"bbbb"},
        {L"held unshared", 0, true, L"<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir / (std::wstring(c.name) + L".ini");
        ASSERT_TRUE(WriteBytes(path, "[S]\r\nK=aaaa\r\n"));
        {
            CQVProfile first;
            ASSERT_EQ(Get(first, L"S", L"K", path), L"aaaa");
        }
        for (int i = 0; i < c.othersReadBetween; ++i) {
            const std::wstring other = dir / (L"other" + std::to_wstring(i) + L".ini");
            ASSERT_TRUE(WriteBytes(other, "[S]\r\nK=x\r\n"));
            CQVProfile reader;
            EXPECT_EQ(Get(reader, L"S", L"K", other), L"x");
        }
        ASSERT_TRUE(rewriteInPlace(path, "[S]\r\nK=bbbb\r\n"));
        HANDLE held = c.heldUnshared ? CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                     : INVALID_HANDLE_VALUE;
        {
            CQVProfile again;
            EXPECT_EQ(Get(again, L"S", L"K", path), c.expected);
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
    // Not kept between the reads at all where the volume's stamps cannot tell the two writes apart.
    const std::wstring plain = dir / L"plain.ini";
    ASSERT_TRUE(WriteBytes(plain, "[S]\r\nK=aaaa\r\n"));
    if (_wcsicmp(fsName(plain).c_str(), L"NTFS") != 0) {
        CQVProfile first;
        ASSERT_EQ(Get(first, L"S", L"K", plain), L"aaaa");
        ASSERT_TRUE(rewriteInPlace(plain, "[S]\r\nK=bbbb\r\n"));
        CQVProfile again;
        EXPECT_EQ(Get(again, L"S", L"K", plain), L"bbbb");
    }
}

// The copies kept of files read before, with a second thread: one thread reads the file again and
// again, each time through a store of its own (so through the kept copy whenever the file's stamp
// says it did not change), while another thread writes it. Every read is one whole state of the
// file, and never one older than the write that had ended before the read began. Each case has
// a file of its own, so a copy kept from an earlier case cannot pass for current.
TEST(CQVProfile, ReadsWhileAnotherThreadWritesTheFileAreWholeAndCurrent)
{
    enum class Writer { store, replacedByAnotherProgram, rewrittenInPlace };
    const struct {
        const char* what;
        Writer writer;
    } cases[] = {
        {"a store of this process saves it", Writer::store},
        {"another program replaces it through a temporary file", Writer::replacedByAnotherProgram},
        {"another program rewrites it in place, held unshared", Writer::rewrittenInPlace},
    };
    ScratchFolder dir;
    // Two keys of one state. Each state is longer than the one before: the in-place writer keeps
    // the file's identity and may write twice within one tick of the file times.
    auto value = [](int n) { return std::to_string(n) + std::string(static_cast<size_t>(n), '_'); };
    auto text = [&value](int n) { return "[S]\r\nA=" + value(n) + "\r\nB=" + value(n) + "\r\n"; };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir / (L"shared" + std::to_wstring(++index) + L".ini");
        ASSERT_TRUE(WriteBytes(path, text(0)));
        const uint64_t servedBefore = CQVProfile::KeptCopyReads();
        std::atomic<int> finished{0};  // the last state whose write has ended
        std::atomic<bool> done{false};
        std::thread writer([&] {
            CQVProfile store;
            for (int n = 1; n <= 120; ++n) {
                bool ok = true;
                if (c.writer == Writer::store) {
                    const std::string state = value(n);
                    const std::wstring wide(state.begin(), state.end());
                    store.WriteString(L"S", L"A", wide.c_str(), path.c_str());
                    store.WriteString(L"S", L"B", wide.c_str(), path.c_str());
                    ok = store.SaveFile(path.c_str());
                } else if (c.writer == Writer::replacedByAnotherProgram) {
                    const std::wstring temp = dir / L"shared.tmp";
                    ok = WriteBytes(temp, text(n)) && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
                } else {
                    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                    ok = h != INVALID_HANDLE_VALUE;
                    if (ok) {
                        const std::string bytes = text(n);
                        DWORD put = 0;
                        ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                             put == bytes.size() && SetEndOfFile(h);
                        CloseHandle(h);
                    }
                }
                if (!ok) {  // a reader had the file open at the moment: try the same state again
                    --n;
                    Sleep(1);
                    continue;
                }
                finished = n;
                Sleep(5);  // a moment with the file unchanged, when the kept copy serves reads
                // Now and then the file stays as it is until the kept copy served a read, so the
                // copies take part however the threads are scheduled (bounded: a copy that never
                // serves fails the check below instead of holding the test).
                if (n % 30 == 0) {
                    const uint64_t served = CQVProfile::KeptCopyReads();
                    for (int i = 0; i < 3000 && CQVProfile::KeptCopyReads() == served; ++i)
                        Sleep(10);
                }
            }
            done = true;
        });
        int reads = 0, torn = 0, stale = 0;
        while (!done) {
            const int before = finished;
            CQVProfile reader;
            std::wstring a, b;
            // A file held unshared by its writer reads as unreadable, never as a part of it.
            if (!reader.GetString(L"S", L"A", path.c_str(), a) || !reader.GetString(L"S", L"B", path.c_str(), b))
                continue;
            ++reads;
            if (a != b)
                ++torn;
            else if (_wtoi(a.c_str()) < before)
                ++stale;
        }
        writer.join();
        EXPECT_GT(reads, 0);
        // The kept copies served reads, so the counts above speak of them too.
        EXPECT_GT(CQVProfile::KeptCopyReads(), servedBefore);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(stale, 0);
        CQVProfile last;
        const std::string expected = value(120);
        EXPECT_EQ(Get(last, L"S", L"A", path), std::wstring(expected.begin(), expected.end()));
    }
}
