// The helper's 8-bit ini store: how it reads the dialect, and that writing a key rewrites that
// one line and leaves every other byte of the file as it was.
#include <gtest/gtest.h>
#include <random>
#include "helper/CQVProfile.h"
#include "settings/CQVProfile.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

using helper::CQVProfile;

CQVProfile* Store() { return CQVProfile::GetInstance(); }

TEST(HelperProfile, ReadsTheDialect)
{
    const struct {
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: missing
    } cases[] = {
        {"[s]\r\n  key=value  \r\n", "s", "key", "value"},
        {"[s]\r\na = b\r\n", "s", "a ", " b"},
        {"[s]\r\na = b\r\n", "s", "a", nullptr},
        {"[s]\r\n\v\fkey=v\f\r\n", "s", "key", "v"},
        {"[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        {"[s]\r\n=x\r\n", "s", "", "x"},
        {"[[x]]\r\nk=1\r\n", "x", "k", "1"},
        {"[a]b]\r\nk=1\r\n", "ab", "k", "1"},
        {"[s]\r\nk=1\r\n[s]\r\nj=2\r\n", "s", "k", nullptr},
        {"[s]\r\nk=1\r\n[s]\r\nj=2\r\n", "s", "j", "2"},
        {"[s]\r\nk=1\r\nk=2\r\n", "s", "k", "2"},
        {"k=0\r\n[s]\r\n", "", "k", nullptr},
        {"[s]\r\n[]\r\nk=1\r\n", "s", "k", nullptr},
        {"[s]\r\n# k=1\r\n; j=2\r\nno equals\r\n", "s", "# k", nullptr},
        {"[s]\r\n:List@2\r\nx\r\n\r\nk=1\r\nj=2\r\n", "s", "k", nullptr},
        {"[s]\r\n:List@2\r\nx\r\n\r\nk=1\r\nj=2\r\n", "s", "j", "2"},
        {"[s]\r\n:List@3\r\nw1\r\n[t]\r\nk=1\r\n", "t", "k", "1"},  // a header ends a list
        {"[s]\r\n:List@5\r\na\r\n\r\n[t]\r\nk=1\r\n", "t", "k", "1"},  // a list shortened by hand
        {"[s]\r\n:List@2!\r\n[t]\r\nk=1\r\nk=2\r\n", "t", "k", nullptr},  // an exact count holds headers
        {"[s]\r\n:List@2!\r\n[t]\r\nk=1\r\nk=2\r\n", "s", "k", "2"},
        {"[s]\r\n:list@1\r\nk=1\r\n", "s", "k", "1"},
        {"[\x81\x5B]\r\nk=\x95\x5C\r\n", "\x81\x5B", "k", "\x95\x5C"},
        {"[s]\rk=cr\n\rj=lfcr", "s", "j", "lfcr"},
    };
    ScratchFolder folder;
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring path = folder / (std::to_wstring(n++) + L".ini");
        ASSERT_TRUE(WriteBytes(path, c.text));
        EXPECT_EQ(Store()->GetString(c.section, c.key, c.value ? "<default>" : "<missing>", path),
                  c.value ? c.value : "<missing>")
            << testing::PrintToString(std::string(c.text));
        Store()->CloseFile(path);
    }
}

TEST(HelperProfile, ReadsNumbers)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"n.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\na= -12x\r\nb=+7\r\nc=abc\r\nd=99999999999\r\n"));
    const struct {
        const char* key;
        int value;
    } cases[] = {{"a", -12}, {"b", 7}, {"c", 0}, {"d", INT_MAX}, {"missing", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(Store()->GetInt("s", c.key, 5, path), c.value) << c.key;
    EXPECT_EQ(Store()->GetInt("nothing", "a", 5, folder / L"none.ini"), 5);
    Store()->CloseFile(path);
}

// The association list is rewritten in the file the editor wrote: only its own lines change.
TEST(HelperProfile, WritingKeepsEveryForeignLine)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"Vemo.ini";
    const std::string original = SampleSettingsFile();
    ASSERT_TRUE(WriteBytes(path, original));
    EXPECT_EQ(Store()->GetInt("Relation", "Count", 0, path), 2);
    EXPECT_TRUE(Store()->WriteInt("Relation", "Count", 3, path));
    EXPECT_TRUE(Store()->WriteString("Relation", "Item02", "c", path));
    EXPECT_TRUE(Store()->WriteString("Relation", "Item00", "txt", path));  // unchanged
    EXPECT_TRUE(Store()->WriteString("New", "k", "v", path));
    EXPECT_TRUE(Store()->CloseFile(path));

    std::string expected = original;
    expected.replace(expected.rfind("Count=2"), 7, "Count=3");
    expected.insert(expected.find("Item01=log\r\n") + 12, "Item02=c\r\n");
    expected += "\r\n\r\n[New]\r\nk=v\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(Store()->GetString("Relation", "Item02", nullptr, path), "c");
    EXPECT_EQ(Store()->GetString("\x81\x5B", "Key", nullptr, path), "\x83\x65\x83\x58\x83\x67");
    Store()->CloseFile(path);
}

