// The view at work: other views keeping to their text, the status-bar panes, scrolling a target
// into view, the speeds of the auto-scroll and the wheel, keys and the view's own commands, and
// mouse drags by character, word, row and box and over the columns of separated values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/CUpdateCmdUI.h"
#include "base/SingleLock.h"
#include "resources/ViewIds.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVSettings.h"
#include "tests/support/probes/HeapPeak.h"
#include "tests/view/ViewWindow.h"

namespace {

// A hidden view measured by the render double (cells of 8 x 17 pixels), its text set and the
// caret at the start.
class MouseView : public WindowedView {
public:
    ViewHostDouble host;

    explicit MouseView(const std::wstring& text, int width = 400, int height = 300, int wrapColumn = 0)
        : WindowedView(width, height, wrapColumn)
    {
        view.SetHost(&host);
        host.active = view.m_hWnd;
        view.UseRender(std::make_unique<TestRender>());
        SetText(text);
    }

    void SetText(const std::wstring& text)
    {
        layout.SetText(text);
        view.UpdateGutterWidth();
        view.UpdateHScrollBar();
        view.UpdateVScrollBar(false);
        view.GoToLineColumn(0, 0);
        Pump();
    }

    // The client point of a cell boundary (display column) on a row counted from the top.
    POINT At(int row, int column)
    {
        const POINT origin = view.GetTextOrigin();
        return POINT{origin.x + 1 + column * view.GetCellWidth(),
                     origin.y + row * view.GetLineHeight() + view.GetLineHeight() / 2};
    }

    LRESULT Send(UINT message, WPARAM wParam, POINT p)
    {
        return SendMessageW(view.m_hWnd, message, wParam, MAKELPARAM(p.x, p.y));
    }
    void Press(POINT p, WPARAM keys = 0) { Send(WM_LBUTTONDOWN, MK_LBUTTON | keys, p); }
    void Move(POINT p) { Send(WM_MOUSEMOVE, MK_LBUTTON, p); }
    void Release(POINT p) { Send(WM_LBUTTONUP, 0, p); }

    // "anchor-caret" as line:column pairs, with the mode.
    std::string Selection()
    {
        const CQVCursor& c = view.GetCursor();
        auto pos = [](const QV_TEXT_POS& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
        const char* modes[] = {"none", "stream", "box"};
        return std::string(modes[c.GetSelMode()]) + " " + pos(c.GetAnchor()) + "-" + pos(c.GetCaret());
    }
};

// Holds a key down in this thread's keyboard state for the scope.
class KeyHeld {
public:
    explicit KeyHeld(int key) : m_key(key)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[key] = 0x80;
        SetKeyboardState(keys);
    }
    ~KeyHeld()
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[m_key] = 0;
        SetKeyboardState(keys);
    }
    KeyHeld(const KeyHeld&) = delete;
    KeyHeld& operator=(const KeyHeld&) = delete;

private:
    int m_key;
};

}  // namespace

// ---- Other views of the document ------------------------------------------------------------------

