// Folder encoding conversion on fixture folders: the right bytes afterwards, files that must stay
// byte-identical (lossy, binary, read-only, locked, held open, excluded, not matching, named like
// a temporary file), the log, cancelling, the worker with a reader of the log on another thread,
// and mutated files that are either left alone or converted without losing a character.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <random>
#include <string>
#include <vector>
#include "base/SingleLock.h"
#include "search/CQVFileCharCodeConvertThread.h"
#include "search/FolderWalk.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/search/DecodedText.h"
#include "tests/support/UnderlyingLinks.h"
#include "tests/settings/FormatFolder.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"

namespace {

// The first call measures, the second writes. The length is passed explicitly, so no terminating
// null is counted and nulls within the text are encoded too. Empty text gives a length of 0 and so
// an empty string. Characters the code page lacks are replaced without notice, so fixtures should
// hold text that fits their code.
std::string Encode(UINT codePage, const std::wstring& text)
{
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}
std::string Sjis(const std::wstring& text) { return Encode(932, text); }
std::string Utf8(const std::wstring& text) { return Encode(CP_UTF8, text); }


// Stands in for the window that owns a run. During a threaded run its callbacks come from the
// worker, and the plain fields have no lock, so a test should read them after the finished event.
struct TestOutput : IQVCharCodeConvertOutput {
    CQVDocument* document = nullptr;
    int cancelAfter = -1;  // files started before the cancel flag is seen set
    std::vector<std::wstring> files;
    // A manual-reset event stays signalled, so a test can poll it and wait on it again afterwards.
    // Nothing here resets it, so one output can announce the end of a single threaded run.
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int appends = 0, unbalanced = 0;

    ~TestOutput() override { CloseHandle(finished); }
    CQVDocument* GetLogDocument() override { return document; }
    // Goes up here and down in EndAppend, so 0 after a run means that each begun append was also
    // ended.
    void BeginAppend() override { ++unbalanced; }
    void EndAppend() override
    {
        --unbalanced;
        ++appends;
    }
    void OnFileStarted(const std::wstring&, const std::wstring& name) override { files.push_back(name); }
    // With 0 the run is cancelled from the outset, with 1 as soon as the first file has started,
    // and with -1 not at all.
    bool IsCancelled() override { return cancelAfter >= 0 && static_cast<int>(files.size()) >= cancelAfter; }
    void OnRunFinished() override { SetEvent(finished); }
};

// Copies by length, not up to a null. A log that ends with a line end yields a last, empty
// element, which the tests count. Text and length are fetched by separate calls with no lock
// around them, so call this when the run is over.
std::vector<std::wstring> LogLines(CQVDocument& doc)
{
    std::vector<std::wstring> lines;
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        lines.emplace_back(doc.GetLineText(i), static_cast<size_t>(doc.GetLineLength(i)));
    return lines;
}

// The pattern is joined on directly, so the folder must end in a backslash. A missing folder also
// counts as having no temporary files.
bool HasTempFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"vmo*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Member order matters, as members are destroyed in reverse: job goes first, while the output and
// the log its worker writes to still exist, and scope goes before the host it points to.
class ConvertTest : public ::testing::Test {
protected:
    ConvertTest() { output.document = &log; }

