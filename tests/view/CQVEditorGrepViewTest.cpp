// The search-result view: the result-line grammar, a real folder search feeding a view window
// (the text that arrives, the caret that stays where the user put it), and opening results at
// the right file, line and column, also after a very long line, with next and previous wrapping.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>
#include "document/CQVDocument.h"
#include "search/CQVFindInFolderThread.h"
#include "search/CQVGrepFeed.h"
#include "tests/document/DocumentFileFixture.h"
#include "view/CQVEditorGrepView.h"

namespace {

struct OpenRecord {
    std::wstring path;
    int32_t line, column;
};

class RecordingOwner : public IQVGrepViewOwner {
public:
    std::vector<OpenRecord> opened;
    int nextPanes = 0;
    void OpenGrepResult(QV_OPEN_FILE_REQUEST& request) override
    {
        opened.push_back({request.path, request.line, request.column});
    }
    void ActivateNextGrepView(bool) override { ++nextPanes; }
    void RunGrepViewCommand(CQVEditorGrepView*, UINT) override {}
    UINT TrackGrepMenu(HMENU, UINT, int, int) override { return 0; }
};

std::wstring GrepDocumentText(CQVDocument& document)
{
    std::wstring text;
    for (int32_t i = 0; i < document.GetLineCount(); ++i) {
        text.append(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
        if (i + 1 < document.GetLineCount())
            text += L"\n";
    }
    return text;
}

class GrepViewTest : public ::testing::Test {
protected:
    GrepViewTest()
    {
        root = folder.Path().substr(0, folder.Path().size() - 1);
        view.SetOwner(&owner);
        RECT r{0, 0, 600, 300};
        view.Create(nullptr, &r, nullptr, WS_POPUP);
        thread.Initialize();
    }
    ~GrepViewTest() override
    {
        if (view.m_hWnd)
            DestroyWindow(view.m_hWnd);
    }
    // Runs a folder search for the text into the view, pumping its messages until the job has
    // finished; the view then takes what it has not taken yet (the feed is the view's alone: a
    // take here would drop text the view never sees).
    void Search(const std::wstring& text, const std::function<void()>& whileRunning = nullptr)
    {
        CQVFindCondition condition;
        condition.Text = text;
        condition.Folder = root;
        condition.FileTypes = L"*.txt";
        condition.MatchCase = 1;
        auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
        view.SetSearch(feed, condition, root);
        QV_FIND_IN_FOLDER_REQUEST request;
        request.condition = condition;
        request.output = feed;
        ASSERT_TRUE(thread.Start(request));
        for (int spins = 0; spins < 20000 && !feed->IsFinished(); ++spins) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (whileRunning)
                whileRunning();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        ASSERT_TRUE(feed->IsFinished());
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        // The footer is written before the job says it has finished.
        view.AppendFeedText();
    }

    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    std::wstring root;
    RecordingOwner owner;
    CQVEditorGrepView view;
    CQVFindInFolderThread thread;
};

}  // namespace

TEST(GrepLineGrammar, ResultLinesAndTheirParts)
{
    struct Case {
        const wchar_t* line;
        bool result;
        const wchar_t* path;
        int32_t number;
        const wchar_t* rest;
    };
    const Case cases[] = {
        {L"C:\\src\\a.c(12): x = f(1);", true, L"C:\\src\\a.c", 12, L" x = f(1);"},
        {L"C:\\My (old) files\\a.c(7): y", true, L"C:\\My (old) files\\a.c", 7, L" y"},
        {L"a.c(): z", false, L"", 0, L""},
        {L"a.c(x): z", false, L"", 0, L""},
        {L"C:\\src\\a.c(3)", true, L"C:\\src\\a.c", 3, L""},
        {L"C:\\no\\such\\file.c", false, L"", 0, L""},
        {L"すべて検索 \"a\", \"C:\\w\", \"*.*\"", false, L"", 0, L""},
    };
    for (const Case& c : cases) {
        std::wstring path, rest;
        int32_t number = 0;
        const std::wstring line = c.line;
        EXPECT_EQ(ParseGrepLine(line.c_str(), line.size(), &path, &number, &rest), c.result) << c.line;
        if (c.result) {
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(rest, c.rest);
        }
    }
    // A bare path of an existing file is a result line; without the check (the paint pass) any
    // bare line is its own path.
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    EXPECT_TRUE(ParseGrepLine(module, wcslen(module), nullptr, nullptr, nullptr));
    std::wstring path;
    EXPECT_TRUE(ParseGrepLine(L"C:\\no\\such", 10, &path, nullptr, nullptr, false));
    EXPECT_EQ(path, L"C:\\no\\such");
}

TEST_F(GrepViewTest, FolderSearchFillsTheViewAndResultsOpenAtLineAndColumnAlsoAfterALongLine)
{
    std::string longLine(200000, 'x');
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "first\r\n" + longLine + "\r\nsome target here\r\n"));
    ASSERT_TRUE(WriteBytes(folder / L"b.txt", "target\r\n"));
    Search(L"target");
    CQVDocument* document = view.GetDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetLineCount(), 5);  // header, two results, footer, the empty last line
    EXPECT_NE(GrepDocumentText(*document).find(L"  一致した行: 2  一致したファイル: 2  検索ファイル総数: 2"), std::wstring::npos);
    EXPECT_FALSE(document->CanUndo());  // the output is not the user's edit

    // The two results in the view's order, and where each must open.
    std::vector<OpenRecord> expected;
    for (int32_t line = 1; line <= 2; ++line) {
        std::wstring path;
        ASSERT_TRUE(ParseGrepLine(document->GetLineText(line), static_cast<size_t>(document->GetLineLength(line)), &path,
                                  nullptr, nullptr));
        expected.push_back(path == folder / L"a.txt" ? OpenRecord{path, 3, 5} : OpenRecord{path, 1, 0});
    }
    // Next three times wraps from the last result to the first; previous then wraps back.
    for (int i = 0; i < 3; ++i)
        view.OpenNextResult();
    view.OpenPrevResult();
    const int order[] = {0, 1, 0, 1};
    ASSERT_EQ(owner.opened.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(owner.opened[i].path, expected[order[i]].path) << i;
        EXPECT_EQ(owner.opened[i].line, expected[order[i]].line) << i;
        EXPECT_EQ(owner.opened[i].column, expected[order[i]].column) << i;
    }
    EXPECT_EQ(view.GetCurrentLine(), 2);
    // The header and the footer open nothing.
    EXPECT_FALSE(view.OpenResultLine(0));
    EXPECT_FALSE(view.OpenResultLine(3));
}

