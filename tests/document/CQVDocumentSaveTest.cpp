// Saving documents: codes, marks and line ends on disk, backups, the failure paths that must
// leave the file and the document as they were, the elevated move, temporary copies and auto-save.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include "base/Folders.h"
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/UnfinishedSaves.h"
#include "platform/WideFormat.h"
#include "text/CharCode.h"
#include "text/TextFileW.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/StandIn.h"
#include "tests/support/UnderlyingLinks.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/document/EditScripts.h"
#include "tests/support/probes/FailingAllocations.h"

namespace {

// A window on the test thread that tries to edit the document when it gets WM_APP, as a view
// would if the user typed while the helper runs.
struct EditAttempt {
    CQVDocument* document = nullptr;
    bool ran = false;
    bool busy = false;
};

LRESULT CALLBACK EditAttemptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        auto* attempt = reinterpret_cast<EditAttempt*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        attempt->ran = true;
        attempt->busy = attempt->document->IsBusy();
        CQVCmdInsert insert(MakeTextPos(0, 0), L"late ", 5);
        attempt->document->ExecuteCommand(&insert);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Folders under a parent (made here, removed with the object) until the innermost is longer than
// the system's temporary names allow: nothing can be made beside a file there, so it is written in
// place. path is empty when the folders could not be made.
class TooDeepFolder {
public:
    explicit TooDeepFolder(const std::wstring& parent) : m_top(L"\\\\?\\" + parent + L"deep"), path(Make(m_top)) {}
    ~TooDeepFolder() { ScratchFolder::Remove(m_top + L"\\"); }
    TooDeepFolder(const TooDeepFolder&) = delete;
    TooDeepFolder& operator=(const TooDeepFolder&) = delete;

private:
    static std::wstring Make(std::wstring deep)
    {
        if (!CreateDirectoryW(deep.c_str(), nullptr))
            return std::wstring();
        while (deep.size() < MAX_PATH + 20) {
            deep += L"\\" + std::wstring(40, L'd');
            if (!CreateDirectoryW(deep.c_str(), nullptr))
                return std::wstring();
        }
        return deep;
    }
    const std::wstring m_top;  // made before path

public:
    const std::wstring path;
};

class DocumentSaveTest : public ::testing::Test {
protected:
    // The real helper in a portable program folder of its own: it takes only temporary files
    // from the "Temp" folder of the settings folder its own rule gives, which the host names.
    DocumentSaveTest()
    {
        const std::wstring program = folder / L"program\\";
        CreateDirectoryW(program.c_str(), nullptr);
        WriteBytes(program + L"Vemo.portable", "");
        helperPath = program + L"VemoHelper.exe";
        CopyFileW((GetModuleFolder() + L"VemoHelper.exe").c_str(), helperPath.c_str(), FALSE);
        settingsFolder = program + L"users\\portable\\";
        SHCreateDirectoryExW(nullptr, settingsFolder.c_str(), nullptr);
        UseRealHelper();
    }
    void UseRealHelper()
    {
        host.settingsFolder = settingsFolder;
        host.helperPath = helperPath;
    }

    // A document loaded from a file holding bytes.
    void Load(CQVDocument& document, const std::wstring& path, const std::string& bytes)
    {
        ASSERT_TRUE(WriteBytes(path, bytes));
        ASSERT_TRUE(OpenNow(document, path));
    }
    static void Type(CQVDocument& document, const wchar_t* text)
    {
        CQVCmdInsert insert(MakeTextPos(0, 0), text, static_cast<int32_t>(wcslen(text)));
        document.ExecuteCommand(&insert);
    }

