// Saving documents: codes, marks and line ends on disk, backups, the failure paths that must
// leave the file and the document as they were, the elevated move, temporary copies and auto-save.
#include <gtest/gtest.h>
#include <string>
#include "core/Folders.h"
#include "document/CharCode.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"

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

class DocumentSaveTest : public ::testing::Test {
protected:
    DocumentSaveTest()
    {
        host.settingsFolder = folder / L"settings\\";
        CreateDirectoryW(host.settingsFolder.c_str(), nullptr);
        host.helperPath = GetModuleFolder() + L"standins\\MoveFile\\VemoHelper.exe";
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

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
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
        EXPECT_EQ(ReadBytes(folder / L"src.txt"), "\x82\xA0\r\nb\nc");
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
    enum Fault { kLossyCancelled, kVanishedFolder, kBackupFails, kTargetHeld, kElevationCancelled, kHelperFails };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        host = FakeDocumentHost();
        host.settingsFolder = folder / L"settings\\";
        host.helperPath = GetModuleFolder() + L"standins\\MoveFile\\VemoHelper.exe";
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
            held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            host.accessDenied = c.fault != kTargetHeld;
            if (c.fault == kElevationCancelled)
                host.answers = {IDCANCEL};
            break;
        }
        EXPECT_EQ(document.Save(target, choice, false, QV_EOL_LF), c.result);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].rfind(c.messageStart, 0), 0u) << host.messages[0].c_str();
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
        // Nothing is left behind: no temporary file beside the target or in the settings folder.
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder / L"vmo*").c_str(), &data);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        find = FindFirstFileW((host.settingsFolder + L"Temp\\auc_*").c_str(), &data);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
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
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((host.settingsFolder + L"Temp\\auc_*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

// The tests start the stand-in helper without a verb; the program itself must still ask for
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
