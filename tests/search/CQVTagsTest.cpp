// The tag file model: reading a tag file, the lines it gives one source file, the cache that
// finds the nearest file and follows its changes, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "search/CQVTags.h"
#include "settings/CQVKeywordTable.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StandIn.h"

namespace {

// A tag file as ctags writes it for a folder with a.cpp and sub\b.c (line numbers as
// addresses, prototypes added), with the pseudo-tags at its head.
const char kRealTags[] =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\r\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\r\n"
    "!_TAG_OUTPUT_EXCMD\tnumber\t/number, pattern, mixed, or combineV2/\r\n"
    "!_TAG_OUTPUT_FILESEP\tbackslash\t/slash or backslash/\r\n"
    "!_TAG_OUTPUT_MODE\tu-ctags\t/u-ctags or e-ctags/\r\n"
    "!_TAG_PATTERN_LENGTH_LIMIT\t96\t/0 for no limit/\r\n"
    "!_TAG_PROC_CWD\tC:/src/demo/\t//\r\n"
    "!_TAG_PROGRAM_NAME\tUniversal Ctags\t/Derived from Exuberant Ctags/\r\n"
    "!_TAG_PROGRAM_VERSION\t5.9.0\t//\r\n"
    "Resize\ta.cpp\t10;\"\tf\tclass:demo::Widget\ttyperef:typename:void\r\n"
    "Resize\ta.cpp\t5;\"\tp\tclass:demo::Widget\ttyperef:typename:void\tfile:\r\n"
    "Size\ta.cpp\t4;\"\tp\tclass:demo::Widget\ttyperef:typename:int\tfile:\r\n"
    "Size\ta.cpp\t9;\"\tf\tclass:demo::Widget\ttyperef:typename:int\r\n"
    "Widget\ta.cpp\t2;\"\tc\tnamespace:demo\tfile:\r\n"
    "add\tsub\\b.c\t2;\"\tf\ttyperef:typename:int\tfile:\r\n"
    "demo\ta.cpp\t1;\"\tn\tfile:\r\n"
    "m_size\ta.cpp\t7;\"\tm\tclass:demo::Widget\ttyperef:typename:int\tfile:\r\n"
    "main\tsub\\b.c\t3;\"\tf\ttyperef:typename:int\r\n"
    "point\tsub\\b.c\t1;\"\ts\tfile:\r\n"
    "x\tsub\\b.c\t1;\"\tm\tstruct:point\ttyperef:typename:int\tfile:\r\n"
    "y\tsub\\b.c\t1;\"\tm\tstruct:point\ttyperef:typename:int\tfile:\r\n";

void WriteTags(const std::wstring& folder, const std::string& bytes, WORD minute = 0)
{
    const std::wstring path = folder + L"\\tags";
    ASSERT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));
    if (minute) {
        // A write time of its own: two writes within the file system's time step read as one.
        SYSTEMTIME st{2024, 5, 0, 1, 10, minute, 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, nullptr, nullptr, &ft);
        CloseHandle(file);
    }
}

// The folder without its trailing backslash, as documents' paths name it.
std::wstring Folder(const ScratchFolder& dir)
{
    return dir.Path().substr(0, dir.Path().size() - 1);
}

std::vector<int32_t> Lines(const CQVTags& tags, const std::wstring& path)
{
    std::vector<int32_t> lines;
    tags.GetFileLines(path, lines);
    return lines;
}

// Copies of every item of the tags, in file order, as a tag jump keeps them.
void AllItems(const CQVTags& tags, GapBufferObj<CQVTagsItem>& list)
{
    const std::wstring& folder = tags.GetFolder();
    tags.ForEachLine([&](const CQVTagLine& line) {
        const std::wstring_view text = line.GetText();
        list.Append(new CQVTagsItem(folder.c_str(), static_cast<int32_t>(folder.size()), text.data(),
                                    static_cast<int32_t>(text.size())));
        return true;
    });
}

