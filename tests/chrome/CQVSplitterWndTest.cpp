// The editor pane splitter: its layout and hit tables, bars scaled on a resize, splits made and
// removed by commands, double clicks and drags, the zoom's limits, the scroll partner, the wrap
// column at the window edge, typing in one pane showing in the other at once, and the web
// preview's pane (over a stand-in browser control).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chrome/CQVSplitterWnd.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "platform/WebBrowserHost.h"
#include "settings/CQVFormat.h"
#include "settings/CQVSettings.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/WebBrowserStandIn.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVHtmlView.h"

namespace {

// The child frame as the panes see it: it only keeps the current view.
class SplitTestFrame : public IQVViewFrame {
public:
    CQVEditorView* current = nullptr;
    void UpdateTitle() override {}
    void OnViewCaretMoved(const QV_TEXT_POS&) override {}
    void SetActiveView(CQVEditorView* view) override { current = view; }
    CQVEditorView* GetActiveView() override { return current; }
};

void PumpSplitter()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A splitter filling a top-level window over a document of numbered lines.
class SplitFixture {
public:
    explicit SplitFixture(int width = 400, int height = 300, int lines = 60)
    {
        static ATOM parentClass = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"SplitterTestParent";
            return RegisterClassW(&wc);
        }();
        (void)parentClass;
        document.SetFormat(&format);
        std::wstring text;
        for (int i = 0; i < lines; ++i)
            text += L"line " + std::to_wstring(i) + L"\n";
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        document.GetUndoList().Clear();
        RECT frameRect{0, 0, width, height};
        AdjustWindowRect(&frameRect, WS_POPUP | WS_BORDER, FALSE);
        parent = CreateWindowW(L"SplitterTestParent", L"split", WS_POPUP | WS_BORDER | WS_VISIBLE, 40, 40,
                               frameRect.right - frameRect.left, frameRect.bottom - frameRect.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        splitter.SetDocument(&document);
        splitter.SetFrame(&frame);
        RECT rect{0, 0, width, height};
        splitter.Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
        area = std::make_unique<CQVDocumentArea>(&document, splitter.m_hWnd);
        document.AddArea(area.get());
        splitter.CreateFirstPane(area.get());
        splitter.UpdateLayout();
        PumpSplitter();
    }
    ~SplitFixture()
    {
        splitter.DestroyPanes();
        DestroyWindow(splitter.m_hWnd);
        document.RemoveArea(area.get());
        DestroyWindow(parent);
    }
    SplitFixture(const SplitFixture&) = delete;
    SplitFixture& operator=(const SplitFixture&) = delete;