TEST(CQVEditorViewWork, AnotherViewOfTheDocumentKeepsToItsText)
{
    MouseView first(NumberedLines(100));
    CQVDocument& document = first.layout.document;
    // A view of the same document in another frame: its own layout, not the view the user types in.
    CQVDocumentArea area(&document);
    document.AddArea(&area);
    RecordingView other;
    other.active = false;
    other.SetDocument(&document);
    other.AttachArea(&area);
    RECT r{0, 0, 400, 300};
    other.Create(nullptr, &r, nullptr, WS_POPUP);
    other.UseRender(std::make_unique<TestRender>());
    area.RecalcAll(true);
    other.UpdateVScrollBar(false);
    other.ScrollBy(0, 40);
    ASSERT_EQ(other.GetTopLine(), 40);

    auto insert = [&](int line, const std::wstring& text) {
        CQVCmdInsert command(MakeTextPos(0, line), text.c_str(), static_cast<int32_t>(text.size()));
        ASSERT_TRUE(document.ExecuteCommand(&command, false));
    };
    auto remove = [&](int from, int to) {
        CQVCmdDelete command(MakeTextPos(0, from), MakeTextPos(0, to));
        ASSERT_TRUE(document.ExecuteCommand(&command, false));
    };
    const struct {
        const char* edit;
        std::function<void()> run;
        int top;
        const char* text;  // what the top line shows afterwards
    } cases[] = {
        {"three lines above", [&] { insert(5, L"a\nb\nc\n"); }, 43, "line 40"},
        {"a letter above", [&] { insert(7, L"x"); }, 43, "line 40"},
        {"two lines taken above", [&] { remove(5, 7); }, 41, "line 40"},
        {"the lines below", [&] { insert(70, L"y\n"); }, 41, "line 40"},
        {"the top line itself and all above", [&] { remove(0, 60); }, 0, "line 59"},
    };
    for (const auto& c : cases) {
        c.run();
        first.Pump();
        EXPECT_EQ(other.GetTopLine(), c.top) << c.edit;
        const wchar_t* text = document.GetLineText(other.GetTopLine());
        EXPECT_EQ(std::wstring(text, document.GetLineLength(other.GetTopLine())),
                  std::wstring(c.text, c.text + strlen(c.text)))
            << c.edit;
    }

    // A stream selection of the other view moves with its text; a box collapses to its first
    // corner.
    first.SetText(NumberedLines(100));
    area.RecalcAll(true);
    other.UpdateVScrollBar(false);
    CQVCursor& cursor = other.GetCursor();
    cursor.MoveCaret(MakeTextPos(1, 60), false, true, false);
    cursor.MoveCaret(MakeTextPos(3, 62), true, true, false);
    insert(10, L"p\nq\n");
    EXPECT_EQ(cursor.GetSelMode(), QV_SELMODE_STREAM);
    EXPECT_EQ(cursor.GetAnchor().line, 62);
    EXPECT_EQ(cursor.GetAnchor().column, 1);
    EXPECT_EQ(cursor.GetCaret().line, 64);
    EXPECT_EQ(cursor.GetCaret().column, 3);
    cursor.SelectBox(QV_TEXT_POS{2, 70, 2, 0, 2}, QV_TEXT_POS{4, 72, 4, 0, 4});
    insert(10, L"r\n");
    EXPECT_EQ(cursor.GetSelMode(), QV_SELMODE_NONE);
    EXPECT_EQ(cursor.GetCaret().line, 71);

    // A change made on another thread reaches the view on its own thread, in order.
    const int top = other.GetTopLine() + 0;
    other.ScrollBy(0, 50 - top);
    const int before = other.GetTopLine();
    std::thread([&] {
        CSingleLock lock(document.GetLock());
        CQVCmdInsert command(MakeTextPos(0, 2), L"s\nt\n", 4);
        document.ExecuteCommand(&command, false);
    }).join();
    EXPECT_EQ(other.GetTopLine(), before);
    first.Pump();
    EXPECT_EQ(other.GetTopLine(), before + 2);

    DestroyWindow(other.m_hWnd);
    document.RemoveArea(&area);
}

TEST(CQVEditorViewWork, ABurstOfColumnNoticesUpdatesTheScrollBarOnce)
{
    MouseView w(L"a,b\n");
    w.Pump();
    w.view.hScrollUpdates = 0;
    for (int i = 0; i < 5; ++i)
        w.view.OnWidthChanged();
    w.Pump();
    EXPECT_EQ(w.view.hScrollUpdates, 1);
}

// ---- Status-bar panes ----------------------------------------------------------------------------

