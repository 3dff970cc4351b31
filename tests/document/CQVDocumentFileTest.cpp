// Opening and loading files on the document's worker, the file lock, change detection and reload.
#include <gtest/gtest.h>
#include <string>
#include "document/CQVBookmarkStore.h"
#include "resources/ChromeIds.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/SaveBitmap.h"
#include "text/CharCode.h"

namespace {

// Writes files into a scratch folder, opens them in documents and checks what loading, locking,
// change detection, reload and saving make of them. Loading runs on a worker, so a test that calls
// Open starts it with StartLoad, and one that reloads waits with WaitIdle before it looks at the
// new text; OpenNow gives a loaded document in one call. The fixture's fake host supplies lock
// flags and answers and records what it is asked, while LoadRecorder collects the notices of a
// load. Where times matter they are set by hand, so that two writes differ for certain.
std::string NumberedLines(int count, const char* eol)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "line " + std::to_string(i) + eol;
    return s;
}

// The first call, without a buffer, only measures, and the second converts. With the length passed
// in, no terminating zero is counted or written. Characters the code page lacks are replaced
// without an error, so a round-trip test must use text that fits.
std::string ToCodePage(const std::wstring& text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

class DocumentFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    FakeDocumentHost host;
    // The scope is given the address of host, so it must be declared after it: members are
    // destroyed in reverse order, and the scope ends while the host still exists.
    HostScope scope{&host};
};

// Kind 1 is the notice that lines have arrived. The first one comes 10002 lines beyond the
// requested caret line: 3000 + 10002 = 13002 in the second case. A file of 5000 lines is complete
// before that and gives a single such notice with all 5001. In 215000 lines two more follow, one
// for each further 100000.
TEST_F(DocumentFileTest, LoadNoticesComeAroundTheRequestedLineAndThenEvery100000Lines)
{
    const struct {
        int lines;
        int caretLine;
        std::vector<int32_t> kinds;
        int32_t firstLinesCount;  // the line count the first "lines" notice sees
    } cases[] = {
        {5000, 0, {2, 1, 3}, 5001},
        {15000, 3000, {2, 1, 0, 3}, 13002},
        {215000, 0, {2, 1, 1, 1, 0, 3}, 10002},
    };
    for (const auto& c : cases) {
        std::wstring path = folder / (L"n" + std::to_wstring(c.lines) + L".txt");
        ASSERT_TRUE(WriteBytes(path, NumberedLines(c.lines, "\r\n")));
        CQVDocument document;
        LoadRecorder recorder(&document);
        QV_DOCUMENT_OPEN_INFO info;
        info.caretLine = c.caretLine;
        ASSERT_EQ(document.Open(path, info, 0), S_OK);
        document.StartLoad();  // the worker loads, as it does behind a frame
        ASSERT_TRUE(WaitIdle(document));
        EXPECT_EQ(recorder.Kinds(), c.kinds) << c.lines;
        ASSERT_GE(recorder.notices.size(), 3u);
        EXPECT_EQ(recorder.notices[1].lines, c.firstLinesCount) << c.lines;
        EXPECT_EQ(recorder.notices[1].placed, 0);
        if (recorder.notices[2].kind == 1) {
            EXPECT_EQ(recorder.notices[2].placed, 1);
        }
        EXPECT_EQ(document.GetLineCount(), c.lines + 1);
        // placed ends as 1 only where the load went on after the first lines notice. The short
        // file has everything in that one and ends with 0.
        EXPECT_EQ(document.GetOpenInfo().placed, c.kinds.size() > 3 ? 1 : 0);
    }
}