TEST(HelperProfile, WritesOnlyWhatChangedAndReadsFirst)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"a.ini";

    // The first access is a write: the file is read first, so its other keys stay.
    ASSERT_TRUE(WriteBytes(path, "[s]\nk=1\nj=2\n"));
    EXPECT_TRUE(Store()->WriteString("s", "k", "3", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\nk=3\nj=2\n");

    // An equal value marks nothing: what another program wrote meanwhile stays.
    EXPECT_EQ(Store()->GetString("s", "k", nullptr, path), "3");
    ASSERT_TRUE(WriteBytes(path, "changed elsewhere"));
    EXPECT_TRUE(Store()->WriteString("s", "k", "3", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "changed elsewhere");

    // A new file gets the new section; a file of LF lines gets LF lines.
    const std::wstring fresh = folder / L"fresh.ini";
    EXPECT_TRUE(Store()->WriteString("s", "k", "", fresh));
    EXPECT_TRUE(Store()->Flush());
    EXPECT_EQ(ReadBytes(fresh), "[s]\r\nk=\r\n");
    Store()->CloseFile(fresh);
    ASSERT_TRUE(WriteBytes(path, "; only a comment\n"));
    EXPECT_TRUE(Store()->WriteString("t", "a", "b", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "; only a comment\n\n[t]\na=b\n");
}

// A running Vemo saves the file between the helper's read and its write: both changes stay.
TEST(HelperProfile, AWriteKeepsWhatTheEditorSavedMeanwhile)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"Vemo.ini";
    ASSERT_TRUE(WriteBytes(path, "[Relation]\r\nCount=0\r\n[Option]\r\nA=1\r\n"));
    EXPECT_EQ(Store()->GetInt("Relation", "Count", -1, path), 0);
    {
        ::CQVProfile editor;
        editor.WriteString(L"Option", L"B", L"2", path.c_str());
        ASSERT_TRUE(editor.SaveFile(path.c_str()));
    }
    EXPECT_TRUE(Store()->WriteString("Relation", "Count", "1", path));
    EXPECT_TRUE(Store()->WriteString("Relation", "Item00", "txt", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    ::CQVProfile reader;
    std::wstring value;
    EXPECT_TRUE(reader.GetString(L"Option", L"B", path.c_str(), value));
    EXPECT_EQ(value, L"2");
    EXPECT_TRUE(reader.GetString(L"Relation", L"Item00", path.c_str(), value));
    EXPECT_EQ(value, L"txt");
    EXPECT_TRUE(reader.GetString(L"Relation", L"Count", path.c_str(), value));
    EXPECT_EQ(value, L"1");
}

// The editor leaves the file ending in a list block while the helper's new section waits: the
// helper's line would join the block, so it is refused, and the save says it failed.
TEST(HelperProfile, AWriteRefusedWhenTheFileIsReadAgainIsAFailedSave)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"Vemo.ini";
    ASSERT_TRUE(WriteBytes(path, "[Option]\r\nA=1\r\n"));
    EXPECT_TRUE(Store()->WriteString("Relation", "Count", "1", path));
    const std::string editors = "[Option]\r\nA=1\r\n[Marks]\r\n:List@3\r\none\r\n";
    ASSERT_TRUE(WriteBytes(path, editors));
    EXPECT_FALSE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), editors);
}

// Deleting a key takes out its lines in the section readers see, earlier repeats too, and
// nothing else; the delete is laid over what the editor saved meanwhile, like a write.
TEST(HelperProfile, DeletingAKeyTakesOutItsLinesOnly)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"a.ini";
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[s]\r\nk=1\r\nj=2\r\n", "[s]\r\nj=2\r\n"},
        {"[s]\r\nk=1\r\nj=2\r\n  k=3\r\n", "[s]\r\nj=2\r\n"},  // a repeat read over
        {"[s]\r\nk=1\r\n[t]\r\nk=1\r\n[s]\r\nk=2\r\n", "[s]\r\nk=1\r\n[t]\r\nk=1\r\n[s]\r\n"},  // the last [s] only
        {"[s]\r\n:List@1\r\nk=list line\r\nk=1\r\n", "[s]\r\n:List@1\r\nk=list line\r\n"},
        {"[s]\r\nj=2\r\n", "[s]\r\nj=2\r\n"},  // no such key
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.before));
        Store()->DeleteKey("s", "k", path);
        EXPECT_FALSE(Store()->HasKey("s", "k", path)) << c.before;
        EXPECT_TRUE(Store()->CloseFile(path)) << c.before;
        EXPECT_EQ(ReadBytes(path), c.after) << c.before;
    }
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=1\r\n"));
    Store()->DeleteKey("s", "k", path);
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=1\r\nnew=2\r\n"));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nnew=2\r\n");
}