TEST(CQVEditorViewWork, StatusPaneTexts)
{
    MouseView w(L"");
    CQVDocument& document = w.layout.document;
    CQVCursor& cursor = w.view.GetCursor();
    const struct {
        const wchar_t* text;
        QV_TEXT_POS anchor, caret;
        bool box;
        const wchar_t* position;
        const wchar_t* code;
        const wchar_t* message;
    } cases[] = {
        {L"\tabc", MakeTextPos(1, 0), MakeTextPos(1, 0), false, L"    1行    5桁", L"u0061", L"レディ"},
        {L"ab\r\ncd", MakeTextPos(2, 0), MakeTextPos(2, 0), false, L"    1行    3桁", L"0x0D0A", L"レディ"},
        {L"ab\ncd", MakeTextPos(2, 0), MakeTextPos(2, 0), false, L"    1行    3桁", L"0x0A", L"レディ"},
        {L"ab\rcd", MakeTextPos(2, 0), MakeTextPos(2, 0), false, L"    1行    3桁", L"0x0D", L"レディ"},
        {L"ab\r\ncd", MakeTextPos(2, 1), MakeTextPos(2, 1), false, L"    2行    3桁", L"", L"レディ"},
        {L"ab\r\ncd\r\n", MakeTextPos(0, 0), MakeTextPos(0, 2), false, L"    3行    1桁", L"", L"8 文字(2 行)選択しています。"},
        {L"ab\r\ncd\r\n", MakeTextPos(1, 0), MakeTextPos(1, 1), false, L"    2行    2桁", L"u0064", L"4 文字選択しています。"},
        {L"abcdef\nabcdef\nabcdef", MakeTextPos(1, 0), MakeTextPos(4, 2), true, L"    3行    5桁", L"u0065",
         L"3 列, 3行 選択しています。"},
    };
    document.SetPathName(L"C:\\status.txt");
    document.SetCharCode(65001);
    for (const auto& c : cases) {
        w.SetText(c.text);
        if (c.box) {
            QV_TEXT_POS a = c.anchor, b = c.caret;
            a.x = a.goalX = a.column;
            b.x = b.goalX = b.column;
            cursor.SelectBox(a, b);
        } else {
            cursor.MoveCaret(c.anchor, false, true, false);
            cursor.MoveCaret(c.caret, true, true, false);
        }
        w.host.panes.clear();
        w.view.UpdateStatusBar();
        w.view.ShowSelection();
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_POSITION), c.position) << w.Selection();
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_CHAR_CODE), c.code) << w.Selection();
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_MESSAGE), c.message) << w.Selection();
    }

    // The document's panes.
    const struct {
        int32_t code;
        bool readOnly, overwrite, mixed;
        int32_t lineEnd;
        const wchar_t* codeText;
        const wchar_t* mode;
        const wchar_t* lineEndText;
        const char* lineEndMenu;  // CR+LF, CR, LF: checked (1), and whether they may be chosen (e)
    } documents[] = {
        {65001, false, false, false, QV_EOL_CRLF, L"Unicode(UTF-8)", L"挿入", L"CR+LF", "1e 0e 0e"},
        {-65001, false, true, false, QV_EOL_LF, L"Unicode(UTF-8,BOM)", L"上書", L"LF", "0e 0e 1e"},
        {932, true, true, false, QV_EOL_CR, L"日本語(Shift-JIS)", L"書禁", L"CR", "0- 1- 0-"},
        {-3, false, false, true, QV_EOL_CRLF, L"Unicode(UTF-16,BE,BOM)", L"挿入", L"複合", "0e 0e 0e"},
        {-9, false, false, false, QV_EOL_LFCR, L"Unicode(UTF-32,BE)", L"挿入", L"", "0e 0e 0e"},
    };
    // The line-end commands, as their menu under the status bar's pane shows them.
    struct LineEndProbe : CCmdUI {
        int checked = -1;
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
        void SetCheck(int state) override { checked = state; }
        void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
    };
    const auto lineEndMenu = [&] {
        std::string states;
        for (UINT id : {ID_EDIT_EOL_CRLF, ID_EDIT_EOL_CR, ID_EDIT_EOL_LF}) {
            LineEndProbe probe;
            probe.m_nID = id;
            w.view.ProcessUpdateCmdUI(id, &probe);
            states += (states.empty() ? "" : " ") + std::string(probe.checked == 1 ? "1" : "0") + (probe.enabled == TRUE ? "e" : "-");
        }
        return states;
    };
    for (const auto& d : documents) {
        document.SetCharCode(d.code);
        document.SetReadOnly(d.readOnly);
        cursor.SetInsertMode(!d.overwrite);
        document.SetMixedLineEnds(d.mixed ? 1 : 0);
        document.SetDefaultLineEnd(d.lineEnd);
        w.host.panes.clear();
        w.view.UpdateStatusBar();
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_DOCUMENT_CODE), d.codeText) << d.code;
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_INSERT_MODE), d.mode) << d.code;
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_LINE_END), d.lineEndText) << d.code;
        EXPECT_EQ(lineEndMenu(), d.lineEndMenu) << d.code;
        EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_RECORDING), L"") << d.code;
    }
    document.SetReadOnly(false);

    // A view that is not the frame's active one writes nothing; a running macro keeps the
    // message pane.
    w.host.active = nullptr;
    w.host.panes.clear();
    w.view.UpdateStatusBar();
    w.view.ShowSelection();
    EXPECT_TRUE(w.host.panes.empty());
    w.host.active = w.view.m_hWnd;
    w.host.suppressed = true;
    w.view.ShowSelection();
    EXPECT_EQ(w.host.Pane(CQVEditorView::QV_PANE_MESSAGE), L"-");
}