    // The files of a folder (with its trailing backslash) whose names match the pattern.
    static std::vector<std::wstring> FilesMatching(const std::wstring& in, const wchar_t* pattern)
    {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((in + pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return found;
        do
            found.push_back(in + data.cFileName);
        while (FindNextFileW(find, &data));
        FindClose(find);
        return found;
    }
    // The elevated save's temporary files in the settings folder.
    std::vector<std::wstring> HelperTempFiles() const
    {
        return FilesMatching(host.settingsFolder + L"Temp\\", L"auc*.tmp");
    }

    ScratchFolder folder;
    std::wstring helperPath;
    std::wstring settingsFolder;
    FakeDocumentHost host;
    HostScope scope{&host};
};

// Sets the exit code the broken stand-in helper claims, for the scope's life.
class BrokenHelperExit {
public:
    explicit BrokenHelperExit(const wchar_t* code) { SetEnvironmentVariableW(kName, code); }
    ~BrokenHelperExit() { SetEnvironmentVariableW(kName, nullptr); }
    BrokenHelperExit(const BrokenHelperExit&) = delete;
    BrokenHelperExit& operator=(const BrokenHelperExit&) = delete;

private:
    static constexpr const wchar_t* kName = L"VEMO_BROKEN_HELPER_EXIT";
};

TEST_F(DocumentSaveTest, SaveWritesTheChosenCodeMarkAndLineEnds)
{
    const struct {
        int32_t choice;
        bool mark;
        int32_t lineEnd;
        std::string bytes;
        int32_t id;
    } cases[] = {
        {QV_CHARCODE_UTF16LE, true, 0, std::string("\xFF\xFE\x42\x30\r\0\n\0b\0\n\0c\0", 14), QV_CP_UTF16LE_BOM},
        {QV_CHARCODE_UTF16LE, false, 0, std::string("\x42\x30\r\0\n\0b\0\n\0c\0", 12), QV_CP_UTF16LE},
        {QV_CHARCODE_UTF8, true, QV_EOL_LF, "\xEF\xBB\xBF\xE3\x81\x82\nb\nc", QV_CP_UTF8_BOM},
        {QV_CHARCODE_SJIS, false, QV_EOL_CR, "\x82\xA0\rb\rc", 932},
        {0, false, QV_EOL_CRLF, "\x82\xA0\r\nb\r\nc", 932},
        {QV_CHARCODE_EUCJP, false, 0, "\xA4\xA2\r\nb\nc", QV_CP_EUCJP},
    };
    for (const auto& c : cases) {
        CQVDocument document;
        Load(document, folder / L"src.txt", "\x82\xA0\r\nb\nc");  // "あ" CRLF, "b" LF, "c"
        ASSERT_EQ(document.GetMixedLineEnds(), 1);
        const std::wstring target = folder / L"out.txt";
        EXPECT_EQ(document.Save(target, c.choice, c.mark, c.lineEnd), S_OK);
        EXPECT_EQ(ReadBytes(target), c.bytes) << c.choice << " " << c.lineEnd;
        EXPECT_EQ(document.GetPathName(), target);
        EXPECT_EQ(document.GetCharCode(), c.id);
        if (c.lineEnd) {
            EXPECT_EQ(document.GetDefaultLineEnd(), c.lineEnd);
            EXPECT_EQ(document.GetMixedLineEnds(), 0);
            EXPECT_EQ(document.GetLineEnd(0), c.lineEnd);
            EXPECT_EQ(document.GetLineEnd(1), c.lineEnd);
        }
        // The last line was written without a line end, and the document says so.
        EXPECT_EQ(document.GetLineEnd(2), QV_EOL_NONE);
        EXPECT_EQ(ReadBytes(folder / L"src.txt"), "\x82\xA0\r\nb\nc");
    }
}

// Lines changed here and there, far apart: after the save none is marked changed and each has
// the kind it was written with, those between and around the changed ones included.
TEST_F(DocumentSaveTest, SaveMarksEveryLineAsWritten)
{
    for (int32_t lineEnd : {0, int32_t(QV_EOL_LF)}) {
        CQVDocument document;
        std::string bytes;
        for (int i = 0; i < 40; ++i)
            bytes += "line\r\n";
        bytes += "end";
        Load(document, folder / L"marks.txt", bytes);
        for (int32_t line : {3, 17, 31}) {
            CQVCmdInsert insert(MakeTextPos(0, line), L"x", 1);
            document.ExecuteCommand(&insert);
        }
        ASSERT_TRUE(document.GetLine(17)->HasFlag(QV_LINE_MODIFIED));
        EXPECT_EQ(document.Save(folder / L"marks.txt", 0, false, lineEnd), S_OK) << lineEnd;
        const int32_t kind = lineEnd ? lineEnd : QV_EOL_CRLF;
        for (int32_t i = 0; i < document.GetLineCount(); ++i) {
            EXPECT_FALSE(document.GetLine(i)->HasFlag(QV_LINE_MODIFIED)) << lineEnd << " line " << i;
            EXPECT_EQ(document.GetLineEnd(i), i + 1 < document.GetLineCount() ? kind : QV_EOL_NONE)
                << lineEnd << " line " << i;
        }
    }
}

// Lone line ends on either side of an empty line: the file must read back as the same lines, each
// with the kind the document shows after the save.
TEST_F(DocumentSaveTest, AnEmptyLineBetweenLoneLineEndsComesBackFromTheFile)
{
    const char* const cases[] = {"a\rX\nb", "a\nX\rb", "a\rX\n\rb", "a\nX\r\nb", "a\rX\nY\rZ\nb"};
    for (const char* bytes : cases) {
        const std::wstring path = folder / L"lone.txt";
        DocState saved;
        {
            CQVDocument document;
            Load(document, path, bytes);
            // Delete on each X, Y and Z: the letters go, their lines stay.
            for (int32_t line = 1; line + 1 < document.GetLineCount(); ++line) {
                CQVCmdDelete del(MakeTextPos(0, line), MakeTextPos(1, line));
                document.ExecuteCommand(&del);
            }
            EXPECT_EQ(document.Save(path, 0, false, 0), S_OK) << bytes;
            saved = Capture(document);
        }
        CQVDocument reopened;
        ASSERT_TRUE(OpenNow(reopened, path));
        EXPECT_EQ(reopened.GetLineCount(), static_cast<int32_t>(saved.kinds.size()) + 1) << bytes;
        EXPECT_EQ(Capture(reopened).text, saved.text) << bytes;
        EXPECT_EQ(Capture(reopened).kinds, saved.kinds) << bytes;
    }
}

// The pair of line ends a save gives an emptied line goes with the edit that emptied it: undone
// back to the text as it was opened, the document saves the file it was opened from, and a redo
// saves what the first save wrote.
TEST_F(DocumentSaveTest, UndoAfterASaveBringsBackTheLineEndsTheFileHad)
{
    const struct {
        const char* bytes;
        bool editAfter;  // an edit elsewhere after the emptying, undone as well
    } cases[] = {{"a\rX\nb", false}, {"a\rX\n\rb", false}, {"a\rX\nY\rZ\nb", false}, {"a\rX\nb", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::wstring path = folder / L"undo.txt";
        CQVDocument document;
        Load(document, path, c.bytes);
        int32_t steps = 0;
        for (int32_t line = 1; line + 1 < document.GetLineCount(); ++line, ++steps) {
            CQVCmdDelete del(MakeTextPos(0, line), MakeTextPos(1, line));
            document.ExecuteCommand(&del);
        }
        if (c.editAfter) {
            Type(document, L"q");
            ++steps;
        }
        ASSERT_EQ(document.Save(path, 0, false, 0), S_OK);
        const std::string first = ReadBytes(path);
        for (int32_t i = 0; i < steps; ++i)
            ASSERT_TRUE(document.Undo());
        ASSERT_EQ(document.Save(path, 0, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        for (int32_t i = 0; i < steps; ++i)
            ASSERT_TRUE(document.Redo());
        ASSERT_EQ(document.Save(path, 0, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(path), first);
    }
}

// The window shows the line end the file now holds after the empty line, without a reopen.
TEST_F(DocumentSaveTest, TheViewsAreToldOfALineEndTheSaveChanged)
{
    struct LineEndsTold : CQVDocumentEventer {
        std::vector<int32_t> lines;
        void OnLineEndsChanged(const std::vector<int32_t>& changed, int32_t) override
        {
            lines.insert(lines.end(), changed.begin(), changed.end());
        }
    } told;
    const std::wstring path = folder / L"told.txt";
    CQVDocument document;
    Load(document, path, "a\rX\nb");
    CQVCmdDelete del(MakeTextPos(0, 1), MakeTextPos(1, 1));
    document.ExecuteCommand(&del);
    document.AddEventer(&told);
    ASSERT_EQ(document.Save(path, 0, false, 0), S_OK);
    document.RemoveEventer(&told);
    EXPECT_EQ(document.GetLineEnd(1), QV_EOL_CRLF);
    EXPECT_EQ(std::count(told.lines.begin(), told.lines.end(), 1), 1);
}

TEST_F(DocumentSaveTest, RandomEditsOverMixedLineEndsComeBackFromTheFile)
{
    const std::wstring path = folder / L"mixed.txt";
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        ScriptMaker maker(seed, {L"a", L"\r", L"\n", L"\r\n", L"\n\r", L"b", L"\r\r", L"\n\n"});
        DocState saved;
        std::vector<std::wstring> shown;
        {
            CQVDocument document;
            SetDocText(document, maker.Text(30));
            for (int step = 0; step < 12; ++step) {
                std::unique_ptr<CQVCmdBase> command = maker.Command(document, 0);
                if (command->IsApplicable())
                    document.ExecuteCommand(command.get());
                // Lines without a line end of their own in the middle of the text, too.
                if (maker.Next(4) == 0) {
                    CQVCmdEOL none(maker.Next(document.GetLineCount()), QV_EOL_NONE, 1);
                    document.ExecuteCommand(&none);
                }
            }
            shown = LineTexts(document);
            ASSERT_EQ(document.Save(path, QV_CHARCODE_UTF16LE, true, 0), S_OK) << "seed " << seed;
            saved = Capture(document);
        }
        CQVDocument reopened;
        ASSERT_TRUE(OpenNow(reopened, path)) << "seed " << seed;
        // The lines the window showed before the save, each of them, come back from the file.
        ASSERT_EQ(LineTexts(reopened), shown) << "seed " << seed;
        const DocState read = Capture(reopened);
        ASSERT_EQ(read.text, saved.text) << "seed " << seed;
        ASSERT_EQ(read.kinds, saved.kinds) << "seed " << seed;
    }
}

TEST_F(DocumentSaveTest, UntitledDocumentKeepsTheCodeOfItsFormat)
{
    TestFormat format;
    format.settings.DefaultCharCode = QV_CHARCODE_UTF16BE;
    CQVDocument document;
    document.SetFormat(&format);
    Type(document, L"a");
    const std::wstring path = folder / L"untitled.txt";
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_EQ(ReadBytes(path), std::string("\0a", 2));
    EXPECT_EQ(document.GetCharCode(), QV_CP_UTF16BE);
    document.SetFormat(GetBuiltinDocumentFormat(0));
}

TEST_F(DocumentSaveTest, SuccessfulSaveClearsModifiedAndTellsListeners)
{
    CQVDocument document;
    LoadRecorder recorder(&document);
    const std::wstring path = folder / L"a.txt";
    Load(document, path, "abc");
    Type(document, L"x");
    ASSERT_TRUE(document.IsModified());
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(recorder.saved, 1);
    EXPECT_EQ(ReadBytes(path), "xabc");
    EXPECT_FALSE(document.IsFileChanged());
    document.Undo();
    EXPECT_TRUE(document.IsModified());
    document.Redo();
    EXPECT_FALSE(document.IsModified());
}

// Every failure leaves the file on disk as it was, the document with its text, path, code and
// modified flag.
TEST_F(DocumentSaveTest, FailedOrCancelledSaveLeavesFileAndDocumentAsTheyWere)
{
    enum Fault {
        kLossyCancelled,
        kVanishedFolder,
        kBackupFails,
        kTargetHeld,
        kElevationCancelled,
        kHelperFails,
        kLossyBeforeElevation,  // the loss is asked before the elevation, though nothing was written
        kLossyThenElevationCancelled,
    };
    const struct {
        Fault fault;
        HRESULT result;
        const wchar_t* messageStart;
    } cases[] = {
        {kLossyCancelled, E_ABORT, L"文字コード \"日本語(Shift-JIS)\" で保存します。"},
        {kVanishedFolder, E_FAIL, L"ファイルを保存できませんでした。"},
        {kBackupFails, E_ABORT, L"バックアップファイルを作成できませんでした。"},
        {kTargetHeld, E_FAIL, L"ファイルを保存できませんでした。"},
        {kElevationCancelled, E_ABORT, L"昇格して保存を行います。"},
        {kHelperFails, E_FAIL, L"昇格して保存を行います。"},
        {kLossyBeforeElevation, E_ABORT, L"文字コード \"日本語(Shift-JIS)\" で保存します。"},
        {kLossyThenElevationCancelled, E_ABORT, L"文字コード \"日本語(Shift-JIS)\" で保存します。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        host = FakeDocumentHost();
        UseRealHelper();
        const std::wstring path = folder / L"keep.txt";
        // Where no other program holds the file, the document locks it; a failed save keeps it locked.
        const bool locked = c.fault == kLossyCancelled || c.fault == kVanishedFolder || c.fault == kBackupFails;
        host.fileFlag = locked ? 1u << 28 : 0;
        CQVDocument document;
        Load(document, path, "original");
        Type(document, L"한");  // not in Shift_JIS
        std::wstring target = path;
        int32_t choice = QV_CHARCODE_UTF8;
        HANDLE held = INVALID_HANDLE_VALUE;
        switch (c.fault) {
        case kLossyCancelled:
            choice = QV_CHARCODE_SJIS;
            target = folder / L"other.txt";
            host.answers = {IDCANCEL};
            break;
        case kVanishedFolder:
            target = folder / L"no\\such\\folder.txt";
            break;
        case kBackupFails:
            host.fileFlag |= QV_FILE_BACKUP | QV_FILE_BACKUP_FOLDER;
            ASSERT_TRUE(WriteBytes(folder / L"blocker", "a file where the folder should be"));
            host.backupFolder = folder / L"blocker\\bak";
            host.answers = {IDCANCEL};
            break;
        case kTargetHeld:
        case kElevationCancelled:
        case kHelperFails:
        case kLossyBeforeElevation:
        case kLossyThenElevationCancelled:
            held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            host.accessDenied = c.fault != kTargetHeld;
            if (c.fault == kElevationCancelled || c.fault == kLossyBeforeElevation)
                host.answers = {IDCANCEL};
            if (c.fault == kLossyBeforeElevation || c.fault == kLossyThenElevationCancelled)
                choice = QV_CHARCODE_SJIS;
            if (c.fault == kLossyThenElevationCancelled)
                host.answers = {IDOK, IDCANCEL};
            break;
        }
        EXPECT_EQ(document.Save(target, choice, false, QV_EOL_LF), c.result);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].rfind(c.messageStart, 0), 0u) << host.messages[0].c_str();
        if (c.fault == kLossyBeforeElevation) {
            EXPECT_EQ(host.messages.size(), 1u);
        } else if (c.fault == kLossyThenElevationCancelled) {
            ASSERT_EQ(host.messages.size(), 2u);
            EXPECT_EQ(host.messages[1].rfind(L"昇格して保存を行います。", 0), 0u);
        }
        EXPECT_EQ(ReadBytes(path), "original");
        if (target != path) {
            EXPECT_EQ(ReadBytes(target), "<missing>");
        }
        EXPECT_EQ(DocumentText(document), L"한original");
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(document.GetPathName(), path);
        EXPECT_EQ(document.GetCharCode(), 932);
        EXPECT_EQ(document.GetDefaultLineEnd(), QV_EOL_CRLF);
        EXPECT_EQ(document.IsFileLocked(), locked);
        // No temporary file is left beside the target. The helper's stays only when the helper
        // ran and failed: then it holds the text and the message names it.
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder / L"vmo*").c_str(), &data);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        const std::vector<std::wstring> kept = HelperTempFiles();
        if (c.fault == kHelperFails) {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(document.GetKeptCopy(), kept[0]);
            EXPECT_EQ(ReadBytes(kept[0]), "\xED\x95\x9Coriginal");
            ASSERT_EQ(host.messages.size(), 2u);
            EXPECT_NE(host.messages[1].find(kept[0]), std::wstring::npos);
            DeleteFileW(kept[0].c_str());
        } else {
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST_F(DocumentSaveTest, SaveWithoutBackupWhenTheUserAgrees)
{
    host.fileFlag = QV_FILE_BACKUP | QV_FILE_BACKUP_FOLDER;
    ASSERT_TRUE(WriteBytes(folder / L"blocker", "x"));
    host.backupFolder = folder / L"blocker\\bak";
    host.answers = {IDOK};
    const std::wstring path = folder / L"b.txt";
    CQVDocument document;
    Load(document, path, "old");
    Type(document, L"new ");
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(ReadBytes(path), "new old");
}

TEST_F(DocumentSaveTest, BackupGoesBesideTheFileOrIntoTheBackupFolder)
{
    const std::wstring bakFolder = folder / L"bk\\deep";
    const struct {
        uint32_t flag;
        bool saveAs;
        std::wstring backup;  // empty: no backup expected anywhere
    } cases[] = {
        {QV_FILE_BACKUP, false, folder / L"b.txt.bak"},
        {QV_FILE_BACKUP | QV_FILE_BACKUP_FOLDER, false, bakFolder + L"\\b.txt.bak"},
        {QV_FILE_BACKUP, true, L""},
        {0, false, L""},
    };
    for (const auto& c : cases) {
        host.fileFlag = c.flag;
        host.backupFolder = bakFolder + L"\\";
        const std::wstring path = folder / L"b.txt";
        CQVDocument document;
        Load(document, path, "before");
        Type(document, L"after ");
        EXPECT_EQ(document.Save(c.saveAs ? folder / L"c.txt" : path, 0, false, 0), S_OK);
        for (const std::wstring& candidate : {folder / L"b.txt.bak", bakFolder + L"\\b.txt.bak"}) {
            EXPECT_EQ(ReadBytes(candidate), candidate == c.backup ? "before" : "<missing>") << c.flag;
            DeleteFileW(candidate.c_str());
        }
    }
}

TEST_F(DocumentSaveTest, HiddenTargetStaysHidden)
{
    const std::wstring path = folder / L"h.txt";
    CQVDocument document;
    Load(document, path, "x");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Type(document, L"y");
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_EQ(ReadBytes(path), "yx");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// The loss is learnt from the write of the new text into a temporary file beside the target, so
// the question comes while the old file, its lock and its backup are untouched: a no takes the
// temporary file away, a yes lets the lock go, makes the backup and puts the text in place. The
// text may not change while the user is asked, or the file would not hold what is marked saved.
TEST_F(DocumentSaveTest, LossIsAskedAfterTheWriteAndBeforeTheFileItsLockOrItsBackupChange)
{
    for (uint32_t lockMode : {1u, 2u}) {  // sharing reads only, sharing writes only
        for (int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(testing::Message() << "lock " << lockMode << " answer " << answer);
            host = FakeDocumentHost();
            UseRealHelper();
            host.fileFlag = (lockMode << 28) | QV_FILE_BACKUP;
            const std::wstring path = folder / L"lossy.txt";
            CQVDocument document;
            LoadRecorder recorder(&document);
            Load(document, path, "old");
            ASSERT_TRUE(document.IsFileLocked());
            Type(document, L"한 ");  // not in Shift_JIS
            struct {
                bool locked = false, busy = false, backup = false;
                std::vector<std::string> temps;
            } asked;
            host.answers = {answer};
            host.onMessage = [&] {
                asked.locked = document.IsFileLocked();
                asked.busy = document.IsBusy();
                asked.backup = ReadBytes(path + L".bak") != "<missing>";
                for (const std::wstring& temp : FilesMatching(folder.Path(), L"vmo*"))
                    asked.temps.push_back(ReadBytes(temp));
                Type(document, L"late ");
            };
            const HRESULT hr = document.Save(path, 0, false, 0);
            host.onMessage = nullptr;
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].rfind(L"文字コード \"日本語(Shift-JIS)\" で保存します。", 0), 0u);
            EXPECT_TRUE(asked.locked);
            EXPECT_TRUE(asked.busy);
            EXPECT_FALSE(asked.backup);
            EXPECT_EQ(asked.temps, std::vector<std::string>{"? old"});
            EXPECT_TRUE(FilesMatching(folder.Path(), L"vmo*").empty());
            EXPECT_EQ(DocumentText(document), answer == IDOK ? L"? old" : L"한 old");
            EXPECT_FALSE(document.IsBusy());
            EXPECT_TRUE(document.IsFileLocked());
            if (answer == IDCANCEL) {
                EXPECT_EQ(hr, E_ABORT);
                document.UnlockFile();  // to read it
                EXPECT_EQ(ReadBytes(path), "old");
                EXPECT_EQ(ReadBytes(path + L".bak"), "<missing>");
                EXPECT_TRUE(document.IsModified());
                EXPECT_EQ(recorder.saved, 0);
            } else {
                EXPECT_EQ(hr, S_OK);
                document.UnlockFile();
                EXPECT_EQ(ReadBytes(path), "? old");
                EXPECT_EQ(ReadBytes(path + L".bak"), "old");
                EXPECT_FALSE(document.IsModified());
                EXPECT_EQ(recorder.saved, 1);
            }
            DeleteFileW((path + L".bak").c_str());
        }
    }
}

// After a loss the user agreed to, the document shows what the file holds, as one undo step:
// an undo brings the characters back and marks the document changed, a redo gives the file's
// text again. The characters that could not be written are counted, a pair as one.
TEST_F(DocumentSaveTest, AgreedLossShowsWhatTheFileHoldsAsOneUndoStep)
{
    const struct {
        const char* what;
        std::string opened;  // UTF-8
        const wchar_t* typed;
        int32_t choice;
        std::wstring shown;  // after the save
        std::string file;
        int64_t lost;
    } cases[] = {
        {"a pair, a sign and an accent", "ok\r\n", L"😀©é\r\n", QV_CHARCODE_SJIS, L"???\r\nok\r\n", "???\r\nok\r\n", 3},
        {"between kept characters", "b", L"a😀", QV_CHARCODE_SJIS, L"a?b", "a?b", 1},
        {"EUC-JP", "x", L"한글", QV_CHARCODE_EUCJP, L"??x", "??x", 2},
        {"nothing lost", "x", L"😀", QV_CHARCODE_UTF8, L"😀x", "\xF0\x9F\x98\x80x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"agreed.txt";
        CQVDocument document;
        Load(document, path, c.opened);
        Type(document, c.typed);
        const std::wstring typed = DocumentText(document);
        host.answers = {IDOK};
        ASSERT_EQ(document.Save(path, c.choice, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(path), c.file);
        EXPECT_EQ(DocumentText(document), c.shown);
        EXPECT_FALSE(document.IsModified());
        EXPECT_EQ(document.GetUnwrittenCount(), c.lost);
        for (int32_t line = 0; line < document.GetLineCount(); ++line)
            EXPECT_FALSE(document.GetLine(line)->HasFlag(QV_LINE_MODIFIED)) << line;
        ASSERT_TRUE(document.Undo());
        if (c.lost == 0) {
            EXPECT_EQ(DocumentText(document), L"x");  // no step of its own: the typing goes
            continue;
        }
        EXPECT_EQ(DocumentText(document), typed);
        EXPECT_TRUE(document.IsModified());
        EXPECT_TRUE(document.GetLine(0)->HasFlag(QV_LINE_MODIFIED));
        ASSERT_TRUE(document.Redo());
        EXPECT_EQ(DocumentText(document), c.shown);
        EXPECT_FALSE(document.IsModified());
    }
}

// The questions keep their order: the loss first, then a file another program changed; a no to
// the second still leaves the file and the lock as they were.
TEST_F(DocumentSaveTest, LossIsAskedBeforeAnOutsideChange)
{
    host.fileFlag = 1u << 28;
    const std::wstring path = folder / L"both.txt";
    CQVDocument document;
    Load(document, path, "old");
    Type(document, L"한");
    document.UnlockFile();
    ASSERT_TRUE(WriteBytes(path, "theirs, longer"));
    ASSERT_TRUE(document.LockFile());
    host.answers = {IDOK, IDCANCEL};
    EXPECT_EQ(document.Save(path, QV_CHARCODE_SJIS, false, 0), E_ABORT);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].rfind(L"文字コード", 0), 0u);
    EXPECT_EQ(host.messages[1].rfind(L"このファイルは他のプログラムによって変更されています。", 0), 0u);
    EXPECT_TRUE(document.IsFileLocked());
    document.UnlockFile();
    EXPECT_EQ(ReadBytes(path), "theirs, longer");
    EXPECT_TRUE(FilesMatching(folder.Path(), L"vmo*").empty());
}

// Whether the user is asked follows what the writer kept, and that is what the loss check answers,
// for every kind of writer: lone surrogate halves on either side of a line end included.
TEST_F(DocumentSaveTest, LossQuestionFollowsWhatTheWriteKept)
{
    const struct {
        int32_t id;
        const wchar_t* text;
        bool lossy;
    } cases[] = {
        {QV_CP_SJIS, L"あ\nｱ", false},
        {QV_CP_SJIS, L"あ\n한", true},
        {QV_CP_SJIS, L"\xD83D\xDE00", true},
        {QV_CP_EUCJP, L"ｱ漢", false},
        {QV_CP_EUCJP, L"한", true},
        {QV_CP_ISO2022JP, L"あｱ\nb", false},
        {QV_CP_ISO2022JP, L"a\x1B", true},
        {QV_CP_UTF8_PAGE, L"\xD83D\xDE00\n\xDC80", false},  // the escape unit goes back as its byte
        {QV_CP_UTF8_PAGE, L"a\xD83D\n\xDE00", true},
        {QV_CP_UTF32LE, L"\xD83D\xDE00", false},
        {QV_CP_UTF32LE, L"\xD83D\n\xDE00", true},
        {QV_CP_UTF1, L"\xD83D\xDE00", false},
        {QV_CP_UTF1, L"x\xD83D\nx", true},
        {QV_CP_UTF16LE, L"\xD800\n\xDC00", false},
        {QV_CP_WEST, L"é", false},
        {QV_CP_WEST, L"あ", true},
        {1251, L"Ж\nж", false},
        {1251, L"Ж\nあ", true},
        {QV_CP_HZ, L"汉~", false},
        {QV_CP_HZ, L"한", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << static_cast<int>(c.lossy));
        CQVDocument document;
        SetDocText(document, c.text);
        EXPECT_EQ(document.CanEncode(c.id), !c.lossy);
        // A file of the document's own to write over, in a code that keeps everything.
        const std::wstring path = folder / L"code.txt";
        ASSERT_EQ(document.Save(path, QV_CHARCODE_UTF16BE, false, 0), S_OK);
        const std::string before = ReadBytes(path);
        document.SetCharCode(c.id);
        host.messages.clear();
        host.answers = {IDCANCEL};
        EXPECT_EQ(document.Save(path, 0, false, 0), c.lossy ? E_ABORT : S_OK);
        EXPECT_EQ(host.messages.size(), c.lossy ? 1u : 0u);
        EXPECT_EQ(ReadBytes(path) == before, c.lossy);
        DeleteFileW(path.c_str());
    }
}

// Where nothing can be made beside the target the text is written in place, which cuts the file:
// there the loss is asked before the write.
TEST_F(DocumentSaveTest, InPlaceSaveAsksAboutTheLossBeforeWriting)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\t.txt";
    host.settingsFolder = folder / L"settings\\";
    for (int answer : {IDCANCEL, IDOK}) {
        ASSERT_TRUE(WriteBytes(path, "original"));
        CQVDocument document;
        SetDocText(document, L"한 new");
        std::string onDisk;
        host.answers = {answer};
        host.onMessage = [&] { onDisk = ReadBytes(path); };
        EXPECT_EQ(document.Save(path, QV_CHARCODE_SJIS, false, 0), answer == IDOK ? S_OK : E_ABORT);
        EXPECT_EQ(onDisk, "original");
        EXPECT_EQ(ReadBytes(path), answer == IDOK ? "? new" : "original");
    }
    host.onMessage = nullptr;
}

TEST_F(DocumentSaveTest, ElevatedSaveMovesTheTextIntoPlaceThroughTheHelper)
{
    const std::wstring path = folder / L"protected.txt";
    CQVDocument document;
    LoadRecorder recorder(&document);
    Load(document, path, "old");
    Type(document, L"new ");
    // The direct write fails while another program holds the file; the question about
    // elevation stands for the rights the helper gets, so the file is free once it is answered.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    host.accessDenied = 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = EditAttemptProc;
    wc.lpszClassName = L"VemoEditAttempt";
    RegisterClassW(&wc);
    HWND editor = CreateWindowW(L"VemoEditAttempt", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(editor);
    EditAttempt attempt;
    attempt.document = &document;
    SetWindowLongPtrW(editor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&attempt));
    host.onMessage = [&] {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        PostMessageW(editor, WM_APP, 0, 0);
    };
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    DestroyWindow(editor);
    EXPECT_EQ(host.messages.size(), 1u);
    // The window kept answering during the wait, but the text could not change under the save.
    EXPECT_TRUE(attempt.ran);
    EXPECT_TRUE(attempt.busy);
    EXPECT_EQ(DocumentText(document), L"new old");
    EXPECT_EQ(ReadBytes(path), "new old");
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.IsBusy());
    EXPECT_EQ(recorder.saved, 1);
    EXPECT_TRUE(HelperTempFiles().empty());
}

// A helper that stops half-way may have cut the target: the save fails unless the helper says it
// is done and the target holds the text, and the temporary file with the text stays, named.
TEST_F(DocumentSaveTest, ElevatedSaveLeftHalfDoneKeepsTheTextInItsTemporaryFile)
{
    host.helperPath = GetModuleFolder() + L"standins\\BrokenHelper\\VemoHelper.exe";
    // The helper's refusals are told in words: which file or folder it would not take.
    const struct {
        const wchar_t* exitCode;
        const wchar_t* says;
    } cases[] = {
        {L"3", L"保存先を受け付けませんでした"},
        {L"0", L"一致しません"},
        {L"5", L"Temp フォルダーが通常のフォルダーではない"},
    };
    for (const auto& [exitCode, says] : cases) {
        SCOPED_TRACE(testing::Message() << "exit " << exitCode);
        host.messages.clear();
        const std::wstring path = folder / L"protected.txt";
        CQVDocument document;
        Load(document, path, "old text");
        Type(document, L"new ");
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        host.accessDenied = 1;
        host.onMessage = [&] {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        };
        BrokenHelperExit claimed(exitCode);
        EXPECT_EQ(document.Save(path, 0, false, 0), E_FAIL);
        const std::vector<std::wstring> kept = HelperTempFiles();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadBytes(kept[0]), "new old text");
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_NE(host.messages[1].find(kept[0]), std::wstring::npos) << host.messages[1].c_str();
        EXPECT_NE(host.messages[1].find(says), std::wstring::npos) << host.messages[1].c_str();
        EXPECT_EQ(DocumentText(document), L"new old text");
        EXPECT_TRUE(document.IsModified());
        DeleteFileW(kept[0].c_str());
    }
}

// The tests start the helper without a verb; the program itself must still ask for
// elevation, or a save into a protected folder could never succeed.
TEST(CQVDocumentHostTest, HelperIsStartedAskingForElevation)
{
    IQVDocumentHost host;
    ASSERT_NE(host.GetHelperVerb(), nullptr);
    EXPECT_STREQ(host.GetHelperVerb(), L"runas");
}

TEST_F(DocumentSaveTest, TempCopyIsWrittenWithoutTouchingTheDocumentAndRemovedWithIt)
{
    std::wstring copy;
    {
        CQVDocument document;
        document.SetUntitledName(L"vemo-temp-copy-test.txt");
        Type(document, L"text");
        copy = document.WriteTempCopy();
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(ReadBytes(copy), "text");
        EXPECT_TRUE(document.IsModified());
        EXPECT_TRUE(document.GetPathName().empty());
    }
    EXPECT_EQ(ReadBytes(copy), "<missing>");
}

TEST_F(DocumentSaveTest, AutoSaveCopyNamesAndMarks)
{
    const std::wstring autoFolder = host.settingsFolder + L"AutoSave\\";
    host.fileFlag = (1u << 24) | (5u << 16) | QV_FILE_AUTOSAVE;  // copies into the AutoSave folder
    CQVDocument first;
    Load(first, folder / L"notes.old.txt", "one");
    CQVDocument::UpdateAutoSaveTimer(&first, true);
    EXPECT_EQ(first.GetAutoSavePath(), autoFolder + L"notes.txt");

    // Nothing changed since the last auto-save: no query.
    first.CheckAutoSave();
    EXPECT_TRUE(host.queries.empty());
    Type(first, L"x");
    first.CheckAutoSave();
    EXPECT_EQ(host.queries, std::vector<int>{QV_QUERY_AUTOSAVE});
    first.AutoSave();
    EXPECT_EQ(ReadBytes(autoFolder + L"notes.txt"), "xone");
    EXPECT_TRUE(first.IsModified());
    EXPECT_EQ(ReadBytes(folder / L"notes.old.txt"), "one");
    first.CheckAutoSave();
    EXPECT_EQ(host.queries.size(), 1u);

    CQVDocument second;
    Load(second, folder / L"notes.txt", "two");
    EXPECT_EQ(second.GetAutoSavePath(), autoFolder + L"notes_01.txt");

    // Mode 0 saves in place like the user would.
    host.fileFlag = (5u << 16) | QV_FILE_AUTOSAVE;
    Type(second, L"y");
    second.AutoSave();
    EXPECT_EQ(ReadBytes(folder / L"notes.txt"), "ytwo");
    EXPECT_FALSE(second.IsModified());
}

TEST_F(DocumentSaveTest, AutoSaveTimerFollowsTheOption)
{
    CQVDocument document;
    host.fileFlag = (5u << 16) | QV_FILE_AUTOSAVE;  // mode 0 needs a path
    CQVDocument::UpdateAutoSaveTimer(&document, true);
    EXPECT_FALSE(document.HasAutoSaveTimer());
    host.fileFlag |= 1u << 24;
    CQVDocument::UpdateAutoSaveTimer(&document, true);
    EXPECT_TRUE(document.HasAutoSaveTimer());
    CQVDocument::UpdateAutoSaveTimer(&document, false);
    EXPECT_FALSE(document.HasAutoSaveTimer());
}

// A copy for tools never stands in for a file of the user's, nor for another document's copy.
TEST_F(DocumentSaveTest, TempCopyHasANameOfItsOwn)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring name = L"vemo-own-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const std::wstring users = std::wstring(temp) + name;  // the user keeps this file in the temporary folder
    ASSERT_TRUE(WriteBytes(users, "the user's own"));
    std::wstring copy, other;
    {
        CQVDocument document, untitled;
        Load(document, users, "the user's own");
        Type(document, L"x");
        untitled.SetUntitledName(name);
        Type(untitled, L"y");
        copy = document.WriteTempCopy();
        other = untitled.WriteTempCopy();
        ASSERT_FALSE(copy.empty());
        ASSERT_FALSE(other.empty());
        EXPECT_NE(copy, users);
        EXPECT_NE(other, users);
        EXPECT_NE(other, copy);
        EXPECT_EQ(ReadBytes(copy), "xthe user's own");
        EXPECT_EQ(ReadBytes(other), "y");
        EXPECT_EQ(ReadBytes(users), "the user's own");
    }
    EXPECT_EQ(ReadBytes(users), "the user's own");
    EXPECT_EQ(ReadBytes(copy), "<missing>");
    EXPECT_EQ(ReadBytes(other), "<missing>");
    DeleteFileW(users.c_str());
}

// When nothing can be made beside the target (here: a folder longer than the system's temporary
// names allow), the text is written in place, and a write that fails there leaves the old file.
TEST_F(DocumentSaveTest, InPlaceWriteNeverLeavesACutFile)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\t.txt";
    const int32_t kNoSuchCode = 12345;  // the writer fails once the target is open
    const struct {
        int32_t id;
        bool asideFolder;  // whether the old file can be copied aside
        bool written;
        std::string bytes;
    } cases[] = {
        {0, true, true, "new text"},
        {kNoSuchCode, true, false, "original"},
        {0, false, false, "original"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.asideFolder);
        ASSERT_TRUE(WriteBytes(path, "original"));
        if (c.asideFolder) {
            host.settingsFolder = folder / L"settings\\";
        } else {
            ASSERT_TRUE(WriteBytes(folder / L"blocker", "a file where the folder should be"));
            host.settingsFolder = folder / L"blocker\\";
        }
        CQVDocument document;
        SetDocText(document, L"new text");
        EXPECT_EQ(document.WriteFile(path, c.id, 0, false), c.written);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        if (!c.written) {
            EXPECT_NE(document.GetWriteError(), static_cast<DWORD>(ERROR_SUCCESS));
        }
        EXPECT_TRUE(document.GetKeptCopy().empty());
    }
}

