// Folder searches on fixture trees: the result text of the five kinds of job over files in every
// common encoding (no final line end, a line longer than the read buffer, a binary file, a
// link back up the tree), the filters, names-only and line-number forms, stopping between
// files, the queue of jobs driven from a second thread, and damaged files read within bounds.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "search/CQVFileGrep.h"
#include "search/CQVFindInFolderThread.h"
#include "search/FolderWalk.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/MutatedBytes.h"
#include "text/TextFileR.h"

namespace {

std::string EncodeAs(UINT codePage, const std::wstring& text)
{
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}
std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// Collects what a job writes; the worker calls it on its thread while the test reads.
struct GrepOutput : IQVFindInFolderOutput {
    std::mutex lock;
    std::wstring text;
    std::vector<std::wstring> files;
    int cancelAfter = -1;  // files started before the job is cancelled
    CQVFindInFolderThread* job = nullptr;
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int finishes = 0;

    ~GrepOutput() override { CloseHandle(finished); }
    void Append(const std::wstring& more) override
    {
        std::lock_guard<std::mutex> guard(lock);
        text += more;
    }
    void OnFileStarted(const std::wstring& name) override
    {
        if (name.empty())
            return;
        std::lock_guard<std::mutex> guard(lock);
        files.push_back(name);
        if (job && cancelAfter >= 0 && static_cast<int>(files.size()) > cancelAfter)
            job->Cancel();
    }
    void OnJobFinished(bool) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++finishes;
        }
        SetEvent(finished);
    }
    std::wstring Text()
    {
        std::lock_guard<std::mutex> guard(lock);
        return text;
    }
};

const std::wstring kPlan = L"予定";

// The lines of a result text, each without its CR LF.
std::vector<std::wstring> ResultLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    for (size_t at = 0, end; (end = text.find(L"\r\n", at)) != std::wstring::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

class FindInFolderTest : public ::testing::Test {
protected:
    FindInFolderTest()
    {
        root = folder.Path().substr(0, folder.Path().size() - 1);
        output->job = &job;
    }
    void Put(const std::wstring& name, const std::string& bytes) { ASSERT_TRUE(WriteBytes(folder / name, bytes)); }
    QV_FIND_IN_FOLDER_REQUEST Request(QV_GREP_JOB kind, const std::wstring& text)
    {
        QV_FIND_IN_FOLDER_REQUEST r;
        r.job = kind;
        r.condition.Text = text;
        r.condition.Folder = root;
        r.condition.FileTypes = L"*.txt";
        r.condition.SubFolder = 1;
        r.condition.MatchCase = 1;
        r.condition.Exclude = CQVFindCondition::kDefaultExclude;
        r.output = output;
        return r;
    }
    // The encoded fixtures: the same three lines (the second with the word) in each code.
    void PutEncodedTree()
    {
        const std::wstring text = L"一行目\r\n二行目の予定表\r\n三行目";
        CreateDirectoryW((folder / L"sub").c_str(), nullptr);
        Put(L"a_sjis.txt", EncodeAs(932, text + L"\r\n"));
        Put(L"b_eucjp.txt", EncodeAs(20932, text + L"\r\n"));
        Put(L"c_utf8.txt", EncodeAs(CP_UTF8, text + L"\n"));
        Put(L"d_utf8bom.txt", "\xEF\xBB\xBF" + EncodeAs(CP_UTF8, text + L"\r\n"));
        Put(L"sub\\e_utf16.txt", Utf16(text + L"\r\n", false));
        Put(L"sub\\f_utf16be.txt", Utf16(text + L"\r\n", true));
        // No final line end: the last line is the finding.
        Put(L"g_noeol.txt", EncodeAs(CP_UTF8, L"一行目\r\n最後の予定"));
    }
    std::wstring Path(const std::wstring& name) { return folder / name; }
    std::wstring Header(const QV_FIND_IN_FOLDER_REQUEST& r)
    {
        return L"すべて検索 \"" + r.condition.Text + L"\", \"" + r.condition.Folder + L"\", \"" + r.condition.FileTypes +
               L"\"\r\n";
    }

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    std::wstring root;
    std::shared_ptr<GrepOutput> output = std::make_shared<GrepOutput>();
    CQVFindInFolderThread job;
};

TEST_F(FindInFolderTest, EveryEncodingIsReadInItsOwnCodeAndFilesComeBeforeSubFolders)
{
    PutEncodedTree();
    Put(L"h_binary.txt", std::string("MZ\x90\0\x03\0", 6) + EncodeAs(932, kPlan));
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, kPlan);
    job.Run(r);
    // A folder's files come in the file system's order, before those of its sub-folders.
    std::vector<std::wstring> lines = ResultLines(output->Text());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front() + L"\r\n", Header(r));
    EXPECT_EQ(lines.back(), L"  一致した行: 7  一致したファイル: 7  検索ファイル総数: 8");
    std::sort(lines.begin() + 1, lines.begin() + 6);
    std::sort(lines.begin() + 6, lines.begin() + 8);
    const std::vector<std::wstring> found(lines.begin() + 1, lines.end() - 1);
    const std::vector<std::wstring> expected = {
        Path(L"a_sjis.txt") + L"(2):二行目の予定表",       Path(L"b_eucjp.txt") + L"(2):二行目の予定表",
        Path(L"c_utf8.txt") + L"(2):二行目の予定表",       Path(L"d_utf8bom.txt") + L"(2):二行目の予定表",
        Path(L"g_noeol.txt") + L"(2):最後の予定",          Path(L"sub\\e_utf16.txt") + L"(2):二行目の予定表",
        Path(L"sub\\f_utf16be.txt") + L"(2):二行目の予定表"};
    EXPECT_EQ(found, expected);
}