TEST_F(DocumentFileTest, ShiftJisFileOf200000LinesLoadsAndSavesBackByteIdentical)
{
    std::wstring text;
    for (int i = 0; i < 200000; ++i)
        text += L"行" + std::to_wstring(i) + L" 日本語のテキスト ｶﾅ\r\n";
    text += L"最後の行";
    const std::string bytes = ToCodePage(text, 932);
    const std::wstring path = folder / L"sjis.txt";
    ASSERT_TRUE(WriteBytes(path, bytes));
    CQVDocument document;
    LoadRecorder recorder(&document);
    ASSERT_EQ(document.Open(path, {}, 0), S_OK);
    document.StartLoad();
    ASSERT_TRUE(WaitIdle(document));
    EXPECT_EQ(document.GetCharCode(), 932);
    EXPECT_EQ(document.GetLineCount(), 200001);
    EXPECT_EQ(std::wstring(document.GetLineText(200000), 4), L"最後の行");
    EXPECT_EQ(recorder.Kinds(), (std::vector<int32_t>{2, 1, 1, 0, 3}));
    EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
    // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both texts of several
    // million bytes on a failure.
    EXPECT_TRUE(ReadBytes(path) == bytes);
}

// The mixed file has an LF and then a CRLF: LF becomes the default and the mixed flag is set. Text
// without a line end falls back to CRLF. A line end at the very end opens one more, empty line, so
// two ended lines count 3.
TEST_F(DocumentFileTest, LineEndsOfTheFileDecideTheDocumentDefaults)
{
    const struct {
        std::string bytes;
        int32_t lines;
        int32_t defaultEnd;
        int32_t mixed;
    } cases[] = {
        {"a\nb\n", 3, QV_EOL_LF, 0},
        {"a\nb\r\nc", 3, QV_EOL_LF, 1},
        {"a\rb\r", 3, QV_EOL_CR, 0},
        {"", 1, QV_EOL_CRLF, 0},
        {"only", 1, QV_EOL_CRLF, 0},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder / L"eol.txt";
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path));
        EXPECT_EQ(document.GetLineCount(), c.lines) << c.bytes;
        EXPECT_EQ(document.GetDefaultLineEnd(), c.defaultEnd) << c.bytes;
        EXPECT_EQ(document.GetMixedLineEnds(), c.mixed) << c.bytes;
        EXPECT_FALSE(document.IsModified());
    }
}

TEST_F(DocumentFileTest, RequestedCharacterCodeOverridesDetection)
{
    const std::wstring path = folder / L"euc.txt";
    ASSERT_TRUE(WriteBytes(path, "\xA4\xA2\xA4\xA4"));  // "あい" in EUC-JP
    CQVDocument document;
    // The same four bytes are also half-width characters in Shift_JIS, so the request is what
    // settles which text they are.
    ASSERT_TRUE(OpenNow(document, path, QV_CHARCODE_EUCJP));
    EXPECT_EQ(document.GetCharCode(), QV_CP_EUCJP);
    EXPECT_EQ(DocumentText(document), L"あい");
}

TEST_F(DocumentFileTest, FailedOpenLeavesTheDocumentAsItWas)
{
    CQVDocument document;
    const std::wstring path = folder / L"a.txt";
    ASSERT_TRUE(WriteBytes(path, "kept"));
    ASSERT_TRUE(OpenNow(document, path));
    // The failure comes before the document gives anything up: path, text and idle state stay
    // those of the first file.
    EXPECT_EQ(document.Open(folder / L"missing.txt", {}, 0), E_FAIL);
    EXPECT_EQ(document.GetOpenError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_EQ(document.GetLoadState(), QV_LOAD_IDLE);
    EXPECT_EQ(DocumentText(document), L"kept");
    document.DoOpen();  // a stray load event finds no reader and changes nothing
    EXPECT_EQ(DocumentText(document), L"kept");
}

TEST_F(DocumentFileTest, LockModesKeepOtherProgramsFromReadingOrWriting)
{
    const struct {
        uint32_t mode;
        bool otherRead, otherWrite;
    } cases[] = {
        {0, true, true},
        {1, true, false},
        {2, false, true},
        {3, true, true},
    };
    const std::wstring path = folder / L"lock.txt";
    ASSERT_TRUE(WriteBytes(path, "text"));
    for (const auto& c : cases) {
        // The mode sits in the top four bits of the flag and has to be in place before OpenNow,
        // after which the lock is expected to be held.
        host.fileFlag = c.mode << 28;
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path));
        EXPECT_FALSE(document.IsReadOnly());
        EXPECT_EQ(document.IsFileLocked(), c.mode == 1 || c.mode == 2);
        for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE)}) {
            // Sharing both reading and writing here means that a refusal comes from the handle the
            // document holds. Mode 2 is the odd one: it refuses readers and lets writers in.
            HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
            EXPECT_EQ(h != INVALID_HANDLE_VALUE, access == GENERIC_READ ? c.otherRead : c.otherWrite)
                << "mode " << c.mode << " access " << std::hex << access;
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
        document.UnlockFile();
    }
}

