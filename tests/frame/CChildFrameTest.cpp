// Child frames in a main frame: opening a file makes one, captions number the windows of one
// document and mark read-only and changed documents, the close question's three answers, and
// the states of the editing commands as the frame asks for them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/CUpdateCmdUI.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "frame/DiagnosticSetup.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVSettings.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "view/CQVEditorView.h"

namespace {

std::wstring Caption(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Closes a child with changes, the close question answered No: the changes are dropped.
void CloseDiscarding(HWND child)
{
    BoxAnswerer discard(IDNO);
    SendMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(child));
}

// The state the frame's command-UI walk would give a command of the active child.
struct State {
    bool answered;
    bool enabled;
};
State AskState(HWND child, UINT id)
{
    CPreCmdUI probe;
    probe.m_nID = id;
    const bool answered = SendUpdateCmdUI(child, id, &probe) != 0;
    return {answered, probe.IsEnabled() != 0};
}

class CChildFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"vemo-child-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    // A file with the text, opened in the frame; the child window showing it.
    HWND Open(ScopedFrame<>& frame, const wchar_t* name, const std::string& text)
    {
        const std::wstring path = m_folder + name;
        m_files.push_back(path);
        // Typing waits for the file to be read.
        return OpenWrittenFile(frame.get(), path, text);
    }
    // Another window on the document of a child, as the new-window command makes it.
    static HWND AddWindow(ScopedFrame<>& frame, HWND child)
    {
        CQVDocument* document = ChildFrameOf(child)->GetDocument();
        auto* another = new CChildFrame;
        another->AttachDocument(document);
        if (!another->Create(frame->GetMDIClient(), nullptr, document->GetPathName().c_str())) {
            delete another;
            return nullptr;
        }
        document->AddFrame(another, true);
        another->UpdateTitle();
        another->ShowContent();
        return another->m_hWnd;
    }
    static std::wstring FirstLine(HWND child)
    {
        CQVDocument* document = ChildFrameOf(child)->GetDocument();
        return std::wstring(document->GetLineText(0), document->GetLineLength(0));
    }
    static void Type(HWND child, const wchar_t* text)
    {
        CQVCursor& cursor = ChildFrameOf(child)->GetView()->GetCursor();
        for (const wchar_t* c = text; *c; ++c)
            cursor.TypeChar(*c, false, false, false);
    }

    std::wstring m_folder;
    std::vector<std::wstring> m_files;
};

}  // namespace

TEST_F(CChildFrameTest, CaptionsNumberTheWindowsOfADocumentAndMarkItsState)
{
    ScopedFrame<> frame;
    HWND first = Open(frame, L"a.txt", "abc\r\n");
    ASSERT_NE(nullptr, first);
    const std::wstring path = m_folder + L"a.txt";
    EXPECT_EQ(path, Caption(first));
    HWND second = AddWindow(frame, first);
    HWND third = AddWindow(frame, first);
    ASSERT_TRUE(second && third);
    Type(first, L"x");
    EXPECT_EQ(path + L":1*", Caption(first));
    EXPECT_EQ(path + L":2*", Caption(second));
    EXPECT_EQ(path + L":3*", Caption(third));

    {
        // The second of several windows closes without a question.
        BoxAnswerer boxes(IDCANCEL);
        SendMessageW(second, WM_CLOSE, 0, 0);
        PumpMessages();
        EXPECT_TRUE(boxes.Seen().empty());
    }
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(path + L":1*", Caption(first));
    EXPECT_EQ(path + L":2*", Caption(third));

    CQVDocument* document = ChildFrameOf(first)->GetDocument();
    SendMessageW(third, WM_CLOSE, 0, 0);
    EXPECT_EQ(path + L"*", Caption(first));
    document->SetReadOnly(true);
    ChildFrameOf(first)->UpdateTitle();
    EXPECT_EQ(path + L"[R]*", Caption(first));
    document->Undo();
    EXPECT_EQ(path + L"[R]", Caption(first));

    std::wstring name, suffix = L"x", tip;
    ChildFrameOf(first)->OnTabGetText(QV_TAB_TEXT_NAME, name);
    ChildFrameOf(first)->OnTabGetText(QV_TAB_TEXT_SUFFIX, suffix);
    ChildFrameOf(first)->OnTabGetText(QV_TAB_TEXT_TOOLTIP, tip);
    EXPECT_EQ(L"a.txt", name);
    EXPECT_EQ(L"x[R]", suffix);
    EXPECT_EQ(path, tip);
}