    HWND Pane(int slot) const
    {
        CQVEditorDocView* view = splitter.GetPane(slot);
        return view ? view->m_hWnd : nullptr;
    }
    // A pane's place in the splitter's client coordinates (x, y, width, height).
    RECT Place(int slot) const
    {
        RECT r;
        GetWindowRect(Pane(slot), &r);
        MapWindowPoints(nullptr, splitter.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    void Command(WORD id) { SendMessageW(splitter.m_hWnd, WM_COMMAND, id, 0); }
    void Drag(POINT from, POINT to)
    {
        SendMessageW(splitter.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        SendMessageW(splitter.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        SendMessageW(splitter.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(to.x), static_cast<WORD>(to.y)));
    }
    void Picture(const wchar_t* name) const
    {
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        DialogScript::Picture(parent, name);
    }

    CQVFormat format{-1};
    CQVDocument document;
    SplitTestFrame frame;
    HWND parent = nullptr;
    CQVSplitterWnd splitter;
    std::unique_ptr<CQVDocumentArea> area;
};

bool SamePlace(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Counts the message boxes that came up while a window was not being drawn (redraw off): a
// box moved over it would leave trails.
class BoxOverUndrawnWindow {
public:
    explicit BoxOverUndrawnWindow(HWND watched)
    {
        s_watched = watched;
        s_count = 0;
        m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    ~BoxOverUndrawnWindow() { UnhookWindowsHookEx(m_hook); }
    BoxOverUndrawnWindow(const BoxOverUndrawnWindow&) = delete;
    BoxOverUndrawnWindow& operator=(const BoxOverUndrawnWindow&) = delete;
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        wchar_t name[16];
        if (code == HCBT_ACTIVATE && GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) &&
            wcscmp(name, L"#32770") == 0 && !(GetWindowLongPtrW(s_watched, GWL_STYLE) & WS_VISIBLE))
            ++s_count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_watched = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook;
};

}  // namespace

TEST(CQVSplitterWndTest, PanesAreLaidOutByTheTable)
{
    const RECT client{0, 0, 400, 300};
    const int X = 200, Y = 120;
    const struct {
        bool bottom, right;
        RECT slots[4];  // x, y, width, height; width 0 for an absent slot
    } cases[] = {
        {false, false, {{3, 3, 394, 294}, {}, {}, {}}},
        {true, false, {{3, 3, 394, 116}, {3, 122, 394, 175}, {}, {}}},
        {false, true, {{3, 3, 196, 294}, {}, {202, 3, 195, 294}, {}}},
        {true, true, {{3, 3, 196, 116}, {3, 122, 196, 175}, {202, 3, 195, 116}, {202, 122, 195, 175}}},
    };
    for (const auto& c : cases) {
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(std::to_string(c.bottom) + std::to_string(c.right) + " slot " + std::to_string(slot));
            RECT place{};
            const bool present = CQVSplitterWnd::GetPaneRect(slot, client, c.bottom, c.right, X, Y, &place);
            EXPECT_EQ(c.slots[slot].right != 0, present);
            if (present) {
                EXPECT_TRUE(SamePlace(c.slots[slot], place));
            }
        }
    }
}

TEST(CQVSplitterWndTest, HitCodesFollowTheArrangement)
{
    const RECT client{0, 0, 400, 300};
    const int X = 200, Y = 120;
    const struct {
        bool bottom, right;
        POINT point;
        int code;
    } cases[] = {
        {false, false, {100, 0}, 0},   {false, false, {100, 3}, 0},   {false, false, {100, 4}, -1},
        {false, false, {100, 297}, 1}, {false, false, {0, 100}, 2},   {false, false, {400, 100}, 3},
        {false, false, {200, 120}, -1},  // with one pane only the edges count
        {true, false, {100, 0}, -1},   // the rows are split: no top edge
        {true, false, {0, 100}, 2},    {true, false, {100, 119}, 4},  {true, false, {100, 122}, 4},
        {true, false, {100, 123}, -1}, {true, false, {200, 50}, -1},  // only code 4 counts
        {false, true, {199, 50}, 5},   {false, true, {202, 50}, 5},   {false, true, {203, 50}, -1},
        {false, true, {100, 120}, -1}, {true, true, {200, 120}, 6},   {true, true, {100, 120}, 4},
        {true, true, {200, 50}, 5},    {true, true, {398, 100}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(c.code, CQVSplitterWnd::GetHitCode(client, c.bottom, c.right, X, Y, c.point));
    }
}

TEST(CQVSplitterWndTest, BarsScaleWithTheWindowAndKeepOffTheEdges)
{
    const struct {
        int position, client, extent, scaled;
    } cases[] = {
        {200, 400, 800, 400},
        {390, 400, 800, 390},  // beyond the old extent: the old extent less 10
        {200, 400, 300, 150},
        {12, 400, 200, 10},
        {150, 400, 400, 150},
        {150, 0, 400, 150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scaled, CQVSplitterWnd::ScaleSplit(c.position, c.client, c.extent)) << c.position;
    // The window does it on a resize.
    SplitFixture f;
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_COLUMNS);
    EXPECT_EQ(200, f.splitter.GetSplitX());
    SetWindowPos(f.splitter.m_hWnd, nullptr, 0, 0, 800, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(400, f.splitter.GetSplitX());
    EXPECT_EQ(402, f.Place(2).left);
}

TEST(CQVSplitterWndTest, CommandsAndDoubleClicksSplitAndUnsplit)
{
    SplitFixture f;
    ASSERT_NE(nullptr, f.Pane(0));
    EXPECT_EQ(1, f.splitter.GetPaneCount());
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
    EXPECT_EQ(2, f.splitter.GetPaneCount());
    EXPECT_EQ(150, f.splitter.GetSplitY());
    EXPECT_TRUE(SamePlace(RECT{3, 152, 394, 145}, f.Place(1)));
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_COLUMNS);
    ASSERT_EQ(4, f.splitter.GetPaneCount());
    EXPECT_TRUE(SamePlace(RECT{202, 152, 195, 145}, f.Place(3)));
    f.Picture(L"split-four.bmp");
    // The frame and the bars: ring colours at the edge, the bars' middle lines.
    HDC dc = GetDC(f.splitter.m_hWnd);
    EXPECT_EQ(RGB(152, 181, 226), GetPixel(dc, 100, 0));
    EXPECT_EQ(RGB(206, 220, 242), GetPixel(dc, 100, 1));
    EXPECT_EQ(RGB(206, 220, 242), GetPixel(dc, 100, 150));
    EXPECT_EQ(RGB(152, 181, 226), GetPixel(dc, 100, 151));
    EXPECT_EQ(RGB(206, 220, 242), GetPixel(dc, 200, 60));
    ReleaseDC(f.splitter.m_hWnd, dc);

    // A double click on the crossing posts both commands, which leave one pane.
    SendMessageW(f.splitter.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 150));
    PumpSplitter();
    EXPECT_EQ(1, f.splitter.GetPaneCount());
    // On an edge it splits that direction.
    SendMessageW(f.splitter.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(399, 100));
    PumpSplitter();
    EXPECT_TRUE(f.splitter.HasRightColumn());
    EXPECT_FALSE(f.splitter.HasBottomRow());
}

TEST(CQVSplitterWndTest, DragsCreateMoveAndRemoveSplits)
{
    SplitFixture f;
    // Ending inside the 10-pixel border makes no split.
    f.Drag(POINT{100, 1}, POINT{100, 8});
    EXPECT_EQ(1, f.splitter.GetPaneCount());
    // From the top edge into the window: a bottom row at the point.
    f.Drag(POINT{100, 1}, POINT{100, 100});
    EXPECT_TRUE(f.splitter.HasBottomRow());
    EXPECT_EQ(100, f.splitter.GetSplitY());
    f.Drag(POINT{399, 50}, POINT{250, 50});
    ASSERT_EQ(4, f.splitter.GetPaneCount());
    // The bar moves.
    f.Drag(POINT{100, 100}, POINT{100, 180});
    EXPECT_EQ(180, f.splitter.GetSplitY());
    // Out of the window at the top: the top row goes, the former bottom panes move up.
    const HWND bottomLeft = f.Pane(1), bottomRight = f.Pane(3);
    f.frame.current = f.splitter.GetPane(0);
    f.Drag(POINT{100, 180}, POINT{100, 5});
    EXPECT_FALSE(f.splitter.HasBottomRow());
    EXPECT_EQ(bottomLeft, f.Pane(0));
    EXPECT_EQ(bottomRight, f.Pane(2));
    EXPECT_EQ(f.splitter.GetPane(0), f.frame.current) << "the current view went: its neighbour takes over";
    // The crossing dragged out at the bottom right leaves one pane.
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
    f.Drag(POINT{f.splitter.GetSplitX(), f.splitter.GetSplitY()}, POINT{395, 295});
    EXPECT_EQ(1, f.splitter.GetPaneCount());
}

TEST(CQVSplitterWndTest, ZoomStopsAtItsLimits)
{
    SplitFixture f;
    for (int i = 0; i < 35; ++i)
        f.Command(CQVSplitterWnd::QV_ID_ZOOM_IN);
    EXPECT_EQ(400, f.area->GetZoom());
    f.Command(CQVSplitterWnd::QV_ID_ZOOM_RESET);
    EXPECT_EQ(100, f.area->GetZoom());
    const int height = f.area->GetLineHeight();
    for (int i = 0; i < 12; ++i)
        f.Command(CQVSplitterWnd::QV_ID_ZOOM_OUT);
    EXPECT_EQ(10, f.area->GetZoom());
    EXPECT_LT(f.area->GetLineHeight(), height);
}

TEST(CQVSplitterWndTest, VerticalSyncScrollsThePaneBesideNeverTheOneBelow)
{
    SplitFixture f;
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_COLUMNS);
    uint32_t flags = f.splitter.GetScrollSyncFlags();
    const int savedOption = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::generalFlag);
    // Only vertical sync.
    if (flags & CQVSplitterWnd::QV_SYNC_HORIZONTAL)
        f.Command(CQVSplitterWnd::QV_ID_SYNC_HORIZONTAL);
    if (!(flags & CQVSplitterWnd::QV_SYNC_VERTICAL))
        f.Command(CQVSplitterWnd::QV_ID_SYNC_VERTICAL);
    EXPECT_EQ(CQVSplitterWnd::QV_SYNC_VERTICAL, f.splitter.GetScrollSyncFlags());
    EXPECT_EQ(0x1000, CQVSettings::GetInstance()->GetOption(&CQVOptionSet::generalFlag) & 0x1800)
        << "the choice holds for splitters made later";
    f.splitter.GetPane(0)->ScrollBy(0, 7);
    PumpSplitter();
    EXPECT_EQ(7, f.splitter.GetPane(0)->GetScrollPosition(SB_VERT));
    EXPECT_EQ(7, f.splitter.GetPane(2)->GetScrollPosition(SB_VERT));
    EXPECT_EQ(0, f.splitter.GetPane(1)->GetScrollPosition(SB_VERT));
    // Without sync nothing follows.
    f.Command(CQVSplitterWnd::QV_ID_SYNC_VERTICAL);
    f.splitter.GetPane(0)->ScrollBy(0, 3);
    PumpSplitter();
    EXPECT_EQ(7, f.splitter.GetPane(2)->GetScrollPosition(SB_VERT));
    CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.generalFlag = savedOption; });
}