// The names of the items of one kind group, in file order, each followed by a blank.
std::wstring GroupNames(const CQVTags& tags, QV_TAGS_GROUP group)
{
    std::wstring names;
    tags.ForEachLine([&](const CQVTagLine& line) {
        if (line.GetGroup() == group)
            names += std::wstring(line.GetField(0)) + L" ";
        return true;
    });
    return names;
}

std::wstring Field0s(const GapBuffer<CQVTagsItem*>& list)
{
    std::wstring text;
    for (uint32_t i = 0; i < list.GetSize(); ++i) {
        const CQVTagsItem* item = list[i];
        text += (i ? L"," : L"") + std::wstring(item->GetField(0).GetString()) + L"@" + std::to_wstring(item->GetLineNumber());
    }
    return text;
}

}  // namespace

TEST(CQVTagsItem, KindExtensionScopeAndName)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* kind;
        const wchar_t* extension;
        HRESULT scopeResult;
        const wchar_t* scope;
    } cases[] = {
        {L"Size\ta.cpp\t9;\"\tf\tclass:demo::Widget\ttyperef:int", L"f", L"class:demo::Widget", S_OK, L"Widget"},
        {L"x\tb.c\t1;\"\tm\tstruct:point\tfile:", L"m", L"struct:point", S_OK, L"point"},
        {L"A\tb.c\t1;\"\tf\tclass:A", L"f", L"class:A", S_OK, L"A"},
        {L"A\tb.c\t1;\"\tf\tclass:", L"f", L"class:", E_NOTIMPL, L""},
        {L"A\tb.c\t1;\"\tf\tstruct:", L"f", L"struct:", E_NOTIMPL, L""},
        {L"A\tb.c\t1;\"\tf\tClass:Big", L"f", L"Class:Big", E_NOTIMPL, L""},
        {L"Widget\ta.cpp\t2;\"\tc\tnamespace:demo", L"c", L"namespace:demo", E_NOTIMPL, L""},
        {L"bare", L"", L"", E_NOTIMPL, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line).c_str());
        const std::wstring line = c.line;
        CQVTagsItem item(L"C:\\src", 6, line.c_str(), static_cast<int32_t>(line.size()));
        EXPECT_STREQ(item.GetKind().GetString(), c.kind);
        EXPECT_STREQ(item.GetExtension().GetString(), c.extension);
        std::wstring scope;
        EXPECT_EQ(item.GetScope(scope), c.scopeResult);
        EXPECT_EQ(scope, c.scope);
    }
    const std::wstring line = L"foo\ta.c\t1;\"\tf";
    CQVTagsItem item(L"C:\\src", 6, line.c_str(), static_cast<int32_t>(line.size()));
    EXPECT_TRUE(item.IsName(L"foo", 3));
    EXPECT_FALSE(item.IsName(L"Foo", 3));
    EXPECT_FALSE(item.IsName(L"fo", 2));
    EXPECT_FALSE(item.IsName(L"foo\ta", 5));
    EXPECT_FALSE(item.IsName(nullptr, 0));
}