TEST_F(CChildFrameTest, TheCloseQuestionSavesDiscardsOrKeepsTheWindow)
{
    struct Case {
        const char* what;
        int answer;
        bool closed;
        std::string file;
    } cases[] = {
        {"Cancel keeps the window and the text", IDCANCEL, false, "abc\r\n"},
        {"No closes without saving", IDNO, true, "abc\r\n"},
        {"Yes saves, then closes", IDYES, true, "xabc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        HWND child = Open(frame, L"b.txt", "abc\r\n");
        ASSERT_NE(nullptr, child);
        Type(child, L"x");
        BoxAnswerer boxes(c.answer);
        SendMessageW(child, WM_CLOSE, 0, 0);
        PumpMessages();
        ASSERT_EQ(1u, boxes.Seen().size());
        EXPECT_TRUE(boxes.Seen()[0].question);
        EXPECT_EQ(!c.closed, IsWindow(child) != 0);
        EXPECT_EQ(c.file, ReadFileBytes(m_folder + L"b.txt"));
        if (!c.closed) {
            EXPECT_EQ(L"xabc", FirstLine(child));
        }
    }
}

// The status bar's parts, left to right: message, position, character, code, line end, macro
// recording, insert mode.
std::wstring PaneText(HWND statusBar, int index)
{
    wchar_t text[256] = {};
    SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// The status bar speaks of the active document at once: a tab switch shows the other document's
// place, code and line end and drops the first one's selection message; closing the last one
// leaves no pane speaking of a document. The position pane holds an eight-digit line number.
TEST_F(CChildFrameTest, StatusBarFollowsTheActiveDocument)
{
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    HWND first = Open(frame, L"status-a.txt", "abc\r\n");
    HWND second = Open(frame, L"status-b.txt", "\xEF\xBB\xBF" "one\ntwo\nthree");
    ASSERT_TRUE(first && second);
    HWND bar = frame->GetStatusBar();
    CQVEditorView* firstView = ChildFrameOf(first)->GetView();
    CQVEditorView* secondView = ChildFrameOf(second)->GetView();
    ChildFrameOf(second)->GetView()->GetCursor().SelectAll();
    PumpMessages();
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
    PumpMessages();
    ASSERT_NE(std::wstring::npos, PaneText(bar, 0).find(L"選択しています")) << PaneText(bar, 0);
    ASSERT_EQ(secondView->GetDocumentCodeText(), PaneText(bar, 3));
    ASSERT_NE(firstView->GetDocumentCodeText(), secondView->GetDocumentCodeText());
    ASSERT_NE(firstView->GetLineEndText(), secondView->GetLineEndText());

    // A tab switch, as a click on the tab makes it.
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    PumpMessages();
    EXPECT_EQ(L"レディ", PaneText(bar, 0));
    EXPECT_EQ(firstView->GetPositionText(), PaneText(bar, 1));
    EXPECT_EQ(firstView->GetDocumentCodeText(), PaneText(bar, 3));
    EXPECT_EQ(firstView->GetLineEndText(), PaneText(bar, 4));
    EXPECT_EQ(firstView->GetInsertModeText(), PaneText(bar, 6));

    // And back: the selection is the second document's again.
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
    PumpMessages();
    EXPECT_NE(std::wstring::npos, PaneText(bar, 0).find(L"選択しています")) << PaneText(bar, 0);
    EXPECT_EQ(secondView->GetPositionText(), PaneText(bar, 1));

    // Eight digits of line and five of column fit their pane.
    const std::wstring widest = FillNumbers(LoadResourceString(IDS_VIEW_POSITION), {12345678, 12345});
    HDC dc = GetDC(bar);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    RECT pane = {};
    SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane));
    EXPECT_GE(pane.right - pane.left, extent.cx);
    frame->SetPaneText(ID_PANE_POSITION, widest);
    PumpMessages();
    SaveWindowPicture(bar, L"status-bar-widest-position.bmp");

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_CLOSE_ALL, 0);
    PumpMessages();
    ASSERT_EQ(nullptr, frame->GetActiveChild());
    EXPECT_EQ(L"レディ", PaneText(bar, 0));
    for (int index : {1, 2, 3, 4, 6})
        EXPECT_EQ(L"", PaneText(bar, index)) << index;
    EXPECT_EQ(nullptr, frame->GetActiveView());
}

