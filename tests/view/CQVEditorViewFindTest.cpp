// The view as the end of a find: where a hit lands on the page, what an incremental search
// leaves alone, the status texts, the explicit highlight, the go-to-line dialog and the text of
// a web look-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include "document/CQVDocument.h"
#include "search/QVReplaceRequest.h"
#include "tests/view/ViewWindow.h"

namespace {

CQVFindCondition FindCondition(const wchar_t* text, int reverse = 0)
{
    CQVFindCondition c;
    c.Text = text;
    c.Reverse = reverse;
    return c;
}

// A view whose go-to-line question the test answers.
class LineAnsweringView : public RecordingView {
public:
    std::wstring answer;
    std::wstring offered;
    bool AskText(UINT, const std::wstring&, std::wstring& text) override
    {
        offered = text;
        text = answer;
        return true;
    }
};

}  // namespace

TEST(CQVEditorViewFind, HitsLandThreeQuartersDownOrAQuarterDown)
{
    WindowedView w(400, 300);
    ViewHostDouble host;
    w.view.SetHost(&host);
    w.layout.SetText(NumberedLines(400));
    w.view.Relayout();
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
    const int page = w.view.GetPageRows();
    ASSERT_GT(page, 8);
    EXPECT_TRUE(w.view.Find(FindCondition(L"line 250"), false) & QV_FIND_FOUND);
    EXPECT_EQ(w.view.GetCursor().GetCaret().line, 250);
    EXPECT_EQ(w.view.GetTopLine(), 250 - 3 * (page / 4));
    EXPECT_TRUE(w.view.Find(FindCondition(L"line 30", 1), false) & QV_FIND_FOUND);
    EXPECT_EQ(w.view.GetCursor().GetCaret().line, 30);
    EXPECT_EQ(w.view.GetTopLine(), 30 - page / 4);
}

TEST(CQVEditorViewFind, IncrementalStepsLeaveTheFrameAloneAndStatusTextsTell)
{
    WindowedView w(400, 300);
    ViewHostDouble host;
    w.view.SetHost(&host);
    w.layout.SetText(NumberedLines(20));
    w.view.Find(FindCondition(L"line 5"), false);
    EXPECT_EQ(host.findCondition.Text, L"line 5");
    EXPECT_EQ(host.findHistory, std::vector<std::wstring>{L"line 5"});
    w.view.Find(FindCondition(L"line 7"), true);
    EXPECT_EQ(host.findConditionSets, 1);
    EXPECT_EQ(host.findHistory.size(), 1u);
    EXPECT_EQ(w.view.GetCursor().GetCaret().line, 7);

    w.view.Find(FindCondition(L"zz"), false);
    EXPECT_EQ(host.Pane(0), L"↓見つかりませんでした: \"zz\"");
    w.view.Find(FindCondition(L"zz", 1), false);
    EXPECT_EQ(host.Pane(0), L"↑見つかりませんでした: \"zz\"");
    w.view.Find(FindCondition(L"line 2"), false);
    EXPECT_EQ(host.Pane(0), L"↓ドキュメントの終わりまで検索しました: \"line 2\"");
}

// A regular expression that does not compile, or one the engine gave up on a line where it
// backtracked past its bound, is not reported as text that is not there.
TEST(CQVEditorViewFind, AnExpressionThatCouldNotBeSearchedIsToldSo)
{
    WindowedView w(400, 300);
    ViewHostDouble host;
    w.view.SetHost(&host);
    // "c" stands at the end of the first line, behind a run that makes "(a|aa)*c" backtrack.
    w.layout.SetText(std::wstring(60, L'a') + L"b c\nxyz\n");
    const struct {
        const wchar_t* pattern;
        int reverse;
        const wchar_t* status;
    } cases[] = {
        {L"(", 0, L"↓正規表現が正しくありません: \"(\""},
        {L"[a", 1, L"↑正規表現が正しくありません: \"[a\""},
        {L"(a|aa)*c", 0, L"↓正規表現が複雑すぎるため検索できない行がありました: \"(a|aa)*c\""},
        {L"q+", 0, L"↓見つかりませんでした: \"q+\""},
    };
    for (const auto& c : cases) {
        w.view.GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
        CQVFindCondition condition = FindCondition(c.pattern, c.reverse);
        condition.Regexp = 1;
        EXPECT_FALSE(w.view.Find(condition, false) & QV_FIND_FOUND) << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_EQ(host.Pane(0), c.status);
    }
}