TEST(CQVTags, GroupsScopesAndNames)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    WriteTags(folder, std::string(kRealTags) + "Big\ta.cpp\t20;\"\tF\r\nnokind\ta.cpp\t21\r\nunix\tsub/deep/c.c\t4;\"\tf\r\n");
    CQVTags tags;
    ASSERT_TRUE(tags.Load(folder));
    EXPECT_EQ(GroupNames(tags, QV_TAGS_GROUP_FUNCTION), L"Resize Size add main unix ");
    EXPECT_EQ(GroupNames(tags, QV_TAGS_GROUP_MEMBER), L"m_size x y ");
    // 'F' is no function; a line without a kind lands with the others.
    EXPECT_EQ(GroupNames(tags, QV_TAGS_GROUP_OTHER), L"Resize Size Widget demo point Big nokind ");

    // A file written with '/' between folders reads as a Windows path.
    GapBufferObj<CQVTagsItem> items;
    AllItems(tags, items);
    ASSERT_EQ(items.GetSize(), tags.GetCount());
    EXPECT_EQ(items[items.GetSize() - 1]->GetFilePath(), folder + L"\\sub\\deep\\c.c");
    EXPECT_EQ(Lines(tags, folder + L"\\sub\\deep\\c.c"), std::vector<int32_t>{4});

    GapBufferObj<CQVTagsItem> found;
    EXPECT_FALSE(tags.FindByName(L"size", 4, found, 1));
    EXPECT_TRUE(tags.FindByName(L"Size", 4, found, 2));
    EXPECT_EQ(Field0s(found), L"Size@4,Size@9");
    EXPECT_EQ(found[0]->GetRelativePath(), L"..\\..\\a.cpp");
    // What the list held counts.
    EXPECT_TRUE(tags.FindByName(L"none", 4, found, 0));

    CQVKeywordTable words;
    EXPECT_FALSE(tags.CollectScopeWords(L"Nowhere", QV_TAGS_GROUP_FUNCTION, words));
    EXPECT_FALSE(tags.CollectScopeWords(L"", QV_TAGS_GROUP_FUNCTION, words));
    EXPECT_EQ(words.GetCount(), 0);
    EXPECT_TRUE(tags.CollectScopeWords(L"point", QV_TAGS_GROUP_MEMBER, words));
    EXPECT_EQ(words.GetCount(), 2);
    EXPECT_TRUE(tags.CollectScopeWords(L"Widget", QV_TAGS_GROUP_FUNCTION, words));
    EXPECT_EQ(words.GetCount(), 4);
    // A scope that is known gives nothing of a group none of its items is in.
    CQVKeywordTable none;
    EXPECT_FALSE(tags.CollectScopeWords(L"point", QV_TAGS_GROUP_SPARE, none));
    EXPECT_FALSE(tags.CollectScopeWords(L"point", QV_TAGS_GROUP_FUNCTION, none));
    EXPECT_EQ(none.GetCount(), 0);
}