TEST_F(CChildFrameTest, EditCommandStatesFollowTheDocumentAndTheClipboard)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"c.txt", "abc\r\n");
    ASSERT_NE(nullptr, child);
    CQVCursor& cursor = ChildFrameOf(child)->GetView()->GetCursor();
    const bool copyLineWithout = (CQVSettings::GetInstance()->GetOptions().editFlag & 0x04) != 0;
    const bool cutLineWithout = (CQVSettings::GetInstance()->GetOptions().editFlag & 0x10) != 0;

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    struct Case {
        UINT id;
        bool enabled;
    };
    auto check = [&](const char* when, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const State state = AskState(child, c.id);
            EXPECT_TRUE(state.answered) << when << " " << c.id;
            EXPECT_EQ(c.enabled, state.enabled) << when << " " << c.id;
        }
    };
    check("fresh", {{ID_EDIT_UNDO, false},
                    {ID_EDIT_REDO, false},
                    {ID_EDIT_COPY, copyLineWithout},
                    {ID_EDIT_CUT, cutLineWithout},
                    {ID_EDIT_PASTE, false},
                    {ID_FILE_SAVE, false},
                    {ID_EDIT_CONVERT_UPPER, false}});

    Type(child, L"x");
    cursor.SelectAll();
    check("typed and selected", {{ID_EDIT_UNDO, true},
                                 {ID_EDIT_REDO, false},
                                 {ID_EDIT_COPY, true},
                                 {ID_EDIT_CUT, true},
                                 {ID_FILE_SAVE, true},
                                 {ID_EDIT_CONVERT_UPPER, true}});

    SendMessageW(child, WM_COMMAND, ID_EDIT_COPY, 0);
    ChildFrameOf(child)->GetDocument()->Undo();
    check("copied and undone", {{ID_EDIT_UNDO, false}, {ID_EDIT_REDO, true}, {ID_EDIT_PASTE, true}, {ID_FILE_SAVE, false}});

    // A disabled command does not run: with nothing to redo the probe swallows it.
    ChildFrameOf(child)->GetDocument()->Redo();
    SendMessageW(child, WM_COMMAND, ID_EDIT_REDO, 0);
    EXPECT_EQ(L"xabc", FirstLine(child));
    SendMessageW(child, WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(L"abc", FirstLine(child));

    // Commands the view carries out but no state table names stay as the frame sees them.
    EXPECT_FALSE(AskState(child, 40000).answered);
    BoxAnswerer boxes(IDYES);
    SendMessageW(child, WM_CLOSE, 0, 0);
}

TEST(CChildFrameStateTest, WithoutAViewOnlyTheChildsAndTheSplittersCommandsAnswer)
{
    CChildFrame child;
    struct Case {
        UINT id;
        bool answered;
        bool enabled;
    } cases[] = {
        {CChildFrame::QV_ID_HSCROLL_BAR, true, true},
        {CChildFrame::QV_ID_OUTLINE_BAR, true, false},
        {33310, true, false},  // refresh of a preview: no pane has one
        {33311, true, false},
        {33312, true, false},
        {ID_EDIT_UNDO, false, true},
        {ID_EDIT_PASTE, false, true},
        {ID_FILE_SAVE, false, true},
    };
    for (const Case& c : cases) {
        CPreCmdUI probe;
        probe.m_nID = c.id;
        EXPECT_EQ(c.answered, child.ProcessUpdateCmdUI(c.id, &probe) != 0) << c.id;
        EXPECT_EQ(c.enabled, probe.IsEnabled() != 0) << c.id;
    }
}

