// What the view draws over its text from the cursor: the selection, the cursor line, the ruler's
// caret mark and the matching bracket pair; and where the last view of a file leaves its place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/CQVFileLastData.h"
#include "resources/ViewIds.h"
#include "tests/view/ViewFixture.h"
#include "tests/view/ViewWindow.h"

namespace {

// A view with the selection, the cursor lines and the bracket items on; 8 x 17 cells.
struct MarksFixture : ViewFixture {
    MarksFixture()
    {
        for (int item : {CQVEditorView::QV_ITEM_RULER, CQVEditorView::QV_ITEM_LINE_NUMBER,
                         CQVEditorView::QV_ITEM_SELECTION, CQVEditorView::QV_ITEM_BRACKET})
            SetItem(item, 1);
        // Both cursor lines start switched off, so "line" and "invert" calls in the recording
        // don't come from them; the cursor line test switches its item on itself.
        for (int item : {CQVEditorView::QV_ITEM_CURSOR_LINE, CQVEditorView::QV_ITEM_CURSOR_COLUMN})
            SetItem(item, 0);
        // A colour picked to be recognised: the recording writes it as 030201, blue byte first,
        // and SelectionFills keeps only the fills that carry it.
        layout.format.SetBackColor(CQVEditorView::QV_ITEM_SELECTION, RGB(1, 2, 3));
    }
    void Text(const std::wstring& text)
    {
        layout.SetText(text);
        Refresh();
    }
    // The first call drops any earlier selection and sets the anchor, the second extends to the
    // caret. The ends may therefore come in either order, and a test selects backwards by passing
    // the later position first.
    void Select(QV_TEXT_POS from, QV_TEXT_POS to)
    {
        view.GetCursor().SetPosition(from, false);
        view.GetCursor().SetPosition(to, true);
    }
    int Left() { return view.GetTextLeft(); }
    // Client y of a row counted from the top row of the page, not from the start of the document;
    // the two agree here as long as nothing has scrolled.
    int Top(int row) { return view.GetTopMargin() + view.GetRulerHeight() + row * view.GetLineHeight(); }
    // "left,top,right,bottom" of a rectangle the selection covers (one pixel right of its x).
    std::string Box(int left, int row, int right)
    {
        // Both x values move by the one pixel, so the width stays right - left. The bottom edge is
        // the top of the next row, and rows therefore join without a gap.
        return std::to_string(left + 1) + "," + std::to_string(Top(row)) + "," + std::to_string(right + 1) + "," +
               std::to_string(Top(row) + view.GetLineHeight());
    }
    // Paints afresh and returns the selection's rectangles in drawing order, in the form Box
    // builds. The recording is cleared first and left filled afterwards, so a caller can still
    // look up other kinds of call from the same paint.
    std::vector<std::string> SelectionFills()
    {
        render->calls.clear();
        view.Paint(nullptr);
        std::vector<std::string> fills;
        for (const std::string& f : Calls("fill")) {
            const std::string tail = " 030201 140";
            // The size test comes first because the subtraction is unsigned: a call shorter than
            // the tail would wrap to a huge offset and make compare throw.
            if (f.size() > tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0)
                fills.push_back(f.substr(0, f.size() - tail.size()));
        }
        return fills;
    }
};

}  // namespace

TEST(CQVEditorViewMarks, StreamSelectionCoversEachRowToItsLineEnd)
{
    MarksFixture f;
    f.Text(L"abcdef\nghij\nklm");
    const int c = 8, l = f.Left();
    f.Select(MakeTextPos(2, 0), MakeTextPos(1, 2));
    // A row whose line break is selected is covered one cell past its text: "abcdef" has 6
    // characters and is filled to cell 7, "ghij" has 4 and is filled to cell 5. The last row stops
    // at the caret, column 1.
    EXPECT_EQ(f.SelectionFills(), (std::vector<std::string>{f.Box(l + 2 * c, 0, l + 7 * c), f.Box(l, 1, l + 5 * c),
                                                            f.Box(l, 2, l + c)}));
    // Inside one row, backwards: one rectangle between the two ends.
    f.Select(MakeTextPos(4, 1), MakeTextPos(1, 1));
    EXPECT_EQ(f.SelectionFills(), (std::vector<std::string>{f.Box(l + c, 1, l + 4 * c)}));
}