TEST(CQVSplitterWndTest, WrapAtTheWindowEdgeFollowsTheWiderColumn)
{
    SplitFixture f(400, 300, 20);
    f.area->SetWrap(true, 40, 2);
    f.splitter.UpdateWrapWidth();
    const int wide = f.area->GetWrapColumn();
    const int cell = f.area->GetCharWidth();
    CQVEditorDocView* pane = f.splitter.GetPane(0);
    const int expected = (400 - 6 - (pane->GetLeftMargin() + pane->GetTextLeft() + GetSystemMetrics(SM_CXVSCROLL))) / cell - 1;
    EXPECT_EQ(std::max(expected, 10), wide);
    // Side by side, the wider column decides; narrow panes still get 10 columns.
    f.Drag(POINT{399, 50}, POINT{300, 50});
    EXPECT_LT(f.area->GetWrapColumn(), wide);
    SetWindowPos(f.splitter.m_hWnd, nullptr, 0, 0, 60, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(10, f.area->GetWrapColumn());
}

TEST(CQVSplitterWndTest, TypingInOnePaneShowsInTheOtherAtOnce)
{
    SplitFixture f(400, 300, 20);
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
    HWND top = f.Pane(0), bottom = f.Pane(1);
    // The check reads the screen: no other program's window may cover the panes meanwhile.
    SetWindowPos(f.parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(f.parent);
    PumpSplitter();
    RECT shown;
    GetWindowRect(bottom, &shown);
    auto bits = [](HBITMAP bitmap) {
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        BITMAPINFOHEADER header{sizeof header, info.bmWidth, -info.bmHeight, 1, 32, BI_RGB};
        std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
        HDC dc = GetDC(nullptr);
        GetDIBits(dc, bitmap, 0, info.bmHeight, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        return pixels;
    };
    // A new window reaches the screen when the system has shown it, which need not be by the
    // time UpdateWindow returns: wait (boundedly) until the pane's own lines are on the screen.
    HBITMAP before = CaptureScreen(shown);
    for (int tries = 0; tries < 100; ++tries) {
        const std::vector<DWORD> pixels = bits(before);
        if (std::adjacent_find(pixels.begin(), pixels.end(), std::not_equal_to<DWORD>()) != pixels.end())
            break;
        DeleteObject(before);
        Sleep(30);
        PumpSplitter();
        before = CaptureScreen(shown);
    }
    SetFocus(top);
    for (wchar_t ch : std::wstring(L"WWWWWWWW"))
        SendMessageW(top, WM_CHAR, ch, 1);
    // Without waiting for anything else to run: the other pane is painted by now.
    UpdateWindow(bottom);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(bottom, &pending, FALSE)) << "the bottom pane waits for a later paint";
    // What a window drew reaches the screen when the system flushes it: look again (boundedly).
    HBITMAP after = CaptureScreen(shown);
    for (int tries = 0; tries < 100 && bits(after) == bits(before); ++tries) {
        DeleteObject(after);
        Sleep(20);
        PumpSplitter();
        after = CaptureScreen(shown);
    }
    f.Picture(L"split-typing.bmp");
    EXPECT_EQ(L"WWWWWWWWline 0", std::wstring(f.document.GetLineText(0)).substr(0, 14));
    EXPECT_NE(bits(before), bits(after)) << "the bottom pane shows the typed text";
    DeleteObject(before);
    DeleteObject(after);
}

TEST(CQVSplitterWndTest, DragsOverTheChildGoToThePaneUnderThePoint)
{
    SplitFixture f;
    f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
    RECT bottom;
    GetWindowRect(f.Pane(1), &bottom);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(1, f.splitter.DragOverPane(POINT{bottom.left + 60, bottom.top + 40}, 0, &effect));
    EXPECT_NE(static_cast<DWORD>(DROPEFFECT_NONE), effect) << "the pane takes text";
    // Over the bar between the panes no pane takes it.
    RECT splitter;
    GetWindowRect(f.splitter.m_hWnd, &splitter);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(0, f.splitter.DragOverPane(POINT{splitter.left + 100, splitter.top + f.splitter.GetSplitY()}, 0, &effect));
}

namespace {

standin::Browser* g_browser = nullptr;

HRESULT g_createFailure = REGDB_E_CLASSNOTREG;

HRESULT MakeStandInBrowser(IUnknown** control)
{
    *control = nullptr;
    if (!g_browser)
        return g_createFailure;  // as on a system that cannot show HTML, or cannot now
    *control = static_cast<IWebBrowser2*>(g_browser);
    g_browser->AddRef();
    return S_OK;
}

// The state the splitter gives a command: enabled, checked.
std::pair<bool, bool> WebState(CQVSplitterWnd& splitter, UINT id)
{
    struct Probe : CPreCmdUI {
        int checked = 0;
        void SetCheck(int state) override { checked = state; }
    } probe;
    probe.m_nID = id;
    splitter.ProcessUpdateCmdUI(id, &probe);
    return {probe.IsEnabled() != 0, probe.checked != 0};
}

bool ShowsPreview(const CQVSplitterWnd& splitter, int slot)
{
    const CQVEditorDocView* pane = splitter.GetPane(slot);
    return pane && pane->GetHtmlPreview() != nullptr;
}

}  // namespace

// The web preview splits toward the format's side and goes there; a side command moves it with
// its pane; turned off, it takes its split along. The commands' states follow.
TEST(CQVSplitterWndTest, WebPreviewSplitsTowardItsSideAndMovesWithItsPane)
{
    standin::Browser browser;
    g_browser = &browser;
    WebBrowserHost::SetControlFactory(&MakeStandInBrowser);
    {
        SplitFixture f;
        {
            CQVFormatRecord record;  // as a saved file type hands it out
            record.CopyFrom(f.format.GetRecord());
            record.WebDiv = CQVSplitterWnd::QV_WEB_RIGHT;
            f.format.AssignRecord(record);
        }
        EXPECT_EQ(WebState(f.splitter, 33309), std::make_pair(true, false));
        EXPECT_EQ(WebState(f.splitter, 33310), std::make_pair(false, false));

        f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        ASSERT_EQ(f.splitter.GetPaneCount(), 2);
        EXPECT_TRUE(f.splitter.HasRightColumn());
        EXPECT_TRUE(ShowsPreview(f.splitter, 2));
        EXPECT_FALSE(ShowsPreview(f.splitter, 0));
        EXPECT_EQ(browser.navigations.size(), 1u);
        EXPECT_EQ(WebState(f.splitter, 33309), std::make_pair(true, true));
        EXPECT_EQ(WebState(f.splitter, 33310).first, true);
        EXPECT_EQ(WebState(f.splitter, 33311).first, false);
        EXPECT_EQ(WebState(f.splitter, 33316), std::make_pair(true, true));
        EXPECT_EQ(WebState(f.splitter, 33315), std::make_pair(true, false));
        f.Picture(L"web-preview-right.bmp");

        // Back once the control says so; the refresh shows the page again.
        browser.FireCommandState(2, true);
        EXPECT_EQ(WebState(f.splitter, 33311).first, true);
        f.Command(CQVSplitterWnd::QV_ID_WEB_REFRESH);
        EXPECT_EQ(browser.navigations.size(), 2u);

        // A reload finished on the loader's thread shows the page again.
        std::thread loader([&] { f.document.NotifyLoadProgress(QV_LOADPROGRESS_COMPLETE, nullptr); });
        loader.join();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_EQ(browser.navigations.size(), 3u);

        // To the top: the preview's pane moves above the text.
        f.Command(CQVSplitterWnd::QV_ID_WEB_TOP);
        ASSERT_EQ(f.splitter.GetPaneCount(), 2);
        EXPECT_TRUE(f.splitter.HasBottomRow());
        EXPECT_TRUE(ShowsPreview(f.splitter, 0));
        EXPECT_FALSE(ShowsPreview(f.splitter, 1));
        EXPECT_EQ(WebState(f.splitter, 33313), std::make_pair(true, true));

        // Off again: one pane, no preview.
        f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        EXPECT_EQ(f.splitter.GetPaneCount(), 1);
        EXPECT_FALSE(ShowsPreview(f.splitter, 0));
        EXPECT_EQ(browser.sink, nullptr);

        // In four panes the sides are greyed.
        f.Command(CQVSplitterWnd::QV_ID_SPLIT_ROWS);
        f.Command(CQVSplitterWnd::QV_ID_SPLIT_COLUMNS);
        EXPECT_EQ(WebState(f.splitter, 33313), std::make_pair(false, false));
    }
    WebBrowserHost::SetControlFactory(nullptr);
    g_browser = nullptr;
}

// A side command on two panes of the user's own turns them only together with a preview on that
// side; where no preview can be shown they stay as they were.
TEST(CQVSplitterWndTest, SideCommandOnTwoPlainPanesShowsThePreviewThere)
{
    standin::Browser browser;
    WebBrowserHost::SetControlFactory(&MakeStandInBrowser);
    for (standin::Browser* engine : {&browser, static_cast<standin::Browser*>(nullptr)}) {
        SCOPED_TRACE(engine ? "with a browser" : "without one");
        g_browser = engine;
        SplitFixture f;
        {
            CQVFormatRecord record;  // as a saved file type hands it out
            record.CopyFrom(f.format.GetRecord());
            record.WebDiv = CQVSplitterWnd::QV_WEB_HERE;
            f.format.AssignRecord(record);
        }
        BoxAnswerer boxes;
        f.Command(CQVSplitterWnd::QV_ID_SPLIT_COLUMNS);
        ASSERT_EQ(f.splitter.GetPaneCount(), 2);
        const CQVEditorDocView* right = f.splitter.GetPane(2);
        BoxOverUndrawnWindow undrawn(f.splitter.m_hWnd);
        f.Command(CQVSplitterWnd::QV_ID_WEB_TOP);
        ASSERT_EQ(f.splitter.GetPaneCount(), 2);
        if (engine) {
            EXPECT_TRUE(f.splitter.HasBottomRow());
            EXPECT_TRUE(ShowsPreview(f.splitter, 0));
            EXPECT_FALSE(ShowsPreview(f.splitter, 1));
            EXPECT_TRUE(boxes.Seen().empty());
            f.Picture(L"web-preview-top-from-columns.bmp");
        } else {
            EXPECT_TRUE(f.splitter.HasRightColumn());
            EXPECT_FALSE(f.splitter.HasBottomRow());
            EXPECT_EQ(f.splitter.GetPane(2), right);
            EXPECT_FALSE(ShowsPreview(f.splitter, 0));
            EXPECT_EQ(boxes.Seen().size(), 1u);
            EXPECT_EQ(undrawn.Count(), 0);
            // The side of the command that failed is not kept: once the system can show pages,
            // the preview goes where it went before (here, over the active pane).
            standin::Browser later;
            g_browser = &later;
            f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
            EXPECT_EQ(f.splitter.GetPaneCount(), 2);
            EXPECT_TRUE(f.splitter.HasRightColumn());
            EXPECT_FALSE(f.splitter.HasBottomRow());
            EXPECT_TRUE(ShowsPreview(f.splitter, 0) || ShowsPreview(f.splitter, 2));
            f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        }
    }
    WebBrowserHost::SetControlFactory(nullptr);
    g_browser = nullptr;
}

// The preview's commands are greyed while no browser control can be made, except to take a
// preview away; a preview shown stays removable.
TEST(CQVSplitterWndTest, WebPreviewIsGreyedWhereNoBrowserCanBeMade)
{
    standin::Browser browser;
    WebBrowserHost::SetControlFactory(&MakeStandInBrowser);
    g_createFailure = E_FAIL;
    const UINT sides[] = {33313, 33314, 33315, 33316};
    const struct {
        standin::Browser* engine;
        bool offered;
    } cases[] = {{&browser, true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine ? "with a browser" : "without one");
        g_browser = c.engine;
        SplitFixture f;
        EXPECT_EQ(WebState(f.splitter, 33309), std::make_pair(c.offered, false));
        for (UINT side : sides)
            EXPECT_EQ(WebState(f.splitter, side).first, c.offered) << side;
    }
    {
        g_browser = &browser;
        SplitFixture f;
        f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        ASSERT_TRUE(f.splitter.GetPreviewPane());
        g_browser = nullptr;
        EXPECT_EQ(WebState(f.splitter, 33309), std::make_pair(true, true));
        f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        EXPECT_FALSE(f.splitter.GetPreviewPane());
    }
    g_createFailure = REGDB_E_CLASSNOTREG;
    WebBrowserHost::SetControlFactory(nullptr);

    // The system's own control: offered exactly where it can be made.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    IUnknown* control = nullptr;
    const HRESULT made = WebBrowserHost::CreateSystemControl(&control);
    if (control)
        control->Release();
    HRESULT reason = S_OK;
    EXPECT_EQ(WebBrowserHost::IsAvailable(&reason), SUCCEEDED(made)) << std::hex << made;
    if (FAILED(made)) {
        EXPECT_TRUE(FAILED(reason));
    }
    OleUninitialize();
}

// Where the system cannot show HTML the user is told so, and the panes stay as they were; a
// control that cannot be made for another reason (memory, a policy) is told as that reason.
TEST(CQVSplitterWndTest, WebPreviewThatCannotBeShownIsToldAndSplitsNothing)
{
    g_browser = nullptr;
    WebBrowserHost::SetControlFactory(&MakeStandInBrowser);
    const struct {
        HRESULT failure;
        const wchar_t* told;
        const wchar_t* notTold;
    } cases[] = {
        {REGDB_E_CLASSNOTREG, L"HTML を表示するブラウザー部品がありません", L"開けませんでした"},
        {E_OUTOFMEMORY, L"ブラウザー部品を開けませんでした", L"ブラウザー部品がありません"},
        {E_ACCESSDENIED, L"ブラウザー部品を開けませんでした", L"ブラウザー部品がありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.failure);
        g_createFailure = c.failure;
        SplitFixture f;
        {
            CQVFormatRecord record;  // as a saved file type hands it out
            record.CopyFrom(f.format.GetRecord());
            record.WebDiv = CQVSplitterWnd::QV_WEB_BOTTOM;
            f.format.AssignRecord(record);
        }
        BoxAnswerer boxes;
        f.Command(CQVSplitterWnd::QV_ID_WEB_PREVIEW);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_NE(boxes.Seen()[0].text.find(c.told), std::wstring::npos);
        EXPECT_EQ(boxes.Seen()[0].text.find(c.notTold), std::wstring::npos);
        EXPECT_EQ(f.splitter.GetPaneCount(), 1);
        EXPECT_FALSE(ShowsPreview(f.splitter, 0));
        // Where no control can be made the command is greyed; it still tells why when it comes
        // all the same (a key, a macro).
        EXPECT_EQ(WebState(f.splitter, 33309), std::make_pair(false, false));
    }
    g_createFailure = REGDB_E_CLASSNOTREG;
    WebBrowserHost::SetControlFactory(nullptr);
}