// An in-place write that cannot open its target (another program holds it without sharing writes)
// has cut nothing: the file keeps its bytes and its attributes, and no copy is left to the user as
// if the old text were lost.
TEST_F(DocumentSaveTest, InPlaceWriteThatCannotOpenTheTargetLeavesItAsItWas)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\held.txt";
    host.settingsFolder = folder / L"settings\\";
    ASSERT_TRUE(WriteBytes(path, "original"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CQVDocument document;
    SetDocText(document, L"new text");
    EXPECT_FALSE(document.WriteFile(path, 0, 0, false));
    CloseHandle(held);
    EXPECT_EQ(document.GetWriteError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadBytes(path), "original");
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(document.GetKeptCopy(), L"");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Memory that runs out once the target is open (the save's batch of lines is refused) fails the
// save like a failed write: the file keeps its old bytes, also where it was written in place and
// already cut, the document its text and changed state, and the user is told.
TEST_F(DocumentSaveTest, SaveWithoutMemoryLeavesTheFileAndSaysSo)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const struct {
        const char* name;
        std::wstring path;
    } cases[] = {{"through a file beside", folder / L"beside.txt"}, {"in place", deep.path + L"\\in-place.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring& path = c.path;
        host.messages.clear();
        CQVDocument document;
        Load(document, path, "original");
        Type(document, L"x");
        // Only the blocks between 100 and 200 KB fail, on this thread: the batch of lines, taken
        // after the file is open.
        HANDLE spare = CreateThread(
            nullptr, 0, [](void*) -> DWORD { FailLargeAllocationsElsewhere(100 * 1024, 200 * 1024); return 0; },
            nullptr, 0, nullptr);
        ASSERT_TRUE(spare);
        WaitForSingleObject(spare, INFINITE);
        CloseHandle(spare);
        HRESULT result = S_OK;
        bool threw = false;
        try {
            result = document.Save(path, 0, false, 0);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        FailLargeAllocationsElsewhere(0);
        EXPECT_FALSE(threw);
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(ReadBytes(path), "original");
        EXPECT_EQ(DocumentText(document), L"xoriginal");
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(document.GetWriteError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_TRUE(document.GetKeptCopy().empty());
        EXPECT_EQ(host.messages.empty() ? std::wstring::npos : host.messages[0].rfind(L"ファイルを保存できませんでした。", 0),
                  0u);
        EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);  // with the memory back
        EXPECT_EQ(ReadBytes(path), "xoriginal");
    }
}

// A run killed while it writes a document in place leaves the document cut: the copy of the old
// text it put aside first is then the only one, and the next start must leave it to the user
// and offer it back, naming the file; nothing goes before the user chose.
TEST_F(DocumentSaveTest, KilledInPlaceWriteIsOfferedBackAtTheNextStart)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\t.txt";
    ASSERT_TRUE(WriteBytes(path, "original"));
    const std::wstring settings = folder / L"killed\\";
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    ASSERT_EQ(RunStandIn(L"InPlaceKilledSaveStandin.exe", QuoteArgument(settings) + L" " + QuoteArgument(path)), 7u)
        << "the save was to be cut off in the middle";
    const std::string cut = ReadBytes(path);
    EXPECT_NE(cut, "original");

    SetTempFileListFolder(settings);
    RemoveLeftoverTempFiles();
    std::vector<std::wstring> copies;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((settings + L"Temp\\*.tmp").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do
            if (ReadBytes(settings + L"Temp\\" + data.cFileName) == "original")
                copies.push_back(settings + L"Temp\\" + data.cFileName);
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    ASSERT_EQ(copies.size(), 1u);
    const std::wstring copy = copies[0];
    const std::wstring record = copy + L".unfinished";
    const std::string recordBytes = ReadBytes(record);
    ASSERT_NE(recordBytes, "<missing>");

    const struct {
        const char* what;
        QV_RECOVERY_CHOICE choice;
        const char* file;  // afterwards
        bool copyStays, recordStays, opened;
        DWORD attributes;  // the file's, before and after
    } cases[] = {
        {"restore", QV_RECOVERY_CHOICE::Restore, "original", false, false, false, FILE_ATTRIBUTE_ARCHIVE},
        {"restore a hidden file", QV_RECOVERY_CHOICE::Restore, "original", false, false, false,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"keep as it is", QV_RECOVERY_CHOICE::Keep, nullptr, false, false, false, FILE_ATTRIBUTE_ARCHIVE},
        {"open the copy", QV_RECOVERY_CHOICE::Open, nullptr, true, false, true, FILE_ATTRIBUTE_ARCHIVE},
        {"not now", QV_RECOVERY_CHOICE::Later, nullptr, true, true, false, FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteBytes(path, cut));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
        ASSERT_TRUE(WriteBytes(copy, "original"));
        ASSERT_TRUE(WriteBytes(record, recordBytes));
        std::vector<std::wstring> asked;
        const std::vector<std::wstring> opened = RecoverUnfinishedSaves(
            settings,
            [&](const QV_UNFINISHED_SAVE& save) {
                asked.push_back(save.target);
                EXPECT_EQ(ReadBytes(save.copy), "original");  // nothing deleted before the answer
                return c.choice;
            },
            [](const QV_UNFINISHED_SAVE&, QV_RECOVERY_TROUBLE) { ADD_FAILURE() << "the restore failed"; });
        EXPECT_EQ(asked, std::vector<std::wstring>{path});
        EXPECT_EQ(ReadBytes(path), c.file ? std::string(c.file) : cut);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), c.attributes);
        EXPECT_EQ(ReadBytes(copy) == "original", c.copyStays);
        EXPECT_EQ(ReadBytes(record) != "<missing>", c.recordStays);
        EXPECT_EQ(opened, c.opened ? std::vector<std::wstring>{copy} : std::vector<std::wstring>{});
    }

    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Without a whole copy nothing can be offered back: a cut file is told (it may have lost
    // text), what is left of the copy stays; a file that holds its old text after all needs no
    // word, whatever became of the copy: copy and record just go.
    const struct {
        const char* what;
        std::string file, copyBytes;
        bool told, copyStays;
    } whole[] = {
        {"file whole, copy whole", "original", "original", false, false},
        {"file whole, copy changed", "original", "origin", false, false},
        {"file cut, copy changed", cut, "origin", true, true},
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, c.file));
        ASSERT_TRUE(WriteBytes(copy, c.copyBytes));
        ASSERT_TRUE(WriteBytes(record, recordBytes));
        std::vector<QV_RECOVERY_TROUBLE> told;
        EXPECT_TRUE(RecoverUnfinishedSaves(
                        settings,
                        [](const QV_UNFINISHED_SAVE&) { ADD_FAILURE() << "asked"; return QV_RECOVERY_CHOICE::Later; },
                        [&](const QV_UNFINISHED_SAVE& save, QV_RECOVERY_TROUBLE trouble) {
                            EXPECT_EQ(save.target, path);
                            told.push_back(trouble);
                        })
                        .empty());
        EXPECT_EQ(told, c.told ? std::vector<QV_RECOVERY_TROUBLE>{QV_RECOVERY_TROUBLE::CopyNotWhole}
                               : std::vector<QV_RECOVERY_TROUBLE>{});
        EXPECT_EQ(ReadBytes(path), c.file);
        EXPECT_EQ(ReadBytes(copy), c.copyStays ? c.copyBytes : std::string("<missing>"));
        EXPECT_EQ(ReadBytes(record), "<missing>");
    }
}

// A run killed at any moment of a save written in place: after the next start (a process of its
// own, as a start is) the file holds its old bytes or all of its new ones, a save that had
// finished is not offered back, and nothing of the save is left in the settings folder's Temp
// folder nor beside the file.
TEST_F(DocumentSaveTest, AnInPlaceSaveKilledAtAnyMomentLeavesNothingAfterTheNextStart)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\t.txt";
    const std::string original(1 << 20, 'o');  // its copy takes a while
    std::string fresh;
    for (int i = 0; i < 300000; ++i)
        fresh += "a line of the new text that is long enough to take its time on the way to disk\r\n";
    const std::wstring settings = folder / L"moments\\";
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    const std::wstring log = folder / L"next.log";
    const auto save = [&](const std::wstring& moment) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(WriteBytes(path, original));
        return RunStandIn(L"InPlaceKilledSaveStandin.exe",
                          QuoteArgument(settings) + L" " + QuoteArgument(path) + L" " + moment);
    };
    // A save left to its end tells how long one takes; the timed moments fall within that.
    const ULONGLONG begun = GetTickCount64();
    ASSERT_EQ(save(L"600000"), 0u);
    const ULONGLONG whole = GetTickCount64() - begun;
    ASSERT_EQ(ReadBytes(path), fresh);
    std::vector<std::wstring> moments = {L"copied", L"recorded", L"cut", L"whole"};
    for (int i = 0; i < 8; ++i)
        moments.push_back(std::to_wstring(whole * i / 8));
    for (const std::wstring& moment : moments) {
        SCOPED_TRACE(WideToUtf8(moment));
        const DWORD code = save(moment);
        ASSERT_TRUE(code == 7 || code == 0) << code;
        const std::string before = ReadBytes(path);
        DeleteFileW(log.c_str());
        ASSERT_EQ(RunStandIn(L"NextStartStandin.exe", QuoteArgument(settings) + L" " + QuoteArgument(log)), 0u);
        // Only a cut file is asked about, and the answer puts the old bytes back.
        const bool oldOrNew = before == original || before == fresh;
        EXPECT_EQ(ReadBytes(log), oldOrNew ? std::string("<missing>") : WideToUtf8(L"asked " + path + L"\r\n"));
        const std::string after = ReadBytes(path);
        EXPECT_TRUE(after == (before == fresh ? fresh : original)) << before.size() << " " << after.size();
        EXPECT_EQ(FilesMatching(settings + L"Temp\\", L"*"), (std::vector<std::wstring>{settings + L"Temp\\.",
                                                                                          settings + L"Temp\\.."}));
        EXPECT_EQ(FilesMatching(deep.path + L"\\", L"*.*").size(), 3u);  // ".", ".." and the file
    }
}