    QV_CHARCODE_CONVERT_REQUEST Request(int charCode, int lineEnd, int mark = 0)
    {
        QV_CHARCODE_CONVERT_REQUEST r;
        // Drops the trailing backslash, giving the folder as a user would type it; the log's first
        // line is expected in this form. Other tests pass Path() whole, so both forms have to
        // work.
        r.condition.Folder = folder.Path().substr(0, folder.Path().size() - 1);
        // The stray spaces and the capitals are deliberate: matching has to cope with them, while
        // the log repeats the text exactly as given.
        r.condition.FileTypes = L" *.txt ; *.TEXT";
        r.condition.SubFolder = 1;
        r.condition.Exclude = L".git; *.skip";
        r.charCode = charCode;
        r.lineEnd = lineEnd;
        r.withMark = mark;
        r.output = &output;
        return r;
    }
    // The assertion leaves just this helper, so a test goes on after a failed write, though it is
    // marked as failed.
    void Put(const std::wstring& name, const std::string& bytes) { ASSERT_TRUE(WriteBytes(folder / name, bytes)); }

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    CQVDocument log;
    TestOutput output;
    CQVFileCharCodeConvertThread job;
};

TEST_F(ConvertTest, ShiftJisFilesBecomeUtf8AndEveryOtherFileStaysAsItWas)
{
    const std::wstring text = L"日本語のテキスト\r\n二行目\r\n";
    // The literals are split because a hex escape would swallow the A or B after it, and the
    // length is given because the text holds nulls. The bytes are a UTF-16LE mark, A, the unpaired
    // surrogate D800 and B; UTF-8 has no form for the surrogate, so converting would lose it.
    const std::string loneSurrogate("\xFF\xFE" "A\0" "\x00\xD8" "B\0", 8);
    const std::string binary = std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0", 16) + Sjis(L"日本");
    CreateDirectoryW((folder / L".git").c_str(), nullptr);
    CreateDirectoryW((folder / L"sub").c_str(), nullptr);
    Put(L"sjis.txt", Sjis(text));
    Put(L"sub\\deep.TEXT", Sjis(text));
    Put(L".git\\x.txt", Sjis(text));
    Put(L"other.ini", Sjis(text));
    Put(L"skipme.txt", Sjis(text));
    Put(L"sjis.txt.tmp", Sjis(text));
    Put(L"binary.txt", binary);
    Put(L"lossy.txt", loneSurrogate);
    Put(L"ascii.txt", "plain text\r\n");
    Put(L"utf8.txt", Utf8(text));
    Put(L"readonly.txt", Sjis(text));
    SetFileAttributesW((folder / L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Put(L"locked.txt", Sjis(text));
    Put(L"held.txt", Sjis(text));
    // Share mode 0 refuses any other opening, so this file cannot even be read. The one below
    // shares reading but neither writing nor deleting: it can be read and converted, and fails
    // when it is to be replaced. The two reach different refusals in the log.
    HANDLE locked = CreateFileW((folder / L"locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    HANDLE held = CreateFileW((folder / L"held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QV_CHARCODE_CONVERT_REQUEST request = Request(QV_CHARCODE_UTF8, 0);
    // The fixture's own "*.skip" would not match skipme.txt, so this test needs its own list.
    request.condition.Exclude = L".git; skip*";
    job.Run(request);
    // Both handles must stay open through the run and be closed before the bytes are read back,
    // since the locked file would refuse ReadBytes as well.
    CloseHandle(locked);
    CloseHandle(held);

    EXPECT_EQ(ReadBytes(folder / L"sjis.txt"), Utf8(text));
    EXPECT_EQ(ReadBytes(folder / L"sub\\deep.TEXT"), Utf8(text));
    for (const wchar_t* same : {L".git\\x.txt", L"other.ini", L"skipme.txt", L"sjis.txt.tmp", L"readonly.txt",
                                L"locked.txt", L"held.txt"})
        EXPECT_EQ(ReadBytes(folder / same), Sjis(text)) << same;
    EXPECT_EQ(ReadBytes(folder / L"lossy.txt"), loneSurrogate);
    EXPECT_EQ(ReadBytes(folder / L"binary.txt"), binary);
    EXPECT_EQ(ReadBytes(folder / L"ascii.txt"), "plain text\r\n");
    EXPECT_EQ(ReadBytes(folder / L"utf8.txt"), Utf8(text));
    EXPECT_FALSE(HasTempFiles(folder.Path()));
    EXPECT_FALSE(HasTempFiles(folder / L"sub\\"));

    // The changed files and every refusal are logged; files that needed nothing are not.
    EXPECT_EQ(job.GetChangedCount(), 2);
    // Nine files match the types and pass the exclusions: sjis, deep, binary, lossy, ascii, utf8,
    // readonly, locked and held. A refused file thus counts as examined, while skipme.txt and the
    // one in .git do not.
    EXPECT_EQ(job.GetExaminedCount(), 9);
    std::vector<std::wstring> lines = LogLines(log);
    // A log entry is a line with the full path followed by a line with the change or the reason,
    // so the answer is the line after the path. The loop stops one short of the end to keep i + 1
    // in range.
    auto logged = [&](const std::wstring& name) {
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == folder / name)
                return lines[i + 1];
        return std::wstring(L"<not logged>");
    };
    EXPECT_EQ(logged(L"sjis.txt"), L"    文字コード:[日本語(Shift-JIS)]->[Unicode(UTF-8)]");
    EXPECT_EQ(logged(L"sub\\deep.TEXT"), L"    文字コード:[日本語(Shift-JIS)]->[Unicode(UTF-8)]");
    EXPECT_EQ(logged(L"ascii.txt"), L"<not logged>");
    EXPECT_EQ(logged(L"utf8.txt"), L"<not logged>");
    EXPECT_NE(logged(L"lossy.txt").find(L"表せない"), std::wstring::npos);
    EXPECT_NE(logged(L"binary.txt").find(L"バイナリ"), std::wstring::npos);
    EXPECT_NE(logged(L"readonly.txt").find(L"読み取り専用"), std::wstring::npos);
    EXPECT_NE(logged(L"locked.txt").find(L"開けません"), std::wstring::npos);
    EXPECT_NE(logged(L"held.txt").find(L"置き換えられません"), std::wstring::npos);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"文字コードの変更 \"" + folder.Path().substr(0, folder.Path().size() - 1) +
                            L"\", \" *.txt ; *.TEXT\", \"Unicode(UTF-8)\", \"変更なし\"");
    // The summary is second to last because the log ends with a line end, which leaves an empty
    // last line.
    EXPECT_EQ(lines[lines.size() - 2], L"  変更したファイル: 2  検索ファイル総数: 9");
    EXPECT_EQ(lines.back(), L"");
    EXPECT_EQ(output.unbalanced, 0);
    // Windows refuses to delete a read-only file, so the attribute is cleared before the fixture's
    // folder is cleaned up.
    SetFileAttributesW((folder / L"readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ConvertTest, LineEndsAndMarksDecideWhatChanges)
{
    // A lineEnd of 0 leaves line ends alone. The unchanged rows differ in cause: lf.txt already
    // has what is asked, noeol.txt has no line end to change, korean.txt has no Shift_JIS form,
    // and broken.txt ends in half a character. In mark.txt nothing but the byte-order mark is
    // added, so the file counts as changed though its detail line is empty.
    const struct {
        const wchar_t* name;
        std::string bytes;
        int charCode, lineEnd, mark;
        std::string after;  // empty: unchanged
        std::wstring logLine;
    } cases[] = {
        {L"lf.txt", Sjis(L"あ\nい\n"), QV_CHARCODE_SJIS, QV_EOL_LF, 0, "", L""},
        {L"lfutf8.txt", Sjis(L"あ\nい\n"), QV_CHARCODE_UTF8, QV_EOL_LF, 0, Utf8(L"あ\nい\n"),
         L"    文字コード:[日本語(Shift-JIS)]->[Unicode(UTF-8)]" + std::wstring(80 - 52, L' ') +
             L"改行コード:[LF(Unix)]->[LF(Unix)]"},
        {L"mixed.txt", Sjis(L"あ\r\nい\nう"), QV_CHARCODE_SJIS, QV_EOL_LF, 0, Sjis(L"あ\nい\nう"),
         std::wstring(80, L' ') + L"改行コード:[複合]->[LF(Unix)]"},
        {L"crlf.txt", Sjis(L"あ\r\n"), QV_CHARCODE_SJIS, QV_EOL_CR, 0, Sjis(L"あ\r"),
         std::wstring(80, L' ') + L"改行コード:[CR+LF(Windows)]->[CR(Macintosh)]"},
        {L"noeol.txt", Sjis(L"abc"), QV_CHARCODE_SJIS, QV_EOL_LF, 0, "", L""},
        {L"korean.txt", Utf8(L"한국어\r\n"), QV_CHARCODE_SJIS, 0, 0, "", L""},
        {L"broken.txt", Sjis(L"日本語です") + "\x82", QV_CHARCODE_UTF8, 0, 0, "", L""},
        {L"mark.txt", Utf8(L"あい\r\n"), QV_CHARCODE_UTF8, 0, 1, "\xEF\xBB\xBF" + Utf8(L"あい\r\n"), L""},
        {L"utf16.txt", Sjis(L"あい\r\n"), QV_CHARCODE_UTF16LE, 0, 1, std::string("\xFF\xFE\x42\x30\x44\x30\r\0\n\0", 10),
         L"    文字コード:[日本語(Shift-JIS)]->[Unicode(UTF-16)]"},
    };
    for (const auto& c : cases) {
        ScratchFolder one;
        ASSERT_TRUE(WriteBytes(one / c.name, c.bytes));
        QV_CHARCODE_CONVERT_REQUEST r = Request(c.charCode, c.lineEnd, c.mark);
        r.condition.Folder = one.Path();
        CQVDocument doc;
        output.document = &doc;
        job.Run(r);
        const std::string expected = c.after.empty() ? c.bytes : c.after;
        EXPECT_EQ(ReadBytes(one / c.name), expected) << c.name;
        EXPECT_EQ(job.GetChangedCount(), c.after.empty() ? 0 : 1) << c.name;
        std::vector<std::wstring> lines = LogLines(doc);
        if (!c.after.empty()) {
            ASSERT_GE(lines.size(), 3u) << c.name;
            EXPECT_EQ(lines[1], one / c.name);
            EXPECT_EQ(lines[2], c.logLine) << c.name;
        }
    }
}

// A folder that takes no new file (a full disk): the file stays and the log says why.
TEST_F(ConvertTest, FileStaysWhenNoTemporaryFileCanBeMade)
{
    struct FullDiskHost : FakeDocumentHost {
        bool CreateTempFile(const std::wstring&, const wchar_t*, std::wstring*) override
        {
            // The error code must be set before returning, as the caller learns the reason for the
            // failure from it.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
    } full;
    // Declared after the host it installs, so it is destroyed first and the fixture's host is back
    // before full goes away.
    HostScope fullScope(&full);
    Put(L"a.txt", Sjis(L"日本語"));
    job.Run(Request(QV_CHARCODE_UTF8, 0));
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), Sjis(L"日本語"));
    EXPECT_EQ(job.GetChangedCount(), 0);
    std::vector<std::wstring> lines = LogLines(log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], folder / L"a.txt");
    // rfind with position 0 tests for a prefix. What follows the bracket is left unchecked.
    EXPECT_EQ(lines[2].rfind(L"    一時ファイルを作れませんでした。(", 0), 0u);
}

// A file with a second name (a hard link) elsewhere is converted in place: both names show the
// new text, and no copy or record of the write is left.
TEST_F(ConvertTest, AFileWithASecondNameIsConvertedUnderBoth)
{
    // The second name lies outside the searched folder, so the run meets the file once and the
    // count stays 1. The settings folder is put here too, so whatever the write leaves under its
    // Temp folder can be looked for below.
    ScratchFolder outside;
    host.settingsFolder = outside / L"settings\\";
    const std::wstring text = L"日本語のテキスト\r\n";
    Put(L"sjis.txt", Sjis(text));
    const std::wstring second = outside / L"second.txt";
    // The helper is a second way to make the link, tried when CreateHardLinkW fails.
    ASSERT_TRUE(CreateHardLinkW(second.c_str(), (folder / L"sjis.txt").c_str(), nullptr) ||
                UnderlyingLinks().Make(second, folder / L"sjis.txt", false));
    job.Run(Request(QV_CHARCODE_UTF8, 0));
    EXPECT_EQ(job.GetChangedCount(), 1);
    EXPECT_EQ(ReadBytes(folder / L"sjis.txt"), Utf8(text));
    // This is the check that matters: putting a new file under the first name would cut the link
    // and leave the old bytes under this one.
    EXPECT_EQ(ReadBytes(second), Utf8(text));
    EXPECT_FALSE(HasTempFiles(folder.Path()));
    WIN32_FIND_DATAW data;
    HANDLE left = FindFirstFileW((outside / L"settings\\Temp\\vmo*").c_str(), &data);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE);
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
}

TEST_F(ConvertTest, CancellingStopsAfterTheCurrentFile)
{
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt"})
        Put(name, Sjis(L"日本"));
    // The flag is seen set once the first file has started, and that file is still finished: one
    // examined, one changed, two untouched.
    output.cancelAfter = 1;
    job.Run(Request(QV_CHARCODE_UTF8, 0));
    EXPECT_EQ(job.GetExaminedCount(), 1);
    EXPECT_EQ(job.GetChangedCount(), 1);
    std::vector<std::wstring> lines = LogLines(log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], L"  変更したファイル: 1  検索ファイル総数: 1");
    EXPECT_EQ(lines[lines.size() - 2], L"  検索が処理中に中止されました。");
    // The order in which the folder is walked is not assumed, so the test counts converted files
    // instead of naming one.
    int converted = 0;
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt"})
        converted += ReadBytes(folder / name) == Utf8(L"日本");
    EXPECT_EQ(converted, 1);
}

TEST_F(ConvertTest, WorkerLogsWhileAnotherThreadReadsTheLog)
{
    for (int i = 0; i < 40; ++i)
        Put(std::to_wstring(i) + L".txt", Sjis(L"行 " + std::to_wstring(i) + L"\r\n"));
    ASSERT_TRUE(job.Initialize());
    ASSERT_TRUE(job.Start(Request(QV_CHARCODE_UTF8, QV_EOL_LF)));
    EXPECT_FALSE(job.Start(Request(QV_CHARCODE_UTF8, QV_EOL_LF)));  // one run at a time
    // Reading as a painter does, under the document's lock, until the run is over.
    size_t seen = 0;
    while (WaitForSingleObject(output.finished, 0) == WAIT_TIMEOUT) {
        // The lock is taken anew on each pass and released at its end; held across the whole loop
        // it would keep the worker from adding lines, and the run could not finish.
        CSingleLock lock(log.GetLock());
        for (int32_t i = 0; i < log.GetLineCount(); ++i)
            seen += static_cast<size_t>(log.GetLineLength(i));
    }
    ASSERT_EQ(WaitForSingleObject(output.finished, 60000), WAIT_OBJECT_0);
    // The event may come shortly before the job stops counting as running, so up to two seconds
    // (200 times 10 ms) are allowed for that.
    for (int i = 0; i < 200 && job.IsRunning(); ++i)
        Sleep(10);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.GetChangedCount(), 40);
    EXPECT_EQ(ReadBytes(folder / L"7.txt"), Utf8(L"行 7\n"));
    // One heading, two lines for each of the 40 files, one summary and the empty line after the
    // last line end: 83.
    EXPECT_EQ(LogLines(log).size(), 1 + 2 * 40 + 1 + 1u);
    (void)seen;
}

// A run handed the file types' codes, as the window hands them, looks no file type up on its
// worker, and the file of the EUC-JP type (bytes Shift_JIS reads as well) comes out as its text.
TEST_F(ConvertTest, AWorkerGivenTheFormatsCodesReadsNoFormat)
{
    FormatFolder formats;
    ASSERT_TRUE(WriteBytes(formats.Registered(0), "[Config]\r\nName=EUC\r\nExt=euc\r\n[General]\r\nDefaultCharCode=2\r\n"));
    CQVProfile profile;
    CQVFormatManager manager(&profile, formats.Path());
    manager.LoadRegistered();
    struct CountingHost : FakeDocumentHost {
        // Atomic because a look-up, if one came, would come from the worker while the test reads
        // the count on its own thread.
        std::atomic<int> lookUps{0};
        IQVDocumentFormat* GetFormatForFile(const std::wstring& extension) override
        {
            ++lookUps;
            return FakeDocumentHost::GetFormatForFile(extension);
        }
    } counting;
    HostScope countingScope(&counting);
    const std::wstring text = L"一行目\r\n予定\r\n";
    // 20932 is the Windows code page for EUC-JP.
    Put(L"a.euc", Encode(20932, text));
    QV_CHARCODE_CONVERT_REQUEST request = Request(QV_CHARCODE_UTF8, 0);
    request.condition.FileTypes = L"*.euc";
    // The codes are taken from the manager on this thread before Start, so the worker has its own
    // source for them and the count of look-ups can stay at 0.
    request.fallbackCodes = CQVFallbackCodes::Publish(manager);
    ASSERT_TRUE(job.Initialize());
    ASSERT_TRUE(job.Start(request));
    ASSERT_EQ(WaitForSingleObject(output.finished, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(counting.lookUps.load(), 0);
    EXPECT_EQ(ReadBytes(folder / L"a.euc"), Utf8(text));
}

// Bytes that detection cannot decide on (plain text, then one character cut where a longer
// UTF-8 sequence would start) are read in the code of the file's type as the copy handed to the
// worker holds it: the same bytes give another character in each type.
TEST_F(ConvertTest, BytesNoDetectionDecidesAreReadInTheCodeOfTheFilesType)
{
    FormatFolder formats;
    ASSERT_TRUE(WriteBytes(formats.Registered(0), "[Config]\r\nName=EUC\r\nExt=euc\r\n[General]\r\nDefaultCharCode=2\r\n"));
    ASSERT_TRUE(WriteBytes(formats.Registered(1), "[Config]\r\nName=SJIS\r\nExt=sjs\r\n[General]\r\nDefaultCharCode=1\r\n"));
    CQVProfile profile;
    CQVFormatManager manager(&profile, formats.Path());
    manager.LoadRegistered();
    // Both files go through the same run, so the code has to be chosen for each file by its
    // extension; one fallback for the whole run would get one of the two wrong.
    const struct {
        const wchar_t* name;
        std::wstring text;
    } cases[] = {
        {L"a.euc", L"abc\r\n\x71F9"},  // E0 A1 in EUC-JP
        {L"a.sjs", L"abc\r\n\x720D"},  // E0 A1 in Shift_JIS
    };
    for (const auto& c : cases)
        Put(c.name, std::string("abc\r\n\xE0\xA1"));
    QV_CHARCODE_CONVERT_REQUEST request = Request(QV_CHARCODE_UTF8, 0);
    request.condition.FileTypes = L"*.euc;*.sjs";
    request.fallbackCodes = CQVFallbackCodes::Publish(manager);
    ASSERT_TRUE(job.Initialize());
    ASSERT_TRUE(job.Start(request));
    ASSERT_EQ(WaitForSingleObject(output.finished, 60000), WAIT_OBJECT_0);
    for (const auto& c : cases)
        EXPECT_EQ(ReadBytes(folder / c.name), Utf8(c.text)) << testing::PrintToString(std::wstring(c.name));
}

// A worker ended right after it was handed a run, before it took the run up: the run still
// ends, says it was stopped and lets its owner know, so that a window waiting for it is freed.
TEST_F(ConvertTest, AWorkerEndedBeforeItTookItsRunStillEndsTheRun)
{
    Put(L"a.txt", Sjis(L"日本"));
    // Whether the worker takes up the run before it is ended is a matter of timing, so many rounds
    // are played to meet both orders. The expectations hold for either.
    for (int round = 0; round < 200; ++round) {
        CQVDocument roundLog;
        TestOutput roundOutput;
        // Log and output are declared outside the inner block and so outlive the worker, whose end
        // still writes to them.
        roundOutput.document = &roundLog;
        {
            CQVFileCharCodeConvertThread worker;
            ASSERT_TRUE(worker.Initialize());
            QV_CHARCODE_CONVERT_REQUEST request = Request(QV_CHARCODE_UTF8, 0);
            request.output = &roundOutput;
            roundOutput.cancelAfter = 0;  // a worker that did take the run up stops at once too
            ASSERT_TRUE(worker.Start(request));
        }
        // A wait of 0 does not wait at all: the run must have been reported as finished by the
        // time the worker's destructor returned.
        ASSERT_EQ(WaitForSingleObject(roundOutput.finished, 0), WAIT_OBJECT_0) << "round " << round;
        std::vector<std::wstring> lines = LogLines(roundLog);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind(L"文字コードの変更 \"", 0), 0u);
        EXPECT_EQ(lines[lines.size() - 2], L"  検索が処理中に中止されました。");
    }
}

// Mutated files converted to UTF-16 and to Shift_JIS: a file that is left alone keeps its bytes,
// one that is converted reads back as the same text in its new code.
TEST_F(ConvertTest, MutatedFilesAreEitherKeptOrConvertedWithoutLoss)
{
    const std::string seeds[] = {Sjis(L"日本語のテキスト\r\nabc\r\n"), Utf8(L"ユニコード\n한국어\n"),
                                 std::string("\xFF\xFE\x42\x30\r\0\n\0", 8)};
    // The fixed seed gives the same mutations each time, so a round number in a failure message is
    // enough to find the bytes again.
    std::mt19937 random(18);
    int converted = 0, kept = 0;
    for (int round = 0; round < 120; ++round) {
        // Seeds change with round % 3 and targets with round % 2, so each of the six pairs gets 20
        // of the 120 rounds.
        std::string bytes = seeds[round % 3];
        // Makes one to four edits, as k starts at 0 to 3 and runs down to 0.
        for (int k = random() % 4; k >= 0; --k) {
            // The position may be one past the last byte. Inserting there appends; erasing or
            // overwriting there would be out of range, so those two skip it and the edit has no
            // effect.
            size_t at = random() % (bytes.size() + 1);
            switch (random() % 3) {
            case 0: bytes.insert(at, 1, static_cast<char>(random())); break;
            case 1: if (at < bytes.size()) bytes.erase(at, 1); break;
            default: if (at < bytes.size()) bytes[at] = static_cast<char>(random()); break;
            }
        }
        ScratchFolder one;
        const std::wstring path = one / L"f.txt";
        ASSERT_TRUE(WriteBytes(path, bytes));
        // Has to be read before the run, which may overwrite the file; it is the text a converted
        // file is compared with.
        const std::wstring before = ReadDecodedText(path, 0, 932);
        const int choice = round % 2 ? QV_CHARCODE_UTF16LE : QV_CHARCODE_SJIS;
        QV_CHARCODE_CONVERT_REQUEST r = Request(choice, 0, 1);
        r.condition.Folder = one.Path();
        // A run without an output has no log and no cancel flag, and still has to convert and
        // count.
        r.output = nullptr;
        job.Run(r);
        if (job.GetChangedCount() == 0) {
            ++kept;
            EXPECT_EQ(ReadBytes(path), bytes) << "round " << round;
        } else {
            ++converted;
            // Decoded in the target code, not compared as bytes, since the new bytes differ by
            // design while the text must not.
            EXPECT_EQ(ReadDecodedText(path, CharCodeToCodePage(choice, true), 932), before) << "round " << round;
        }
    }
    // Both outcomes were met, so neither check above stood idle.
    EXPECT_GT(converted, 20);
    EXPECT_GT(kept, 20);
}

}  // namespace