TEST(CQVEditorViewMarks, BoxSelectionIsOneRectanglePerRowAndInvertsWithoutItsColour)
{
    MarksFixture f;
    f.Text(L"abcdef\nghij\nklm");
    const int c = 8, l = f.Left();
    CQVCursor& cursor = f.view.GetCursor();
    cursor.SetPosition(MakeTextPos(1, 0), false);
    // From column 1 of row 0, two steps right and two down put the caret at column 3 of row 2. The
    // box is then columns 1 to 3 on each of the three rows, whatever the length of their lines.
    for (UINT key : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN})
        cursor.KeyDown(key, false, true, true, 0);
    ASSERT_EQ(cursor.GetSelMode(), QV_SELMODE_BOX);
    const std::vector<std::string> rows{f.Box(l + c, 0, l + 3 * c), f.Box(l + c, 1, l + 3 * c),
                                        f.Box(l + c, 2, l + 3 * c)};
    EXPECT_EQ(f.SelectionFills(), rows);
    f.SetItem(CQVEditorView::QV_ITEM_SELECTION, 0);
    // Called only for its paint; the returned fills are dropped and the inverted rectangles are
    // read from the same recording.
    f.SelectionFills();
    std::vector<std::string> inverted = f.Calls("invert");
    // Must stop the test here when nothing was inverted, since erasing the first element of an
    // empty vector is undefined.
    ASSERT_FALSE(inverted.empty());
    inverted.erase(inverted.begin());  // the ruler's caret mark
    EXPECT_EQ(inverted, rows);
}

TEST(CQVEditorViewMarks, CursorLineRunsUnderTheCaretsRowWhileNothingIsSelected)
{
    MarksFixture f;
    f.SetItem(CQVEditorView::QV_ITEM_CURSOR_LINE, 1);
    f.Text(L"abc\ndef\nghi");
    f.view.GetCursor().SetPosition(MakeTextPos(1, 1), false);
    f.render->calls.clear();
    f.view.Paint(nullptr);
    // The last pixel line of the text in row 1. It is measured with the area's line height, while
    // Top steps from row to row by the view's.
    const int y = f.Top(1) + f.layout.area.GetLineHeight() - 1;
    // The expected x values count from this origin, just right of the left margin; y is still a
    // plain client coordinate.
    const int origin = f.view.GetLeftMargin() + 1;
    const std::string line = std::to_string(f.Left() - origin + 1) + "," + std::to_string(y) + "," +
                             std::to_string(f.view.GetClientWidth() - origin) + "," + std::to_string(y);
    const auto lines = f.Calls("line");
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
    // The ruler marks the caret's column.
    const int x = f.Left() + 8 + 1;
    // Column 1 starts at Left() + 8 and the mark one pixel further in. It is 7 pixels wide in an 8
    // pixel cell, so neighbouring columns stay apart.
    const std::string mark = std::to_string(x) + ",1," + std::to_string(x + 7) + "," + std::to_string(14 - 2);
    EXPECT_EQ(f.Calls("invert"), (std::vector<std::string>{mark}));

    // The selection stays in row 1, so a cursor line drawn by mistake would have exactly the
    // coordinates searched for above.
    f.Select(MakeTextPos(0, 1), MakeTextPos(2, 1));
    f.render->calls.clear();
    f.view.Paint(nullptr);
    const auto selected = f.Calls("line");
    EXPECT_EQ(std::find(selected.begin(), selected.end(), line), selected.end());
}

