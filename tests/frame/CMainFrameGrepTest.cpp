// A main frame's folder searches: the kind a condition asks for, the numbered result panes with
// their captions, the histories fed before the folder loses its backslash, opening a result,
// keeping a result as a document, the proposed file name of a save, and closing the results of a
// folder by the folder kept with each view.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "document/CQVDocument.h"
#include "frame/CMainFrame.h"
#include "platform/CommandProbe.h"
#include "search/CQVFindInFolderThread.h"
#include "search/FolderWalk.h"
#include "search/CQVGrepFeed.h"
#include "search/IQVFolderFindHost.h"
#include "settings/CQVHistoryData.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorGrepView.h"

namespace {

class FrameGrepTest : public ::testing::Test {
protected:
    void SetUp() override { InitTestAppModule(); }

    // Starts the search through the frame, as the dialog's start button does, and waits for its
    // whole result.
    CQVEditorGrepView* Search(ScopedFrame<CRecordingFrame>& frame, const std::wstring& text, const std::wstring& target)
    {
        CQVFindCondition condition;
        frame->GetFindCondition(condition);
        condition.Text = text;
        condition.Folder = target;
        condition.FileTypes = L"*.txt";
        condition.SubFolder = 1;
        frame->StartGrep(condition);
        std::vector<CQVEditorGrepView*> views = frame->GetGrepEditorViews();
        if (views.empty())
            return nullptr;
        CQVEditorGrepView* view = views.back();
        PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); });
        PumpMessages();
        return view;
    }
    static std::wstring Line(CQVEditorGrepView* view, int32_t line)
    {
        CQVDocument* document = view->GetDocument();
        return std::wstring(document->GetLineText(line), static_cast<size_t>(document->GetLineLength(line)));
    }
};

}  // namespace

TEST(FrameGrepKinds, TheConditionPicksTheKindAndTheSaveProposesTheCaptionsStart)
{
    struct Case {
        const wchar_t* folder;
        int32_t advance, refine, fileNames;
        CMainFrameGrep::QV_GREP_KIND kind;
    };
    const Case cases[] = {
        {kQVTargetActiveDocument, 1, 1, 0, CMainFrameGrep::kGrepActiveDocument},
        {kQVTargetAllDocuments, 0, 0, 0, CMainFrameGrep::kGrepAllDocuments},
        {L"C:\\w", 1, 1, 0, CMainFrameGrep::kGrepRefine},
        {L"C:\\w", 0, 1, 0, CMainFrameGrep::kGrepFolder},
        {L"C:\\w", 1, 0, 1, CMainFrameGrep::kGrepFileNames},
        {L"C:\\w", 0, 0, 1, CMainFrameGrep::kGrepFolder},
    };
    for (const Case& c : cases) {
        CQVFindCondition condition;
        condition.Folder = c.folder;
        condition.AdvanceFind = c.advance;
        condition.Refine = c.refine;
        condition.FindtFileName = c.fileNames;
        EXPECT_EQ(CMainFrameGrep::ChooseGrepKind(condition), c.kind) << c.folder << c.advance << c.refine << c.fileNames;
    }
    EXPECT_EQ(CMainFrameGrep::ProposeGrepFileName(L"検索結果 1 - \"abc\", \"現在のドキュメント\""), L"検索結果 1 - abc");
    EXPECT_EQ(CMainFrameGrep::ProposeGrepFileName(L"検索結果 2 - \"a,b\", \"C:\\w\""), L"検索結果 2 - a");
    // The search text may hold what a file name cannot: the proposal stays one bare name in the
    // folder the save dialog shows, never a path or a filter.
    const struct {
        const wchar_t* text;
        const wchar_t* name;
    } texts[] = {
        {L"a\\b", L"a_b"},   {L"x.*y", L"x._y"},   {L"a|b", L"a_b"},     {L"C:", L"C_"},
        {L"\\d+/?", L"_d+__"}, {L"<p>", L"_p_"},   {L"a\tb", L"a_b"},     {L"end.", L"end"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(CMainFrameGrep::ProposeGrepFileName(L"検索結果 3 - \"" + std::wstring(t.text) + L"\", \"C:\\w\""),
                  L"検索結果 3 - " + std::wstring(t.name))
            << t.text;
}

TEST_F(FrameGrepTest, FolderSearchesGetNumberedPanesOpenResultsAndKeepOneAsADocument)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "one\r\nabc here\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    // Typed with a trailing backslash: the history keeps it so, the search goes without it.
    CQVEditorGrepView* first = Search(frame, L"abc", folder.Path());
    ASSERT_NE(first, nullptr);
    const std::wstring bare = folder.Path().substr(0, folder.Path().size() - 1);
    EXPECT_EQ(frame->GetGrepCaption(first), L"検索結果 1 - \"abc\", \"" + bare + L"\", \"*.txt\"");
    EXPECT_EQ(frame->GetHistories().Items(QV_HISTORY_FOLDER).front(), folder.Path());
    EXPECT_EQ(first->GetSearchedFolder(), bare);
    EXPECT_EQ(Line(first, 1), folder / L"a.txt" + L"(2):abc here");
    EXPECT_EQ(Line(first, 2), L"  一致した行: 1  一致したファイル: 1  検索ファイル総数: 1");

    CQVEditorGrepView* second = Search(frame, L"one", bare);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame->GetGrepCaption(second).substr(0, 7), L"検索結果 2 ");
    EXPECT_EQ(frame->GetGrepCaptions().size(), 2u);

    // F8 (next place) opens the current result's next finding through the frame.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_NEXT_PLACE, 0);
    ASSERT_FALSE(frame->opened.empty());
    EXPECT_EQ(frame->opened.back().path, folder / L"a.txt");
    EXPECT_EQ(frame->opened.back().line, 1);

    // Kept as a document: an editable, modified tab with the result's text; the pane goes.
    const size_t tabs = frame->GetTabWindows().size();
    frame->KeepGrepAsDocument(first);
    PumpMessages();
    EXPECT_EQ(frame->GetTabWindows().size(), tabs + 1);
    EXPECT_EQ(frame->GetGrepCaptions().size(), 1u);
    CQVDocument* kept = GetChildDocument(frame->GetActiveChild());
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsReadOnly());
    EXPECT_TRUE(kept->IsModified());
    EXPECT_FALSE(kept->CanUndo());
    EXPECT_EQ(std::wstring(kept->GetLineText(1), static_cast<size_t>(kept->GetLineLength(1))),
              folder / L"a.txt" + L"(2):abc here");
}