TEST_F(DocumentFileTest, FileThatCannotBeLockedEndsReadOnlyWithAWarning)
{
    const std::wstring path = folder / L"ro.txt";
    ASSERT_TRUE(WriteBytes(path, "text"));
    // Another program reads the file and lets nobody write it: loading works, locking cannot.
    HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Mode 0 asks for no lock, so nothing can fail and the document opens writable without a
    // question. Modes 1 and 2 cannot lock, so each ends read-only after one query, with the text
    // loaded all the same.
    for (uint32_t mode : {0u, 1u, 2u}) {
        host.fileFlag = mode << 28;
        host.queries.clear();
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path));
        EXPECT_EQ(document.IsReadOnly(), mode != 0) << mode;
        EXPECT_EQ(host.queries, mode ? std::vector<int>{QV_QUERY_WRITE_PROTECTED} : std::vector<int>{}) << mode;
        EXPECT_EQ(DocumentText(document), L"text");
    }
    CloseHandle(other);
}

// Sets the last write time to midnight UTC on 4 March of the given year. The creation and access
// times are passed as null and stay as they are. Fixed years make two writes differ even when they
// follow each other within one clock tick.
void SetWriteTime(const std::wstring& path, WORD year)
{
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = 3;
    st.wDay = 4;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

TEST_F(DocumentFileTest, OutsideChangeIsNoticedByTimeOrSize)
{
    const std::wstring path = folder / L"c.txt";
    ASSERT_TRUE(WriteBytes(path, "abc"));
    SetWriteTime(path, 2020);
    CQVDocument document;
    ASSERT_TRUE(OpenNow(document, path));
    EXPECT_FALSE(document.IsFileChanged());
    SetWriteTime(path, 2021);  // same size, new time
    EXPECT_TRUE(document.IsFileChanged());
    document.RecordFileTime();
    EXPECT_FALSE(document.IsFileChanged());
    // Writing gives the file the current time, so it is then set back to 2021 to leave the size as
    // the only difference.
    ASSERT_TRUE(WriteBytes(path, "abcd"));
    SetWriteTime(path, 2021);  // same time, new size
    EXPECT_TRUE(document.IsFileChanged());
}

TEST_F(DocumentFileTest, ChangeCheckAsksReloadsOrRemembersTheAnswer)
{
    const std::wstring path = folder / L"r.txt";
    ASSERT_TRUE(WriteBytes(path, "old"));
    SetWriteTime(path, 2020);
    CQVDocument document;
    ASSERT_TRUE(OpenNow(document, path));

    // "No" records the new time, so the same change is not asked about again, and the document
    // offers its text for saving.
    SetWriteTime(path, 2021);
    host.reloadAnswer = IDNO;
    document.CheckFileChanged();
    document.CheckFileChanged();
    EXPECT_EQ(host.reloadQuestions, 1);
    EXPECT_EQ(DocumentText(document), L"old");
    EXPECT_TRUE(document.IsModified());  // the text kept is no longer the file's

    // "Yes" with the box ticked reloads, and later changes reload without asking.
    ASSERT_TRUE(WriteBytes(path, "new"));
    host.reloadAnswer = IDYES;
    host.rememberReload = true;
    document.CheckFileChanged();
    ASSERT_TRUE(WaitIdle(document));
    EXPECT_EQ(DocumentText(document), L"new");
    EXPECT_EQ(host.reloadQuestions, 2);
    ASSERT_TRUE(WriteBytes(path, "newer"));
    SetWriteTime(path, 2022);
    document.CheckFileChanged();
    ASSERT_TRUE(WaitIdle(document));
    EXPECT_EQ(DocumentText(document), L"newer");
    EXPECT_EQ(host.reloadQuestions, 2);

    // Unsaved changes are never thrown away on a remembered answer: the user is asked.
    QV_TEXT_POS pos = MakeTextPos(0, 0);
    CQVCmdInsert insert(pos, L"x", 1);
    document.ExecuteCommand(&insert);
    ASSERT_TRUE(document.IsModified());
    ASSERT_TRUE(WriteBytes(path, "newest"));
    SetWriteTime(path, 2023);
    host.reloadAnswer = IDNO;
    host.rememberReload = false;
    document.CheckFileChanged();
    EXPECT_EQ(host.reloadQuestions, 3);
    EXPECT_EQ(DocumentText(document), L"xnewer");

    // A check that comes while the question is open (the next tick of the frame's timer) asks
    // nothing more.
    ASSERT_TRUE(WriteBytes(path, "again"));
    SetWriteTime(path, 2024);
    int checks = 0;
    host.duringReloadQuestion = [&] {
        // Only the first run checks again. If the nested check did ask, it would call this
        // function once more, and the counter ends that instead of letting it recurse forever.
        if (checks++ == 0)
            document.CheckFileChanged();
    };
    document.CheckFileChanged();
    // The function refers to the local variable checks, and the host outlives this test body, so
    // it has to be taken out before checks goes out of scope.
    host.duringReloadQuestion = nullptr;
    EXPECT_EQ(host.reloadQuestions, 4);
}

TEST_F(DocumentFileTest, ReloadKeepsThePlaceAndTellsTheListeners)
{
    const std::wstring path = folder / L"reload.txt";
    ASSERT_TRUE(WriteBytes(path, "one\r\ntwo"));
    CQVDocument document;
    LoadRecorder recorder(&document);
    ASSERT_TRUE(OpenNow(document, path));
    ASSERT_TRUE(WriteBytes(path, "\xEF\xBB\xBF\xE3\x81\x82\nb"));
    // UTF-8 is asked for, and the mark at the start of the file makes it the code with a mark. The
    // mark itself does not appear in the text.
    ASSERT_EQ(document.Reload(QV_CHARCODE_UTF8), S_OK);
    ASSERT_TRUE(WaitIdle(document));
    EXPECT_EQ(recorder.beforeReload, 1);
    EXPECT_EQ(recorder.cleared, 1);
    EXPECT_EQ(document.GetOpenInfo().placed, 1);
    EXPECT_EQ(DocumentText(document), L"あ\nb");
    EXPECT_EQ(document.GetCharCode(), QV_CP_UTF8_BOM);
    EXPECT_FALSE(document.IsModified());
}

// The question names the file; over unsaved changes it says they go, and its default answer
// (Enter) keeps them. A tick on the box is told to the caller with either answer.
struct ReloadQuestionScript {
    bool tick;
    int button;  // 0: Enter on the default button
    std::wstring message;
    int defaultId = 0;
    std::wstring picture = L"reload-question.bmp";
};
// A timer without a window hands its function no data of the caller's, so the script is reached
// through this pointer. It must be set before the timer starts and point to a script that lives
// until the timer is killed.
ReloadQuestionScript* g_question = nullptr;

// Runs inside the message loop of the open question, which blocks the test. Each tick returns
// early until the dialog is visible and has the focus, and the timer simply tries again. Then it
// stops the timer, records the text and default button, and answers once.
void CALLBACK AnswerReloadQuestion(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"確認");
    if (!dialog || !IsWindowVisible(dialog))
        return;
    // Enter goes to the control with the keyboard focus, which the box takes a little after it shows.
    HWND focus = GetFocus();
    if (!focus || (focus != dialog && !IsChild(dialog, focus)))
        return;
    KillTimer(nullptr, timer);
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, IDC_QV_MESSAGE_TEXT, text, 1024);
    g_question->message = text;
    g_question->defaultId = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
    SaveWindowPicture(dialog, g_question->picture);
    if (g_question->tick)
        CheckDlgButton(dialog, IDC_QV_MESSAGE_CHECK, BST_CHECKED);
    // Both answers are posted, so the dialog closes after this function has returned. A named
    // button gets its command directly. For 0 the Enter key goes to the control with the focus, so
    // the dialog itself has to find its default button.
    if (g_question->button)
        PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(g_question->button), 0);
    else
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(DocumentFileTest, ReloadQuestionNamesTheFileAndKeepsUnsavedChangesByDefault)
{
    const std::wstring path = folder / L"asked.txt";
    ASSERT_TRUE(WriteBytes(path, "text"));
    const struct {
        const char* what;
        bool modified;
        ReloadQuestionScript script;
        int answer;
        bool remember;
        int defaultId;
    } cases[] = {
        {"saved text: Enter reloads", false, {false, 0}, IDYES, false, IDC_QV_MESSAGE_FIRST},
        {"saved text: no with the box", false, {true, IDC_QV_MESSAGE_SECOND}, IDNO, true, IDC_QV_MESSAGE_FIRST},
        {"unsaved changes: Enter keeps them", true, {false, 0}, IDNO, false, IDC_QV_MESSAGE_SECOND},
        {"unsaved changes: no with the box", true, {true, 0}, IDNO, true, IDC_QV_MESSAGE_SECOND},
        {"unsaved changes: yes with the box", true, {true, IDC_QV_MESSAGE_FIRST}, IDYES, true, IDC_QV_MESSAGE_SECOND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path));
        if (c.modified) {
            CQVCmdInsert insert(MakeTextPos(0, 0), L"x", 1);
            ASSERT_TRUE(document.ExecuteCommand(&insert));
        }
        // The case is const and the timer function writes into the script, so it gets a copy.
        ReloadQuestionScript script = c.script;
        if (c.modified)
            script.picture = L"reload-question-unsaved.bmp";
        g_question = &script;
        UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerReloadQuestion);
        bool remember = false;
        // The program's own question, not the test host's.
        EXPECT_EQ(host.IQVDocumentHost::AskReload(&document, &remember), c.answer);
        // Already stopped after an answer; this call matters if the question returns without one.
        KillTimer(nullptr, timer);
        EXPECT_EQ(remember, c.remember);
        EXPECT_EQ(script.defaultId, c.defaultId);
        EXPECT_EQ(script.message, IQVDocumentHost::GetReloadQuestion(path, c.modified));
        EXPECT_NE(script.message.find(L"\"" + path + L"\""), std::wstring::npos);
        EXPECT_EQ(script.message.find(L"失われます") != std::wstring::npos, c.modified);
    }
}