// ctags names the files it was given as ".\name" (or "./name") so: they are the folder's own.
TEST(CQVTags, NamesGivenWithTheFolderInFront)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    const struct Case {
        const char* file;
        const wchar_t* path;  // below the folder
    } cases[] = {
        {".\\a.c", L"a.c"},
        {"./sub/b.c", L"sub\\b.c"},
        {"././c.c", L"c.c"},
        {"..\\up.c", L"..\\up.c"},
        {".hidden.c", L".hidden.c"},
    };
    std::string bytes;
    for (const Case& c : cases)
        bytes += std::string("f\t") + c.file + "\t1;\"\tf\r\n";
    WriteTags(folder, bytes);
    CQVTags tags;
    ASSERT_TRUE(tags.Load(folder));
    GapBufferObj<CQVTagsItem> items;
    AllItems(tags, items);
    ASSERT_EQ(items.GetSize(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(items[i]->GetFilePath(), folder + L"\\" + cases[i].path) << cases[i].file;
    EXPECT_EQ(Lines(tags, folder + L"\\sub\\b.c"), std::vector<int32_t>{1});
}

TEST(CQVTagsNarrowing, KindsAndClasses)
{
    const wchar_t* lines[] = {
        L"Run\ta.cpp\t1;\"\tf\tclass:ns::Foo",  L"Run\tb.cpp\t2;\"\tp\tclass:FooBar", L"Run\tc.cpp\t3;\"\tf\tclass:Bar",
        L"Run\td.c\t4;\"\tf",                   L"Run\te.cpp\t5;\"\tF\tstruct:Foo",   L"Run\tf.cpp\t6;\"\tc\tfoo:class:Foo",
    };
    auto make = [&](GapBufferObj<CQVTagsItem>& list) {
        for (const wchar_t* line : lines)
            list.Append(new CQVTagsItem(L"C:", 2, line, static_cast<int32_t>(std::wcslen(line))));
    };
    auto files = [](const GapBuffer<CQVTagsItem*>& list) {
        std::wstring text;
        for (uint32_t i = 0; i < list.GetSize(); ++i)
            text += list[i]->GetField(1).GetString()[0];
        return text;
    };
    struct Case {
        const wchar_t* kind;  // null: class narrowing
        const wchar_t* className;
        bool has;
        const wchar_t* kept;
    } cases[] = {
        {L"f", nullptr, true, L"acde"},    {L"F", nullptr, true, L"acde"},  {L"p", nullptr, true, L"b"},
        {L"s", nullptr, false, L""},       {nullptr, L"Foo", true, L"abdef"},  // substring: FooBar, ns::Foo, foo:class:Foo
        {nullptr, L"Bar", true, L"bcde"},  {nullptr, L"Zed", false, L"de"}, {nullptr, nullptr, false, L"de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind ? "kind " : "class ") << (c.kind ? c.kind : c.className ? c.className : L"null"));
        GapBufferObj<CQVTagsItem> list;
        make(list);
        if (c.kind) {
            EXPECT_EQ(TagsHasKind(list, c.kind), c.has);
            TagsKeepKind(list, c.kind);
        } else {
            EXPECT_EQ(TagsHasClass(list, c.className), c.has);
            TagsKeepClass(list, c.className);
        }
        EXPECT_EQ(files(list), c.kept);
    }
}

TEST(CQVTagsManager, FindTagCountsTheLevelsUp)
{
    ScratchFolder dir;
    const std::wstring a = Folder(dir) + L"\\a";
    const std::wstring b = a + L"\\b";
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    const std::wstring doc = b + L"\\x.c";
    CQVTagsManager* manager = CQVTagsManager::GetInstance();
    GapBufferObj<CQVTagsItem> list;
    EXPECT_EQ(manager->FindTag(doc, L"add", list), 1);
    EXPECT_EQ(list.GetSize(), 0u);

    WriteTags(a, "add\tb\\x.c\t7;\"\tf\r\nadd\ty.c\t2;\"\tf\r\n", 1);
    EXPECT_EQ(manager->FindTag(doc, L"add", list), 0);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0]->GetDepth(), 2);
    EXPECT_EQ(list[0]->GetRelativePath(), L"..\\..\\b\\x.c");
    EXPECT_EQ(list[1]->GetFilePath(), a + L"\\y.c");
    // A name no tag has: a tag file, no candidates.
    GapBufferObj<CQVTagsItem> none;
    EXPECT_EQ(manager->FindTag(doc, L"nothing", none), 0);
    EXPECT_EQ(none.GetSize(), 0u);

    // The nearer file wins, one level up.
    WriteTags(b, "add\tx.c\t9;\"\tf\r\n", 1);
    GapBufferObj<CQVTagsItem> nearer;
    EXPECT_EQ(manager->FindTag(doc, L"add", nearer), 0);
    ASSERT_EQ(nearer.GetSize(), 1u);
    EXPECT_EQ(nearer[0]->GetRelativePath(), L"..\\x.c");
    EXPECT_EQ(nearer[0]->GetLineNumber(), 9);

    // The copies outlive a reload and the file's removal.
    ASSERT_TRUE(DeleteFileW((b + L"\\tags").c_str()));
    ASSERT_TRUE(DeleteFileW((a + L"\\tags").c_str()));
    GapBufferObj<CQVTagsItem> gone;
    EXPECT_EQ(manager->FindTag(doc, L"add", gone), 1);
    EXPECT_EQ(nearer[0]->GetFilePath(), b + L"\\x.c");

    CQVKeywordTable words;
    EXPECT_FALSE(manager->CollectWords(doc, L"point", QV_TAGS_GROUP_MEMBER, words));
    WriteTags(a, kRealTags, 2);
    EXPECT_FALSE(manager->CollectWords(doc, L"point", 0, words));
    EXPECT_TRUE(manager->CollectWords(doc, L"point", QV_TAGS_GROUP_MEMBER, words));
}

