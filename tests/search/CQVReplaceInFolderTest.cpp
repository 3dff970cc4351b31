// Replace in folders on fixture trees: the bytes after a replace in every code, mark and line-end
// kind; files that must stay byte for byte as they were (no match, read-only, locked, binary,
// written by another program meanwhile, open in a window, stopped half-way, no room for the new
// file); the report; and the rules of one line's replace.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>
#include "base/Utility.h"
#include "search/CQVFileReplace.h"
#include "search/CQVReplaceInFolderThread.h"
#include "search/FolderWalk.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/search/DecodedText.h"
#include "tests/search/LineEndPatternCases.h"
#include "tests/support/StandIn.h"
#include "tests/support/UnderlyingLinks.h"
#include "text/CQVLine.h"
#include "text/TextFileR.h"

namespace replace_in_folder_test {

std::string Encode(UINT codePage, const std::wstring& text)
{
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

enum Code { kSjis, kUtf8, kUtf8Bom, kUtf16LeBom, kUtf16BeBom, kEucJp };

std::string EncodeIn(Code code, const std::wstring& text)
{
    switch (code) {
    case kSjis:
        return Encode(932, text);
    case kUtf8:
        return Encode(CP_UTF8, text);
    case kUtf8Bom:
        return "\xEF\xBB\xBF" + Encode(CP_UTF8, text);
    case kUtf16LeBom:
        return Utf16(L"\xFEFF" + text, false);
    case kUtf16BeBom:
        return Utf16(L"\xFEFF" + text, true);
    default:
        return Encode(20932, text);
    }
}

FILETIME WriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return CompareFileTime(&a, &b) == 0;
}

// An old time, so that a rewrite shows in the file's time whatever the clock's resolution.
void MakeOld(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME old{0x10000000, 0x01D00000};
    SetFileTime(file, nullptr, nullptr, &old);
    CloseHandle(file);
}

bool HasTempFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"vmo*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// The result document's text as the worker hands it over.
struct TextOutput : IQVFindInFolderOutput {
    std::mutex lock;
    std::wstring text;
    bool finished = false, cancelled = false;
    void Append(const std::wstring& more) override
    {
        std::lock_guard<std::mutex> guard(lock);
        text += more;
    }
    void OnJobFinished(bool wasCancelled) override
    {
        finished = true;
        cancelled = wasCancelled;
    }
    std::vector<std::wstring> Lines()
    {
        std::vector<std::wstring> lines;
        for (size_t from = 0; from < text.size();) {
            const size_t end = text.find(L"\r\n", from);
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }
};

// Windows that have documents open, as a frame would answer for them.
struct FakeDocuments : IQVReplaceDocuments {
    std::map<std::wstring, QV_DOCUMENT_REPLACE_RESULT> open;  // by path
    std::vector<std::wstring> asked;
    QV_DOCUMENT_REPLACE_RESULT ReplaceInOpenFile(const std::wstring& path, const QV_REPLACE_SPEC&,
                                                 const std::function<bool()>&) override
    {
        asked.push_back(path);
        auto it = open.find(path);
        return it == open.end() ? QV_DOCUMENT_REPLACE_RESULT() : it->second;
    }
    std::vector<HWND> GetDocumentWindows(bool) override { return {}; }
    QV_DOCUMENT_REPLACE_RESULT ReplaceInWindow(HWND, const QV_REPLACE_SPEC&, const std::function<bool()>&) override
    {
        return {};
    }
};

class ReplaceInFolderTest : public ::testing::Test {
protected:
    QV_FIND_IN_FOLDER_REQUEST Request(const std::wstring& text, const std::wstring& replacement)
    {
        QV_FIND_IN_FOLDER_REQUEST r;
        r.job = QV_GREP_REPLACE_FOLDER;
        r.condition.Text = text;
        r.condition.Folder = Root();
        r.condition.FileTypes = L"*.txt";
        r.condition.SubFolder = 1;
        r.replacement = replacement;
        r.output = output;
        r.documents = documents;
        return r;
    }
    std::wstring Root() const { return folder.Path().substr(0, folder.Path().size() - 1); }
    void Put(const std::wstring& name, const std::string& bytes)
    {
        ASSERT_TRUE(WriteBytes(folder / name, bytes));
        MakeOld(folder / name);
    }
    // The line of the report that names the file, from its ": " on.
    std::wstring ReasonFor(const std::wstring& name)
    {
        const std::wstring prefix = folder / name + L": ";
        for (const std::wstring& line : output->Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
        return L"<not reported>";
    }

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    std::shared_ptr<TextOutput> output = std::make_shared<TextOutput>();
    std::shared_ptr<FakeDocuments> documents = std::make_shared<FakeDocuments>();
};

TEST_F(ReplaceInFolderTest, EveryCodeMarkAndLineEndIsKeptAndOnlyTheMatchesChange)
{
    const Code codes[] = {kSjis, kUtf8, kUtf8Bom, kUtf16LeBom, kUtf16BeBom, kEucJp};
    const wchar_t* const ends[] = {L"\r\n", L"\n", L"\r"};
    int file = 0;
    std::vector<std::pair<std::wstring, std::string>> expected;
    for (Code code : codes) {
        for (const wchar_t* end : ends) {
            for (bool finalEnd : {true, false}) {
                const std::wstring e = end;
                const std::wstring tail = finalEnd ? e : L"";
                const std::wstring before = L"日本語 foo bar" + e + L"テキスト" + e + L"foo と foo" + tail;
                const std::wstring after = L"日本語 置換後 bar" + e + L"テキスト" + e + L"置換後 と 置換後" + tail;
                const std::wstring name = L"f" + std::to_wstring(file++) + L".txt";
                Put(name, EncodeIn(code, before));
                expected.emplace_back(name, EncodeIn(code, after));
            }
        }
    }
    CreateDirectoryW((folder / L"sub").c_str(), nullptr);
    Put(L"sub\\same.txt", EncodeIn(kSjis, L"日本語のテキスト\r\n"));
    Put(L"other.ini", EncodeIn(kSjis, L"foo\r\n"));
    const FILETIME untouched = WriteTime(folder / L"sub\\same.txt");

    CQVFindInFolderThread worker;
    worker.Run(Request(L"foo", L"置換後"));

    for (const auto& [name, bytes] : expected) {
        EXPECT_EQ(ReadBytes(folder / name), bytes) << name;
        EXPECT_EQ(ReasonFor(name), L"<not reported>") << name;
    }
    EXPECT_EQ(ReadBytes(folder / L"sub\\same.txt"), EncodeIn(kSjis, L"日本語のテキスト\r\n"));
    EXPECT_TRUE(SameTime(WriteTime(folder / L"sub\\same.txt"), untouched));
    EXPECT_EQ(ReadBytes(folder / L"other.ini"), EncodeIn(kSjis, L"foo\r\n"));
    EXPECT_FALSE(HasTempFiles(folder.Path()));
    EXPECT_EQ(worker.GetCounts().hits, 3 * file);
    EXPECT_EQ(worker.GetCounts().matchedFiles, file);
    EXPECT_EQ(worker.GetCounts().searchedFiles, file + 1);
}

// An emptied line between lone line ends of the two kinds: the file must read back with the
// line still there, not with its line end paired with the one before it.
TEST_F(ReplaceInFolderTest, AnEmptiedLineBetweenLoneLineEndsStaysALine)
{
    const struct {
        const char* before;
        const wchar_t* pattern;
        int32_t regex;
        const char* after;
    } cases[] = {
        {"a\rX\nb", L"X", 0, "a\r\r\nb"},
        {"a\nX\rb", L"X", 0, "a\n\n\rb"},
        {"a\nX\r\nb", L"X", 0, "a\n\n\rb"},
        {"a\rX\n\rb", L"X", 0, "a\r\r\nb"},
        // A match that takes its line end in leaves the next, empty line after the CR.
        {"a\rX\n\nb", L"X\\n", 1, "a\r\r\nb"},
        // Lines that were apart already stay as they were.
        {"a\r\nX\r\nb", L"X", 0, "a\r\n\r\nb"},
        {"a\rX\rb", L"X", 0, "a\r\rb"},
    };
    int file = 0;
    for (const auto& c : cases) {
        const std::wstring name = L"e" + std::to_wstring(file++) + L".txt";
        Put(name, c.before);
        CQVFindInFolderThread worker;
        auto request = Request(c.pattern, L"");
        request.condition.Regexp = c.regex;
        request.condition.FileTypes = name;
        worker.Run(request);
        EXPECT_EQ(ReadBytes(folder / name), c.after) << c.before;
    }
}

TEST_F(ReplaceInFolderTest, TheReportNamesEveryChangedLineAndEveryFileLeftAsItWas)
{
    const std::string binary = std::string("MZ\x90\0\x03\0\0\0foo\0\0\xFF\xFF", 16);
    Put(L"a.txt", "foo bar\r\nbar\r\n");
    Put(L"b.txt", "bar\r\n");
    Put(L"hidden.txt", "foo\n");
    SetFileAttributesW((folder / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Put(L"readonly.txt", "foo\r\n");
    SetFileAttributesW((folder / L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Put(L"binary.txt", binary);
    Put(L"locked.txt", "foo\r\n");
    Put(L"open.txt", "foo\r\n");
    HANDLE locked = CreateFileW((folder / L"locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    QV_DOCUMENT_REPLACE_RESULT inWindow;
    inWindow.outcome = QV_DOCUMENT_REPLACE_RESULT::Replaced;
    inWindow.name = folder / L"open.txt";
    inWindow.count = 1;
    inWindow.lines = {{1, L"baz"}};
    documents->open[folder / L"open.txt"] = inWindow;

    CQVFindInFolderThread worker;
    worker.Run(Request(L"foo", L"baz"));
    CloseHandle(locked);

    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "baz bar\r\nbar\r\n");
    EXPECT_EQ(ReadBytes(folder / L"hidden.txt"), "baz\n");
    EXPECT_TRUE(GetFileAttributesW((folder / L"hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(ReadBytes(folder / L"readonly.txt"), "foo\r\n");
    EXPECT_EQ(ReadBytes(folder / L"binary.txt"), binary);
    EXPECT_EQ(ReadBytes(folder / L"locked.txt"), "foo\r\n");
    EXPECT_EQ(ReadBytes(folder / L"open.txt"), "foo\r\n");
    EXPECT_FALSE(HasTempFiles(folder.Path()));

    const std::vector<std::wstring> lines = output->Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), L"すべて置換 \"foo\", \"baz\", \"" + Root() + L"\", \"*.txt\"");
    auto has = [&](const std::wstring& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has(folder / L"a.txt" + L"(1):baz bar"));
    EXPECT_TRUE(has(folder / L"hidden.txt" + L"(1):baz"));
    EXPECT_TRUE(has(folder / L"open.txt" + L"(1):baz"));
    EXPECT_EQ(ReasonFor(L"open.txt"), L"開いているドキュメントを置換しました (保存されていません)。");
    EXPECT_NE(ReasonFor(L"readonly.txt").find(L"読み取り専用"), std::wstring::npos);
    EXPECT_NE(ReasonFor(L"binary.txt").find(L"バイナリ"), std::wstring::npos);
    EXPECT_NE(ReasonFor(L"locked.txt").find(L"置き換えられません"), std::wstring::npos);
    EXPECT_EQ(ReasonFor(L"b.txt"), L"<not reported>");
    EXPECT_TRUE(has(L"  置換されたアイテム総数: 3  置換されたファイル数: 3  検索ファイル総数: 7"));
    EXPECT_TRUE(has(L"  置換して保存されていないドキュメント: 1"));
    EXPECT_TRUE(output->finished);
    EXPECT_FALSE(output->cancelled);
    // Every file is asked for a window's document before its bytes are looked at, whatever they
    // hold; a file about to change is asked once more just before.
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"hidden.txt", L"readonly.txt", L"binary.txt", L"locked.txt", L"open.txt"})
        EXPECT_NE(std::find(documents->asked.begin(), documents->asked.end(), folder / name), documents->asked.end()) << name;
    SetFileAttributesW((folder / L"readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Files are replaced on several threads at once, yet the report reads as the walk met them: each
// changed file's lines together, files and folders in walk order, the counts whole.
TEST_F(ReplaceInFolderTest, ManyFilesAreReportedInTheOrderOfTheWalk)
{
    for (const wchar_t* sub : {L"one", L"two", L"three"}) {
        ASSERT_TRUE(CreateDirectoryW((folder / sub).c_str(), nullptr));
        for (int i = 0; i < 15; ++i) {
            std::string bytes;
            for (int line = 0; line < 6; ++line)
                bytes += (i % 3 == 0 && line == i % 5) || (i % 3 == 1 && line == 5) ? "foo foo\r\n" : "bar\r\n";
            Put(std::wstring(sub) + L"\\f" + std::to_wstring(i) + L".txt", bytes);
        }
    }
    // The walk's own order, and the report each file should give in it.
    struct Walk : IQVFolderVisitor {
        std::vector<std::wstring> expected;
        void OnFile(const std::wstring& path, const std::wstring& name) override
        {
            const int i = std::stoi(name.substr(1));
            if (i % 3 != 2)
                expected.push_back(path + L"(" + std::to_wstring(i % 3 == 0 ? i % 5 + 1 : 6) + L"):baz baz");
        }
    } walk;
    WalkFolderTree(Root(), true, CQVFolderFilter(L"*.txt", L""), walk);
    ASSERT_EQ(walk.expected.size(), 30u);

    CQVFindInFolderThread worker;
    worker.Run(Request(L"foo", L"baz"));
    std::vector<std::wstring> reported;
    for (const std::wstring& line : output->Lines())
        if (line.find(L"):") != std::wstring::npos)
            reported.push_back(line);
    EXPECT_EQ(reported, walk.expected);
    EXPECT_EQ(worker.GetCounts().hits, 60);
    EXPECT_EQ(worker.GetCounts().matchedFiles, 30);
    EXPECT_EQ(worker.GetCounts().searchedFiles, 45);
    EXPECT_FALSE(HasTempFiles(folder.Path()));
}

// A link to a file may lead out of the tree: it is named in the report and its target left alone.
TEST_F(ReplaceInFolderTest, ALinkToAFileIsNotFollowed)
{
    ScratchFolder outside;
    ASSERT_TRUE(WriteBytes(outside / L"far.txt", "foo\r\n"));
    Put(L"a.txt", "foo\r\n");
    const bool made = CreateSymbolicLinkW((folder / L"link.txt").c_str(), (outside / L"far.txt").c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != FALSE;
    const DWORD attributes = GetFileAttributesW((folder / L"link.txt").c_str());
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        GTEST_SKIP() << "no symbolic links to files here";
    CQVFindInFolderThread worker;
    worker.Run(Request(L"foo", L"baz"));
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "baz\r\n");
    EXPECT_EQ(ReadBytes(outside / L"far.txt"), "foo\r\n");
    EXPECT_NE(ReasonFor(L"link.txt").find(L"リンク"), std::wstring::npos);
    EXPECT_EQ(worker.GetCounts().searchedFiles, 1);
}

// A file with a second name in the folder and a third outside it is written in place and once:
// every name shows the new text, and the name the walk meets second says that the file was
// taken under another. A file a reader holds without sharing writes is left as it was.
TEST_F(ReplaceInFolderTest, AFileWithSeveralNamesIsReplacedOnceUnderEveryName)
{
    const UnderlyingLinks underlying;
    const auto secondName = [&](const std::wstring& name, const std::wstring& file) {
        return CreateHardLinkW(name.c_str(), file.c_str(), nullptr) || underlying.Make(name, file, false);
    };
    ScratchFolder outside;
    host.settingsFolder = outside / L"settings\\";
    const struct {
        const char* what;
        bool held;
        std::string after;
        const wchar_t* firstReason;  // what the name taken first says
    } cases[] = {
        {"free", false, "foofoo\r\n", L"<not reported>"},
        {"held by a reader", true, "foo\r\n", L"置き換えられません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW((folder / L"b.txt").c_str());
        DeleteFileW((outside / L"c.txt").c_str());
        Put(L"a.txt", "foo\r\n");
        ASSERT_TRUE(secondName(folder / L"b.txt", folder / L"a.txt"));
        ASSERT_TRUE(secondName(outside / L"c.txt", folder / L"a.txt"));
        HANDLE held = c.held ? CreateFileW((outside / L"c.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr)
                             : INVALID_HANDLE_VALUE;
        output = std::make_shared<TextOutput>();
        CQVFindInFolderThread worker;
        worker.Run(Request(L"foo", L"foofoo"));
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);

        for (const std::wstring& name : {folder / L"a.txt", folder / L"b.txt", outside / L"c.txt"})
            EXPECT_EQ(ReadBytes(name), c.after);
        std::wstring first = ReasonFor(L"a.txt"), second = ReasonFor(L"b.txt");
        if (first.find(L"別の名前") != std::wstring::npos)
            std::swap(first, second);
        EXPECT_NE(second.find(L"別の名前"), std::wstring::npos) << second;
        if (c.held)
            EXPECT_NE(first.find(c.firstReason), std::wstring::npos) << first;
        else
            EXPECT_EQ(first, c.firstReason);
        EXPECT_FALSE(HasTempFiles(folder.Path()));
        WIN32_FIND_DATAW data;
        HANDLE left = FindFirstFileW((outside / L"settings\\Temp\\vmo*").c_str(), &data);
        EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "left: " << (left != INVALID_HANDLE_VALUE ? data.cFileName : L"");
        if (left != INVALID_HANDLE_VALUE)
            FindClose(left);
    }
}

TEST(FullFolderPathTest, EveryWayOfTypingAFolderGivesOneName)
{
    ScratchFolder folder;
    const std::wstring root = folder.Path().substr(0, folder.Path().size() - 1);
    const std::wstring deep = folder / L"Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    const DWORD shortLength = GetShortPathNameW(deep.c_str(), shortName, MAX_PATH);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));
    const struct {
        std::wstring typed;
        std::wstring full;
    } cases[] = {
        {deep, deep},
        {deep + L"\\", deep},
        {deep + L"\\..\\Long Folder Name\\.", deep},
        {L".", deep},
        {L"..", root},
        {std::wstring(shortName, shortLength), deep},
        {L"C:\\", L"C:\\"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFullFolderPath(c.typed), c.full) << c.typed;
    SetCurrentDirectoryW(current);
}

TEST_F(ReplaceInFolderTest, AFileAnotherProgramWroteMeanwhileIsRefused)
{
    Put(L"a.txt", "foo\r\nfoo\r\n");
    QV_REPLACE_SPEC spec;
    spec.condition.Text = L"foo";
    spec.replacement = L"baz";
    int asked = 0;
    // The question between lines is the moment: the other program writes while the new file is
    // made. The file is open for reading meanwhile, so it writes in place, as a program may.
    bool wrote = false;
    CQVFileReplace replace(spec, [&] {
        if (++asked == 3) {
            HANDLE file = CreateFileW((folder / L"a.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
            DWORD written = 0;
            wrote = WriteFile(file, "fo0", 3, &written, nullptr) && written == 3;
            FILETIME later{0x20000000, 0x01D10000};
            wrote = wrote && SetFileTime(file, nullptr, nullptr, &later);
            CloseHandle(file);
        }
        return false;
    }, documents.get());
    const QV_FILE_REPLACE_RESULT r = replace.ReplaceInFile(folder / L"a.txt");
    ASSERT_TRUE(wrote);
    EXPECT_EQ(r.outcome, QV_FILE_REPLACE_RESULT::Skipped);
    EXPECT_NE(r.reason.find(L"他のプログラム"), std::wstring::npos);
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "fo0\r\nfoo\r\n");
    EXPECT_FALSE(HasTempFiles(folder.Path()));
}

// A host that has no room for new files in the folder.
struct FullDiskHost : FakeDocumentHost {
    bool CreateTempFile(const std::wstring&, const wchar_t*, std::wstring*) override
    {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
};

TEST_F(ReplaceInFolderTest, NoRoomForTheNewFileLeavesTheOldOneAndSaysSo)
{
    FullDiskHost full;
    HostScope fullScope(&full);
    Put(L"a.txt", "foo\r\n");
    CQVFindInFolderThread worker;
    worker.Run(Request(L"foo", L"baz"));
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "foo\r\n");
    EXPECT_NE(ReasonFor(L"a.txt").find(L"一時ファイル"), std::wstring::npos);
}

TEST_F(ReplaceInFolderTest, StoppingHalfWayLeavesEveryFileOldOrNew)
{
    for (int stopAt : {1, 7, 40, 90}) {
        for (int i = 0; i < 20; ++i)
            Put(L"f" + std::to_wstring(i) + L".txt", std::string(2000, 'x') + "\r\nfoo\r\n" + std::string(2000, 'y'));
        auto request = Request(L"foo", L"bar");
        request.output = output = std::make_shared<TextOutput>();
        int asked = 0;
        CQVReplaceInFolderThread job([&] { return ++asked >= stopAt; });
        job.Run(request);
        int changed = 0;
        for (int i = 0; i < 20; ++i) {
            const std::string bytes = ReadBytes(folder / (L"f" + std::to_wstring(i) + L".txt"));
            const std::string middle = bytes.substr(2000, 7);
            EXPECT_TRUE(middle == "\r\nfoo\r\n" || middle == "\r\nbar\r\n") << stopAt << " " << i;
            EXPECT_EQ(bytes.size(), 4007u);
            changed += middle == "\r\nbar\r\n";
        }
        EXPECT_EQ(changed, job.GetCounts().matchedFiles) << stopAt;
        EXPECT_LT(changed, 20) << stopAt;
        EXPECT_TRUE(output->cancelled);
        EXPECT_EQ(output->Lines().back(), L"  置換が処理中に中止されました。");
        EXPECT_FALSE(HasTempFiles(folder.Path()));
    }
}

// A file changes as the same text in a window changes under replace all.
TEST_F(ReplaceInFolderTest, PatternsNamingLineEndsChangeAFileAsTheyChangeADocument)
{
    int file = 0;
    for (const auto& c : kLineEndPatternCases) {
        const std::wstring name = L"l" + std::to_wstring(file++) + L".txt";
        std::string bytes, after;
        for (const wchar_t* p = c.text; *p; ++p)
            bytes += static_cast<char>(*p);
        for (const wchar_t* p = c.after; *p; ++p)
            after += static_cast<char>(*p);
        Put(name, bytes.c_str());
        CQVFindInFolderThread worker;
        auto request = Request(c.pattern, c.replacement);
        request.condition.Regexp = 1;
        request.condition.FileTypes = name;
        worker.Run(request);
        EXPECT_EQ(ReadBytes(folder / name), after) << c.what;
    }
}

TEST(FileReplaceLineTest, OneLinesMatchesAreReplacedAsTheSearchSeesThem)
{
    const struct {
        const wchar_t* text;
        const wchar_t* eol;
        const wchar_t* pattern;
        const wchar_t* replacement;
        int32_t regex, wholeWord;
        const wchar_t* expected;
        int32_t count;
    } cases[] = {
        {L"foo foo foo", L"\r\n", L"foo", L"x", 0, 0, L"x x x\r\n", 3},
        {L"a=b", L"\n", L"(\\w+)=(\\w+)", L"$2=$1", 1, 0, L"b=a\n", 1},
        // Whole words: the expansion is that of the match that stands as a word.
        {L"foox foo", L"\r\n", L"fo+", L"[$0]", 1, 1, L"foox [foo]\r\n", 1},
        // Empty matches move on, one at each place, and none after the line end.
        {L"ab", L"\r\n", L"x*", L"-", 1, 0, L"-a-b-\r\n", 3},
        {L"ab", L"", L"x*", L"-", 1, 0, L"-a-b-", 3},
        {L"ab", L"\n", L"^", L">", 1, 0, L">ab\n", 1},
        // A match that reaches into the line end takes it whole: no CR is left alone.
        {L"foo", L"\r\n", L"o\\r", L"0", 1, 0, L"fo0", 1},
        {L"foo", L"\r\n", L"\\n", L"", 1, 0, L"foo", 1},
        // A pattern that names no line end never takes one: the file's lines stay apart.
        {L"foo  ", L"\r\n", L"\\s+$", L"", 1, 0, L"foo\r\n", 1},
        {L"a b", L"\n", L"[^x]+", L"-", 1, 0, L"-\n", 1},
        {L"ab", L"\r\n", L"$", L";", 1, 0, L"ab;\r\n", 1},
        // A line break in an expanded replacement becomes the file's line end.
        {L"a,b", L"\r\n", L",", L"\\n", 1, 0, L"a\r\nb\r\n", 1},
        {L"none", L"\r\n", L"foo", L"x", 0, 0, L"none\r\n", 0},
    };
    for (const auto& c : cases) {
        QV_REPLACE_SPEC spec;
        spec.condition.Text = c.pattern;
        spec.condition.Regexp = c.regex;
        spec.condition.WordLap = c.wholeWord;
        spec.replacement = c.replacement;
        const std::wstring subject = std::wstring(c.text) + c.eol;
        std::wstring out;
        const int32_t n = CQVFileReplace::ReplaceLine(subject.c_str(), wcslen(c.text), wcslen(c.eol), spec,
                                                      QV_EOL_CRLF, out);
        EXPECT_EQ(out, c.expected) << c.pattern;
        EXPECT_EQ(n, c.count) << c.pattern;
    }
}



std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& by)
{
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

TEST_F(ReplaceInFolderTest, MutatedFilesAreLeftAsTheyWereOrChangeInTheirMatchesAlone)
{
    const std::wstring text = L"一行目 foo テキスト\r\nfoo\r\n日本語のfoo\nfoofoo\r\n末尾";
    const std::string seeds[] = {EncodeIn(kSjis, text), EncodeIn(kUtf8, text), EncodeIn(kUtf8Bom, text),
                                 EncodeIn(kUtf16LeBom, text)};
    std::mt19937 random(41);
    QV_REPLACE_SPEC spec;
    spec.condition.Text = L"foo";
    spec.replacement = L"bar";
    CQVFileReplace replace(spec, nullptr, nullptr);
    int changed = 0, left = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = seeds[round % 4];
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), static_cast<char>(random()));
                break;
            default:
                bytes.erase(at, 1);
                break;
            }
        }
        const std::wstring path = folder / L"fuzz.txt";
        ASSERT_TRUE(WriteBytes(path, bytes));
        int code = 0;
        const std::wstring before = ReadDecodedText(path, 0, GetFallbackCharCode(path), &code);
        const QV_FILE_REPLACE_RESULT r = replace.ReplaceInFile(path);
        if (r.outcome == QV_FILE_REPLACE_RESULT::Replaced) {
            ++changed;
            EXPECT_EQ(ReadDecodedText(path, code, GetFallbackCharCode(path)), ReplaceAll(before, L"foo", L"bar")) << round;
        } else {
            ++left;
            EXPECT_EQ(ReadBytes(path), bytes) << round;
        }
        EXPECT_FALSE(HasTempFiles(folder.Path())) << round;
    }
    // Both roads were taken.
    EXPECT_GT(changed, 0);
    EXPECT_GT(left, 0);
}

}  // namespace replace_in_folder_test

namespace replace_in_folder_test {

// The program ended by force at twenty moments of a replace over a tree: every file holds its
// old bytes or its new ones, never a part of either, and once the next start (a process of its
// own, as a start is) has run, no temporary file of the replace is left beside them.
TEST_F(ReplaceInFolderTest, AProgramEndedAtAnyMomentLeavesEveryFileOldOrNew)
{
    const std::string line = "some text foo and more text\r\n";
    std::string old, now;
    for (int i = 0; i < 2000; ++i)
        old += line;
    now = old;
    for (size_t at = now.find("foo"); at != std::string::npos; at = now.find("foo", at))
        now.replace(at, 3, "bar");
    const std::wstring list = folder / L"list\\";
    ASSERT_TRUE(CreateDirectoryW(list.c_str(), nullptr));
    const std::wstring tree = folder / L"tree";
    ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = self;
    program = program.substr(0, program.rfind(L'\\') + 1) + L"ReplaceInFolderStandin.exe";
    std::mt19937 random(20);
    int cut = 0, mixed = 0;
    // Round 0 runs to the end and measures how long the replace takes; the others end it within that.
    ULONGLONG whole = 0;
    for (int round = 0; round <= 20; ++round) {
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(WriteBytes(tree + L"\\f" + std::to_wstring(i) + L".txt", old));
        std::wstring command = QuoteArgument(program) + L" " + QuoteArgument(list) + L" " + QuoteArgument(tree);
        STARTUPINFOW si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        DeleteFileW((list + L"started").c_str());
        ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                   &pi));
        // The moment is taken from the start of the replace, not of the program.
        while (GetFileAttributesW((list + L"started").c_str()) == INVALID_FILE_ATTRIBUTES &&
               WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT) {
        }
        const ULONGLONG started = GetTickCount64();
        const DWORD wait = round == 0 ? 60000 : static_cast<DWORD>(random() % (whole + 1));
        if (WaitForSingleObject(pi.hProcess, wait) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 9);
            ++cut;
        }
        WaitForSingleObject(pi.hProcess, 60000);
        if (round == 0) {
            DWORD code = 1;
            GetExitCodeProcess(pi.hProcess, &code);
            ASSERT_EQ(code, 0u) << "the replace was to run to its end";
            whole = GetTickCount64() - started;
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        int changed = 0;
        for (int i = 0; i < 30; ++i) {
            const std::string bytes = ReadBytes(tree + L"\\f" + std::to_wstring(i) + L".txt");
            EXPECT_TRUE(bytes == old || bytes == now) << round << " " << i << " " << bytes.size();
            changed += bytes == now;
        }
        mixed += changed > 0 && changed < 30;
        ASSERT_EQ(RunStandIn(L"NextStartStandin.exe", QuoteArgument(list) + L" " + QuoteArgument(list + L"next.log")),
                  0u);
        EXPECT_FALSE(HasTempFiles(tree + L"\\")) << round;
    }
    // Some moments fell inside a run, not only before or after it.
    EXPECT_GT(cut, 0);
    EXPECT_GT(mixed, 0);
}

}  // namespace replace_in_folder_test
