// The owner-drawn vertical bar: its geometry, hit parts, hover positions and mark bands as
// tables, and on a view window the room it takes, the thumb drag and a picture.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/view/ViewWindow.h"
#include "view/CQVVScrollBar.h"

namespace {

QV_VSCROLL_METRICS Metrics()
{
    QV_VSCROLL_METRICS m;
    m.cxVScroll = 17;
    m.cyVScroll = 17;
    m.cyHScroll = 15;
    m.cxEdge = 2;
    m.cyEdge = 2;
    m.cyVThumb = 17;
    return m;
}

SCROLLINFO Info(int maximum, int page, int position)
{
    SCROLLINFO info{sizeof info, SIF_ALL};
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    return info;
}

using Bar = CQVVScrollBar;

}  // namespace

TEST(CQVVScrollBar, GeometryFollowsTheWindowEdgeAndTheHorizontalBar)
{
    struct Case {
        SIZE window;
        bool edge, hScroll;
        SCROLLINFO info;
        RECT bar, track;
        bool thumb;
        int thumbTop, thumbBottom;
    } cases[] = {
        // range 100, page 10 at 0: the thumb is a tenth of the 266-pixel track
        {{200, 300}, false, false, Info(99, 10, 0), {183, 0, 200, 300}, {183, 17, 200, 283}, true, 17, 43},
        // at 45 the thumb starts at 17 + trunc(0.45 * 266)
        {{200, 300}, false, false, Info(99, 10, 45), {183, 0, 200, 300}, {183, 17, 200, 283}, true, 136, 163},
        // a client edge moves it in; a horizontal bar shortens it
        {{200, 300}, true, true, Info(99, 10, 0), {181, 2, 198, 283}, {181, 19, 198, 266}, true, 19, 43},
        // a long text keeps a thumb that can be seen and taken, inside the track at its end
        {{200, 300}, false, false, Info(999999, 10, 0), {183, 0, 200, 300}, {183, 17, 200, 283}, true, 17, 34},
        {{200, 300}, false, false, Info(999999, 10, 999990), {183, 0, 200, 300}, {183, 17, 200, 283}, true, 266, 283},
        // a track of 5 pixels has no thumb
        {{200, 39}, false, false, Info(99, 10, 0), {183, 0, 200, 39}, {183, 17, 200, 22}, false, 17, 17},
    };
    for (const Case& c : cases) {
        const Bar::Layout layout = Bar::Measure(c.window, c.edge, c.hScroll, c.info, Metrics());
        EXPECT_TRUE(EqualRect(&layout.bar, &c.bar)) << layout.bar.left << "," << layout.bar.top << ","
                                                     << layout.bar.right << "," << layout.bar.bottom;
        EXPECT_TRUE(EqualRect(&layout.track, &c.track)) << layout.track.top << "," << layout.track.bottom;
        EXPECT_EQ(layout.hasThumb, c.thumb);
        EXPECT_EQ(layout.thumbTop, c.thumbTop);
        if (c.thumb) {
            EXPECT_EQ(layout.thumbBottom, c.thumbBottom);
        }
    }
}