namespace {

// Refuses, while it lives, the creation of every window of one class on this thread.
class WindowRefusal {
public:
    explicit WindowRefusal(const wchar_t* className)
    {
        s_className = className;
        m_hook = SetWindowsHookExW(WH_CBT, &WindowRefusal::Hook, nullptr, GetCurrentThreadId());
    }
    ~WindowRefusal() { UnhookWindowsHookEx(m_hook); }
    WindowRefusal(const WindowRefusal&) = delete;
    WindowRefusal& operator=(const WindowRefusal&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND) {
            wchar_t name[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
            if (s_className == name)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook;
    static inline std::wstring s_className;
};

}  // namespace

TEST_F(CChildFrameTest, AChildWhoseWindowsCannotBeMadeLeavesNothingBehind)
{
    // The child's client and view windows fail as they would without window handles left.
    for (const wchar_t* refused : {L"VemoSplitter", L"VemoChildFrame"}) {
        SCOPED_TRACE(testing::Message() << "refused: " << refused);
        ScopedFrame<> frame;
        const std::wstring path = m_folder + L"refused.txt";
        m_files.push_back(path);
        WriteFileBytes(path, "abc\r\n");
        {
            WindowRefusal refusal(refused);
            EXPECT_FALSE(frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()));
            EXPECT_FALSE(frame->NewDocument());
        }
        EXPECT_EQ(nullptr, GetWindow(frame->GetMDIClient(), GW_CHILD));
        // The frame still opens the file once windows can be made again.
        EXPECT_NE(nullptr, Open(frame, L"refused.txt", "abc\r\n"));
    }
}

TEST_F(CChildFrameTest, ClosingWhileTheFileIsReadLeavesTheFileFree)
{
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += "line " + std::to_string(i) + " of a file that takes the worker a while to read\r\n";
    const std::wstring path = m_folder + L"long.txt";
    m_files.push_back(path);
    WriteFileBytes(path, text);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ScopedFrame<> frame;
        ASSERT_TRUE(frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()));
        HWND child = frame->FindChildByPath(path);
        ASSERT_NE(nullptr, child);
        if (round > 0)
            PumpMessages();
        BoxAnswerer boxes(IDCANCEL);
        SendMessageW(child, WM_CLOSE, 0, 0);
        PumpMessages();
        EXPECT_FALSE(IsWindow(child));
        EXPECT_TRUE(boxes.Seen().empty());
    }
    // Nothing keeps the file open or locked once its windows are gone.
    EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
}

TEST_F(CChildFrameTest, TabNamesWithoutExtensionsKeepNamesThatAreAllExtension)
{
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.tabFlag |= 0x2000; });
    struct Case {
        const wchar_t* file;
        const wchar_t* tab;
    } cases[] = {
        {L"readme.txt", L"readme"},
        {L"Makefile", L"Makefile"},
        {L"archive.tar.gz", L"archive.tar"},
        {L"日本語の名前.テキスト", L"日本語の名前"},
        {L".gitignore", L".gitignore"},
    };
    ScopedFrame<> frame;
    for (const Case& c : cases) {
        HWND child = Open(frame, c.file, "abc\r\n");
        ASSERT_NE(nullptr, child) << c.tab;
        std::wstring name;
        ChildFrameOf(child)->OnTabGetText(QV_TAB_TEXT_NAME, name);
        EXPECT_EQ(c.tab, name);
        EXPECT_EQ(m_folder + c.file, Caption(child));
    }
    CQVSettings::GetInstance()->SetOptions(saved);
}