// A link back up the tree (the fixture holds a symbolic link sub\\up -> ..) is not entered.
TEST_F(FindInFolderTest, LinkBackUpTheTreeIsNotFollowed)
{
    const std::wstring tree = std::wstring(VEMO_TEST_DATA) + L"\\search\\looptree";
    if (!(GetFileAttributesW((tree + L"\\sub\\up").c_str()) & FILE_ATTRIBUTE_DIRECTORY))
        GTEST_SKIP() << "the checkout holds no link";
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, kPlan);
    r.condition.Folder = tree;
    job.Run(r);
    EXPECT_EQ(job.GetCounts().searchedFiles, 2);
    EXPECT_EQ(job.GetCounts().hits, 2);
}

TEST_F(FindInFolderTest, LineAfterAVeryLongLineKeepsItsNumberAndAMatchAcrossTheBufferEdgeIsFound)
{
    std::wstring longLine(200000, L'あ');
    longLine.replace(TextFileR::kLineBufferUnits - 1, 2, kPlan);  // straddles the first read's end
    Put(L"long.txt", EncodeAs(CP_UTF8, L"一\r\n" + longLine + L"\r\n三\r\n四の予定\r\n"));
    job.Run(Request(QV_GREP_FOLDER, kPlan));
    const std::wstring text = output->Text();
    EXPECT_NE(text.find(Path(L"long.txt") + L"(2):ああ"), std::wstring::npos);
    EXPECT_NE(text.find(Path(L"long.txt") + L"(4):四の予定\r\n"), std::wstring::npos);
    EXPECT_EQ(job.GetCounts().hits, 2);
}

TEST_F(FindInFolderTest, FiltersAndResultForms)
{
    CreateDirectoryW((folder / L".git").c_str(), nullptr);
    Put(L"a.txt", "xabc\r\nabc abc\r\nnone\r\nabc\r\n");
    Put(L"b.log", "abc\r\n");
    Put(L"setup.EXE", "abc\r\n");
    Put(L"a.exe.txt", "abc\r\n");
    Put(L"noext", "abc\r\n");
    Put(L".git\\c.txt", "abc\r\n");
    struct Case {
        const wchar_t* types;
        int32_t advance, namesOnly, lineNumbers;
        std::vector<std::wstring> lines;  // the result lines, sorted
    };
    const std::wstring a = Path(L"a.txt"), b = Path(L"b.log"), e = Path(L"a.exe.txt"), n = Path(L"noext");
    const Case cases[] = {
        {L"*.txt", 0, 0, 0, {a + L"(1):xabc", a + L"(2):abc abc", a + L"(4):abc", e + L"(1):abc"}},
        {L" *.txt ; *.log", 0, 0, 0, {a + L"(1):xabc", a + L"(2):abc abc", a + L"(4):abc", b + L"(1):abc", e + L"(1):abc"}},
        {L"*.*", 0, 0, 0,
         {a + L"(1):xabc", a + L"(2):abc abc", a + L"(4):abc", e + L"(1):abc", b + L"(1):abc", n + L"(1):abc"}},
        // Names only counts only with the advanced switches on.
        {L"*.txt", 0, 1, 1, {a + L"(1):xabc", a + L"(2):abc abc", a + L"(4):abc", e + L"(1):abc"}},
        {L"*.txt", 1, 1, 1, {a + L"(1)", e + L"(1)"}},
        {L"*.txt", 1, 1, 0, {a, e}},
    };
    for (const Case& c : cases) {
        auto out = std::make_shared<GrepOutput>();
        QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"abc");
        r.condition.FileTypes = c.types;
        r.condition.AdvanceFind = c.advance;
        r.condition.FilenameList = c.namesOnly;
        r.condition.ExistLineNo = c.lineNumbers;
        r.output = out;
        job.Run(r);
        std::vector<std::wstring> lines = ResultLines(out->Text());
        ASSERT_GE(lines.size(), 2u);
        lines.erase(lines.begin());  // the header
        lines.pop_back();            // the footer
        std::sort(lines.begin(), lines.end());
        std::vector<std::wstring> expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected) << c.types << " " << c.advance << c.namesOnly << c.lineNumbers;
    }
}