TEST(CQVVScrollBar, PartsUnderThePointer)
{
    const Bar::Layout layout = Bar::Measure({200, 300}, false, false, Info(99, 10, 45), Metrics());
    const Bar::Layout tiny = Bar::Measure({200, 39}, false, false, Info(99, 10, 0), Metrics());
    struct Case {
        const Bar::Layout* layout;
        POINT point;
        bool arrowsAndThumb;
        int part;
    } cases[] = {
        {&layout, {190, 5}, true, Bar::QV_PART_UP},
        {&layout, {190, 295}, false, Bar::QV_PART_DOWN},
        {&layout, {190, 140}, true, Bar::QV_PART_THUMB},
        {&layout, {190, 60}, true, Bar::QV_PART_NONE},
        {&layout, {190, 60}, false, Bar::QV_PART_TRACK_ABOVE},
        {&layout, {190, 200}, false, Bar::QV_PART_TRACK_BELOW},
        {&layout, {150, 140}, false, Bar::QV_PART_NONE},  // left of the bar
        {&tiny, {190, 19}, false, Bar::QV_PART_NONE},     // no thumb in a tiny track
        {&tiny, {190, 5}, false, Bar::QV_PART_UP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bar::HitPart(*c.layout, c.point, c.arrowsAndThumb), c.part) << c.point.x << "," << c.point.y;
}

TEST(CQVVScrollBar, HoverPositionsInTheStripOfTwoBarWidths)
{
    const SCROLLINFO info = Info(99, 10, 45);
    const Bar::Layout layout = Bar::Measure({200, 300}, false, false, info, Metrics());
    struct Case {
        POINT point;
        bool captured;
        int position;
    } cases[] = {
        {{190, 140}, false, 45},  // on the thumb: where it is
        {{190, 17}, false, 0},    // the track top centres a thumb above the start: 0
        {{190, 150}, false, 45},  // the thumb's lower half
        {{190, 282}, false, 90},  // the end: the last page
        {{170, 200}, false, 64},  // the strip left of the bar: trunc(100 * (200 - 13 - 17) / 266) + 1
        {{160, 200}, false, -1},  // farther left
        {{160, 200}, true, 64},   // farther left with the mouse captured
        {{190, 10}, true, -1},    // on the up arrow
        {{190, 290}, true, -1},   // on the down arrow
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bar::HoverPosition(layout, info, c.point, c.captured, 17), c.position) << c.point.x << "," << c.point.y;
}

TEST(CQVVScrollBar, ThumbDragPositionsStayInTheRange)
{
    const SCROLLINFO info = Info(99, 10, 45);
    const Bar::Layout layout = Bar::Measure({200, 300}, false, false, info, Metrics());
    const int grab = Bar::GrabOffset(layout, 140);  // pressed on the thumb, 4 below its top
    EXPECT_EQ(grab, -4);
    EXPECT_EQ(Bar::DragPosition(layout, info, 140, grab), 45);
    EXPECT_EQ(Bar::DragPosition(layout, info, -500, grab), 0);
    EXPECT_EQ(Bar::DragPosition(layout, info, 900, grab), 100);  // past the end: the full range
    // A press on the track centres the thumb under the pointer.
    EXPECT_EQ(Bar::GrabOffset(layout, 250), -13);
    // A long text's thumb, kept at its least height at the end: pressing it moves nothing.
    const SCROLLINFO end = Info(999999, 10, 999990);
    const Bar::Layout tail = Bar::Measure({200, 300}, false, false, end, Metrics());
    EXPECT_EQ(Bar::DragPosition(tail, end, 270, Bar::GrabOffset(tail, 270)), 999990);
}

TEST(CQVVScrollBar, MarksOfOneColourThatTouchMergeIntoOneBand)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    auto marks = [](std::initializer_list<int> positions, COLORREF colour) {
        std::vector<QV_TRACK_MARK> list;
        for (int p : positions)
            list.push_back({p, colour});
        return list;
    };
    struct Case {
        std::vector<QV_TRACK_MARK> marks;
        int height, range;
        std::vector<QV_TRACK_BAND> bands;
    } cases[] = {
        // ten consecutive lines in a short track: one band
        {marks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, red), 50, 100, {{10, 17, red}}},
        // touching bands (3 pixels apart) merge, a gap starts a new one
        {marks({0, 3, 10}, red), 100, 100, {{10, 16, red}, {20, 23, red}}},
        // the same place in another colour is a band of its own
        {{{0, red}, {1, blue}, {2, red}}, 100, 100, {{10, 13, red}, {11, 14, blue}, {12, 15, red}}},
        {{}, 100, 100, {}},
        {marks({5}, red), 100, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bar::MergeMarks(c.marks, 10, c.height, c.range), c.bands);
}

namespace {

// A view window with its own bar in a visible popup, so that it can hold the capture.
struct BarView : WindowedView {
    BarView(int lines) : WindowedView(300, 200)
    {
        layout.SetText(NumberedLines(lines));
        view.OnFormatReset();
        view.Relayout();
        view.GetCursor().SetPosition(MakeTextPos(0, 0), false);
        view.ScrollBy(0, -lines);
        Pump();
    }
    int ClientWidth()
    {
        RECT client;
        GetClientRect(view.m_hWnd, &client);
        return client.right;
    }
    // A screen point at window coordinates.
    POINT Screen(int x, int y)
    {
        RECT window;
        GetWindowRect(view.m_hWnd, &window);
        return POINT{window.left + x, window.top + y};
    }
};

}  // namespace