TEST(CQVTags, GivesTheLinesOfOneFile)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    WriteTags(folder, std::string(kRealTags) +
                          "noFields\r\n"
                          "\r\n"
                          "noAddress\ta.cpp\r\n"
                          "badAddress\tA.CPP\tx;\"\tf\r\n"
                          "huge\ta.cpp\t99999999999;\"\tf\r\n");
    CQVTags tags;
    ASSERT_TRUE(tags.Load(folder));
    EXPECT_EQ(tags.GetCount(), 16u);  // no pseudo-tags, no empty line
    GapBufferObj<CQVTagsItem> items;
    AllItems(tags, items);
    ASSERT_EQ(items.GetSize(), 16u);
    EXPECT_EQ(items[0]->GetFilePath(), folder + L"\\a.cpp");
    EXPECT_EQ(items[0]->GetLineNumber(), 10);

    const std::vector<int32_t> a = {0, 0, 1, 2, 4, 5, 7, 9, 10, INT32_MAX};
    EXPECT_EQ(Lines(tags, folder + L"\\a.cpp"), a);
    // Names compare ignoring case; the folder part of the path too.
    const std::vector<int32_t> b = {1, 1, 1, 2, 3};
    EXPECT_EQ(Lines(tags, folder + L"\\SUB\\B.c"), b);
    std::wstring upper = folder;
    CharUpperW(upper.data());
    EXPECT_EQ(Lines(tags, upper + L"\\sub\\b.c"), b);
    EXPECT_TRUE(Lines(tags, folder + L"\\b.c").empty());
    EXPECT_TRUE(Lines(tags, folder + L"x\\a.cpp").empty());
    // What the caller had is sorted in with the rest.
    std::vector<int32_t> mixed = {8};
    EXPECT_EQ(tags.GetFileLines(folder + L"\\sub\\b.c", mixed), 6);
    EXPECT_EQ(mixed, (std::vector<int32_t>{1, 1, 1, 2, 3, 8}));
}

TEST(CQVTags, RefusesMissingAndOversizedFiles)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    CQVTags tags;
    EXPECT_FALSE(tags.Load(folder));
    EXPECT_FALSE(tags.IsTooLarge());
    WriteTags(folder, kRealTags);
    EXPECT_FALSE(tags.Load(folder, sizeof kRealTags / 2));
    EXPECT_TRUE(tags.IsTooLarge());
    EXPECT_EQ(tags.GetCount(), 0u);
    EXPECT_TRUE(tags.Load(folder, sizeof kRealTags));
    EXPECT_FALSE(tags.IsTooLarge());
    EXPECT_EQ(tags.GetCount(), 12u);
    // A file that is all pseudo-tags loads as tags without items.
    WriteTags(folder, "!_TAG_FILE_FORMAT\t2\t//\r\n");
    EXPECT_TRUE(tags.Load(folder));
    EXPECT_EQ(tags.GetCount(), 0u);
}

// A name on every line: the tag jump gathers copies up to its cap, not one for every line.
TEST(CQVTags, CandidatesStopAtTheCap)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    std::string bytes;
    for (uint32_t i = 0; i < CQVTags::kMaxCandidates + 5; ++i)
        bytes += "a\n";
    WriteTags(folder, bytes);
    CQVTags tags;
    ASSERT_TRUE(tags.Load(folder));
    EXPECT_EQ(tags.GetCount(), CQVTags::kMaxCandidates + 5);
    GapBufferObj<CQVTagsItem> found;
    EXPECT_TRUE(tags.FindByName(L"a", 1, found, 1));
    EXPECT_EQ(found.GetSize(), CQVTags::kMaxCandidates);
}