// After a restart the id of the killed run comes back as the id of some other program (here:
// this test's own process): the record's start time tells the two apart, so the old text is
// offered instead of being passed over as long as that other program runs.
TEST_F(DocumentSaveTest, AnUnfinishedSaveWhoseRunIdCameBackIsStillOffered)
{
    const std::wstring settings = folder / L"reused\\";
    const std::wstring temp = settings + L"Temp";
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const std::wstring path = folder / L"reused.txt", copy = temp + L"\\vmo1.tmp";
    ASSERT_TRUE(WriteBytes(copy, "original"));
    QV_FILE_DIGEST old;
    ASSERT_TRUE(ReadFileDigest(copy, &old));
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    const unsigned long long thisRun = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                                       created.dwLowDateTime;
    const struct {
        const char* what;
        unsigned long long started;
        bool asked;
    } cases[] = {
        {"another run had the id", thisRun - 10000000, true},
        {"the run is still going", thisRun, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, "cut"));
        ASSERT_TRUE(WriteBytes(copy + L".unfinished",
                               WideToUtf8(L"VemoUnfinishedSave=1\r\nProcess=" + std::to_wstring(GetCurrentProcessId()) +
                                          L"\r\nTarget=" + path + L"\r\nCopy=" + copy +
                                          L"\r\nSize=" + std::to_wstring(old.size) +
                                          FormatText(L"\r\nDigest=%016llX\r\nStarted=%llu\r\n",
                                                     static_cast<unsigned long long>(old.hash), c.started))));
        std::vector<std::wstring> asked;
        RecoverUnfinishedSaves(
            settings,
            [&](const QV_UNFINISHED_SAVE& save) {
                asked.push_back(save.target);
                return QV_RECOVERY_CHOICE::Later;
            },
            [](const QV_UNFINISHED_SAVE&, QV_RECOVERY_TROUBLE) {});
        EXPECT_EQ(asked, c.asked ? std::vector<std::wstring>{path} : std::vector<std::wstring>{});
        EXPECT_EQ(ReadBytes(copy), "original");
    }
}