// A reload is one undo step: the text before it comes back (changed, as the file now holds
// another), a redo gives the file's text again, unchanged, and the history before it stays.
// Bookmarks keep their lines throughout, as they do over a reload.
TEST_F(DocumentFileTest, ReloadIsOneUndoStep)
{
    const struct {
        const char* what;
        std::string before, after;
        std::wstring typed;  // typed at the start before the reload; empty for none
    } cases[] = {
        {"unsaved edits", "one\r\ntwo\r\nthree", "new\r\n", L"x"},
        {"saved text", "a\nb", "c", L""},
        {"one line into many", "single", "1\n2\n3\n4", L"y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"undo-reload.txt";
        ASSERT_TRUE(WriteBytes(path, c.before));
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path));
        // Three texts are kept apart: opened is the file as first read, shown adds the typed text,
        // and reloaded is the new file. One undo goes from reloaded to shown, a second from shown
        // to opened.
        const std::wstring opened = DocumentText(document);
        if (!c.typed.empty()) {
            CQVCmdInsert insert(MakeTextPos(0, 0), c.typed.c_str(), static_cast<int32_t>(c.typed.size()));
            ASSERT_TRUE(document.ExecuteCommand(&insert));
        }
        const std::wstring shown = DocumentText(document);
        document.SetBookmark(1);
        ASSERT_TRUE(WriteBytes(path, c.after));
        ASSERT_EQ(document.Reload(0), S_OK);
        ASSERT_TRUE(WaitIdle(document));
        const std::wstring reloaded = DocumentText(document);
        EXPECT_FALSE(document.IsModified());
        ASSERT_TRUE(document.CanUndo());

        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(DocumentText(document), shown);
        EXPECT_TRUE(document.IsModified());
        ASSERT_TRUE(document.Redo());
        EXPECT_EQ(DocumentText(document), reloaded);
        EXPECT_FALSE(document.IsModified());
        ASSERT_TRUE(document.GetBookmarkEntry());
        EXPECT_TRUE(document.GetBookmarkEntry()->Contains(1));

        ASSERT_TRUE(document.Undo());
        EXPECT_TRUE(document.GetBookmarkEntry()->Contains(1));
        // Without typed text the reload is the whole history, so this undo finds nothing and
        // returns false.
        EXPECT_EQ(document.Undo(), !c.typed.empty());
        EXPECT_EQ(DocumentText(document), opened);
        // The text is the one first opened, but the file now holds another, so the document still
        // counts as changed.
        EXPECT_TRUE(document.IsModified());
        document.ClearBookmarks();
    }
}