// A frame that opens results as the program does and keeps the texts of its message boxes.
class BoxRecordingFrame : public CMainFrame {
public:
    std::vector<std::wstring> boxes;
    int ShowMessageBox(const std::wstring& text, UINT) override
    {
        boxes.push_back(text);
        return IDOK;
    }
};

TEST_F(FrameGrepTest, AResultWhoseFileWasDeletedSinceIsNamed)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "abc\r\n"));
    ASSERT_TRUE(WriteBytes(folder / L"b.txt", "abc\r\n"));
    ScopedFrame<BoxRecordingFrame> frame;
    CQVFindCondition condition;
    frame->GetFindCondition(condition);
    condition.Text = L"abc";
    condition.Folder = folder.Path();
    condition.FileTypes = L"*.txt";
    frame->StartGrep(condition);
    ASSERT_FALSE(frame->GetGrepEditorViews().empty());
    CQVEditorGrepView* view = frame->GetGrepEditorViews().back();
    ASSERT_TRUE(PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); }));
    PumpMessages();
    ASSERT_TRUE(DeleteFileW((folder / L"a.txt").c_str()));
    const size_t tabs = frame->GetTabWindows().size();
    for (int32_t line = 1; line <= 2; ++line) {
        view->GetCursor().MoveCaret(MakeTextPos(0, line), false, true, false);
        view->OpenCaretResult();
        PumpMessages();
    }
    // The file still there opens; the one deleted is named.
    EXPECT_EQ(frame->boxes, std::vector<std::wstring>{L"ファイルが見つかりません。\n\"" + folder / L"a.txt" + L"\""});
    EXPECT_EQ(frame->GetTabWindows().size(), tabs + 1);
    EXPECT_NE(frame->FindChildByPath(folder / L"b.txt"), nullptr);
}

