// Unpacking the update archive: a good archive lands whole; names that climb out, damaged data
// and damaged archives fail the unpack and write nothing outside the folder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "helper/UpdateArchive.h"
#include "tests/helper/ZipFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

using helper::IsSafeEntryName;
using helper::QV_UNZIP_RESULT;
using helper::UnzipToFolder;

namespace {

const ZipEntries kGood = {
    {"Vemo/", ""},
    {"Vemo/Vemo.exe", "new program"},
    {"Vemo/skins/dark/skin.ini", "[Skin]\r\n"},  // its folders have no entries of their own
    {"Vemo/\x83\x5c.txt", "so"},                 // a Shift-JIS name whose second byte is a backslash
};

bool EntryLanded(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(UpdateArchive, EntryNames)
{
    struct Case {
        const wchar_t* name;
        bool safe;
    } cases[] = {
        {L"Vemo/Vemo.exe", true},  {L"Vemo/", true},           {L"Vemo\\a\\b.txt", true},
        {L"a..b.txt", true},       {L"../evil.txt", false},     {L"Vemo/../../evil.txt", false},
        {L"Vemo/..", false},       {L"/evil.txt", false},       {L"\\evil.txt", false},
        {L"\\\\host\\share\\x", false}, {L"C:evil.txt", false}, {L"C:\\evil.txt", false},
        {L"Vemo/a.txt:stream", false},  {L"Vemo//a.txt", false}, {L"Vemo/./a.txt", false},
        {L"Vemo/con.txt", false},  {L"NUL", false},             {L"Vemo/com1", false},
        {L"Vemo/lpt9.log", false}, {L"Vemo/console.txt", true}, {L"Vemo/...", false},
        {L"Vemo/a. ", false},      {L"Vemo/a\tb", false},       {L"Vemo/a?.txt", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << static_cast<int>(&c - cases);
    EXPECT_FALSE(IsSafeEntryName(std::wstring(513, L'a')));
}

TEST(UpdateArchive, GoodArchiveUnpacksWhole)
{
    ScratchFolder scratch;
    ASSERT_TRUE(WriteZip(scratch / L"u.zip", kGood));
    const std::wstring folder = scratch / L"Unzip\\";
    ASSERT_EQ(UnzipToFolder(scratch / L"u.zip", folder), QV_UNZIP_RESULT::Done);
    EXPECT_EQ(ReadFileBytes(folder + L"Vemo\\Vemo.exe"), "new program");
    EXPECT_EQ(ReadFileBytes(folder + L"Vemo\\skins\\dark\\skin.ini"), "[Skin]\r\n");
    EXPECT_EQ(ReadFileBytes(folder + L"Vemo\\\u30bd.txt"), "so");
}

TEST(UpdateArchive, BadArchivesFail)
{
    ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryW((scratch / L"work").c_str(), nullptr));
    const std::wstring folder = scratch / L"work\\Unzip\\";

    std::string good;
    ASSERT_TRUE(WriteZip(scratch / L"good.zip", kGood));
    ASSERT_TRUE(ReadFileInto(scratch / L"good.zip", good));
    std::string damaged = good;
    const size_t data = damaged.find("new program");
    ASSERT_NE(data, std::string::npos);
    damaged[data] = 'N';  // same size, wrong checksum

    struct Case {
        const wchar_t* what;
        ZipEntries entries;      // written with minizip when `bytes` is empty
        std::string bytes;
        QV_UNZIP_RESULT result;
    } cases[] = {
        {L"climbs out", {{"Vemo/a.txt", "a"}, {"../evil.txt", "evil"}}, "", QV_UNZIP_RESULT::BadEntryName},
        {L"climbs out deeper", {{"Vemo/../../evil.txt", "evil"}}, "", QV_UNZIP_RESULT::BadEntryName},
        {L"absolute", {{"/evil.txt", "evil"}}, "", QV_UNZIP_RESULT::BadEntryName},
        {L"drive", {{"C:evil.txt", "evil"}}, "", QV_UNZIP_RESULT::BadEntryName},
        {L"checksum", {}, damaged, QV_UNZIP_RESULT::CrcError},
        {L"cut short", {}, good.substr(0, good.size() / 2), QV_UNZIP_RESULT::CannotOpen},
        {L"no zip", {}, "<html>Not found</html>", QV_UNZIP_RESULT::CannotOpen},
    };
    for (const auto& c : cases) {
        const std::wstring archive = scratch / L"bad.zip";
        if (c.bytes.empty())
            ASSERT_TRUE(WriteZip(archive, c.entries)) << c.what;
        else
            ASSERT_TRUE(WriteFileBytes(archive, c.bytes)) << c.what;
        EXPECT_EQ(UnzipToFolder(archive, folder), c.result) << c.what;
        EXPECT_FALSE(EntryLanded(scratch / L"work\\evil.txt")) << c.what;
        EXPECT_FALSE(EntryLanded(scratch / L"evil.txt")) << c.what;
        EXPECT_FALSE(EntryLanded(L"C:\\evil.txt")) << c.what;
        ScratchFolder::Remove(folder);
    }
}

// The archive with the uncompressed size its directory gives the nth entry (from 0) set to
// `size`: what a hostile archive may claim without holding the bytes.
std::string WithDirectorySize(std::string zip, int n, uint32_t size)
{
    size_t at = 0;
    for (int k = 0; (at = zip.find("PK\x01\x02", at)) != std::string::npos && k < n; ++k)
        at += 4;
    if (at == std::string::npos)
        return {};
    memcpy(&zip[at + 24], &size, 4);
    return zip;
}

// Two entries of one name, as Windows compares names, or more entries or bytes than any release
// holds: refused from the entry list alone, before anything is unpacked; a name that climbs out
// after good entries too.
TEST(UpdateArchive, HostileEntryListsUnpackNothing)
{
    ScratchFolder scratch;
    const std::wstring folder = scratch / L"work\\Unzip\\";
    const std::wstring archive = scratch / L"bad.zip";
    ZipEntries many;
    for (uint32_t i = 0; i <= helper::kMaxEntries; ++i)
        many.push_back({"Vemo/" + std::to_string(i) + ".txt", ""});
    ZipEntries atTheCap(many.begin(), many.begin() + helper::kMaxEntries);
    atTheCap.back().first = "../evil.txt";  // the list is read to its end: the last name counts
    std::string two;
    ASSERT_TRUE(WriteZip(archive, {{"Vemo/a.txt", "a"}, {"Vemo/b.txt", "b"}}));
    ASSERT_TRUE(ReadFileInto(archive, two));

    struct Case {
        const char* what;
        ZipEntries entries;  // written with minizip when `bytes` is empty
        std::string bytes;
        QV_UNZIP_RESULT result;
        const wchar_t* refused;  // the entry named, or null
    } cases[] = {
        {"one name twice", {{"Vemo/a.txt", "1"}, {"Vemo/a.txt", "2"}}, "", QV_UNZIP_RESULT::RepeatedName, L"Vemo/a.txt"},
        {"another case", {{"Vemo/Vemo.exe", "1"}, {"Vemo/x", ""}, {"vemo/VEMO.EXE", "2"}}, "",
         QV_UNZIP_RESULT::RepeatedName, L"vemo/VEMO.EXE"},
        {"the other separator", {{"Vemo\\b.txt", "1"}, {"Vemo/b.txt", "2"}}, "", QV_UNZIP_RESULT::RepeatedName,
         L"Vemo/b.txt"},
        {"a file and a folder", {{"Vemo/c", "1"}, {"Vemo/C/", ""}}, "", QV_UNZIP_RESULT::RepeatedName, L"Vemo/C/"},
        {"a folder twice", {{"Vemo/", ""}, {"Vemo/", ""}}, "", QV_UNZIP_RESULT::RepeatedName, L"Vemo/"},
        {"climbs out last", {{"Vemo/a.txt", "a"}, {"../evil.txt", "evil"}}, "", QV_UNZIP_RESULT::BadEntryName,
         L"../evil.txt"},
        {"one entry too many", many, "", QV_UNZIP_RESULT::TooManyEntries, nullptr},
        {"as many as allowed, the last climbing out", atTheCap, "", QV_UNZIP_RESULT::BadEntryName, L"../evil.txt"},
        {"one entry too large", {}, WithDirectorySize(two, 1, 0x50000000), QV_UNZIP_RESULT::TooLarge, nullptr},
        {"too large together", {}, WithDirectorySize(WithDirectorySize(two, 0, 0x30000000), 1, 0x30000000),
         QV_UNZIP_RESULT::TooLarge, nullptr},
    };
    for (const auto& c : cases) {
        if (c.bytes.empty())
            ASSERT_TRUE(WriteZip(archive, c.entries)) << c.what;
        else
            ASSERT_TRUE(WriteFileBytes(archive, c.bytes)) << c.what;
        HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::vector<helper::QV_UNPACKED_FILE> written;
        std::wstring refused;
        EXPECT_EQ(UnzipToFolder(file, folder, &written, &refused), c.result) << c.what;
        CloseHandle(file);
        EXPECT_EQ(refused, c.refused ? c.refused : L"") << c.what;
        EXPECT_TRUE(written.empty()) << c.what;
        EXPECT_FALSE(EntryLanded(folder)) << c.what;
        EXPECT_FALSE(EntryLanded(scratch / L"evil.txt")) << c.what;
    }
}

// Damaged copies of a real archive never unpack outside the folder and never crash the unpack.
TEST(UpdateArchive, MutatedArchivesStayInside)
{
    ScratchFolder scratch;
    ASSERT_TRUE(WriteZip(scratch / L"good.zip", kGood));
    std::string good;
    ASSERT_TRUE(ReadFileInto(scratch / L"good.zip", good));
    std::mt19937 random(51);
    const std::wstring folder = scratch / L"in\\Unzip\\";
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(WriteFileBytes(scratch / L"m.zip", MutatedBytes(good, random)));
        UnzipToFolder(scratch / L"m.zip", folder);
        ScratchFolder::Remove(folder);
        ScratchFolder::Remove(scratch / L"in\\");
    }
    // Only the archives and the fixture's own files are left beside the unpack folder.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((scratch / L"*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = data.cFileName;
        EXPECT_TRUE(name == L"." || name == L".." || name == L"good.zip" || name == L"m.zip") << name;
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace
