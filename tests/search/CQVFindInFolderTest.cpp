// Folder searches on fixture trees: the result text of the five kinds of job over files in every
// common encoding (no final line end, a line longer than the read buffer, a binary file, a
// link back up the tree), the filters, names-only and line-number forms, stopping between
// files, the queue of jobs driven from a second thread, and damaged files read within bounds.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include "search/CQVFileGrep.h"
#include "search/CQVFindInFolderThread.h"
#include "search/FolderWalk.h"
#include "search/GrepFileQueue.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/settings/FormatFolder.h"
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

// A line past the bound is not put together whole: a plain text is sought in overlapping pieces
// and finds what a search of the whole line finds, wherever the piece edges fall; a regular
// expression skips the file. Lines up to the bound are searched whole.
TEST_F(FindInFolderTest, ALinePastTheBoundIsSoughtInPiecesOrItsFileSkipped)
{
    const size_t bound = 2 * TextFileR::kLineBufferUnits;
    const std::wstring path = Path(L"long.txt");
    // The long line between two short ones, the last of which always matches.
    const auto put = [&](const std::string& line) { ASSERT_TRUE(WriteBytes(path, "one\r\n" + line + "\r\nabc\r\n")); };
    CQVFileGrep bounded, whole;
    bounded.SetLineBound(bound);
    const struct {
        const char* what;
        size_t length;  // of the long line, "abc" at its end
        int32_t regex;
        bool skipped;
    } cases[] = {
        {"regular expression, at the bound", bound, 1, false},
        {"regular expression, past the bound", bound + 1, 1, true},
        {"plain text, past the bound", bound + 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = std::string(c.length - 3, 'x') + "abc";
        put(line);
        QV_GREP_OPTIONS options{c.regex ? L"a.c" : L"abc"};
        options.regex = c.regex;
        for (bool seek : {true, false}) {
            bounded.SetBytePrefilter(seek);
            EXPECT_EQ(bounded.SearchFile(path, options), !c.skipped);
            EXPECT_EQ(bounded.IsSkipped(), c.skipped);
            // Past the bound a result line shows the line's first bound units.
            const std::string shown = line.substr(0, bound);
            EXPECT_EQ(bounded.GetResult(), c.skipped ? std::wstring()
                                                     : path + L"(2):" + std::wstring(shown.begin(), shown.end()) +
                                                           L"\r\n" + path + L"(3):abc\r\n");
        }
    }
    bounded.SetBytePrefilter(false);
    whole.SetBytePrefilter(false);
    // Matches at and around the piece edges, whole words and not, in a line of three pieces.
    for (const wchar_t* text : {L"abc", L"ab"}) {
        for (int32_t wholeWord : {0, 1}) {
            QV_GREP_OPTIONS options{text};
            options.wholeWord = wholeWord;
            for (size_t edge : {bound, 2 * bound - std::wcslen(text) - 1}) {
                for (size_t at = edge - 5; at <= edge + 2; ++at) {
                    for (char after : {'d', ' '}) {
                        std::string line(3 * bound, ' ');
                        line.replace(at, 4, std::string("abc") + after);
                        put(line);
                        bounded.SearchFile(path, options);
                        whole.SearchFile(path, options);
                        EXPECT_EQ(bounded.GetResultLineCount(), whole.GetResultLineCount())
                            << text << " whole word " << wholeWord << " at " << at << " before '" << after << "'";
                        EXPECT_EQ(bounded.GetResult().find(path + L"(2):"), whole.GetResult().find(path + L"(2):"));
                    }
                }
            }
        }
    }
}

// A plain text of any length is sought in a line past the bound, however little room the bound
// leaves beside it; the result line still shows the line's first bound units.
TEST_F(FindInFolderTest, APlainTextLongerThanHalfTheBoundIsSoughtInALinePastIt)
{
    const size_t bound = 2 * TextFileR::kLineBufferUnits;
    const std::string sought = "<" + std::string(bound * 3 / 4, 'y') + ">";
    CQVFileGrep grep;
    grep.SetLineBound(bound);
    QV_GREP_OPTIONS options{std::wstring(sought.begin(), sought.end())};
    const struct {
        const char* what;
        std::string line;
        bool found;
    } cases[] = {
        {"across the bound", std::string(bound - 1000, 'x') + sought + std::string(1000, 'x'), true},
        {"at the end of a long line", std::string(bound * 2, 'x') + sought, true},
        {"all but its last character", std::string(bound - 10, 'x') + sought.substr(0, sought.size() - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(L"long.txt", "one\r\n" + c.line + "\r\n");
        EXPECT_EQ(grep.SearchFile(Path(L"long.txt"), options), c.found);
        EXPECT_FALSE(grep.IsSkipped());
        const std::string shown = c.line.substr(0, bound);
        EXPECT_EQ(grep.GetResult(),
                  c.found ? Path(L"long.txt") + L"(2):" + std::wstring(shown.begin(), shown.end()) + L"\r\n" : L"");
    }
}

// The job tells of a skipped file and goes on with the next; the real bound is in force. (A long
// line without the letters every match holds is passed over unread, and skips nothing.)
TEST_F(FindInFolderTest, AFileSkippedForItsLongLineIsNamedAndTheJobGoesOn)
{
    Put(L"a_long.txt", std::string(CQVFileGrep::kDefaultLineBound, 'x') + "abc\r\nabc\r\n");
    Put(L"b.txt", "abc\r\n");
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"a.c");
    r.condition.Regexp = 1;
    job.Run(r);
    std::vector<std::wstring> lines = ResultLines(output->Text());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 2");
    std::sort(lines.begin() + 1, lines.begin() + 3);  // the files come in the file system's order
    EXPECT_EQ(lines[1], Path(L"a_long.txt") + L": 検索しませんでした: 1 行目が " +
                            std::to_wstring(CQVFileGrep::kDefaultLineBound) + L" 文字を超えていて、正規表現では検索できません。");
    EXPECT_EQ(lines[2], Path(L"b.txt") + L"(1):abc");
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

// A file's lines are searched as find in a document searches the same text: a pattern that names
// LF only sees every line end as one LF, one that names CR sees the line's own line end, one that
// names none sees no line end; the last line has none.
TEST_F(FindInFolderTest, RegularExpressionsMeetLineEndsAsFindInADocumentDoes)
{
    const struct {
        const char* what;
        const char* bytes;
        const wchar_t* pattern;
        const wchar_t* lines;  // the numbers of the matching lines
    } cases[] = {
        {"LF named before CR LF, LF and no line end", "a,\r\nb,\nc,", L",\\n", L"1 2"},
        {"no CR in an LF text", "a\nb\nc", L"\\r", L""},
        {"lone CRs only", "a\rb\r\nc\nd", L"\\r(?!\\n)", L"1"},
        {"CR LF named, LF ends stay", "a\r\nb\nc", L"\\r\\n", L"1"},
        {"no line end unless named", "a\r\n\r\nb", L"[^a]", L"3"},
        {"blanks before the line end", "a \r\nb\r\n", L"\\s+$", L"1"},
    };
    CQVFileGrep grep;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(L"a.txt", c.bytes);
        QV_GREP_OPTIONS options{c.pattern};
        options.regex = 1;
        for (bool seek : {true, false}) {
            grep.SetBytePrefilter(seek);
            grep.SearchFile(Path(L"a.txt"), options);
            std::wstring lines;
            for (const std::wstring& line : ResultLines(grep.GetResult())) {
                const size_t open = line.find(L'(', Path(L"a.txt").size());
                lines += (lines.empty() ? L"" : L" ") + line.substr(open + 1, line.find(L')', open) - open - 1);
            }
            EXPECT_EQ(lines, c.lines) << (seek ? "seeking" : "reading");
        }
    }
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

// Files searched on several threads, large ones finishing after small ones queued later, give
// the result and the progress one thread gives, in the walk's order.
TEST_F(FindInFolderTest, FilesSearchedOnSeveralThreadsAreWrittenInTheWalksOrder)
{
    for (int d = 0; d < 3; ++d) {
        const std::wstring sub = L"d" + std::to_wstring(d) + L"\\";
        CreateDirectoryW((folder / sub).c_str(), nullptr);
        for (int i = 0; i < 20; ++i) {
            std::string bytes;
            const int lines = (i % 7 == 0) ? 40000 : 3;
            for (int n = 0; n < lines; ++n)
                bytes += (n % 5 == i % 5) ? "line with abc\r\n" : "other line\r\n";
            Put(sub + L"f" + std::to_wstring(i) + L".txt", bytes);
        }
    }
    Put(L"top.txt", "abc\r\n");
    std::wstring texts[2];
    std::vector<std::wstring> files[2];
    const unsigned threads[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        auto out = std::make_shared<GrepOutput>();
        QV_FIND_IN_FOLDER_REQUEST request = Request(QV_GREP_FOLDER, L"abc");
        request.output = out;
        job.SetSearchThreads(threads[k]);
        job.Run(request);
        texts[k] = out->Text();
        files[k] = out->files;
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(files[0].size(), 61u);
    EXPECT_NE(texts[0].find(L"検索ファイル総数: 61"), std::wstring::npos);
}

// The searching threads read no settings: the code for a file without a mark of its own is looked
// up on the thread that walks, and handed with the file.
TEST_F(FindInFolderTest, TheSearchingThreadsNeverLookUpAFormat)
{
    struct RecordingHost : FakeDocumentHost {
        std::mutex lock;
        std::vector<DWORD> threads;
        IQVDocumentFormat* GetFormatForFile(const std::wstring& extension) override
        {
            {
                std::lock_guard<std::mutex> guard(lock);
                threads.push_back(GetCurrentThreadId());
            }
            return FakeDocumentHost::GetFormatForFile(extension);
        }
    } recording;
    HostScope recordingScope(&recording);
    for (int i = 0; i < 24; ++i)
        Put(L"f" + std::to_wstring(i) + L".txt", EncodeAs(932, L"一行目\r\n" + kPlan + L"\r\n"));
    job.SetSearchThreads(4);
    job.Run(Request(QV_GREP_FOLDER, kPlan));
    EXPECT_NE(output->Text().find(L"一致した行: 24  一致したファイル: 24"), std::wstring::npos);
    ASSERT_EQ(recording.threads.size(), 24u);
    for (DWORD thread : recording.threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
}

// A result is written as soon as its file is searched, while the walk is still busy further on
// (listing a large folder, or a slow share): here the walk waits after the first file until the
// result is out.
TEST_F(FindInFolderTest, AResultIsWrittenWhileTheWalkIsStillBusy)
{
    Put(L"a.txt", "abc\r\n");
    struct SeenOutput : GrepOutput {
        HANDLE seen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~SeenOutput() override { CloseHandle(seen); }
        void Append(const std::wstring& more) override
        {
            GrepOutput::Append(more);
            if (more.find(L"a.txt(1):abc") != std::wstring::npos)
                SetEvent(seen);
        }
    };
    for (unsigned threads : {1u, 4u}) {
        auto out = std::make_shared<SeenOutput>();
        bool seenWhileWalking = false;
        CQVFindInFolderThread::SetFolderWalk(
            [&](const std::wstring& top, bool, const CQVFolderFilter&, IQVFolderVisitor& visitor) {
                visitor.OnFolder(top);
                visitor.OnFile(Path(L"a.txt"), L"a.txt");
                // Only a fail-safe bound: the result comes at once, or after the walk.
                seenWhileWalking = WaitForSingleObject(out->seen, 20000) == WAIT_OBJECT_0;
            });
        QV_FIND_IN_FOLDER_REQUEST request = Request(QV_GREP_FOLDER, L"abc");
        request.output = out;
        job.SetSearchThreads(threads);
        job.Run(request);
        CQVFindInFolderThread::SetFolderWalk(nullptr);
        EXPECT_TRUE(seenWhileWalking) << threads;
        EXPECT_EQ(out->Text(), Header(request) + Path(L"a.txt") + L"(1):abc\r\n" +
                                   L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 1\r\n")
            << threads;
    }
}

// A line the regular-expression engine gives up on (its backtracking passes the engine's bound)
// is no clean miss: the file or document is named as searched only in part, after what was found
// in its other lines, on one thread or several.
TEST_F(FindInFolderTest, ALineTheEngineGivesUpOnNamesItsFileAsSearchedInPart)
{
    const std::wstring run = std::wstring(20000, L'a') + L"bc";
    Put(L"long.txt", EncodeAs(CP_UTF8, run + L"\r\nac\r\n"));
    Put(L"plain.txt", "ac\r\n");
    const std::wstring pattern = L"(a|aa)*c";
    const std::wstring givenUp = L": 正規表現が複雑すぎるため検索できない行がありました。\r\n";
    for (unsigned threads : {1u, 4u}) {
        auto out = std::make_shared<GrepOutput>();
        QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, pattern);
        r.condition.Regexp = 1;
        r.output = out;
        job.SetSearchThreads(threads);
        job.Run(r);
        EXPECT_EQ(out->Text(), Header(r) + Path(L"long.txt") + L"(2):ac\r\n" + Path(L"long.txt") + givenUp +
                                   Path(L"plain.txt") + L"(1):ac\r\n" +
                                   L"  一致した行: 2  一致したファイル: 2  検索ファイル総数: 2\r\n")
            << threads;
    }
    // The same line in an open document, and in a document where it is the only line.
    auto out = std::make_shared<GrepOutput>();
    QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_ALL_DOCUMENTS, pattern);
    r.condition.Regexp = 1;
    r.condition.Folder = L"すべての開かれているドキュメント";
    r.sources = {QV_GREP_SOURCE{L"C:\\w\\one.txt", {run, L"ac"}}, QV_GREP_SOURCE{L"無題2", {run}}};
    r.output = out;
    job.Run(r);
    EXPECT_EQ(out->Text(), L"すべて検索 \"" + pattern + L"\", \"すべての開かれているドキュメント\"\r\n"
                           L"C:\\w\\one.txt(2):ac\r\nC:\\w\\one.txt" + givenUp + L"無題2" + givenUp +
                           L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 2\r\n");
}

// A folder that cannot be listed (access denied, a share gone mid-walk) is named after the
// totals, so that they are not taken for the whole tree: the count and the first few.
TEST_F(FindInFolderTest, FoldersThatCannotBeListedAreNamedAfterTheTotals)
{
    Put(L"a.txt", "abc\r\n");
    const struct {
        int folders;
        std::wstring line;
    } cases[] = {
        {0, L""},
        {1, L"  読み取れなかったフォルダ: 1  \"C:\\d0\"\r\n"},
        {5, L"  読み取れなかったフォルダ: 5  \"C:\\d0\", \"C:\\d1\", \"C:\\d2\", ...\r\n"},
    };
    for (const auto& c : cases) {
        CQVFindInFolderThread::SetFolderWalk(
            [&](const std::wstring& top, bool, const CQVFolderFilter&, IQVFolderVisitor& visitor) {
                visitor.OnFolder(top);
                visitor.OnFile(Path(L"a.txt"), L"a.txt");
                for (int i = 0; i < c.folders; ++i) {
                    visitor.OnFolder(L"C:\\d" + std::to_wstring(i));
                    visitor.OnFolderError(L"C:\\d" + std::to_wstring(i), ERROR_ACCESS_DENIED);
                }
            });
        auto out = std::make_shared<GrepOutput>();
        QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"abc");
        r.output = out;
        job.Run(r);
        CQVFindInFolderThread::SetFolderWalk(nullptr);
        EXPECT_EQ(out->Text(), Header(r) + Path(L"a.txt") + L"(1):abc\r\n" +
                                   L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 1\r\n" + c.line)
            << c.folders;
    }
}

// An output that throws while results are written (memory running out) ends the job as stopped
// and leaves the program running, whether the results are written on a thread of their own or,
// when none could be started, between the walk's steps.
TEST_F(FindInFolderTest, AThrowWhileResultsAreWrittenEndsTheJobAndNotTheProgram)
{
    Put(L"a.txt", "abc\r\n");
    Put(L"b.txt", "abc\r\n");
    struct ThrowingOutput : GrepOutput {
        std::atomic<bool> cancelled{false};
        void Append(const std::wstring& more) override
        {
            if (more.find(L"(1):abc") != std::wstring::npos)
                throw std::bad_alloc();
            GrepOutput::Append(more);
        }
        void OnJobFinished(bool wasCancelled) override
        {
            cancelled = wasCancelled;
            GrepOutput::OnJobFinished(wasCancelled);
        }
    };
    for (bool ownWriter : {true, false}) {
        auto out = std::make_shared<ThrowingOutput>();
        CQVFindInFolderThread local;
        ASSERT_TRUE(local.Initialize());
        local.SetSearchThreads(1);
        CQVFindInFolderThread::SetWritingThreadRefused(!ownWriter);
        QV_FIND_IN_FOLDER_REQUEST r = Request(QV_GREP_FOLDER, L"abc");
        r.output = out;
        ASSERT_TRUE(local.Start(r));
        const DWORD waited = WaitForSingleObject(out->finished, 20000);
        CQVFindInFolderThread::SetWritingThreadRefused(false);
        ASSERT_EQ(waited, WAIT_OBJECT_0) << ownWriter;
        EXPECT_TRUE(out->cancelled) << ownWriter;
        EXPECT_EQ(out->finishes, 1) << ownWriter;
    }
}

// After a stop (a window closing cancels its job), files still queued are passed over without
// being opened. The "file" here is a pipe the test serves: opening it connects to the test.
TEST_F(FindInFolderTest, FilesQueuedAfterAStopAreNotOpened)
{
    QV_GREP_OPTIONS options;
    options.text = L"abc";
    for (unsigned threads : {0u, 1u, 4u}) {
        const std::wstring pipe = L"\\\\.\\pipe\\vemo-grep-stop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(threads);
        HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1,
                                         4096, 4096, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        OVERLAPPED connect{};
        connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ConnectNamedPipe(server, &connect);
        std::atomic<bool> stop{false};
        if (threads == 0)
            CQVGrepFileQueue::SetThreadStarter([](std::function<void()>) -> std::thread {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            });
        {
            CQVGrepFileQueue queue(&stop, options, std::max(threads, 1u));
            CQVGrepFileQueue::SetThreadStarter(nullptr);
            stop = true;
            queue.QueueFile(pipe, L"pipe", 932);
            queue.CloseInput();
            CQVGrepFileQueue::Result r;
            ASSERT_TRUE(queue.Take(r, true)) << threads;
            EXPECT_TRUE(r.stopped) << threads;
            EXPECT_FALSE(r.matched || r.threw) << threads;
        }
        EXPECT_EQ(WaitForSingleObject(connect.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "opened: " << threads;
        CancelIo(server);
        CloseHandle(server);
        CloseHandle(connect.hEvent);
    }
}

// A job given the codes copied from the formats where it was started reads no format itself, and
// a file of a registered extension is read with its format's code.
TEST_F(FindInFolderTest, AJobGivenTheFormatsCodesReadsNoFormat)
{
    FormatFolder formats;
    ASSERT_TRUE(WriteBytes(formats.Registered(0), "[Config]\r\nName=EUC\r\nExt=euc;eu2\r\n[General]\r\nDefaultCharCode=2\r\n"));
    ASSERT_TRUE(WriteBytes(formats.Registered(1), "[Config]\r\nName=Later\r\nExt=eu2\r\n[General]\r\nDefaultCharCode=4\r\n"));
    CQVProfile profile;
    CQVFormatManager manager(&profile, formats.Path());
    manager.LoadRegistered();
    auto codes = std::make_shared<const CQVFallbackCodes>(manager);
    EXPECT_EQ(codes->Get(L"C:\\w\\a.euc"), -932);
    EXPECT_EQ(codes->Get(L"C:\\w\\a.eu2"), -932);  // the first format listing it
    EXPECT_EQ(codes->Get(L"C:\\w\\a.txt"), 932);
    struct CountingHost : FakeDocumentHost {
        std::atomic<int> lookUps{0};
        IQVDocumentFormat* GetFormatForFile(const std::wstring& extension) override
        {
            ++lookUps;
            return FakeDocumentHost::GetFormatForFile(extension);
        }
    } counting;
    HostScope countingScope(&counting);
    // Two bytes that Shift_JIS reads as well as EUC-JP: only the fallback decides.
    Put(L"a.euc", EncodeAs(20932, L"一行目\r\n" + kPlan + L"\r\n"));
    QV_FIND_IN_FOLDER_REQUEST request = Request(QV_GREP_FOLDER, kPlan);
    request.condition.FileTypes = L"*.euc";
    request.fallbackCodes = codes;
    job.SetSearchThreads(4);
    job.Run(request);
    EXPECT_EQ(counting.lookUps.load(), 0);
    EXPECT_NE(output->Text().find(Path(L"a.euc") + L"(2):" + kPlan), std::wstring::npos) << testing::PrintToString(output->Text());
    // A folder replace given the copy reads no format either, and writes the file back in its
    // format's code.
    QV_FIND_IN_FOLDER_REQUEST replace = Request(QV_GREP_REPLACE_FOLDER, kPlan);
    replace.condition.FileTypes = L"*.euc";
    replace.replacement = L"予約";
    replace.fallbackCodes = codes;
    replace.output = std::make_shared<GrepOutput>();
    job.Run(replace);
    EXPECT_EQ(counting.lookUps.load(), 0);
    EXPECT_EQ(ReadBytes(Path(L"a.euc")), EncodeAs(20932, L"一行目\r\n予約\r\n"));
}

// The file-type dialog stores its page's extensions in the type's record in place, on its own
// thread, while a window makes the codes' copy for a job: every copy holds one whole list, the
// one before the store or the one after, never a list cut in the middle of a store.
TEST_F(FindInFolderTest, ACopyMadeWhileTheFileTypeDialogStoresItsExtensionsHoldsOneWholeList)
{
    FormatFolder formats;
    ASSERT_TRUE(WriteBytes(formats.Registered(0), "[Config]\r\nName=EUC\r\nExt=euc\r\n[General]\r\nDefaultCharCode=2\r\n"));
    CQVProfile profile;
    CQVFormatManager manager(&profile, formats.Path());
    manager.LoadRegistered();
    CQVFormat* format = manager.GetRegistered(0);
    ASSERT_NE(format, nullptr);
    format->Load();
    std::wstring longList;
    for (int i = 100; i < 600; ++i)
        longList += L"e" + std::to_wstring(i) + L";";
    longList += L"euc";
    // The dialog's store is held half done while a second thread makes the copy: the copy must wait
    // for the store to finish, however long the wait, and then hold the whole list.
    std::unique_ptr<CQVFallbackCodes> codes;
    {
        std::unique_lock<std::mutex> held = format->HoldRecord();
        format->GetRecord().Ext = longList.substr(0, longList.find(L"e300;"));
        std::thread window([&] { codes = std::make_unique<CQVFallbackCodes>(manager); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        format->GetRecord().Ext = longList;
        held.unlock();
        window.join();
    }
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->Get(L"C:\\w\\a.e100"), -932);
    EXPECT_EQ(codes->Get(L"C:\\w\\a.e599"), -932);
    EXPECT_EQ(codes->Get(L"C:\\w\\a.euc"), -932);
}

// A system that starts fewer searching threads than asked, or none, still searches every file, in
// order, and the editor goes on.
TEST_F(FindInFolderTest, TheQueueSurvivesSearchingThreadsThatCannotStart)
{
    const int kFiles = 20;
    for (int i = 0; i < kFiles; ++i)
        Put(L"f" + std::to_wstring(i) + L".txt", i % 3 ? "abc\r\n" : "xyz\r\n");
    QV_GREP_OPTIONS options;
    options.text = L"abc";
    options.matchCase = 1;
    const struct {
        const char* what;
        int startable;  // threads the system starts before it fails
        size_t running;
    } cases[] = {{"the second thread fails", 1, 1}, {"no thread starts", 0, 0}, {"all start", 99, 4}};
    for (const auto& c : cases) {
        int started = 0;
        CQVGrepFileQueue::SetThreadStarter([&](std::function<void()> body) {
            if (started >= c.startable)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        });
        {
            CQVGrepFileQueue queue(nullptr, options, 4);
            EXPECT_EQ(queue.GetThreads(), c.running) << c.what;
            for (int i = 0; i < kFiles; ++i)
                queue.QueueFile(Path(L"f" + std::to_wstring(i) + L".txt"), L"f", 932);
            CQVGrepFileQueue::Result r;
            for (int i = 0; i < kFiles; ++i) {
                ASSERT_TRUE(queue.Take(r, true)) << c.what;
                EXPECT_EQ(r.matched, i % 3 != 0) << c.what << " " << i;
                EXPECT_FALSE(r.stopped || r.threw) << c.what << " " << i;
            }
            queue.CloseInput();
            EXPECT_FALSE(queue.Take(r, true));
        }
        CQVGrepFileQueue::SetThreadStarter(nullptr);
    }
}

// A folder queued while the walk goes on to list a slow folder, with no file behind it yet, is
// written at once: the writing thread waiting for a first item is woken by the folder itself, for
// no searching thread has anything to say about it.
TEST_F(FindInFolderTest, AFolderQueuedAloneIsTakenBeforeTheWalkQueuesMore)
{
    Put(L"a.txt", "abc\r\n");
    QV_GREP_OPTIONS options;
    options.text = L"abc";
    options.matchCase = 1;
    for (unsigned threads : {1u, 4u}) {
        CQVGrepFileQueue queue(nullptr, options, threads);
        HANDLE took = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(took, nullptr);
        std::vector<CQVGrepFileQueue::Result> taken;  // the writer's until it is joined
        std::thread writer([&] {
            CQVGrepFileQueue::Result r;
            while (queue.Take(r, true)) {
                taken.push_back(std::move(r));
                SetEvent(took);
            }
        });
        // Time for the writer to start waiting, so that a writer left asleep shows; a pass does
        // not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        queue.QueueFolder(Path(L""));
        // Only a fail-safe bound: the folder is taken at once.
        EXPECT_EQ(WaitForSingleObject(took, 20000), WAIT_OBJECT_0) << threads;
        queue.QueueFile(Path(L"a.txt"), L"a.txt", 932);
        queue.CloseInput();
        writer.join();
        CloseHandle(took);
        ASSERT_EQ(taken.size(), 2u) << threads;
        EXPECT_TRUE(taken[0].folder) << threads;
        EXPECT_FALSE(taken[1].folder) << threads;
        EXPECT_TRUE(taken[1].matched) << threads;
    }
}

// The writing thread waits for a few results at once, but a result done at the front is taken
// while the other files are still searched: when the searches stand idle (no file searched or
// waiting; the bound is made long so that only the wake can end the wait), and when a long file
// behind it keeps a searching thread busy (the bound ends the wait). Each searching thread holds
// its file until the test lets it go.
TEST_F(FindInFolderTest, AResultDoneAtTheFrontIsTakenWhileFewerThanABatchAreDone)
{
    Put(L"a.txt", "abc\r\n");
    Put(L"b.txt", "abc\r\n");
    QV_GREP_OPTIONS options;
    options.text = L"abc";
    options.matchCase = 1;
    struct Case {
        const char* what;
        unsigned threads;
        bool longFileBehind;
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"the searches stand idle", 1, false, std::chrono::hours(1)},
        {"a long file behind", 2, true, std::chrono::milliseconds(CQVGrepFileQueue::kBatchWaitMs)},
    };
    for (const Case& c : cases) {
        HANDLE releaseA = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE releaseB = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE took = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(releaseA && releaseB && took);
        const std::wstring a = Path(L"a.txt");
        CQVGrepFileQueue::SetSearchHook([&](const std::wstring& path) {
            WaitForSingleObject(path == a ? releaseA : releaseB, 60000);
        });
        std::vector<CQVGrepFileQueue::Result> taken;  // the writer's until it is joined
        {
            CQVGrepFileQueue queue(nullptr, options, c.threads);
            queue.SetBatchWait(c.bound);
            queue.QueueFile(a, L"a.txt", 932);
            if (c.longFileBehind)
                queue.QueueFile(Path(L"b.txt"), L"b.txt", 932);
            std::thread writer([&] {
                CQVGrepFileQueue::Result r;
                while (queue.Take(r, true)) {
                    taken.push_back(std::move(r));
                    SetEvent(took);
                }
            });
            // The writer waits for the front before a.txt is done, or the wake is never needed.
            for (int i = 0; i < 20000 && !queue.TakerWaits(); ++i)  // a fail-safe bound only
                Sleep(1);
            EXPECT_TRUE(queue.TakerWaits()) << c.what;
            SetEvent(releaseA);
            // Only a fail-safe bound: a.txt is taken at once, b.txt still held.
            EXPECT_EQ(WaitForSingleObject(took, 20000), WAIT_OBJECT_0) << c.what;
            SetEvent(releaseB);
            queue.CloseInput();
            writer.join();
        }
        CQVGrepFileQueue::SetSearchHook(nullptr);
        CloseHandle(releaseA);
        CloseHandle(releaseB);
        CloseHandle(took);
        ASSERT_EQ(taken.size(), c.longFileBehind ? 2u : 1u) << c.what;
        EXPECT_EQ(taken[0].name, L"a.txt") << c.what;
        EXPECT_TRUE(taken[0].matched) << c.what;
    }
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

// Seeking the bytes first gives what reading every line gives, also where a byte search is
// tripped: a Shift_JIS trail byte that is the sought letter, UTF-16 units read off their
// alignment, line ends of every kind, a mark in mid-file, a line longer than the read buffer, a
// letter that folds with a third character, and each kind of search.
TEST_F(FindInFolderTest, SeekingTheBytesFirstGivesWhatReadingEveryLineGives)
{
    const std::wstring text = L"一\r\n二の予定表\n三\r四\n\r五 予定書\r\n\r\nアイウ\r\nabc ABC xabc\n"
                              L"\u8861N\r\n5\u212A\r\n\uFEFFabc\r\n最後の予定";
    std::wstring longLine(150000, L'あ');
    longLine += L"予定";
    const std::pair<const wchar_t*, std::string> files[] = {
        {L"sjis.txt", EncodeAs(932, text)},
        {L"eucjp.txt", EncodeAs(20932, text)},
        {L"utf8.txt", EncodeAs(CP_UTF8, text)},
        {L"utf8bom.txt", "\xEF\xBB\xBF" + EncodeAs(CP_UTF8, text)},
        {L"utf16.txt", Utf16(text, false)},
        {L"utf16be.txt", Utf16(text, true)},
        {L"utf16odd.txt", Utf16(text, false) + "A"},
        {L"long.txt", EncodeAs(CP_UTF8, L"一\r\n" + longLine + L"\r\n三の予定\r\n")},
    };
    struct Search {
        const wchar_t* text;
        int32_t matchCase, wholeWord, regex, namesOnly;
    };
    const Search searches[] = {
        {L"予定", 1, 0, 0, 0},      {L"予", 1, 0, 0, 0},   {L"abc", 0, 0, 0, 0},        {L"abc", 0, 1, 0, 0},
        {L"A", 1, 0, 0, 0},         {L"\uFEFFabc", 1, 0, 0, 0}, {L"予定[表書]", 1, 0, 1, 0}, {L"b+c\\r", 0, 0, 1, 0},
        {L"5k", 0, 0, 1, 0},        {L"(予定|x)", 1, 0, 1, 0}, {L"予定", 1, 0, 0, 1},
    };
    CQVFileGrep seeking, reading;
    reading.SetBytePrefilter(false);
    size_t found = 0;
    for (const auto& [name, bytes] : files) {
        Put(name, bytes);
        for (const Search& s : searches) {
            QV_GREP_OPTIONS options;
            options.text = s.text;
            options.matchCase = s.matchCase;
            options.wholeWord = s.wholeWord;
            options.regex = s.regex;
            options.namesOnly = s.namesOnly;
            options.lineNumbers = 1;
            seeking.SearchFile(Path(name), options);
            reading.SearchFile(Path(name), options);
            EXPECT_EQ(seeking.GetResult(), reading.GetResult()) << name << L" " << s.text;
            found += static_cast<size_t>(reading.GetResultLineCount());
        }
    }
    EXPECT_GT(found, 0u);
    // The line numbers a byte search counts, in one file for each code.
    seeking.SearchFile(Path(L"sjis.txt"), QV_GREP_OPTIONS{L"予定"});
    EXPECT_EQ(seeking.GetResult(), Path(L"sjis.txt") + L"(2):二の予定表\r\n" + Path(L"sjis.txt") + L"(5):五 予定書\r\n" +
                                       Path(L"sjis.txt") + L"(12):最後の予定\r\n");
}

// A file longer than the window is read a window at a time. Short lines wherever the window's
// edges fall, line ends of every kind, lines longer than the window (searched whole, or in pieces
// past the line bound) and a NUL byte past the first window give what reading the file whole gives.
TEST_F(FindInFolderTest, AFileReadInWindowsGivesWhatAWholeReadGives)
{
    const wchar_t* const ends[] = {L"\r\n", L"\n", L"\r", L"\n\r"};
    const std::wstring letters = L"あいうabc 漢字カナ";
    const auto shortLines = [&](int count, int seed) {
        std::wstring text;
        for (int i = 0; i < count; ++i) {
            std::wstring line;
            for (int k = (i * 7 + seed) % 300 + 1; k > 0; --k)
                line += k % 50 ? std::wstring(1, letters[static_cast<size_t>(i + k) % letters.size()]) : L"\U0001F600";
            if (i % 11 == seed % 11)
                line.insert(line.size() / 2, kPlan);
            text += line + ends[i % 4];
        }
        return text;
    };
    const std::wstring longLine(600000, L'あ');
    const std::wstring text = shortLines(4000, 1) + longLine + kPlan + L"\r\n" + shortLines(3000, 2) + kPlan +
                              longLine + L"\n" + shortLines(3000, 3) + L"最後の" + kPlan;
    const std::pair<const wchar_t*, std::string> files[] = {
        {L"sjis.txt", EncodeAs(932, text)},
        {L"eucjp.txt", EncodeAs(20932, text)},
        {L"utf8.txt", EncodeAs(CP_UTF8, text)},
        {L"utf8bom.txt", "\xEF\xBB\xBF" + EncodeAs(CP_UTF8, text)},
        {L"utf16.txt", Utf16(text, false)},
        {L"utf16be.txt", Utf16(text, true)},
        {L"utf16odd.txt", Utf16(text, false) + "A"},
        {L"nul.txt", EncodeAs(CP_UTF8, text) + std::string(1, '\0')},
    };
    const struct {
        const wchar_t* text;
        int32_t regex, namesOnly;
        size_t lineBound;
    } searches[] = {
        {L"予定", 0, 0, CQVFileGrep::kDefaultLineBound},
        {L"予定", 0, 0, 2 * TextFileR::kLineBufferUnits},
        {L"予定.", 1, 0, CQVFileGrep::kDefaultLineBound},
        {L"予定.", 1, 0, 2 * TextFileR::kLineBufferUnits},
        {L"(予定|x)$", 1, 0, CQVFileGrep::kDefaultLineBound},
        {L"最後の", 0, 1, CQVFileGrep::kDefaultLineBound},
        {L"予定", 0, 1, CQVFileGrep::kDefaultLineBound},
    };
    CQVFileGrep windows, whole;
    windows.SetWindowBytes(CQVGrepFileWindow::kMinBytes);
    for (const auto& [name, bytes] : files) {
        ASSERT_GT(bytes.size(), 2 * CQVGrepFileWindow::kMinBytes);
        Put(name, bytes);
        for (const auto& s : searches) {
            QV_GREP_OPTIONS options{s.text};
            options.matchCase = 1;
            options.regex = s.regex;
            options.namesOnly = s.namesOnly;
            options.lineNumbers = 1;
            windows.SetLineBound(s.lineBound);
            whole.SetLineBound(s.lineBound);
            for (bool seek : {true, false}) {
                windows.SetBytePrefilter(seek);
                whole.SetBytePrefilter(seek);
                windows.SearchFile(Path(name), options);
                whole.SearchFile(Path(name), options);
                const std::wstring what = std::wstring(name) + L" " + s.text + L" bound " +
                                          std::to_wstring(s.lineBound) + (seek ? L" seeking" : L" reading");
                EXPECT_EQ(windows.GetResult(), whole.GetResult()) << what;
                EXPECT_EQ(windows.IsSkipped(), whole.IsSkipped()) << what;
                EXPECT_EQ(windows.GetSkippedLine(), whole.GetSkippedLine()) << what;
            }
        }
    }
    // What the whole read gives is right: the lines after the long ones keep their numbers.
    QV_GREP_OPTIONS last{L"最後の"};
    last.namesOnly = 1;
    last.lineNumbers = 1;
    windows.SearchFile(Path(L"utf16be.txt"), last);
    EXPECT_EQ(windows.GetResult(), Path(L"utf16be.txt") + L"(10003)\r\n");
    windows.SearchFile(Path(L"nul.txt"), last);
    EXPECT_EQ(windows.GetResultLineCount(), 0);
}

// Damaged copies of real encoded files: each is searched within bounds, what it gives is a set of
// whole result lines of that file, and seeking the bytes first gives the same as reading every line.
TEST_F(FindInFolderTest, MutatedFilesAreSearchedWithinBounds)
{
    const std::wstring text = L"一行目\r\n二行目の予定表\r\n三行目 予定\r\n";
    const std::string reals[] = {EncodeAs(932, text), EncodeAs(20932, text), "\xEF\xBB\xBF" + EncodeAs(CP_UTF8, text),
                                 Utf16(text, false), Utf16(text, true)};
    std::mt19937 random(7);
    QV_GREP_OPTIONS options[2];
    options[0].text = kPlan;
    options[1].text = L"行目.予定";
    options[1].regex = 1;
    CQVFileGrep grep, reading;
    reading.SetBytePrefilter(false);
    for (int i = 0; i < 400; ++i) {
        const std::wstring path = Path(L"m.txt");
        ASSERT_TRUE(WriteBytes(path, MutatedBytes(reals[i % 5], random)));
        grep.SearchFile(path, options[i / 5 % 2]);
        const std::wstring& result = grep.GetResult();
        EXPECT_TRUE(result.empty() || result.substr(result.size() - 2) == L"\r\n");
        for (size_t at = 0; at < result.size(); at = result.find(L"\r\n", at) + 2)
            EXPECT_EQ(result.compare(at, path.size(), path), 0);
        reading.SearchFile(path, options[i / 5 % 2]);
        EXPECT_EQ(result, reading.GetResult()) << i;
    }
}

}  // namespace