// Without a new choice a reload reads the file as the document has it, and keeps the line end
// and byte-order mark the next save writes: detection could take ASCII for Shift_JIS.
TEST_F(DocumentFileTest, ReloadKeepsTheCharacterCodeLineEndAndMark)
{
    const struct {
        std::string before;  // the file as opened
        int32_t openChoice;
        std::string after;   // the file as another program left it
        int32_t code;        // the document's code after the reload
        // The literal of the last case is split after \xA0, because a hex escape would otherwise
        // take in the c of crlf as one more digit.
        std::string saved;   // "あ" typed at the start, then saved
    } cases[] = {
        {"plain\nascii", QV_CHARCODE_UTF8, "still\nascii", QV_CP_UTF8_PAGE, "\xE3\x81\x82still\nascii"},
        {"\xEF\xBB\xBFmarked\r\n", 0, "unmarked\r\n", QV_CP_UTF8_BOM, "\xEF\xBB\xBF\xE3\x81\x82unmarked\r\n"},
        {"lf\nends\n", 0, "crlf\r\nnow", 932, "\x82\xA0" "crlf\r\nnow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const std::wstring path = folder / L"keep.txt";
        ASSERT_TRUE(WriteBytes(path, c.before));
        CQVDocument document;
        ASSERT_TRUE(OpenNow(document, path, c.openChoice));
        // Noted before the reload: in the last case it is LF, and stays so although the file comes
        // back with CRLF.
        const int32_t lineEnd = document.GetDefaultLineEnd();
        ASSERT_TRUE(WriteBytes(path, c.after));
        ASSERT_EQ(document.Reload(0), S_OK);
        ASSERT_TRUE(WaitIdle(document));
        EXPECT_EQ(document.GetCharCode(), c.code);
        EXPECT_EQ(document.GetDefaultLineEnd(), lineEnd);
        CQVCmdInsert insert(MakeTextPos(0, 0), L"あ", 1);
        ASSERT_TRUE(document.ExecuteCommand(&insert));
        EXPECT_EQ(document.Save(path, 0, false, 0), S_OK);
        EXPECT_EQ(ReadBytes(path), c.saved);
    }
}

TEST_F(DocumentFileTest, ReloadOfAVanishedFileKeepsTheOldText)
{
    const std::wstring path = folder / L"gone.txt";
    ASSERT_TRUE(WriteBytes(path, "precious"));
    CQVDocument document;
    LoadRecorder recorder(&document);
    ASSERT_TRUE(OpenNow(document, path));
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    // A reload must open the file before it clears the text. The failure therefore costs one
    // message and no clearing notice, and the old text, path and idle state remain.
    EXPECT_EQ(document.Reload(0), E_FAIL);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(recorder.cleared, 0);
    EXPECT_EQ(DocumentText(document), L"precious");
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_EQ(document.GetLoadState(), QV_LOAD_IDLE);
}

TEST_F(DocumentFileTest, FormatIsChosenByExtensionOrTypeOverride)
{
    struct NamedFormat : IQVDocumentFormat {
        QV_DOCUMENT_FORMAT_SETTINGS settings;
        std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override
        {
            return std::make_shared<const QV_DOCUMENT_FORMAT_SETTINGS>(settings);
        }
        int ParseLine(CQVLine*, int state) override { return state; }
        void AddFormatEventer(CQVFormatLink&) override {}
        void RemoveFormatEventer(CQVFormatLink&) override {}
    };
    struct ChoosingHost : FakeDocumentHost {
        NamedFormat html, none, cpp;
        std::vector<std::wstring> asked;
        IQVDocumentFormat* GetFormatForFile(const std::wstring& ext) override
        {
            asked.push_back(ext);
            return ext == L"html" ? &html : ext == L"NONE" ? &none : ext == L"cpp" ? &cpp : nullptr;
        }
    } choosing;
    HostScope local(&choosing);
    // The extension is asked for in lower case. A dot in a folder name does not count, so the
    // second name asks for NONE. A bare name without folder or dot is itself taken as the
    // extension, as the last case shows.
    const struct {
        std::wstring name;
        std::wstring extension;
    } cases[] = {
        {L"C:\\a\\b.CPP", L"cpp"},
        {L"C:\\a.d\\noext", L"NONE"},
        {L"c:\\cache\\page", L"html"},
        {L"cpp", L"cpp"},
    };
    for (const auto& c : cases) {
        CQVDocument document;
        document.ChooseFormat(c.name);
        ASSERT_FALSE(choosing.asked.empty());
        // Checked before the next line, whose own GetFormatForFile call adds another entry to
        // asked.
        EXPECT_EQ(choosing.asked.back(), c.extension) << c.name.c_str();
        EXPECT_EQ(document.GetFormat(), choosing.GetFormatForFile(c.extension));
    }
}

}  // namespace

TEST_F(DocumentFileTest, JisFileWithALongRunOfDesignationsLoadsWhole)
{
    // More designations in a row than one read of the loader takes in: they give no text, and
    // the lines after them must still load (a save would otherwise cut the file).
    std::string bytes = "a\r\n";
    // Each designation is three bytes, so the run is 60000 bytes that yield no character. A loader
    // that took an empty result for the end of the file would stop after the first line.
    for (int i = 0; i < 20000; ++i)
        bytes += "\x1B(B";
    bytes += "b\r\nc";
    const std::wstring path = folder / L"jis.txt";
    ASSERT_TRUE(WriteBytes(path, bytes));
    CQVDocument document;
    ASSERT_TRUE(OpenNow(document, path));
    EXPECT_EQ(document.GetCharCode(), QV_CP_ISO2022JP);
    EXPECT_EQ(DocumentText(document), L"a\r\nb\r\nc");
}