// Any folder the user opens may hold a planted "tags" file: reading one costs at most four times
// its size, whatever its lines are like. Each file is read by a program of its own, whose working
// set (the mapped file's pages as well as its own memory) no earlier work has raised.
TEST(CQVTags, HostileFilesCostAtMostFourTimesTheirSize)
{
    constexpr size_t kBytes = 8u << 20;
    auto repeat = [](const std::string& piece) {
        std::string bytes;
        bytes.reserve(kBytes + piece.size());
        while (bytes.size() < kBytes)
            bytes += piece;
        return bytes;
    };
    std::string scopes;
    for (int i = 0; scopes.size() < kBytes; ++i)
        scopes += "x\tf\t1\tm\tclass:S" + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one-character lines", repeat("a\n")},
        {"empty names, CR line ends", repeat("\t\r")},
        {"many fields", repeat("n\tf.c\t1;\"\tf\tclass:C" + std::string(2000, '\t') + "\r\n")},
        {"very long lines", repeat(std::string(1u << 20, 'w') + "\n")},
        {"a scope of its own on each line", scopes},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        WriteTags(Folder(dir), c.bytes);
        const DWORD kib = RunStandIn(L"TagsLoadStandin.exe", L"\"" + Folder(dir) + L"\"");
        ASSERT_NE(kib, ~0u) << c.what << ": not read";
        EXPECT_LE(uint64_t(kib) * 1024, 4 * uint64_t(c.bytes.size()))
            << c.what << ": " << kib / 1024.0 << " MB for a file of " << c.bytes.size() / 1048576.0 << " MB";
    }
}

TEST(CQVTagsManager, NearestFileWinsAndFollowsChanges)
{
    ScratchFolder dir;
    const std::wstring top = Folder(dir);
    const std::wstring sub = top + L"\\sub";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    const std::wstring doc = sub + L"\\b.c";
    CQVTagsManager* manager = CQVTagsManager::GetInstance();
    std::vector<int32_t> lines;
    EXPECT_FALSE(manager->GetFileLines(doc, lines));

    WriteTags(top, kRealTags, 1);
    ASSERT_TRUE(manager->GetFileLines(doc, lines));
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 1, 1, 2, 3}));
    WriteTags(sub, "nearer\tb.c\t42;\"\tf\r\n", 1);
    const std::shared_ptr<const CQVTags> nearest = manager->GetTags(doc);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->GetFolder(), sub);
    EXPECT_EQ(Lines(*nearest, doc), std::vector<int32_t>{42});
    // The same file unchanged: the same object.
    EXPECT_EQ(manager->GetTags(doc), nearest);

    // Rewritten: read again; the copy a reader still holds stays as it was.
    WriteTags(sub, "nearer\tb.c\t43;\"\tf\r\n", 2);
    const std::shared_ptr<const CQVTags> again = manager->GetTags(doc);
    ASSERT_TRUE(again);
    EXPECT_EQ(Lines(*again, doc), std::vector<int32_t>{43});
    EXPECT_EQ(Lines(*nearest, doc), std::vector<int32_t>{42});

    // Gone: the next folder up answers, then nobody.
    ASSERT_TRUE(DeleteFileW((sub + L"\\tags").c_str()));
    lines.clear();
    ASSERT_TRUE(manager->GetFileLines(doc, lines));
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 1, 1, 2, 3}));
    ASSERT_TRUE(DeleteFileW((top + L"\\tags").c_str()));
    EXPECT_EQ(manager->GetTags(doc), nullptr);
}