// The copy of a save cut in place is listed as a temporary file until its record is written; a
// run killed after the cut whose release line went missing (the list was held too long) still
// has its copy offered back, not taken for a leftover. A copy whose record is not whole goes.
TEST_F(DocumentSaveTest, ACopyWithARecordOutlivesTheLeftoverCleanUp)
{
    const std::wstring settings = folder / L"listed\\";
    const std::wstring temp = settings + L"Temp";
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    SetTempFileListFolder(settings);
    const std::wstring path = folder / L"listed.txt";
    QV_UNFINISHED_SAVE record;
    record.process = GetCurrentProcessId();
    record.started = GetProcessStartTime(record.process) - 10000000;  // an earlier run with this id
    record.target = path;
    record.copy = temp + L"\\vmo3.tmp";
    // A record is written whole before the file is cut.
    const struct {
        const char* what;
        bool wholeRecord;
        const char* file;
    } cases[] = {
        {"whole record, file cut", true, "cut"},
        {"record cut short, file untouched", false, "original"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, c.file));
        ASSERT_TRUE(WriteBytes(record.copy, "original"));
        ASSERT_TRUE(ReadFileDigest(record.copy, &record.old));
        ASSERT_TRUE(WriteUnfinishedSave(record));
        if (!c.wholeRecord) {
            ASSERT_TRUE(WriteBytes(record.copy + L".unfinished", "VemoUnfinishedSave=1\r\nProc"));
        }
        ASSERT_TRUE(WriteBytes(settings + L"TempFiles.txt",
                               WideToUtf8(L"+" + std::to_wstring(record.process) + L":" +
                                          std::to_wstring(record.started) + L"\t" + record.copy + L"\r\n")));
        RecoverAfterEndedRuns(
            settings, [](const QV_UNFINISHED_SAVE&) { return QV_RECOVERY_CHOICE::Restore; },
            [](const QV_UNFINISHED_SAVE&, QV_RECOVERY_TROUBLE trouble) {
                ADD_FAILURE() << "told " << static_cast<int>(trouble);
            });
        EXPECT_EQ(ReadBytes(path), "original");
        EXPECT_EQ(ReadBytes(record.copy), "<missing>");
        EXPECT_EQ(ReadBytes(record.copy + L".unfinished"), "<missing>");
    }
}

// Two starts close together (files opened from Explorer after a crash) both find the record:
// while the first asks, the second must neither ask the same question nor act on the copy, or
// its "keep as it is" deletes the copy the first is about to put back. The second leaves the
// records to the first.
TEST_F(DocumentSaveTest, OneStartAtATimeAsksAboutAnUnfinishedSave)
{
    const std::wstring settings = folder / L"twice\\";
    const std::wstring temp = settings + L"Temp";
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const std::wstring path = folder / L"twice.txt";
    ASSERT_TRUE(WriteBytes(path, "cut"));
    QV_UNFINISHED_SAVE record;
    record.process = 0xFFFFFFF0ul;  // no process has this id
    record.started = 1;
    record.target = path;
    record.copy = temp + L"\\vmo2.tmp";
    ASSERT_TRUE(WriteBytes(record.copy, "original"));
    ASSERT_TRUE(ReadFileDigest(record.copy, &record.old));
    ASSERT_TRUE(WriteUnfinishedSave(record));

    std::vector<std::wstring> secondAsked, secondOpened;
    const auto recover = [&](const QV_RECOVERY_QUESTION& ask) {
        return RecoverUnfinishedSaves(settings, ask, [](const QV_UNFINISHED_SAVE&, QV_RECOVERY_TROUBLE trouble) {
            ADD_FAILURE() << "told " << static_cast<int>(trouble);
        });
    };
    int firstAsked = 0;
    recover([&](const QV_UNFINISHED_SAVE&) {
        ++firstAsked;
        // The second start runs on a thread of its own while this question is open.
        std::thread second([&] {
            secondOpened = recover([&](const QV_UNFINISHED_SAVE& save) {
                secondAsked.push_back(save.target);
                return QV_RECOVERY_CHOICE::Keep;
            });
        });
        second.join();
        EXPECT_EQ(ReadBytes(record.copy), "original");
        return QV_RECOVERY_CHOICE::Restore;
    });
    EXPECT_EQ(firstAsked, 1);
    EXPECT_TRUE(secondAsked.empty());
    EXPECT_TRUE(secondOpened.empty());
    EXPECT_EQ(ReadBytes(path), "original");
    EXPECT_EQ(ReadBytes(record.copy), "<missing>");
    EXPECT_EQ(ReadBytes(record.copy + L".unfinished"), "<missing>");
}