TEST(FrameGrepFolders, AResultBelongsToItsFolderAndToTheFoldersAboveItAtANameBoundary)
{
    struct Case {
        const wchar_t* searched;
        const wchar_t* folder;
        bool subFolders, match;
    };
    const Case cases[] = {
        {L"C:\\ab", L"c:\\AB", false, true},      // other letter case
        {L"C:\\ab", L"C:\\ab\\", false, true},    // a trailing backslash
        {L"C:\\abc", L"C:\\ab", false, false},
        {L"C:\\abc", L"C:\\ab", true, false},      // a name cut short is no folder above
        {L"C:\\ab\\c", L"C:\\ab", true, true},
        {L"C:\\ab\\c", L"C:\\ab", false, false},
        {L"C:\\ab\\c", L"C:\\", true, true},
        {L"C:\\ab\\c", L"C:", true, true},
        {L"C:\\a,b \"x\"", L"C:\\a,b \"x\"", false, true},  // commas and quotes in the name
        {L"", L"C:\\ab", true, false},            // a search of open documents has no folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrameGrep::IsResultOfFolder(c.searched, c.folder, c.subFolders), c.match)
            << c.searched << " " << c.folder << " " << c.subFolders;
}

TEST_F(FrameGrepTest, ResultsOfAFolderCloseByTheFolderKeptWithEachView)
{
    ScratchFolder folder;
    for (const wchar_t* name : {L"ab", L"abc", L"ab\\c"})
        CreateDirectoryW((folder / name).c_str(), nullptr);
    const std::wstring ab = folder / L"ab", abc = folder / L"abc", abSub = folder / L"ab\\c";
    ScopedFrame<CRecordingFrame> frame;
    for (const std::wstring& target : {ab, abc, abSub})
        ASSERT_NE(Search(frame, L"x", target), nullptr);
    frame->CloseGrepViewsOfFolder(ab, true);
    PumpMessages();
    std::vector<std::wstring> left;
    for (CQVEditorGrepView* view : frame->GetGrepEditorViews())
        left.push_back(view->GetSearchedFolder());
    EXPECT_EQ(left, std::vector<std::wstring>{abc});
}

// While a search still writes its result, keeping it as a document waits greyed (the result
// cannot leave its view yet); once the search ends, both keep commands run.
TEST_F(FrameGrepTest, KeepingResultsWaitsGreyedWhileASearchWrites)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "abc\r\n"));
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CQVFindInFolderThread::SetFolderWalk([&](const std::wstring& top, bool, const CQVFolderFilter&,
                                             IQVFolderVisitor& visitor) {
        visitor.OnFolder(top);
        visitor.OnFile(folder / L"a.txt", L"a.txt");
        WaitForSingleObject(release, 20000);  // a fail-safe bound only
    });
    const UINT keepCurrent = 33286, keepAll = 33287;
    bool whileWriting[2] = {true, true}, afterwards[2] = {false, false};
    {
        ScopedFrame<CRecordingFrame> frame;
        CQVFindCondition condition;
        frame->GetFindCondition(condition);
        condition.Text = L"abc";
        condition.Folder = folder.Path().substr(0, folder.Path().size() - 1);
        condition.FileTypes = L"*.txt";
        frame->StartGrep(condition);
        PumpMessages();
        whileWriting[0] = platform::HasCommandHandler(frame.hwnd(), keepCurrent);
        whileWriting[1] = platform::HasCommandHandler(frame.hwnd(), keepAll);
        SetEvent(release);
        std::vector<CQVEditorGrepView*> views = frame->GetGrepEditorViews();
        if (!views.empty()) {
            CQVEditorGrepView* view = views.back();
            PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); });
        }
        afterwards[0] = platform::HasCommandHandler(frame.hwnd(), keepCurrent);
        afterwards[1] = platform::HasCommandHandler(frame.hwnd(), keepAll);
    }
    CQVFindInFolderThread::SetFolderWalk(nullptr);
    CloseHandle(release);
    EXPECT_FALSE(whileWriting[0]);
    EXPECT_FALSE(whileWriting[1]);
    EXPECT_TRUE(afterwards[0]);
    EXPECT_TRUE(afterwards[1]);
}

// A frame closed while its search is held in the walk: the close stops the job, the walk sees the
// stop, the file it queues after it is never opened (a pipe the test serves), and the close
// returns once the job's threads are done.
TEST_F(FrameGrepTest, AFrameClosedWhileItsSearchWalksEndsTheJobWithoutOpeningMore)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "abc\r\n"));
    const std::wstring pipe = L"\\\\.\\pipe\\vemo-frame-close-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    OVERLAPPED connect{};
    connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ConnectNamedPipe(server, &connect);
    HANDLE walking = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> sawStop{false};
    CQVFindInFolderThread::SetFolderWalk([&](const std::wstring& top, bool, const CQVFolderFilter&,
                                             IQVFolderVisitor& visitor) {
        visitor.OnFolder(top);
        visitor.OnFile(folder / L"a.txt", L"a.txt");
        SetEvent(walking);
        // Held until the close stops the job (a fail-safe bound only).
        for (int i = 0; i < 2000 && !visitor.IsStopped(); ++i)
            Sleep(10);
        sawStop = visitor.IsStopped();
        visitor.OnFile(pipe, L"pipe.txt");
    });
    {
        ScopedFrame<CRecordingFrame> frame;
        CQVFindCondition condition;
        frame->GetFindCondition(condition);
        condition.Text = L"abc";
        condition.Folder = folder.Path().substr(0, folder.Path().size() - 1);
        condition.FileTypes = L"*.txt";
        frame->StartGrep(condition);
        EXPECT_EQ(WaitForSingleObject(walking, 20000), WAIT_OBJECT_0);
    }
    CQVFindInFolderThread::SetFolderWalk(nullptr);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(WaitForSingleObject(connect.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "opened after the close";
    CancelIo(server);
    CloseHandle(server);
    CloseHandle(connect.hEvent);
    CloseHandle(walking);
}

TEST_F(FrameGrepTest, PictureOfAFrameWithAResultPane)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    ScratchFolder folder;
    CreateDirectoryW((folder / L"議事録").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(folder / L"予定.txt", "\xE4\xBA\x88\xE5\xAE\x9A\xE8\xA1\xA8\xE3\x82\x92\xE7\xA2\xBA\xE8\xAA\x8D\r\nabc\r\n"));
    ASSERT_TRUE(WriteBytes(folder / L"議事録\\4月.txt", "x\r\n\xE4\xBA\x88\xE5\xAE\x9A\xE3\x81\xAE\xE5\xA4\x89\xE6\x9B\xB4\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    SetWindowPos(frame.hwnd(), nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
    CQVEditorGrepView* view = Search(frame, L"予定", folder.Path());
    ASSERT_NE(view, nullptr);
    view->OpenNextResult();
    SaveFrameShot(frame.hwnd(), L"frame-result-pane.bmp");
}