TEST_F(FindInFolderTest, OpenDocumentsRefineAndFileNames)
{
    Put(L"a.txt", "abc\r\n");
    CreateDirectoryW((folder / L"abc").c_str(), nullptr);
    Put(L"abc\\z.txt", "x\r\n");
    struct Case {
        QV_GREP_JOB kind;
        const wchar_t* target;
        int32_t advance, namesOnly, lineNumbers;
        std::vector<QV_GREP_SOURCE> sources;
        std::wstring expected;
    };
    const QV_GREP_SOURCE doc{L"C:\\w\\one.txt", {L"abc", L"x", L"zabc"}};
    const QV_GREP_SOURCE other{L"無題2", {L"none", L"abc!"}};
    const QV_GREP_SOURCE result{L"検索結果 1 - \"b\"",
                                {L"すべて検索 \"b\", \"C:\\w\", \"*.*\"", L"C:\\w\\a.txt(1):abc", L"C:\\w\\b.txt(3):b",
                                 L"  一致した行: 2  一致したファイル: 2  検索ファイル総数: 2", L""}};
    const Case cases[] = {
        {QV_GREP_ACTIVE_DOCUMENT, L"現在のドキュメント", 0, 0, 0, {doc},
         L"すべて検索 \"abc\", \"現在のドキュメント\"\r\nC:\\w\\one.txt(1):abc\r\nC:\\w\\one.txt(3):zabc\r\n"
         L"  一致した行: 2  一致したファイル: 1  検索ファイル総数: 1\r\n"},
        {QV_GREP_ALL_DOCUMENTS, L"すべての開かれているドキュメント", 1, 1, 1, {doc, other},
         L"すべて検索 \"abc\", \"すべての開かれているドキュメント\"\r\nC:\\w\\one.txt(1)\r\n無題2(2)\r\n"
         L"  一致した行: 2  一致したファイル: 2  検索ファイル総数: 2\r\n"},
        // The footer is searched too when it is not among the last two lines; here it is.
        {QV_GREP_REFINE, L"検索結果 1 - \"b\"", 1, 0, 0, {result},
         L"絞込み検索 \"abc\", \"b\", \"C:\\w\", \"*.*\"\r\nC:\\w\\a.txt(1):abc\r\n"
         L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 1\r\n"},
        // A refine of a result too short to hold findings finds none.
        {QV_GREP_REFINE, L"x", 1, 0, 0, {QV_GREP_SOURCE{L"x", {L"abc"}}},
         L"絞込み検索 \"abc\", abc\r\n  一致した行: 0  一致したファイル: 0  検索ファイル総数: 1\r\n"},
    };
    for (const Case& c : cases) {
        auto out = std::make_shared<GrepOutput>();
        QV_FIND_IN_FOLDER_REQUEST r = Request(c.kind, L"abc");
        r.condition.Folder = c.target;
        r.condition.AdvanceFind = c.advance;
        r.condition.FilenameList = c.namesOnly;
        r.condition.ExistLineNo = c.lineNumbers;
        r.sources = c.sources;
        r.output = out;
        job.Run(r);
        EXPECT_EQ(out->Text(), c.expected) << c.kind;
    }
    // File names: the folder part of a path is searched too.
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FILE_NAMES, L"abc");
    r.condition.FileTypes = L"*.*";
    job.Run(r);
    EXPECT_EQ(output->Text(), Header(r) + Path(L"abc\\z.txt") + L"\r\n  一致したファイル: 1  検索ファイル総数: 2\r\n");
}

TEST_F(FindInFolderTest, RegularExpressionsSeeTheLineEndOfFilesAndOfDocumentLinesButNotAfterTheLast)
{
    Put(L"a.txt", "abc\r\nabcd\r\nabc");
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"abc\\r\\n");
    r.condition.Regexp = 1;
    job.Run(r);
    EXPECT_EQ(output->Text(), Header(r) + Path(L"a.txt") + L"(1):abc\r\n  一致した行: 1  一致したファイル: 1  検索ファイル総数: 1\r\n");
    auto out = std::make_shared<GrepOutput>();
    r = Request(QV_GREP_ACTIVE_DOCUMENT, L"c\\n");
    r.condition.Regexp = 1;
    r.condition.Folder = L"現在のドキュメント";
    r.sources = {QV_GREP_SOURCE{L"d", {L"abc", L"abcd", L"abc"}}};
    r.output = out;
    job.Run(r);
    EXPECT_EQ(job.GetCounts().hits, 1);
}

TEST_F(FindInFolderTest, StopBetweenFilesKeepsWhatWasWrittenAndSaysSo)
{
    for (int i = 0; i < 6; ++i)
        Put(L"f" + std::to_wstring(i) + L".txt", "abc\r\n");
    output->cancelAfter = 2;
    job.Run(Request(QV_GREP_FOLDER, L"abc"));
    const std::wstring text = output->Text();
    EXPECT_EQ(job.GetCounts().searchedFiles, 3);
    // The file being searched when the stop came gives nothing.
    EXPECT_EQ(job.GetCounts().hits, 2);
    EXPECT_NE(text.find(L"  一致した行: 2  一致したファイル: 2  検索ファイル総数: 3\r\n  検索が処理中に中止されました。\r\n"),
              std::wstring::npos);
}