// A file holding bytes that no save gives back as they were is not changed behind the user's
// back: the save asks first, naming the file, and its default answer keeps every byte.
TEST_F(DocumentSaveTest, SaveOverBytesThatCannotComeBackAsksFirst)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"FF FE 00", std::string("\xFF\xFE\x00", 3)},
        {"UTF-16LE text with an odd last byte", std::string("\xFF\xFE" "a\0b\0c", 7)},
        {"a lone ESC $ B", "\x1B$B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"edge.txt";
        CQVDocument document;
        Load(document, path, c.bytes);
        host.messages.clear();
        host.answers = {IDCANCEL};
        EXPECT_EQ(document.Save(path, 0, false, 0), E_ABORT);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(path), std::wstring::npos);
        host.answers = {IDOK};
        EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
        host.messages.clear();
        EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);  // the file now holds what was written
        EXPECT_TRUE(host.messages.empty());
    }
}

// A whole in-place write leaves neither the copy nor the record behind.
TEST_F(DocumentSaveTest, FinishedInPlaceWriteLeavesNoRecord)
{
    const TooDeepFolder deep(folder.Path());
    ASSERT_FALSE(deep.path.empty());
    const std::wstring path = deep.path + L"\\done.txt";
    CQVDocument document;
    Load(document, path, "original");
    Type(document, L"x");
    ASSERT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_EQ(ReadBytes(path), "xoriginal");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((host.GetSettingsFolder() + L"Temp\\*").c_str(), &data);
    size_t left = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do
            left += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    EXPECT_EQ(left, 0u);
}