TEST(CQVEditorViewFind, TheSameHighlightTwiceStartsNoNewScan)
{
    WindowedView w(400, 300);
    w.layout.SetText(L"cat dog cat\n");
    CQVFindCondition c = FindCondition(L"cat");
    w.view.SetHighlight(c);
    EXPECT_TRUE(KillTimer(w.view.m_hWnd, CQVEditorView::QV_TIMER_HIGHLIGHT));
    c.Loop = 0;  // a switch the highlight does not look at
    w.view.SetHighlight(c);
    EXPECT_FALSE(KillTimer(w.view.m_hWnd, CQVEditorView::QV_TIMER_HIGHLIGHT));
    c.MatchCase = 1;
    w.view.SetHighlight(c);
    EXPECT_TRUE(KillTimer(w.view.m_hWnd, CQVEditorView::QV_TIMER_HIGHLIGHT));
    EXPECT_EQ(w.view.GetHighlightCondition().MatchCase, 1);
}

TEST(CQVEditorViewFind, ReplacingTheLastMatchClearsTheHighlight)
{
    WindowedView w(400, 300);
    w.layout.SetText(L"a x a\n");
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
    CQVFindCondition c = FindCondition(L"a");
    c.Loop = 0;
    QV_REPLACE_REQUEST request;
    request.text = L"b";
    w.view.Replace(c, request);
    EXPECT_EQ(w.view.GetHighlightCondition().Text, L"a");  // a further match is selected
    w.view.Replace(c, request);
    EXPECT_TRUE(w.view.GetHighlightCondition().Text.empty());
    EXPECT_EQ(std::wstring(w.layout.document.GetLineText(0), w.layout.document.GetLineLength(0)), L"b x b");
}

TEST(CQVEditorViewFind, GoToLineTakesTheNumberClamped)
{
    TestLayout layout;
    LineAnsweringView view;
    view.SetDocument(&layout.document);
    view.AttachArea(&layout.area);
    RECT r{0, 0, 400, 300};
    view.Create(nullptr, &r, nullptr, WS_POPUP);
    layout.SetText(NumberedLines(10));
    struct Case {
        const wchar_t* answer;
        int line;
    } cases[] = {{L"3", 2}, {L"0", 0}, {L"-5", 0}, {L"9999", 10}, {L"x", 0}, {L" 7 lines", 6}};
    for (const Case& c : cases) {
        view.answer = c.answer;
        view.GoToLineDialog();
        EXPECT_EQ(view.GetCursor().GetCaret().line, c.line) << testing::PrintToString(std::wstring(c.answer));
        EXPECT_EQ(view.GetCursor().GetCaret().column, 0);
    }
    EXPECT_EQ(view.offered, L"1");  // the caret's line, counted from 1
    DestroyWindow(view.m_hWnd);
}

TEST(CQVEditorViewFind, LookupTextTrimsAndJoinsTheSelectedLines)
{
    WindowedView w(400, 300);
    w.layout.SetText(L"xx  foo\t\n\t\n\tbar  yy\n");
    w.view.GetCursor().SetSelection(MakeTextPos(2, 0), MakeTextPos(5, 2));
    EXPECT_EQ(w.view.GetLookupText(), L"foo bar");
    w.view.GetCursor().SetSelection(MakeTextPos(0, 0), MakeTextPos(0, 0));
    EXPECT_EQ(w.view.GetLookupText(), L"");
}

TEST(CQVEditorViewFind, PointerMessagesOnlyFromThisProcessesSenders)
{
    // Any program can send the view these numbers: a condition this process is not sending right
    // now is refused unread.
    WindowedView w(400, 300);
    w.layout.SetText(L"abc\n");
    CQVFindCondition c = FindCondition(L"b");
    EXPECT_EQ(SendMessageW(w.view.m_hWnd, WM_QV_FIND, reinterpret_cast<WPARAM>(&c), 0), E_POINTER);
    EXPECT_EQ(SendMessageW(w.view.m_hWnd, WM_QV_SET_HIGHLIGHT, reinterpret_cast<WPARAM>(&c), 0), E_POINTER);
    EXPECT_EQ(SendMessageW(w.view.m_hWnd, WM_QV_FIND, 0, 0), E_POINTER);
    EXPECT_TRUE(w.view.GetHighlightCondition().Text.empty());
    EXPECT_EQ(SendLocalRecord(w.view.m_hWnd, WM_QV_FIND, &c, 0) & QV_FIND_FOUND, QV_FIND_FOUND);
    EXPECT_EQ(w.view.GetCursor().GetCaret().column, 2);
}