// Once the first text of a search is shown, later text posts nothing: the view takes it on its
// own timer while the search runs, and the end of the search makes it take the last text at once.
TEST_F(GrepViewTest, LaterTextIsTakenOnTheViewsTimerAndTheEndBringsTheLast)
{
    auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
    view.SetSearch(feed, CQVFindCondition(), root);
    CQVDocument* document = view.GetDocument();
    const int32_t before = document->GetLineCount();
    const auto pumpUntil = [&](int32_t lines) {
        for (int i = 0; i < 4000 && document->GetLineCount() < lines; ++i) {  // a fail-safe bound only
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    };
    feed->Append(L"header\r\n");
    pumpUntil(before + 1);
    ASSERT_EQ(document->GetLineCount(), before + 1);
    feed->Append(L"C:\\a.txt(1):x\r\n");
    MSG posted;
    EXPECT_FALSE(PeekMessageW(&posted, view.m_hWnd, WM_QV_GREP_OUTPUT, WM_QV_GREP_OUTPUT, PM_NOREMOVE));
    pumpUntil(before + 2);
    EXPECT_EQ(document->GetLineCount(), before + 2);
    feed->Append(L"footer\r\n");
    feed->OnJobFinished(false);
    EXPECT_TRUE(PeekMessageW(&posted, view.m_hWnd, WM_QV_GREP_OUTPUT, WM_QV_GREP_OUTPUT, PM_NOREMOVE));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(GrepDocumentText(*document), L"header\nC:\\a.txt(1):x\nfooter\n");
}

// A finished search kept as a document before the view took its last text: the document holds
// all of it, footer included.
TEST_F(GrepViewTest, AResultKeptAsADocumentBeforeTheViewTookTheEndHoldsItAll)
{
    auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
    view.SetSearch(feed, CQVFindCondition(), root);
    feed->Append(L"header\r\n");
    feed->Append(L"C:\\a.txt(1):x\r\n");
    feed->Append(L"footer\r\n");
    feed->OnJobFinished(false);
    std::unique_ptr<CQVDocument> document(view.DetachDocument());
    ASSERT_NE(document, nullptr);
    DestroyWindow(view.m_hWnd);
    EXPECT_EQ(GrepDocumentText(*document), L"header\nC:\\a.txt(1):x\nfooter\n");
}

// A batch of results longer than one insert takes goes in piece by piece; the pieces do not
// part a CR LF, and a line longer than a piece stays one line.
TEST_F(GrepViewTest, ALongBatchArrivesWholeWhereverItsPiecesPart)
{
    const size_t piece = 1024 * 1024;  // the most one insert takes
    const struct {
        const wchar_t* name;
        std::wstring text;
    } cases[] = {
        {L"a CR LF across the border", std::wstring(piece - 1, L'a') + L"\r\nnext\r\n"},
        {L"a line longer than a piece", L"short\r\n" + std::wstring(piece + piece / 2, L'c') + L"\r\nlast\r\n"},
    };
    auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
    view.SetSearch(feed, CQVFindCondition(), root);
    CQVDocument* document = view.GetDocument();
    std::wstring expected = GrepDocumentText(*document);
    for (const auto& c : cases) {
        feed->Append(c.text);
        view.AppendFeedText();
        std::wstring lines = c.text;
        for (size_t at = 0; (at = lines.find(L"\r\n", at)) != std::wstring::npos;)
            lines.erase(at, 1);
        expected += lines;
        // Compared whole, without printing megabytes of text on a failure.
        EXPECT_TRUE(GrepDocumentText(*document) == expected) << c.name << ": lines " << document->GetLineCount();
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// A second thread writes into the feed as the worker does; the view takes the text on its own
// thread. A caret the user put on an earlier line stays there, one on the last line follows.
TEST_F(GrepViewTest, CaretTheUserPutOnAnEarlierLineStaysWhileOutputArrives)
{
    for (bool userMoves : {true, false}) {
        auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
        view.SetSearch(feed, CQVFindCondition(), root);
        HANDLE moved = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread writer([&] {
            feed->Append(L"header\r\nC:\\a.txt(1):x\r\n");
            WaitForSingleObject(moved, 10000);
            for (int i = 0; i < 100; ++i)
                feed->Append(L"C:\\b.txt(" + std::to_wstring(i + 1) + L"):y\r\n");
            feed->OnJobFinished(false);
        });
        CQVDocument* document = view.GetDocument();
        const int32_t before = document->GetLineCount();
        view.GetCursor().SetPosition(MakeTextPos(0, before - 1), false);
        bool signalled = false;
        for (int spins = 0; spins < 20000 && !(feed->IsFinished() && document->GetLineCount() >= before + 102); ++spins) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (!signalled && document->GetLineCount() >= before + 2) {
                if (userMoves)
                    view.GetCursor().SetPosition(MakeTextPos(0, before), false);
                SetEvent(moved);
                signalled = true;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        writer.join();
        CloseHandle(moved);
        view.AppendFeedText();
        EXPECT_EQ(document->GetLineCount(), before + 102);
        EXPECT_EQ(view.GetCursor().GetCaret().line, userMoves ? before : document->GetLineCount() - 1) << userMoves;
    }
}

// Next and previous result go through a list longer than the window: the caret's row is always
// on screen, the caret follows the result that was opened, and wrapping to the first result
// scrolls back up.
TEST_F(GrepViewTest, NextAndPreviousResultKeepTheCaretOnScreen)
{
    auto feed = std::make_shared<CQVGrepFeed>(view.m_hWnd, nullptr, nullptr);
    view.SetSearch(feed, CQVFindCondition(), root);
    std::wstring text = L"header\r\n";
    for (int i = 0; i < 60; ++i)
        text += L"C:\\a.txt(" + std::to_wstring(i + 1) + L"):x\r\n";
    feed->Append(text + L"footer\r\n");
    feed->OnJobFinished(false);
    view.AppendFeedText();
    view.GetCursor().SetPosition(MakeTextPos(0, 0), false);
    ASSERT_LT(view.GetVisibleRows(), 40);
    struct Step {
        bool next;
        int times;
        int32_t line;  // the result line the caret must be on afterwards
    };
    const Step steps[] = {{true, 45, 45}, {true, 16, 1}, {false, 1, 60}, {false, 30, 30}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i)
            step.next ? view.OpenNextResult() : view.OpenPrevResult();
        const int32_t caret = view.GetCursor().GetCaret().line;
        EXPECT_EQ(caret, step.line);
        EXPECT_GE(caret, view.GetTopLine()) << step.line;
        EXPECT_LT(caret, view.GetTopLine() + view.GetVisibleRows()) << step.line;
    }
}