// ---- Scrolling ------------------------------------------------------------------------------------

TEST(CQVEditorViewWork, EnsureVisiblePutsAFarTargetAFifthOfAPageFromTheEdge)
{
    MouseView w(NumberedLines(400));
    const int page = w.view.GetPageRows();
    ASSERT_GT(page, 10);
    auto ensure = [&](int line) { return w.view.EnsureVisible(MakeTextPos(0, line), 0); };

    EXPECT_EQ(ensure(5), E_PENDING);
    EXPECT_EQ(w.view.GetTopLine(), 0);

    // Far below: a fifth of a page above the last row the caret may take without a scroll.
    const int below = page + 100;
    EXPECT_EQ(ensure(below), S_OK);
    EXPECT_EQ(below - w.view.GetTopLine(), page - 2 - page / 5);
    // Far above: a fifth of a page below the top.
    const int up = w.view.GetTopLine() - 100;
    EXPECT_EQ(ensure(up), S_OK);
    EXPECT_EQ(up - w.view.GetTopLine(), page / 5);
    // Near the edge: just enough.
    const int top = w.view.GetTopLine();
    EXPECT_EQ(ensure(top + page - 2 + 3), S_OK);
    EXPECT_EQ(w.view.GetTopLine(), top + 3);
    EXPECT_EQ(ensure(top + 3 - 2), S_OK);
    EXPECT_EQ(w.view.GetTopLine(), top + 1);
    // The scroll position follows the top line.
    EXPECT_EQ(w.view.GetScrollPosition(SB_VERT), w.view.GetTopLine());
}

TEST(CQVEditorViewWork, AutoScrollIntervalByDistanceOutsideTheView)
{
    MouseView w(L"x");
    const int height = w.view.GetClientHeight();
    const struct {
        int distance;  // pixels outside the client area, below (positive) or above
        int interval;
    } cases[] = {
        {0, 100}, {5, 100}, {19, 100}, {20, 50}, {29, 50}, {30, 25}, {39, 25},
        {40, 16}, {44, 16}, {45, 12}, {49, 12}, {50, 10}, {400, 10}, {-45, 12}, {-5, 100},
    };
    for (const auto& c : cases) {
        const int y = c.distance == 0 ? height / 2 : c.distance > 0 ? height - 1 + c.distance : c.distance;
        EXPECT_EQ(w.view.GetAutoScrollInterval(POINT{10, y}), c.interval) << c.distance;
    }
}