// Starts and cancels from a second thread while the worker runs: every job keeps its own
// condition and output, none is lost, and the destructor returns with jobs still queued.
TEST_F(FindInFolderTest, JobsStartedFromAnotherThreadWhileOneRunsEachKeepTheirOwnCondition)
{
    for (int i = 0; i < 36; ++i)
        Put(L"f" + std::to_wstring(i) + L".txt", "abc\r\nxyz\r\n");
    ASSERT_TRUE(job.Initialize());
    std::vector<std::shared_ptr<GrepOutput>> outputs;
    for (int i = 0; i < 6; ++i)
        outputs.push_back(std::make_shared<GrepOutput>());
    std::thread starter([&] {
        for (int i = 0; i < 6; ++i) {
            QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, i % 2 ? L"xyz" : L"abc");
            r.output = outputs[i];
            EXPECT_TRUE(job.Start(r));
        }
    });
    starter.join();
    for (auto& out : outputs)
        ASSERT_EQ(WaitForSingleObject(out->finished, 20000), WAIT_OBJECT_0);
    for (int i = 0; i < 6; ++i) {
        const std::wstring text = outputs[i]->Text();
        EXPECT_EQ(text.find(i % 2 ? L"):abc" : L"):xyz"), std::wstring::npos) << i;
        EXPECT_NE(text.find(L"  一致した行: 36  一致したファイル: 36  検索ファイル総数: 36"), std::wstring::npos) << i;
        EXPECT_EQ(outputs[i]->finishes, 1);
    }

    // A cancel from another thread while a long job runs ends it with the cancelled line.
    std::string big(4 << 20, 'a');
    big.append("\r\n");
    Put(L"big.txt", big);
    auto slow = std::make_shared<GrepOutput>();
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"b");
    r.output = slow;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(job.Start(r));
    std::thread canceller([&] {
        while (slow->Text().empty())
            std::this_thread::yield();
        job.Cancel();
    });
    canceller.join();
    ASSERT_EQ(WaitForSingleObject(slow->finished, 20000), WAIT_OBJECT_0);
    EXPECT_NE(slow->Text().find(L"検索が処理中に中止されました。"), std::wstring::npos);
}

TEST_F(FindInFolderTest, DestroyedWhileJobsRunAndWaitWaitsForTheWorkerOnly)
{
    for (int i = 0; i < 20; ++i)
        Put(L"f" + std::to_wstring(i) + L".txt", std::string(1 << 20, 'a'));
    auto out = std::make_shared<GrepOutput>();
    {
        CQVFindInFolderThread local;
        ASSERT_TRUE(local.Initialize());
        QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"b");
        r.output = out;
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(local.Start(r));
        while (out->Text().empty())
            std::this_thread::yield();
    }
    // The running job was ended and told; the queued ones never ran.
    EXPECT_EQ(out->finishes, 1);
    EXPECT_EQ(out.use_count(), 1);
}

// Damaged copies of real encoded files: each is searched within bounds, and what it gives is a
// set of whole result lines of that file.
TEST_F(FindInFolderTest, MutatedFilesAreSearchedWithinBounds)
{
    const std::wstring text = L"一行目\r\n二行目の予定表\r\n三行目 予定\r\n";
    const std::string reals[] = {EncodeAs(932, text), EncodeAs(20932, text), "\xEF\xBB\xBF" + EncodeAs(CP_UTF8, text),
                                 Utf16(text, false), Utf16(text, true)};
    std::mt19937 random(7);
    QV_GREP_OPTIONS options;
    options.text = kPlan;
    CQVFileGrep grep;
    for (int i = 0; i < 400; ++i) {
        const std::wstring path = Path(L"m.txt");
        ASSERT_TRUE(WriteBytes(path, MutatedBytes(reals[i % 5], random)));
        grep.SearchFile(path, options);
        const std::wstring& result = grep.GetResult();
        EXPECT_TRUE(result.empty() || result.substr(result.size() - 2) == L"\r\n");
        for (size_t at = 0; at < result.size(); at = result.find(L"\r\n", at) + 2)
            EXPECT_EQ(result.compare(at, path.size(), path), 0);
    }
}

}  // namespace