// Outline builders read while another thread's request reloads the file: every answer is one of
// the file's versions, and nothing read is freed under a reader.
TEST(CQVTagsManager, ReadersAndReloadsOnSeveralThreads)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    const std::wstring doc = folder + L"\\a.cpp";
    WriteTags(folder, kRealTags, 1);
    CQVTagsManager* manager = CQVTagsManager::GetInstance();
    const std::vector<int32_t> first = {1, 2, 4, 5, 7, 9, 10}, second = {3};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, reads{0};
    auto reader = [&] {
        while (!done) {
            std::vector<int32_t> lines;
            if (manager->GetFileLines(doc, lines) && lines != first && lines != second)
                ++wrong;
            ++reads;
        }
    };
    std::thread a(reader), b(reader);
    for (int round = 0; round < 40; ++round) {
        // Written beside and moved in, as ctags's file appears whole to a reader.
        const std::string bytes = round % 2 ? std::string(kRealTags) : "only\ta.cpp\t3;\"\tf\r\n";
        ASSERT_TRUE(WriteFileBytes(folder + L"\\tags.new", bytes.data(), bytes.size()));
        // A reader may hold the old file open for a moment.
        bool moved = false;
        for (int tries = 0; tries < 2000 && !moved; ++tries) {
            moved = MoveFileExW((folder + L"\\tags.new").c_str(), (folder + L"\\tags").c_str(),
                                MOVEFILE_REPLACE_EXISTING) != FALSE;
            if (!moved)
                Sleep(1);
        }
        ASSERT_TRUE(moved);
        SYSTEMTIME st{2024, 5, 0, 1, 11, static_cast<WORD>(round), 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        HANDLE file = CreateFileW((folder + L"\\tags").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            SetFileTime(file, nullptr, nullptr, &ft);
            CloseHandle(file);
        }
        manager->GetTags(doc);
    }
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

// Mutated copies of a real tag file (bytes flipped, runs cut, pieces put in: huge numbers, NUL
// bytes, byte order marks, lines longer than the reader's line buffer) load without harm.
TEST(CQVTagsFuzz, MutatedRealFilesLoadSafely)
{
    ScratchFolder dir;
    const std::wstring folder = Folder(dir);
    unsigned seed = 20261215;
    auto pick = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 16) % n);
    };
    const std::string pieces[] = {"\t", "\r\n", "\n", "\r", "!", ";\"", "99999999999", "-5", std::string(1, '\0'),
                                  "\xFF\xFE", "\xEF\xBB\xBF", "\xE6\x97\xA5", "\x82\xA0", "class:", "..\\",
                                  std::string(110000, 'w')};
    const DWORD start = GetTickCount();
    for (int round = 0; round < 400 && GetTickCount() - start < 20000; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = kRealTags;
        for (size_t edits = 1 + pick(6); edits-- > 0 && !bytes.empty();) {
            const size_t at = pick(bytes.size());
            switch (pick(4)) {
            case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8))); break;
            case 1: bytes.erase(at, pick(60)); break;
            case 2: bytes.insert(at, pieces[pick(std::size(pieces))]); break;
            default: bytes.insert(at, bytes.substr(at, pick(200))); break;
            }
        }
        WriteTags(folder, bytes);
        CQVTags tags;
        ASSERT_TRUE(tags.Load(folder));
        // Never more items than lines, long lines aside.
        EXPECT_LE(tags.GetCount(), bytes.size() / 2 + 1);
        std::vector<int32_t> lines;
        const int32_t count = tags.GetFileLines(folder + L"\\a.cpp", lines);
        EXPECT_EQ(static_cast<size_t>(count), lines.size());
        EXPECT_LE(lines.size(), tags.GetCount());
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
        EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](int32_t n) { return n >= 0; }));
        // Every item is in exactly one kind group.
        size_t items = 0, grouped = 0;
        tags.ForEachLine([&](const CQVTagLine& line) {
            ++items;
            EXPECT_GE(line.GetLineNumber(), 0);
            std::wstring_view scope;
            if (line.GetScope(scope) == S_OK) {
                EXPECT_FALSE(scope.empty());
            }
            const QV_TAGS_GROUP group = line.GetGroup();
            grouped += group == QV_TAGS_GROUP_FUNCTION || group == QV_TAGS_GROUP_MEMBER || group == QV_TAGS_GROUP_OTHER;
            return true;
        });
        EXPECT_EQ(items, tags.GetCount());
        EXPECT_EQ(grouped, items);
        GapBufferObj<CQVTagsItem> found;
        tags.FindByName(L"Size", 4, found, 1);
        for (uint32_t i = 0; i < found.GetSize(); ++i)
            EXPECT_TRUE(found[i]->IsName(L"Size", 4));
    }
}