TEST(CQVEditorViewMarks, MatchingBracket)
{
    // The answer is 3 for a bracket with its partner, 1 for a bracket whose partner is not found
    // and 0 for no pair. The points hold the column in x and the line in y, first being the
    // bracket at the caret. In the fourth text the quoted bracket at column 3 takes the one at
    // column 6, which leaves column 7 for the outer one.
    const struct {
        const wchar_t* text;
        QV_TEXT_POS caret;
        int answer;
        POINT first, second;
    } cases[] = {
        {L"f(a(b)c)", MakeTextPos(1, 0), 3, {1, 0}, {7, 0}},
        {L"f(a(b)c)", MakeTextPos(8, 0), 3, {7, 0}, {1, 0}},  // the one before the caret
        {L"{\n  x [1];\n}", MakeTextPos(0, 0), 3, {0, 0}, {0, 2}},
        {L"( \"(\" ))", MakeTextPos(0, 0), 3, {0, 0}, {7, 0}},  // a quoted one still counts
        {L"( // )\n)", MakeTextPos(0, 0), 3, {0, 0}, {0, 1}},   // a commented one does not
        {L"(\")\"", MakeTextPos(0, 0), 0, {0, 0}, {2, 0}},      // partner inside a string
        {L"(abc", MakeTextPos(0, 0), 1, {0, 0}, {0, 0}},
        {L"abc", MakeTextPos(1, 0), 0, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        MarksFixture f;
        f.layout.format.SetLineComment(0, L"//");
        f.layout.Apply();
        f.Text(c.text);
        // No text position is negative, so a point that the search leaves unwritten fails the
        // comparison below.
        POINT first{-1, -1}, second{-1, -1};
        EXPECT_EQ(f.view.FindMatchingBracket(c.caret, &first, &second), c.answer) << c.caret.column;
        // Skips only the text without brackets. The partner inside a string also answers 0, but
        // its column 2 keeps it here: both points are still expected to be filled in.
        if (c.answer == 0 && c.first.x == 0 && c.second.x == 0)
            continue;
        EXPECT_EQ(first.x, c.first.x);
        EXPECT_EQ(first.y, c.first.y);
        // With answer 1 there is no partner, and the second point is left unchecked.
        if (c.answer != 1) {
            EXPECT_EQ(second.x, c.second.x);
            EXPECT_EQ(second.y, c.second.y);
        }
    }
}

// The pair is looked for on every caret move: a partner beyond a page and the margin is not
// looked for, and the bracket is painted alone.
TEST(CQVEditorViewMarks, MatchingBracketLooksAPageAndAMarginFar)
{
    for (const int32_t beyond : {-2, 50}) {
        MarksFixture f;
        // The closing bracket stands on line between + 1. With -2 that is one line short of a page
        // plus the margin and is found; with 50 it is 51 lines past that and is not.
        const int32_t between = f.view.GetPageRows() + CQVEditorView::kBracketSearchMargin + beyond;
        std::wstring text = L"{\n";
        for (int32_t i = 0; i < between; ++i)
            text += L"x\n";
        f.Text(text + L"}");
        POINT first{-1, -1}, second{-1, -1};
        const int answer = f.view.FindMatchingBracket(MakeTextPos(0, 0), &first, &second);
        EXPECT_EQ(answer, beyond < 0 ? 3 : 1) << between;
    }
}

TEST(CQVEditorViewMarks, BracketPairIsDrawnAgainInTheBracketsColour)
{
    MarksFixture f;
    f.Text(L"if (x) y");
    f.view.GetCursor().SetPosition(MakeTextPos(3, 0), false);
    POINT first{}, second{};
    ASSERT_EQ(f.view.FindMatchingBracket(f.view.GetCursor().GetCaret(), &first, &second), 3);
    // The pair is handed over directly, so the paint below does not depend on when the view looks
    // for it after a caret move.
    f.view.SetBracketPair(first, second, 3);
    f.render->calls.clear();
    f.view.Paint(nullptr);
    // A recorded text call does not name its colour. The loop carries along the last "textcolor"
    // before it, which relies on the recording keeping the order of the calls.
    std::vector<std::string> brackets;
    std::string colour;
    for (const std::string& call : f.render->calls) {
        if (call.rfind("textcolor ", 0) == 0)
            colour = call.substr(10);
        else if (call.rfind("text ", 0) == 0 && colour == "000021" && call.find(" ( ") + call.find(" ) ") > 0)
            brackets.push_back(call.substr(5, call.find(' ', 5) - 5) + (call.find(" ( ") != std::string::npos ? "(" : ")"));
    }
    const int l = f.Left() + 1, top = f.Top(0), bottom = top + f.view.GetLineHeight();
    // In "if (x) y" the brackets are at columns 3 and 5. Each must be drawn in a rectangle exactly
    // one cell wide, the opening one first.
    EXPECT_EQ(brackets, (std::vector<std::string>{std::to_string(l + 3 * 8) + "," + std::to_string(top) + "," +
                                                      std::to_string(l + 4 * 8) + "," + std::to_string(bottom) + "(",
                                                  std::to_string(l + 5 * 8) + "," + std::to_string(top) + "," +
                                                      std::to_string(l + 6 * 8) + "," + std::to_string(bottom) + ")"}));
}

TEST(CQVEditorViewMarks, OnlyTheLastViewOfAFileRecordsItsPlace)
{
    // The store may have been saved by an earlier run: a name of this run's own.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::wstring folder = L"C:\\vemo-view-test-" + std::to_wstring(now.QuadPart) + L"\\";
    const struct {
        std::wstring path;
        int views;
    } cases[] = {
        {folder + L"single.txt", 1},
        {folder + L"split.txt", 2},
        {L"", 1},
    };
    for (const auto& c : cases) {
        TestLayout layout;
        layout.SetText(L"one\ntwo\nthree");
        layout.document.SetPathName(c.path);
        // Declared after the layout so that the views are destroyed before the document and the
        // area they all share.
        std::vector<std::unique_ptr<CQVEditorView>> views;
        for (int i = 0; i < c.views; ++i) {
            views.push_back(std::make_unique<CQVEditorView>());
            views.back()->SetDocument(&layout.document);
            views.back()->AttachArea(&layout.area);
            RECT r{0, 0, 200, 100};
            views.back()->Create(nullptr, &r, nullptr, WS_POPUP);
            // Every view gets a place of its own, (1, 1) for the first and (2, 2) for the second,
            // so the stored entry tells which view wrote it.
            views.back()->GetCursor().SetPosition(MakeTextPos(i + 1, i + 1), false);
        }
        // Closing views one by one: only the last one left records its caret.
        for (size_t i = 0; i < views.size(); ++i) {
            // Destroying the window is what records the place; the view object itself lives on in
            // the vector until the end of the case.
            DestroyWindow(views[i]->m_hWnd);
            QV_FILE_LAST_DATA entry;
            const bool found = !c.path.empty() && CQVFileLastData::GetInstance()->Find(c.path, entry);
            const bool last = i + 1 == views.size();
            EXPECT_EQ(found, last && !c.path.empty()) << c.views << " " << i;
            if (found) {
                EXPECT_EQ(entry.docY, static_cast<int>(i) + 2);
                EXPECT_EQ(entry.docX, static_cast<int>(i) + 1);
            }
        }
    }
}

// The cursor line on the screen follows the caret from row to row: a caret move redraws only the
// rows it changes, which must hold whatever drew the window, or a picture of it, in between.
TEST(CQVEditorViewMarks, TheCursorLineOnTheScreenFollowsTheCaret)
{
    // A real window instead of the recording fixture: the test is about pixels left over from
    // earlier paints, which a list of drawing calls cannot show.
    WindowedView w(400, 300);
    w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_CURSOR_LINE, 1);
    w.layout.format.SetTextColor(CQVEditorView::QV_ITEM_CURSOR_LINE, RGB(255, 0, 0));
    w.layout.SetText(NumberedLines(14));
    w.view.OnFormatReset();
    w.view.Relayout();
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    UpdateWindow(w.view.m_hWnd);
    w.Pump();
    const int lineHeight = w.view.GetLineHeight();
    const int top = w.view.GetRulerHeight() + w.view.GetTopMargin();
    // The rows whose bottom the screen shows underlined.
    auto underlined = [&] {
        // Reads the screen, not the view's state, and returns every underlined row, so a stale
        // line left behind shows up as a second entry. A row counts when more than 20 of the 100
        // pixels sampled at x 200 to 299 are pure red. GetPixel gives CLR_INVALID outside the
        // visible region, which simply does not count.
        std::vector<int> rows;
        HDC dc = GetDC(w.view.m_hWnd);
        for (int row = 0; row < 15; ++row) {
            const int y = top + row * lineHeight + w.layout.area.GetLineHeight() - 1;
            int red = 0;
            for (int x = 200; x < 300; ++x)
                red += GetPixel(dc, x, y) == RGB(255, 0, 0);
            if (red > 20)
                rows.push_back(row);
        }
        ReleaseDC(w.view.m_hWnd, dc);
        return rows;
    };
    auto moveTo = [&](int line, int column = 0) {
        w.view.GetCursor().MoveCaret(MakeTextPos(column, line), false, true, false);
        // Paints at once, but only what the move invalidated. A row the move forgot to invalidate
        // keeps its old pixels, and underlined() then finds it.
        UpdateWindow(w.view.m_hWnd);
        w.Pump();
    };
    struct Case {
        const char* what;
        std::function<void()> before;  // with the caret on row 3
        std::function<void()> leave;   // takes the caret to row 7
        bool leaveShows;               // the window shows the caret's new row at once
    } cases[] = {
        {"a move", [] {}, [&] { moveTo(7); }, true},
        {"a move after a picture of the view", [&] { DeleteObject(w.Print()); }, [&] { moveTo(7); }, true},
        {"a move after a paint of another row",
         [&] {
             // Only row 11 is invalidated, so this paint is clipped away from the caret's row and
             // must not make the view forget that row 3 carries the line.
             RECT row{0, top + 11 * lineHeight, 400, top + 12 * lineHeight};
             InvalidateRect(w.view.m_hWnd, &row, FALSE);
             UpdateWindow(w.view.m_hWnd);
         },
         [&] { moveTo(7); }, true},
        {"an undo of a change made in row 7",
         [&] {
             moveTo(7, 6);
             SendMessageW(w.view.m_hWnd, WM_CHAR, L'x', 1);
             w.Pump();
             moveTo(3);
         },
         [&] {
             // The undo itself has to bring the caret back to row 7, where the character was
             // typed; no moveTo helps it, and the loop asserts the line.
             SendMessageW(w.view.m_hWnd, WM_COMMAND, ID_EDIT_UNDO, 0);
             UpdateWindow(w.view.m_hWnd);
             w.Pump();
         },
         true},
        {"a picture of the view taken after a move that drew nothing",
         [] {},
         [&] {
             // Nothing here asks the window to repaint, so the picture shows the line in row 7
             // while the screen may still show it in row 3. The move to row 10 must then clear the
             // row on the screen, not the one in the picture.
             w.view.GetCursor().SetPosition(MakeTextPos(0, 7), false);
             DeleteObject(w.Print());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(3);
        c.before();
        // Makes sure that the preparation left exactly one line, in row 3; otherwise a later
        // mismatch could not be put down to the move.
        ASSERT_EQ(underlined(), std::vector<int>{3});
        c.leave();
        ASSERT_EQ(w.view.GetCursor().GetCaret().line, 7);
        if (c.leaveShows) {
            EXPECT_EQ(underlined(), std::vector<int>{7});
        }
        // A second move in every case: it shows that the view still knows which row to clear after
        // the step before, including the case whose window was not checked.
        moveTo(10);
        EXPECT_EQ(underlined(), std::vector<int>{10});
    }
    ShowWindow(w.view.m_hWnd, SW_HIDE);
}