// A file reached through a link: the save changes what the link reaches and leaves the link a
// link; a file with a second name keeps one text under both. The links are the file system's own
// where the system makes them, else made underneath by its ln (under Wine).
TEST_F(DocumentSaveTest, SaveWritesThroughLinksAndKeepsEveryNameOfTheFile)
{
    const std::wstring real = folder / L"real\\";
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
    const UnderlyingLinks underlying;
    const auto symbolic = [&](const std::wstring& link, const std::wstring& target) {
        if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
            GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        return underlying.Make(link, target);
    };
    const auto hard = [&](const std::wstring& link, const std::wstring& target) {
        return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) || underlying.Make(link, target, false);
    };
    const struct {
        const char* what;
        std::function<bool(const std::wstring&, const std::wstring&)> make;
        std::wstring link;
        bool openTheLink;  // else the file's first name
    } cases[] = {
        {"a symbolic link in another folder", symbolic, folder / L"link.txt", true},
        {"a second name, opened by it", hard, real + L"second.txt", true},
        {"a second name, the first opened", hard, real + L"third.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring file = real + L"file.txt";
        DeleteFileW(c.link.c_str());
        ASSERT_TRUE(WriteBytes(file, "old"));
        ASSERT_TRUE(c.make(c.link, file));
        ASSERT_EQ(ReadBytes(c.link), "old");
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, c.openTheLink ? c.link : file));
        Type(document, L"new ");
        ASSERT_EQ(document.Save(c.openTheLink ? c.link : file, 0, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(file), "new old");
        EXPECT_EQ(ReadBytes(c.link), "new old");
        // Still one file: a later write under one name shows under the other.
        ASSERT_TRUE(WriteBytes(file, "later"));
        EXPECT_EQ(ReadBytes(c.link), "later");
        EXPECT_TRUE(FilesMatching(host.GetSettingsFolder() + L"Temp\\", L"vmo*").empty());
        EXPECT_TRUE(FilesMatching(real, L"*.tmp").empty());
        EXPECT_TRUE(FilesMatching(folder.Path(), L"*.tmp").empty());
    }
}

// In place, auto-save leaves a file another program changed to the user, who is asked at the next
// save; and it keeps the backup of the file as it was opened instead of turning it over.
TEST_F(DocumentSaveTest, AutoSaveLeavesOutsideChangesAndTheBackupAlone)
{
    host.fileFlag = (5u << 16) | QV_FILE_AUTOSAVE | QV_FILE_BACKUP;  // in place
    const std::wstring path = folder / L"a.txt";
    CQVDocument document;
    Load(document, path, "v1");
    Type(document, L"a ");
    document.AutoSave();
    EXPECT_EQ(ReadBytes(path), "a v1");
    EXPECT_EQ(ReadBytes(path + L".bak"), "v1");
    Type(document, L"b ");
    document.AutoSave();
    EXPECT_EQ(ReadBytes(path), "b a v1");
    EXPECT_EQ(ReadBytes(path + L".bak"), "v1");  // still the file as it was opened

    Type(document, L"c ");
    ASSERT_TRUE(WriteBytes(path, "theirs, longer"));  // another program writes the file
    document.AutoSave();
    EXPECT_EQ(ReadBytes(path), "theirs, longer");
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(host.messages.empty());
    // The user's own save asks first; cancelling keeps the other program's text.
    host.answers = {IDCANCEL};
    EXPECT_EQ(document.Save(path, 0, false, 0), E_ABORT);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(path), std::wstring::npos);
    EXPECT_EQ(ReadBytes(path), "theirs, longer");
    host.answers = {IDOK};
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    EXPECT_EQ(ReadBytes(path), "c b a v1");
    EXPECT_EQ(ReadBytes(path + L".bak"), "theirs, longer");  // a save of the user's own turns it over
}

// The mark of the last auto-save is the text's edit serial: after an undo and a new edit the
// text differs, so it is saved again, whatever memory the history reused.
TEST_F(DocumentSaveTest, AutoSaveNoticesANewEditAfterAnUndo)
{
    host.fileFlag = (1u << 24) | (5u << 16) | QV_FILE_AUTOSAVE;  // copies
    CQVDocument document;
    Load(document, folder / L"u.txt", "text");
    CQVDocument::UpdateAutoSaveTimer(&document, true);
    for (const wchar_t* edit : {L"a", L"b", L"c", L"d"}) {
        Type(document, edit);
        host.queries.clear();
        document.CheckAutoSave();
        ASSERT_EQ(host.queries.size(), 1u) << static_cast<char>(edit[0]);
        document.AutoSave();
        EXPECT_EQ(ReadBytes(document.GetAutoSavePath()), std::string(1, static_cast<char>(edit[0])) + "text");
        ASSERT_TRUE(document.Undo());
    }
}

// Open and save messages quote the system's reason: one line end too many would leave a blank
// line in the box, and a code the system has no text for still needs a reason.
TEST(CQVDocumentErrorTextTest, SystemTextWithoutLineEndOrTheBareCode)
{
    const std::wstring known = CQVDocument::GetErrorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(known.empty());
    EXPECT_NE(known.back(), L'\n');
    EXPECT_NE(known.back(), L'\r');
    // Codes with the customer bit set have no system text.
    EXPECT_EQ(CQVDocument::GetErrorText(0x20000123u), L"エラー " + std::to_wstring(0x20000123u));
}

}  // namespace

// A large document writes, in every common code and with each line-end choice, exactly the bytes
// its lines and line ends give when handed to the writer one piece at a time; a character the
// code lacks is still asked about.
TEST_F(DocumentSaveTest, LargeDocumentWritesWhatItsLinesWriteOneByOne)
{
    static const wchar_t kUnits[] = L"日本語の文章を保存するテキストエディタｱｲｳ abcXYZ019,.";
    const int32_t kinds[] = {QV_EOL_CRLF, QV_EOL_CRLF, QV_EOL_LF, QV_EOL_CR, QV_EOL_LFCR};
    std::mt19937 rng(7);
    std::wstring file = L"\xFEFF";
    for (int i = 0; i < 60000; ++i) {
        const size_t length = i % 25000 == 100 ? 300000 : rng() % 80;
        for (size_t k = 0; k < length; ++k) {
            const uint32_t pick = rng() % 300;
            if (pick == 0)
                file += L"\xD83D\xDE00";
            else if (pick == 1)
                file += L"\u00E9";  // not in Shift_JIS or EUC-JP
            else
                file += kUnits[rng() % (sizeof kUnits / sizeof kUnits[0] - 1)];
        }
        if (i + 1 < 60000)
            file += GetEolText(kinds[rng() % 5]);
    }
    const std::wstring source = folder / L"large.txt";
    ASSERT_TRUE(WriteBytes(source, std::string(reinterpret_cast<const char*>(file.data()), file.size() * 2)));
    CQVDocument document;
    ASSERT_TRUE(OpenNow(document, source));
    ASSERT_GT(document.GetLineCount(), 50000);  // a CR before an empty line that ends in LF reads as one CRLF

    const int codes[] = {932, QV_CP_EUCJP, QV_CP_UTF8_PAGE, QV_CP_UTF8_BOM, QV_CP_UTF16LE, QV_CP_UTF16BE_BOM,
                         QV_CP_UTF32BE, QV_CP_GB, QV_CP_ISO2022JP};
    for (const int code : codes) {
        for (const int32_t lineEnd : {QV_EOL_NONE, QV_EOL_LF, QV_EOL_CR}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " line end " << lineEnd);
            const std::wstring target = folder / L"saved.txt", pieces = folder / L"pieces.txt";
            ASSERT_TRUE(document.WriteFile(target, code, lineEnd, true));
            {
                TextFileW writer(code);
                ASSERT_TRUE(writer.Open(pieces.c_str()) && writer.CreateWriter());
                for (int32_t i = 0; i < document.GetLineCount(); ++i) {
                    writer.Write(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
                    if (i + 1 < document.GetLineCount()) {
                        const int32_t kind = lineEnd ? lineEnd : document.GetLineEnd(i);
                        writer.Write(GetEolText(kind), static_cast<size_t>(GetEolLength(kind)));
                    }
                }
                ASSERT_TRUE(writer.Close());
            }
            const std::string got = ReadBytes(target), want = ReadBytes(pieces);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);
        }
    }
    EXPECT_TRUE(host.messages.empty());
    host.answers = {IDCANCEL};
    EXPECT_EQ(document.Save(folder / L"lossy.txt", QV_CHARCODE_SJIS, false, 0), E_ABORT);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(GetFileAttributesW((folder / L"lossy.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}