TEST(CQVEditorViewWork, WheelStepsGrowWhileTheWheelTurnsFast)
{
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) {
        o.wheelScrollVol = 3;
        o.windowFlag &= ~0x2000;
    });
    const struct {
        DWORD tick;
        int lines;
    } steps[] = {
        {100000, 3},   // the first step of a turn
        {100015, 12},  // 15 ms later
        {100037, 9},   // 22 ms
        {100067, 6},   // 30 ms
        {100102, 3},   // 35 ms
        {100090, 3},   // a tick from before the last one
    };
    for (const auto& s : steps)
        EXPECT_EQ(CQVEditorView::GetWheelLines(s.tick), s.lines) << s.tick;
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.windowFlag |= 0x2000; });
    EXPECT_EQ(CQVEditorView::GetWheelLines(200000), 3);
    EXPECT_EQ(CQVEditorView::GetWheelLines(200010), 3);
    CQVSettings::GetInstance()->SetOptions(saved);
}

// ---- Keys and commands --------------------------------------------------------------------------

TEST(CQVEditorViewWork, KeysAndTheViewsOwnCommands)
{
    MouseView w(NumberedLines(200));
    CQVDocument& document = w.layout.document;
    const HWND view = w.view.m_hWnd;
    SendMessageW(view, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(w.Selection(), "none 1:0-1:0");
    {
        KeyHeld control(VK_CONTROL);
        SendMessageW(view, WM_KEYDOWN, VK_DOWN, 0);
    }
    EXPECT_EQ(w.view.GetTopLine(), 1);  // Ctrl+Down scrolls as well
    const int typed = w.view.GetCursor().GetCaret().line;
    SendMessageW(view, WM_CHAR, L'Q', 0);
    EXPECT_EQ(document.GetLineText(typed)[0], L'Q');

    // Undo and redo, and none on a read-only document.
    document.SetReadOnly(true);
    SendMessageW(view, WM_COMMAND, CQVEditorView::QV_ID_UNDO, 0);
    EXPECT_EQ(document.GetLineText(typed)[0], L'Q');
    document.SetReadOnly(false);
    SendMessageW(view, WM_COMMAND, CQVEditorView::QV_ID_UNDO, 0);
    EXPECT_EQ(document.GetLineText(typed)[0], L'l');
    SendMessageW(view, WM_COMMAND, CQVEditorView::QV_ID_REDO, 0);
    EXPECT_EQ(document.GetLineText(typed)[0], L'Q');

    // Page down keeps the caret's row on the screen.
    const int row = w.view.GetCursor().GetCaret().line - w.view.GetTopLine();
    SendMessageW(view, WM_COMMAND, CQVEditorView::QV_ID_PAGE_DOWN, 0);
    EXPECT_EQ(w.view.GetCursor().GetCaret().line - w.view.GetTopLine(), row);
    EXPECT_GT(w.view.GetTopLine(), 1);

    // Choosing the wrapping in force again turns it off; "no wrapping" without wrapping does
    // nothing.
    CQVDocumentArea& area = w.layout.area;
    const struct {
        WORD command;
        int mode;
    } wraps[] = {
        {CQVEditorView::QV_ID_WRAP_NONE, 0},  {CQVEditorView::QV_ID_WRAP_FIXED, 1},
        {CQVEditorView::QV_ID_WRAP_WINDOW, 2}, {CQVEditorView::QV_ID_WRAP_WINDOW, 0},
        {CQVEditorView::QV_ID_WRAP_FIXED, 1},  {CQVEditorView::QV_ID_WRAP_NONE, 0},
    };
    for (const auto& c : wraps) {
        SendMessageW(view, WM_COMMAND, c.command, 0);
        EXPECT_EQ(area.IsWrapOn() ? area.GetWrapMode() : 0, c.mode) << c.command;
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

TEST(CQVEditorViewWork, DragsSelectByCharacterWordRowAndBox)
{
    // The drags stay off the first row, where a drag scrolls the window instead.
    MouseView w(L"fifth\nsecond line here\nalpha beta gamma\nthird line\nfourth line of text\n");
    // By character.
    w.Press(w.At(1, 2));
    w.Move(w.At(3, 5));
    w.Release(w.At(3, 5));
    EXPECT_EQ(w.Selection(), "stream 1:2-3:5");
    // A click inside the selection puts the caret there.
    w.Press(w.At(2, 3));
    w.Release(w.At(2, 3));
    EXPECT_EQ(w.Selection(), "none 2:3-2:3");

    // By word: a double click selects the word, a drag takes whole words either way.
    w.Press(w.At(2, 7));
    w.Release(w.At(2, 7));
    w.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, w.At(2, 7));
    EXPECT_EQ(w.Selection(), "stream 2:6-2:10");
    w.Move(w.At(2, 13));
    EXPECT_EQ(w.Selection(), "stream 2:6-2:16");
    w.Move(w.At(2, 2));
    EXPECT_EQ(w.Selection(), "stream 2:10-2:0");
    w.Release(w.At(2, 2));
    // The third click of a double click goes to the mouse assignments, not to the cursor.
    w.Press(w.At(2, 7));
    EXPECT_EQ(w.Selection(), "stream 2:10-2:0");
    w.Release(w.At(2, 7));

    // By row, in the margin left of the text.
    w.Press(POINT{0, w.At(2, 0).y});
    EXPECT_EQ(w.Selection(), "stream 2:0-3:0");
    w.Move(POINT{0, w.At(4, 0).y});
    EXPECT_EQ(w.Selection(), "stream 2:0-5:0");
    w.Move(POINT{0, w.At(1, 0).y});
    EXPECT_EQ(w.Selection(), "stream 3:0-1:0");  // the row pressed stays selected
    w.Release(POINT{0, w.At(1, 0).y});

    // As a box, with Alt held (from a click outside the selection).
    w.Press(w.At(4, 1));
    w.Release(w.At(4, 1));
    EXPECT_EQ(w.Selection(), "none 4:1-4:1");
    {
        KeyHeld alt(VK_MENU);
        w.Press(w.At(1, 2));
        w.Move(w.At(3, 6));
        w.Release(w.At(3, 6));
    }
    EXPECT_EQ(w.Selection(), "box 1:2-3:6");
    EXPECT_EQ(w.view.GetCursor().GetAnchor().x, 2);
    EXPECT_EQ(w.view.GetCursor().GetCaret().x, 6);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(CQVEditorViewWork, DraggingPastTheBottomScrollsUntilThePointerReturns)
{
    MouseView w(NumberedLines(300));
    const int page = w.view.GetPageRows();
    w.Press(w.At(1, 0));
    w.Move(POINT{20, w.view.GetClientHeight() + 44});
    EXPECT_TRUE(w.view.IsAutoScrolling());
    EXPECT_GT(w.view.GetCursor().GetCaret().line, page - 1);
    EXPECT_GT(w.view.GetTopLine(), 0);
    // The timer's steps; back inside the window the auto-scroll stops.
    const int top = w.view.GetTopLine();
    w.Send(WM_QV_DEFERRED_CLICK, 0, POINT{20, w.view.GetClientHeight() + 44});
    EXPECT_GT(w.view.GetTopLine(), top);
    w.Send(WM_QV_DEFERRED_CLICK, 0, w.At(page / 2, 3));
    EXPECT_FALSE(w.view.IsAutoScrolling());
    w.Release(w.At(page / 2, 3));
    EXPECT_EQ(w.view.GetCursor().GetAnchor().line, 1);
}

TEST(CQVEditorViewWork, RightClickMovesTheCaretOnlyWithoutASelection)
{
    MouseView w(L"first line\nsecond line\n");
    w.Send(WM_RBUTTONDOWN, MK_RBUTTON, w.At(1, 4));
    w.Send(WM_RBUTTONUP, 0, w.At(1, 4));
    EXPECT_EQ(w.Selection(), "none 1:4-1:4");
    EXPECT_EQ(w.host.menus, 1);
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
    w.view.GetCursor().MoveCaret(MakeTextPos(5, 0), true, true, false);
    w.Send(WM_RBUTTONUP, 0, w.At(1, 2));
    EXPECT_EQ(w.Selection(), "stream 0:0-0:5");
    EXPECT_EQ(w.host.menus, 2);
}

TEST(CQVEditorViewWork, ColumnsOfSeparatedValuesAreSizedAndSelectedInTheRuler)
{
    MouseView w(L"");
    w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_RULER, 1);
    w.view.UpdateRulerHeight();
    CQVDocument& document = w.layout.document;
    document.SetDisplayMode(QV_DISPLAY_CSV);
    w.SetText(L"a,bb,ccc\n1,22,333\nx,y,z");
    document.UpdateColumnWidths(-1);
    const std::vector<int32_t> widths = document.GetColumnWidths();
    ASSERT_EQ(widths.size(), 3u);
    const int cell = w.view.GetCellWidth();
    const int ruler = w.view.GetRulerHeight() / 2;
    ASSERT_GT(ruler, 0);
    const POINT origin = w.view.GetTextOrigin();
    auto border = [&](int column) { return origin.x + cell * (document.GetColumnX(column) + document.GetColumnWidths()[column]); };
    auto middle = [&](int column) { return origin.x + cell * document.GetColumnX(column) + cell / 2; };

    // The pointer over a border, and 3 pixels beside it.
    w.view.UpdatePointer(POINT{border(0), ruler}, false);
    EXPECT_EQ(w.view.GetPointerKind(), CQVEditorView::QV_POINTER_COLUMN_BORDER);
    w.view.UpdatePointer(POINT{border(0) + 3, ruler}, false);
    EXPECT_EQ(w.view.GetPointerKind(), CQVEditorView::QV_POINTER_ARROW);

    // A border dragged three cells right widens its column; dragged left of its start, one cell.
    const struct {
        int column;
        int offset;  // pixels the border is dragged by
        int width;
    } drags[] = {
        {0, 3 * cell, widths[0] + 3},
        {1, -10 * cell, 1},
    };
    for (const auto& d : drags) {
        const int x = border(d.column);
        w.Press(POINT{x, ruler});
        EXPECT_TRUE(w.view.IsResizingColumn()) << d.column;
        w.Move(POINT{x + d.offset, ruler});
        w.Release(POINT{x + d.offset, ruler});
        EXPECT_FALSE(w.view.IsResizingColumn());
        EXPECT_EQ(document.GetColumnWidths()[d.column], d.width) << d.column;
    }

    // A drag over the column headers selects whole columns as a box over every line.
    w.Press(POINT{middle(1), ruler});
    w.Move(POINT{middle(2), ruler});
    w.Release(POINT{middle(2), ruler});
    int first = -1, last = -1;
    ASSERT_TRUE(w.view.GetSelectedColumnRange(&first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(w.Selection().substr(0, 4), "box ");
    // Resizing one of the selected columns resizes them all, and the columns stay selected.
    const int x = border(1);
    w.Press(POINT{x, ruler});
    w.Move(POINT{x + 2 * cell, ruler});
    w.Release(POINT{x + 2 * cell, ruler});
    EXPECT_EQ(document.GetColumnWidths()[1], 3);
    EXPECT_EQ(document.GetColumnWidths()[2], 3);
    ASSERT_TRUE(w.view.GetSelectedColumnRange(&first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
}

// Questions about the columns of a wide table read the kept column starts: the ruler's hit test,
// the caret's place in a cell and a paint of the ruler and the column guides copy no width table.
TEST(CQVEditorViewWork, ColumnQuestionsCopyNoWidthTable)
{
    constexpr int kColumns = 4000;
    std::wstring row;
    for (int i = 0; i < kColumns; ++i)
        row += L"a,";
    MouseView w(L"", 600, 200);
    w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_RULER, 1);
    w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_COLUMN_GUIDE, 1);
    w.view.UpdateRulerHeight();
    CQVDocument& document = w.layout.document;
    document.SetDisplayMode(QV_DISPLAY_CSV);
    w.SetText(row + L"\n" + row);
    document.UpdateColumnWidths(-1);
    ASSERT_GE(document.GetColumnCount(), kColumns);
    const int ruler = w.view.GetRulerHeight() / 2;
    ASSERT_GT(ruler, 0);
    const int border = w.view.GetTextOrigin().x + w.view.GetCellWidth() * document.GetColumnX(1);
    auto ask = [&] {
        w.view.UpdatePointer(POINT{border, ruler}, false);
        w.view.GetCellClientPos(0, static_cast<int32_t>(row.size()) - 1);
        DeleteObject(w.Print());
    };
    ask();  // what a first paint makes once
    const size_t taken = TotalHeapTaken(ask);
    EXPECT_LT(taken, kColumns * sizeof(int32_t)) << "less than one copy of the widths";
    EXPECT_EQ(w.view.GetPointerKind(), CQVEditorView::QV_POINTER_COLUMN_BORDER);
}

// Saves pictures of selections and of the column-width tip into the folder named by
// VEMO_VIEW_SHOTS, to be looked at.
TEST(CQVEditorViewWork, ScreenshotsOfSelectionsAndTheWidthTip)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    const std::wstring text = L"// 選択範囲の表示: ひらがな、カタカナ、漢字。\nint main(int argc, char** argv)\n{\n"
                              L"\treturn printf(\"こんにちは %d\\n\", argc);\n}\n";
    for (bool box : {false, true}) {
        WindowedView w(520, 200);
        w.layout.format.GetRecord().DirectWriteFlag = 0xFFFE0003u;
        for (int item : {CQVEditorView::QV_ITEM_LINE_NUMBER, CQVEditorView::QV_ITEM_RULER, CQVEditorView::QV_ITEM_EOL,
                         CQVEditorView::QV_ITEM_TAB})
            w.layout.format.SetColorFlags(item, 1);
        w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_SELECTION, 1);
        w.layout.format.SetBackColor(CQVEditorView::QV_ITEM_SELECTION, RGB(80, 140, 230));
        w.layout.Apply();
        w.view.OnFormatReset();
        w.layout.SetText(text);
        w.view.UpdateGutterWidth();
        w.view.UpdateVScrollBar(false);
        w.view.GoToLineColumn(0, 0);
        CQVCursor& cursor = w.view.GetCursor();
        if (box)
            cursor.SelectBox(QV_TEXT_POS{3, 0, 3, 0, 3}, QV_TEXT_POS{14, 3, 14, 0, 14});
        else
            cursor.MoveCaret(MakeTextPos(6, 0), false, true, false), cursor.MoveCaret(MakeTextPos(12, 3), true, true, false);
        w.Pump();
        HBITMAP bitmap = w.Print();
        SaveBitmap(bitmap, std::wstring(folder) + (box ? L"\\view-box-selection.bmp" : L"\\view-stream-selection.bmp"));
        DeleteObject(bitmap);
    }

    // The tip over a column border being dragged, as the screen shows it.
    WindowedView w(520, 200);
    w.layout.format.SetColorFlags(CQVEditorView::QV_ITEM_RULER, 1);
    w.layout.Apply();
    w.view.OnFormatReset();
    w.layout.document.SetDisplayMode(QV_DISPLAY_CSV);
    w.layout.SetText(L"名前,年齢,住所\n山田太郎,42,東京都\n");
    w.layout.document.UpdateColumnWidths(-1);
    SetWindowPos(w.view.m_hWnd, nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    w.Pump();
    const POINT origin = w.view.GetTextOrigin();
    const int cell = w.view.GetCellWidth();
    const int x = origin.x + cell * w.layout.document.GetColumnWidths()[0];
    const int y = w.view.GetRulerHeight() / 2;
    SendMessageW(w.view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(w.view.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 4 * cell, y));
    w.Pump();
    Sleep(300);
    w.Pump();
    HWND tip = FindWindowW(L"VemoToolTip", nullptr);
    ASSERT_NE(tip, nullptr);
    RECT r;
    GetWindowRect(tip, &r);
    RECT shot{r.left - 150, r.top - 10, r.right + 150, r.bottom + 60};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.right - shot.left, shot.bottom - shot.top);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, shot.right - shot.left, shot.bottom - shot.top, screen, shot.left, shot.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    SaveBitmap(bitmap, std::wstring(folder) + L"\\view-width-tip.bmp");
    DeleteObject(bitmap);
    SendMessageW(w.view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 4 * cell, y));
}