TEST(HelperProfile, RefusesWhatWouldNotReadBack)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "a=b", "v"}, {"s", "", "v"}, {"s", " a", "v"}, {"s", "#a", "v"}, {"s", ";a", "v"},
        {"s", "[a", "v"},  {"s", ":a", "v"}, {"s", "a\rb", "v"}, {"", "k", "v"},   {"a]", "k", "v"},
        {"[a", "k", "v"},  {"a\nb", "k", "v"}, {"s", "k", "x\ny"},
    };
    ScratchFolder folder;
    const std::wstring path = folder / L"r.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=1\r\n"));
    for (const auto& c : cases)
        EXPECT_FALSE(Store()->WriteString(c.section, c.key, c.value, path)) << c.section << "/" << c.key;
    // "ー" ends in the byte of "[" but is no bracket.
    EXPECT_TRUE(Store()->WriteString("\x81\x5B", "k", "v", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\n\r\n[\x81\x5B]\r\nk=v\r\n");

    // A list block that runs past the end would swallow a section added after it.
    ASSERT_TRUE(WriteBytes(path, "[s]\r\n:List@5\r\na\r\n"));
    EXPECT_FALSE(Store()->WriteString("t", "k", "v", path));
    EXPECT_TRUE(Store()->WriteString("s", "k", "v", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n:List@5\r\na\r\n");
}

// A file the store could not read, or cannot replace, is never overwritten.
TEST(HelperProfile, UnreadableOrReadOnlyFileStaysAsItWas)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"held.ini";
    ASSERT_TRUE(WriteBytes(path, "[s]\r\nk=1\r\nj=2\r\n"));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Store()->GetString("s", "k", "default", path), "default");
    EXPECT_TRUE(Store()->WriteString("s", "k", "2", path));
    CloseHandle(held);
    EXPECT_FALSE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\nj=2\r\n");

    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(Store()->WriteString("s", "k", "2", path));
    EXPECT_FALSE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\nj=2\r\n");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A hidden file is written and stays hidden.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(Store()->WriteString("s", "k", "2", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=2\r\nj=2\r\n");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// The editor writes its settings as UTF-8 with a mark once a value needs more than code page
// 932: the first section is still a section, and the helper's 8-bit names and values go in and
// come out in the system code page ("ー" in the name: its UTF-8 bytes end in 0x83 0xBC).
TEST(HelperProfile, ReadsAndWritesAFileWithAUtf8Mark)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"u.ini";
    const std::string original = "\xEF\xBB\xBF[Docking]\r\nOutline=1\r\n\r\n[\xE3\x83\xBC]\r\nKey=\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\r\n";
    ASSERT_TRUE(WriteBytes(path, original));
    EXPECT_EQ(Store()->GetString("Docking", "Outline", nullptr, path), "1");
    EXPECT_EQ(Store()->GetString("\x81\x5B", "Key", "<missing>", path), "\x83\x65\x83\x58\x83\x67");
    EXPECT_TRUE(Store()->WriteString("Docking", "Outline", "2", path));
    EXPECT_TRUE(Store()->WriteString("\x81\x5B", "New", "\x95\x5C", path));
    EXPECT_TRUE(Store()->CloseFile(path));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[Docking]\r\nOutline=2\r\n\r\n[\xE3\x83\xBC]\r\nKey=\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\r\n"
                               "New=\xE8\xA1\xA8\r\n");
    EXPECT_EQ(Store()->GetString("\x81\x5B", "New", nullptr, path), "\x95\x5C");
    Store()->CloseFile(path);
}

// Mutated settings files: a write always reads back, and the store never crashes on them.
TEST(HelperProfile, MutatedFilesTakeWritesThatReadBack)
{
    ScratchFolder folder;
    std::mt19937 rng(1127);
    const std::wstring path = folder / L"m.ini";
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(WriteBytes(path, Mutate(SampleSettingsFile(), rng)));
        Store()->GetString("History", "Item00", nullptr, path);
        const bool written = Store()->WriteString("Relation", "Item00", "md", path) &&
                             Store()->WriteString("Added", "Key", "1", path);
        Store()->CloseFile(path);
        if (!written)
            continue;  // only a list block running past the end refuses the new section
        EXPECT_EQ(Store()->GetString("Relation", "Item00", nullptr, path), "md") << "round " << round;
        EXPECT_EQ(Store()->GetString("Added", "Key", nullptr, path), "1") << "round " << round;
        Store()->CloseFile(path);
    }
}

}  // namespace