// Another program may call a log-off off after Vemo said yes to it: the question about a changed
// document comes when the system asks, but every tab stays until the session really ends, and
// then the documents close as the user answered, without a second question.
TEST_F(CChildFrameTest, ALogOffCalledOffKeepsEveryTab)
{
    struct Case {
        const char* what;
        int answer;
        BOOL queryAnswer;
        size_t questions;  // over both log-offs
        std::string file;  // once the second log-off ended the session
    } cases[] = {
        {"Yes saves at the question", IDYES, TRUE, 1, "xabc\r\n"},
        {"No asks again at the next log-off and closes unsaved", IDNO, TRUE, 2, "abc\r\n"},
        {"Cancel refuses the log-off", IDCANCEL, FALSE, 2, "abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        HWND changed = Open(frame, L"changed.txt", "abc\r\n");
        HWND plain = Open(frame, L"plain.txt", "def\r\n");
        ASSERT_TRUE(changed && plain);
        Type(changed, L"x");
        BoxAnswerer boxes(c.answer);
        EXPECT_EQ(c.queryAnswer, SendMessageW(frame.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
        SendMessageW(frame.hwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        PumpMessages();
        EXPECT_TRUE(IsWindow(changed) && IsWindow(plain)) << "the first log-off was called off";
        EXPECT_EQ(2u, frame->GetTabWindows().size());
        EXPECT_EQ(L"xabc", FirstLine(changed));

        boxes.SetAnswer(c.answer == IDCANCEL ? IDNO : c.answer);
        EXPECT_EQ(TRUE, SendMessageW(frame.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
        SendMessageW(frame.hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        PumpMessages();
        EXPECT_TRUE(frame->GetTabWindows().empty());
        EXPECT_EQ(c.questions, boxes.Seen().size());
        EXPECT_EQ(c.file, ReadFileBytes(m_folder + L"changed.txt"));
    }
}

TEST_F(CChildFrameTest, YesToTheCloseQuestionKeepsTheWindowWhenTheSaveFails)
{
    enum Obstacle { kLocked, kFolderInPlace, kReadOnlyKept, kReadOnlyLocked };
    struct Case {
        const char* what;
        Obstacle obstacle;
        std::vector<int> answers;
        bool toldWhy;
    } cases[] = {
        {"another program holds the file", kLocked, {IDYES}, true},
        {"a folder took the file's place", kFolderInPlace, {IDYES}, true},
        {"the user keeps the file read-only", kReadOnlyKept, {IDYES, IDNO}, false},
        // Made writable for the save, which then fails: the file stays read-only as it was.
        {"a read-only file another program holds", kReadOnlyLocked, {IDYES, IDYES}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        const std::wstring path = m_folder + L"kept.txt";
        HWND child = Open(frame, L"kept.txt", "abc\r\n");
        ASSERT_NE(nullptr, child);
        Type(child, L"x");
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.obstacle == kReadOnlyKept || c.obstacle == kReadOnlyLocked)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.obstacle == kLocked || c.obstacle == kReadOnlyLocked)
            holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (c.obstacle == kFolderInPlace) {
            ChildFrameOf(child)->GetDocument()->UnlockFile();
            ASSERT_TRUE(DeleteFileW(path.c_str()));
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        }
        {
            BoxAnswerer boxes(c.answers);
            SendMessageW(child, WM_CLOSE, 0, 0);
            PumpMessages();
            EXPECT_TRUE(IsWindow(child));
            ASSERT_FALSE(boxes.Seen().empty());
            EXPECT_EQ(c.toldWhy ? c.answers.size() + 1 : c.answers.size(), boxes.Seen().size());
        }
        EXPECT_EQ(L"xabc", FirstLine(child));
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        if (c.obstacle == kFolderInPlace) {
            RemoveDirectoryW(path.c_str());
        } else {
            EXPECT_EQ("abc\r\n", ReadFileBytes(path));
            const bool readOnly = c.obstacle == kReadOnlyKept || c.obstacle == kReadOnlyLocked;
            EXPECT_EQ(readOnly, (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        CloseDiscarding(child);
    }
}

TEST_F(CChildFrameTest, AnOpenRequestForAFileAlreadyShownAnswersShown)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"shown.txt", "one\r\ntwo\r\nthree\r\n");
    ASSERT_NE(nullptr, child);
    const std::wstring path = m_folder + L"shown.txt";
    static int notOpened = 0;
    notOpened = 0;
    EXPECT_TRUE(OpenTextFileInFrame(frame->m_hWnd, path, [](HWND, const std::wstring&) { ++notOpened; }));
    EXPECT_EQ(0, notOpened);

    QV_OPEN_FILE_REQUEST jump;
    jump.path = path;
    jump.line = 3;
    EXPECT_EQ(0, SendQuery(frame->m_hWnd, jump));
    EXPECT_EQ(2, ChildFrameOf(child)->GetView()->GetCursor().GetCaret().line);
    EXPECT_EQ(child, frame->FindChildByPath(path)) << "still one window on the file";
}

namespace {

// A host whose writes are refused for want of rights, so that saves go through the helper: a
// stand-in that waits while its "VemoHelper.hang" file lies beside it. When the elevation is
// asked, a close of the child is queued: the user closes it while the helper runs.
class ElevatingHost : public IQVDocumentHost {
public:
    HWND closing = nullptr;
    std::wstring closeAt = L"昇格して保存";  // the question the close comes with
    bool modal = false;                    // the question runs a message loop, as a box does
    std::vector<std::wstring> messages;

    int ShowMessage(const std::wstring& text, const std::wstring&, UINT) override
    {
        messages.push_back(text);
        if (closing && text.rfind(closeAt, 0) == 0) {
            PostMessageW(closing, WM_CLOSE, 0, 0);
            if (modal)
                PumpMessages();
        }
        return IDOK;
    }
    bool accessDenied = true;
    bool IsWriteAccessDenied(const std::wstring&) override { return accessDenied; }
    std::wstring GetHelperPath() override { return GetModuleFolder() + L"standins\\SlowHelper\\VemoHelper.exe"; }
    const wchar_t* GetHelperVerb() override { return nullptr; }
};

}  // namespace

TEST_F(CChildFrameTest, AChildIsNotClosedWhileItsDocumentWaitsForTheHelpersSave)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"elevated.txt", "abc\r\n");
    ASSERT_NE(nullptr, child);
    const std::wstring path = m_folder + L"elevated.txt";
    Type(child, L"x");
    const std::wstring hang = GetModuleFolder() + L"standins\\SlowHelper\\VemoHelper.hang";
    WriteFileBytes(hang, "");
    ElevatingHost host;
    host.closing = child;
    SetDocumentHost(&host);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    {
        // Whatever the close asks is answered No (close without saving); the helper ends once the
        // close has been tried.
        BoxAnswerer boxes(std::vector<int>{IDNO});
        UINT_PTR release = SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR, DWORD) {
            DeleteFileW((GetModuleFolder() + L"standins\\SlowHelper\\VemoHelper.hang").c_str());
        });
        ChildFrameOf(child)->GetView()->Save();
        KillTimer(nullptr, release);
        PumpMessages();
        ASSERT_EQ(1u, boxes.Seen().size());
        EXPECT_FALSE(boxes.Seen()[0].question) << "told, not asked";
    }
    SetDocumentHost(nullptr);
    CloseHandle(held);
    DeleteFileW(hang.c_str());
    ASSERT_TRUE(IsWindow(child)) << "closed under the running save";
    EXPECT_EQ(L"xabc", FirstLine(child));
    EXPECT_EQ("abc\r\n", ReadFileBytes(path));
    CloseDiscarding(child);
}

TEST_F(CChildFrameTest, AChildIsNotClosedFromInsideItsOwnSave)
{
    // The save asks whether to write over another program's change; while the question is up
    // the child is closed (the frame's close, exit-all from another window).
    ScopedFrame<> frame;
    HWND child = Open(frame, L"asked.txt", "abc\r\n");
    ASSERT_NE(nullptr, child);
    const std::wstring path = m_folder + L"asked.txt";
    Type(child, L"x");
    WriteFileBytes(path, "changed elsewhere\r\n");
    ElevatingHost host;
    host.closing = child;
    host.closeAt = L"このファイルは他のプログラムによって変更されています。";
    host.modal = true;
    host.accessDenied = false;
    SetDocumentHost(&host);
    {
        BoxAnswerer boxes(std::vector<int>{IDNO});
        EXPECT_EQ(S_OK, ChildFrameOf(child)->GetView()->Save());
        SetDocumentHost(nullptr);
        PumpMessages();
        EXPECT_EQ(1u, boxes.Seen().size());
    }
    SetDocumentHost(nullptr);
    ASSERT_TRUE(IsWindow(child)) << "closed under the running save";
    EXPECT_EQ("xabc\r\n", ReadFileBytes(path));
    SendMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(child)) << "saved: nothing to ask";
}

TEST_F(CChildFrameTest, AChildIsNotClosedWhileItsViewAsksTheUser)
{
    // Reopening a changed document with another code asks first; a close that comes while the
    // question is up (queued before, taken by the question's message loop) must wait for it.
    ScopedFrame<> frame;
    HWND child = Open(frame, L"reopen.txt", "abc\r\n");
    ASSERT_NE(nullptr, child);
    Type(child, L"x");
    {
        // The reopen question is answered OK; a close question, were one asked, would be too.
        BoxAnswerer boxes(std::vector<int>{IDOK});
        PostMessageW(child, WM_CLOSE, 0, 0);
        SendMessageW(child, WM_COMMAND, ID_REOPEN_FIRST + 1, 0);
        PumpUntil([&] { return !IsWindow(child) || !ChildFrameOf(child)->GetDocument()->IsLoadRunning(); });
        PumpMessages();
        EXPECT_EQ(1u, boxes.Seen().size()) << "only the reopen question";
    }
    ASSERT_TRUE(IsWindow(child)) << "closed under the view's question";
    EXPECT_EQ(L"abc", FirstLine(child)) << "reopened as the user said";
    SendMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(CChildFrameTest, AChildIsNotClosedWhileTheWriteProtectCommandAsksAboutAChangedFile)
{
    // Lifting the write protection first asks whether to read a file changed on disk again; a
    // close taken by that question's message loop must wait for it.
    ScopedFrame<> frame;
    HWND child = Open(frame, L"protected.txt", "abc\r\n");
    ASSERT_NE(nullptr, child);
    ChildFrameOf(child)->GetDocument()->SetReadOnly(true);
    WriteFileBytes(m_folder + L"protected.txt", "changed elsewhere\r\n");
    {
        BoxAnswerer boxes(std::vector<int>{IDNO});
        PostMessageW(child, WM_CLOSE, 0, 0);
        SendMessageW(child, WM_COMMAND, ID_EDIT_WRITE_PROTECT, 0);
        PumpMessages();
        EXPECT_EQ(1u, boxes.Seen().size()) << "only the reload question";
    }
    ASSERT_TRUE(IsWindow(child)) << "closed under the question";
    EXPECT_FALSE(ChildFrameOf(child)->GetDocument()->IsReadOnly());
    // Kept apart from the file on disk, the text is now a change of its own: asked, No.
    CloseDiscarding(child);
}

namespace {

// A format with settings and nothing to paint with, as the built-in one a document falls back to
// when no format manager runs.
class PlainFormat : public IQVDocumentFormat {
public:
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override { return m_settings; }
    int ParseLine(CQVLine*, int state) override { return state; }
    void AddFormatEventer(CQVFormatLink&) override {}
    void RemoveFormatEventer(CQVFormatLink&) override {}

private:
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> m_settings = std::make_shared<QV_DOCUMENT_FORMAT_SETTINGS>();
};

// The settings files of every format, with their bytes.
std::vector<std::pair<std::wstring, std::string>> FormatFiles()
{
    std::vector<std::pair<std::wstring, std::string>> files;
    for (const wchar_t* folder : {L"Format\\Default\\", L"Format\\Registered\\"}) {
        const std::wstring dir = GetSettingsFolder() + folder;
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.emplace_back(dir + found.cFileName, ReadFileBytes(dir + found.cFileName));
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// The bar switches of a window whose document has a plain format (painted with the default
// format) change no format: the standard one keeps its record and its file, and no other format
// file appears.
TEST_F(CChildFrameTest, BarSwitchesOfADocumentOnAPlainFormatSaveIntoNoFormat)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"plain.txt", "text on a plain format\r\n");
    ASSERT_NE(nullptr, child);
    CQVDocument* document = ChildFrameOf(child)->GetDocument();
    PlainFormat plain;
    document->SetFormat(&plain);
    PumpMessages();
    CQVFormat* standard = CQVFormatManager::GetInstance()->GetBuiltinFormat(0);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(ChildFrameOf(child)->GetView()->GetPaintFormat(), nullptr);
    const struct {
        const char* what;
        UINT id;
    } switches[] = {
        {"the horizontal scroll bar", CChildFrame::QV_ID_HSCROLL_BAR},
        {"the outline bar", CChildFrame::QV_ID_OUTLINE_BAR},
    };
    for (const auto& s : switches) {
        const int32_t hScrollBar = standard->GetDocumentSettings()->HScrollBar;
        const uint32_t outlineFlag = standard->GetDocumentSettings()->OutlineFlag;
        const auto files = FormatFiles();
        SendMessageW(child, WM_COMMAND, s.id, 0);
        PumpMessages();
        EXPECT_EQ(standard->GetDocumentSettings()->HScrollBar, hScrollBar) << s.what;
        EXPECT_EQ(standard->GetDocumentSettings()->OutlineFlag, outlineFlag) << s.what;
        EXPECT_EQ(FormatFiles(), files) << s.what;
    }
    document->SetFormat(standard);
    CloseDiscarding(child);
}