TEST(CQVVScrollBar, TheBarTakesItsStripOnlyWhenTheTextNeedsScrolling)
{
    BarView longText(400);
    CQVVScrollBar& bar = longText.view.GetVScrollBar();
    EXPECT_TRUE(bar.IsActive());
    EXPECT_EQ(GetWindowLongPtrW(longText.view.m_hWnd, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(longText.ClientWidth(), 300 - GetSystemMetrics(SM_CXVSCROLL));
    const POINT onBar = longText.Screen(300 - 3, 100);
    EXPECT_EQ(SendMessageW(longText.view.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTVSCROLL);

    BarView shortText(3);
    EXPECT_FALSE(shortText.view.GetVScrollBar().IsActive());
    EXPECT_EQ(shortText.ClientWidth(), 300);

    // Switched off, the standard bar takes over the scroll state.
    const int position = bar.GetScrollPos(SB_VERT);
    longText.view.HideVScrollBar(false);
    EXPECT_NE(GetWindowLongPtrW(longText.view.m_hWnd, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(GetScrollPos(longText.view.m_hWnd, SB_VERT), position);
}

TEST(CQVVScrollBar, DraggingTheThumbScrollsAndIgnoresTheRightButtonAndKeys)
{
    BarView w(400);
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    w.Pump();
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    const CQVVScrollBar::Layout layout = bar.GetLayout();
    const int x = (layout.bar.left + layout.bar.right) / 2;
    // Moves inside the drag come as client messages of the captured window.
    RECT window;
    GetWindowRect(w.view.m_hWnd, &window);
    POINT client{window.left + x, window.top + layout.track.bottom + 200};
    ScreenToClient(w.view.m_hWnd, &client);
    PostMessageW(w.view.m_hWnd, WM_RBUTTONDOWN, 0, MAKELPARAM(client.x, client.y));
    PostMessageW(w.view.m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(w.view.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageW(w.view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    // Pressed on the track below the thumb: the drag starts there and follows the moves.
    const POINT press = w.Screen(x, layout.track.bottom - 5);
    SendMessageW(w.view.m_hWnd, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(press.x, press.y));
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(GetCapture(), nullptr);
    SCROLLINFO info{sizeof info, SIF_ALL};
    bar.GetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1);
    EXPECT_EQ(w.view.GetScrollPosition(SB_VERT), info.nPos);
    EXPECT_EQ(w.view.GetCursor().GetCaret().line, 0);  // the key went to no one
    w.Pump();
}

TEST(CQVVScrollBar, ArrowsRepeatWhileHeldOnThem)
{
    BarView w(400);
    ASSERT_EQ(w.view.GetScrollPosition(SB_VERT), 0);
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    const CQVVScrollBar::Layout layout = bar.GetLayout();
    const POINT down = w.Screen((layout.bar.left + layout.bar.right) / 2, layout.down.top + 3);
    SendMessageW(w.view.m_hWnd, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(down.x, down.y));
    EXPECT_EQ(bar.GetPressedPart(), CQVVScrollBar::QV_PART_DOWN);
    w.Pump();
    EXPECT_EQ(w.view.GetScrollPosition(SB_VERT), 1);  // one line at once
    // The pointer is not on the arrow: the next tick stops the repeat.
    SendMessageW(w.view.m_hWnd, WM_TIMER, CQVVScrollBar::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPressedPart(), 0);
    w.Pump();
    EXPECT_EQ(w.view.GetScrollPosition(SB_VERT), 1);
}

TEST(CQVVScrollBar, LanesAreKeptPerLaneAndTheHighlightLaneClears)
{
    BarView w(400);
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    bar.SetLaneMarks(0, {{10, RGB(1, 2, 3)}});
    bar.SetLaneMarks(2, {{20, RGB(4, 5, 6)}, {30, RGB(4, 5, 6)}});
    bar.SetLaneMarks(3, {{1, 0}});  // no such lane
    EXPECT_EQ(bar.GetLaneMarks(0).size(), 1u);
    EXPECT_EQ(bar.GetLaneMarks(2).size(), 2u);
    bar.ClearHighlightLane();
    EXPECT_TRUE(bar.GetLaneMarks(2).empty());
    EXPECT_EQ(bar.GetLaneMarks(0).size(), 1u);
    // The caret's line is the line across the track, also after a scroll.
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 7), false, true, false);
    EXPECT_EQ(bar.GetCurrentPosition(), 7);
    w.view.ScrollBy(0, 100);
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 250), false, true, false);
    EXPECT_EQ(bar.GetCurrentPosition(), 250);
}

namespace {
int g_ncPaints = 0;
HWND g_counted = nullptr;
LRESULT CALLBACK CountNcPaints(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_counted && call->message == WM_NCPAINT)
        ++g_ncPaints;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
// Some of the client area waits for a paint.
bool TextWaitsForPaint(HWND window)
{
    RECT update{};
    RECT client{};
    RECT text{};
    GetUpdateRect(window, &update, FALSE);
    GetClientRect(window, &client);
    return IntersectRect(&text, &update, &client) != FALSE;
}
}  // namespace

// New marks and a new caret line redraw the bar, never the text beside it (with some drawing
// back ends a paint of the whole text costs many times a key's own paint).
TEST(CQVVScrollBar, NewMarksRedrawTheBarAndLeaveTheTextAlone)
{
    BarView w(400);
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    UpdateWindow(w.view.m_hWnd);
    w.Pump();
    ASSERT_FALSE(TextWaitsForPaint(w.view.m_hWnd));
    g_counted = w.view.m_hWnd;
    g_ncPaints = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountNcPaints, nullptr, GetCurrentThreadId());
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    bar.SetLaneMarks(0, {{10, RGB(1, 2, 3)}});
    EXPECT_FALSE(TextWaitsForPaint(w.view.m_hWnd));
    UpdateWindow(w.view.m_hWnd);
    w.Pump();
    EXPECT_GE(g_ncPaints, 1);
    bar.SetCurrentPosition(120);
    EXPECT_FALSE(TextWaitsForPaint(w.view.m_hWnd));
    UnhookWindowsHookEx(hook);
    g_counted = nullptr;
}

// Saves a picture of a view with its bar and marks in all three lanes into the folder named by
// VEMO_VIEW_SHOTS, to be looked at.
TEST(CQVVScrollBar, ScreenshotOfTheBarWithItsLanes)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    BarView w(400);
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    std::vector<QV_TRACK_MARK> autoMarks, markerMarks, highlightMarks;
    for (int line = 0; line < 400; line += 37)
        autoMarks.push_back({line, RGB(255, 200, 0)});
    for (int line = 120; line < 130; ++line)
        markerMarks.push_back({line, RGB(0, 160, 0)});
    markerMarks.push_back({300, RGB(200, 0, 200)});
    for (int line : {5, 6, 200, 380})
        highlightMarks.push_back({line, RGB(255, 0, 0)});
    bar.SetLaneMarks(0, autoMarks);
    bar.SetLaneMarks(1, markerMarks);
    bar.SetLaneMarks(2, highlightMarks);
    bar.SetCurrentPosition(160);
    RECT window;
    GetWindowRect(w.view.m_hWnd, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(w.view.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    bar.PaintBar(dc);
    SaveBitmap(bitmap, std::wstring(folder) + L"\\view-scrollbar-lanes.bmp");
    // The same window on the screen, its frame painted by the system's own non-client pass.
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    RedrawWindow(w.view.m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    w.Pump();
    screen = GetDC(nullptr);
    BitBlt(dc, 0, 0, width, height, screen, window.left, window.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    SaveBitmap(bitmap, std::wstring(folder) + L"\\view-scrollbar-screen.bmp");
    // A long text halfway down: its thumb still shows.
    BarView lengthy(100000);
    lengthy.view.ScrollBy(0, 50000);
    SendMessageW(lengthy.view.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    lengthy.view.GetVScrollBar().PaintBar(dc);
    SaveBitmap(bitmap, std::wstring(folder) + L"\\view-scrollbar-long.bmp");
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

namespace {

// Hovers a view's bar: the hover position posted to the view, and whether it took its thread's
// mouse hook.
struct HoverResult {
    WPARAM posted = static_cast<WPARAM>(-2);
    bool ownsHook = false;
};

HoverResult HoverBar(BarView& w, int y)
{
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    const CQVVScrollBar::Layout layout = bar.GetLayout();
    const POINT point = w.Screen((layout.bar.left + layout.bar.right) / 2, y);
    SendMessageW(w.view.m_hWnd, WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(point.x, point.y));
    HoverResult result;
    MSG msg;
    while (PeekMessageW(&msg, w.view.m_hWnd, WM_QV_SCROLLBAR_HOVER, WM_QV_SCROLLBAR_HOVER, PM_REMOVE))
        result.posted = msg.wParam;
    result.ownsHook = bar.OwnsHook();
    return result;
}

}  // namespace

TEST(CQVVScrollBar, HoveringReportsThePositionAndEachUiThreadHasItsOwnHookOwner)
{
    BarView first(400);
    const CQVVScrollBar::Layout layout = first.view.GetVScrollBar().GetLayout();
    const HoverResult top = HoverBar(first, layout.track.top + 1);
    EXPECT_EQ(top.posted, 0u);
    EXPECT_TRUE(top.ownsHook);
    // A second bar of the same thread reports too but leaves the hook with the first.
    BarView second(400);
    const HoverResult other = HoverBar(second, layout.track.top + 1);
    EXPECT_EQ(other.posted, 0u);
    EXPECT_FALSE(other.ownsHook);
    EXPECT_TRUE(first.view.GetVScrollBar().OwnsHook());

    // A view of another UI thread hooks its own thread's mouse meanwhile.
    HoverResult elsewhere;
    std::thread ui([&elsewhere] {
        BarView w(400);
        elsewhere = HoverBar(w, w.view.GetVScrollBar().GetLayout().track.top + 1);
    });
    ui.join();
    EXPECT_TRUE(elsewhere.ownsHook);
    EXPECT_TRUE(first.view.GetVScrollBar().OwnsHook());

    // The window going away gives the hook up.
    DestroyWindow(first.view.m_hWnd);
    EXPECT_FALSE(first.view.GetVScrollBar().OwnsHook());
}
