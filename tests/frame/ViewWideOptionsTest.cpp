// Options the frame applies to all of its views at once: the layout options after the options
// dialog (search results included), the scroll-bar marker and hover toggles with their menu
// states, and the preview beside a view's scroll bar, which goes with the document it shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "layout/CQVDocumentArea.h"
#include "resources/FrameCommandIds.h"
#include "search/IQVFolderFindHost.h"
#include "platform/WebBrowserHost.h"
#include "settings/CQVSettings.h"
#include "tests/support/WebBrowserStandIn.h"
#include "view/CQVEditorGrepView.h"
#include "view/CQVEditorQuickView.h"

namespace {

constexpr int kMarkers = 0x20000;
constexpr int kHover = 0x40000;

// A frame with two documents, the first split in two panes, and a result view of a search of the
// open documents; the options as they were come back afterwards.
class ViewWideOptionsTest : public ::testing::Test {
protected:
    AppModuleReady module;
    CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    ScopedFrame<CRecordingFrame> frame;
    CQVEditorGrepView* result = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(frame->NewDocument());
        ASSERT_TRUE(frame->NewDocument());
        CChildFrame* first = ChildFrameOf(frame->GetTabWindows().front());
        ASSERT_NE(first, nullptr);
        first->GetSplitter().ToggleRows();
        CQVFindCondition condition;
        frame->GetFindCondition(condition);
        condition.Text = L"x";
        condition.Folder = kQVTargetAllDocuments;
        frame->StartGrep(condition);
        PumpMessages();
        ASSERT_FALSE(frame->GetGrepEditorViews().empty());
        result = frame->GetGrepEditorViews().back();
    }
    void TearDown() override { CQVSettings::GetInstance()->SetOptions(saved); }

    std::vector<CQVEditorView*> DocumentViews()
    {
        std::vector<CQVEditorView*> views;
        for (HWND tab : frame->GetTabWindows()) {
            CQVSplitterWnd& splitter = ChildFrameOf(tab)->GetSplitter();
            for (int slot = 0; slot < 4; ++slot)
                if (CQVEditorView* view = splitter.GetPane(slot); view && view->m_hWnd)
                    views.push_back(view);
        }
        return views;
    }
    UINT MenuState(UINT command)
    {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, command, L"x");
        SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        const UINT state = GetMenuState(popup, command, MF_BYCOMMAND);
        DestroyMenu(popup);
        return state;
    }
};

}  // namespace

TEST_F(ViewWideOptionsTest, LayoutOptionsReachEveryViewSearchResultsIncluded)
{
    ASSERT_EQ(DocumentViews().size(), 3u);
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) {
        o.margin = (9 << 16) | 7;
        o.rulerHeight = 24;
    });
    const LONG rulerFont = DocumentViews().front()->GetArea()->GetLogFont(CQVDocumentArea::kRulerFont).lfHeight;
    frame->RefreshAllViews();
    std::vector<CQVEditorView*> views = DocumentViews();
    views.push_back(result);
    for (CQVEditorView* view : views) {
        EXPECT_EQ(view->GetTopMargin(), 7);
        EXPECT_EQ(view->GetLeftMargin(), 9);
        // The ruler's letters follow its height.
        EXPECT_NE(view->GetArea()->GetLogFont(CQVDocumentArea::kRulerFont).lfHeight, rulerFont);
    }
}

TEST_F(ViewWideOptionsTest, TheMarkerAndHoverTogglesChangeEveryDocumentViewAndTheirMenuStates)
{
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.generalFlag |= kMarkers | kHover; });
    frame->RefreshAllViews();
    const bool resultMarkers = result->GetVScrollBar().IsEnabled();
    EXPECT_EQ(MenuState(ID_VIEW_SCROLLBAR_MARKERS) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(MenuState(ID_VIEW_HOVER_PREVIEW) & (MF_CHECKED | MF_GRAYED), static_cast<UINT>(MF_CHECKED));

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_HOVER_PREVIEW, 0);
    for (CQVEditorView* view : DocumentViews())
        EXPECT_FALSE(view->IsHoverPreviewOn());
    EXPECT_TRUE(result->IsHoverPreviewOn());  // search results keep theirs
    EXPECT_EQ(MenuState(ID_VIEW_HOVER_PREVIEW) & MF_CHECKED, 0u);

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SCROLLBAR_MARKERS, 0);
    for (CQVEditorView* view : DocumentViews())
        EXPECT_FALSE(view->GetVScrollBar().IsEnabled());
    EXPECT_EQ(result->GetVScrollBar().IsEnabled(), resultMarkers);
    EXPECT_EQ(CQVSettings::GetInstance()->GetOptions().generalFlag & kMarkers, 0);
    // Without the markers there is no hover: its command is greyed.
    EXPECT_EQ(MenuState(ID_VIEW_SCROLLBAR_MARKERS) & MF_CHECKED, 0u);
    EXPECT_EQ(MenuState(ID_VIEW_HOVER_PREVIEW) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SCROLLBAR_MARKERS, 0);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_HOVER_PREVIEW, 0);
    for (CQVEditorView* view : DocumentViews()) {
        EXPECT_TRUE(view->GetVScrollBar().IsEnabled());
        EXPECT_TRUE(view->IsHoverPreviewOn());
    }
}

namespace {

standin::Browser* g_pageBrowser = nullptr;

// What a user sees of a preview once every message posted to the frame's thread is handled (a
// late leave of a scroll bar among them): shown, not fading out, fully opaque and whole inside
// the work area of its screen. Empty when so, else what is wrong.
std::string PreviewSeen(const CQVEditorQuickView& quick)
{
    const HWND preview = quick.m_hWnd;
    if (!PumpUntil([] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0; }, 10000))
        return "messages still coming";
    if (quick.GetFadeDirection() == CQVEditorQuickView::QV_FADE_OUT)
        return "fading out";
    if (!IsWindowVisible(preview))
        return "hidden";
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(preview, nullptr, &alpha, &flags))
        return "no layered attributes";
    if ((flags & LWA_ALPHA) && alpha != 255)
        return "alpha " + std::to_string(alpha);
    RECT place{};
    GetWindowRect(preview, &place);
    MONITORINFO monitor{sizeof monitor};
    if (!GetMonitorInfoW(MonitorFromWindow(preview, MONITOR_DEFAULTTONULL), &monitor))
        return "on no screen";
    RECT inside{};
    IntersectRect(&inside, &place, &monitor.rcWork);
    if (IsRectEmpty(&place) || !EqualRect(&inside, &place))
        return "outside the work area: " + std::to_string(place.left) + "," + std::to_string(place.top) + "," +
               std::to_string(place.right) + "," + std::to_string(place.bottom);
    return "";
}

HRESULT MakePageBrowser(IUnknown** control)
{
    *control = static_cast<IWebBrowser2*>(g_pageBrowser);
    g_pageBrowser->AddRef();
    return S_OK;
}

}  // namespace

// A view whose page preview is open has no marker bar; when the page closes the bar comes back
// as the switch stands then, whichever way it was switched meanwhile.
TEST_F(ViewWideOptionsTest, AViewLeavingItsPagePreviewTakesTheMarkerSwitchAsItStandsThen)
{
    standin::Browser browser;
    g_pageBrowser = &browser;
    WebBrowserHost::SetControlFactory(&MakePageBrowser);
    const struct {
        const char* what;
        bool before;
    } cases[] = {{"switched off while the page was shown", true}, {"switched on while the page was shown", false}};
    for (const auto& c : cases) {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            o.generalFlag = c.before ? (o.generalFlag | kMarkers) : (o.generalFlag & ~kMarkers);
        });
        frame->ApplyViewSwitches();
        CQVEditorView* view = DocumentViews().back();
        ASSERT_EQ(view->GetVScrollBar().IsEnabled(), c.before) << c.what;
        ASSERT_TRUE(view->ShowHtmlPreview(true)) << c.what;
        EXPECT_FALSE(view->GetVScrollBar().IsEnabled()) << c.what;
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SCROLLBAR_MARKERS, 0);
        PumpMessages();
        EXPECT_FALSE(view->GetVScrollBar().IsEnabled()) << c.what << ": no bar beside the page";
        view->ShowHtmlPreview(false);
        const bool checked = (MenuState(ID_VIEW_SCROLLBAR_MARKERS) & MF_CHECKED) != 0;
        EXPECT_EQ(checked, !c.before) << c.what;
        EXPECT_EQ(view->GetVScrollBar().IsEnabled(), checked) << c.what << ": the bar as the menu shows";
    }
    WebBrowserHost::SetControlFactory(nullptr);
    g_pageBrowser = nullptr;
}

TEST_F(ViewWideOptionsTest, HoveringAScrollBarPreviewsTheLineAndTheClosingDocumentTakesItDown)
{
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.generalFlag |= kMarkers | kHover; });
    frame->RefreshAllViews();
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\tpreview text\r\n";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vemo-hover-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const HWND tab = OpenWrittenFile(frame.get(), path, text);
    ASSERT_NE(tab, nullptr);
    CQVEditorView* view = ChildFrameOf(tab)->GetView();
    PumpMessages();

    RECT rect{};
    GetWindowRect(view->m_hWnd, &rect);
    SetCursorPos(rect.right - 3, (rect.top + rect.bottom) / 2);
    PostMessageW(view->m_hWnd, WM_QV_SCROLLBAR_HOVER, 150, 0);
    PumpUntil([&] { return frame->GetQuickView() && frame->GetQuickView()->GetAlpha() == 255; }, 3000);
    CQVEditorQuickView* quick = frame->GetQuickView();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->GetShownDocument(), view->GetDocument());
    EXPECT_TRUE(IsWindowVisible(quick->m_hWnd));
    RECT place{};
    GetWindowRect(quick->m_hWnd, &place);
    EXPECT_EQ(place.left, rect.left + (rect.right - rect.left) / 2);
    EXPECT_LE(quick->GetTopLine(), 150);
    if (!FrameShotsFolder().empty())
        SaveFrameShot(frame.hwnd(), L"quick-view.bmp");
    // A line it shows is edited: the preview shows the new text where the old one was.
    const int32_t shownTop = quick->GetTopLine();
    const std::wstring edited = L"EDITED ";
    CQVCmdInsert typed(MakeTextPos(0, shownTop + 2), edited.c_str(), static_cast<int32_t>(edited.size()));
    ASSERT_TRUE(view->GetDocument()->ExecuteCommand(&typed, false));
    PumpMessages();
    EXPECT_EQ(quick->GetTopLine(), shownTop);
    if (!FrameShotsFolder().empty())
        SaveFrameShot(frame.hwnd(), L"quick-view-edited.bmp");

    // The pointer leaves: the preview fades out and lets the document go.
    PostMessageW(view->m_hWnd, WM_QV_SCROLLBAR_HOVER, static_cast<WPARAM>(-1), 0);
    PumpUntil([&] { return !IsWindowVisible(quick->m_hWnd); }, 3000);
    EXPECT_FALSE(IsWindowVisible(quick->m_hWnd));
    EXPECT_EQ(quick->GetShownDocument(), nullptr);

    // Shown again, then its document's window closes: the preview goes at once.
    PostMessageW(view->m_hWnd, WM_QV_SCROLLBAR_HOVER, 10, 0);
    PumpUntil([&] { return IsWindowVisible(quick->m_hWnd) != FALSE; }, 3000);
    ASSERT_EQ(quick->GetShownDocument(), view->GetDocument());
    SendMessageW(tab, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(quick->GetShownDocument(), nullptr);
    EXPECT_FALSE(IsWindowVisible(quick->m_hWnd));
    DeleteFileW(path.c_str());
}

// Marks set in the view while its preview shows (a searched text, the word at the caret, the
// caret's line) reach the preview at once, with no move of the pointer; the preview shown over a
// search result's lines and over a document's tab is looked at in the screenshots.
TEST_F(ViewWideOptionsTest, MarksSetInTheViewReachItsPreviewWithoutAPointerMove)
{
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.generalFlag |= kMarkers | kHover; });
    frame->RefreshAllViews();
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + (i % 7 ? "\tpreview text\r\n" : "\tapple in the preview\r\n");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vemo-marks-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const HWND tab = OpenWrittenFile(frame.get(), path, text);
    ASSERT_NE(tab, nullptr);
    CQVEditorView* view = ChildFrameOf(tab)->GetView();
    PumpMessages();
    RECT rect{};
    GetWindowRect(view->m_hWnd, &rect);
    SetCursorPos(rect.right - 3, (rect.top + rect.bottom) / 2);
    PostMessageW(view->m_hWnd, WM_QV_SCROLLBAR_HOVER, 150, 0);
    PumpUntil([&] { return frame->GetQuickView() && frame->GetQuickView()->GetAlpha() == 255; }, 3000);
    CQVEditorQuickView* quick = frame->GetQuickView();
    ASSERT_NE(quick, nullptr);
    ASSERT_EQ(quick->GetShownDocument(), view->GetDocument());
    EXPECT_EQ(PreviewSeen(*quick), "") << "over the document's bar";

    const struct {
        const char* what;
        std::function<void()> mark;
        std::wstring searched;  // what the preview's highlight is afterwards
    } steps[] = {
        {"a searched text", [&] { view->HighlightText(L"apple"); }, L"apple"},
        {"another searched text", [&] { view->HighlightText(L"preview"); }, L"preview"},
        {"the searched text taken away", [&] { view->ClearHighlight(); }, L""},
    };
    for (const auto& step : steps) {
        UpdateWindow(quick->m_hWnd);
        ASSERT_FALSE(GetUpdateRect(quick->m_hWnd, nullptr, FALSE)) << step.what;
        step.mark();
        EXPECT_EQ(quick->GetHighlightCondition().Text, step.searched) << step.what;
        EXPECT_TRUE(GetUpdateRect(quick->m_hWnd, nullptr, FALSE)) << step.what << ": the preview is not drawn again";
    }
    // The caret moves to another line: the word there marks the preview, which leaves the
    // caret's line unmarked as its view does.
    UpdateWindow(quick->m_hWnd);
    view->GetCursor().SetPosition(MakeTextPos(2, 7), false);
    view->UpdateAutoMarker();
    EXPECT_EQ(quick->GetAutoCondition().Text, view->GetAutoCondition().Text);
    EXPECT_EQ(quick->GetMarksCaret().line, 7);

    view->HighlightText(L"apple");
    PumpMessages();
    if (!FrameShotsFolder().empty())
        SaveFrameShot(frame.hwnd(), L"quick-view-over-tab.bmp");
    // Over the search result's lines: the result view's own document in the preview.
    GetWindowRect(result->m_hWnd, &rect);
    if (rect.bottom - rect.top > 60) {
        SetCursorPos(rect.right - 3, (rect.top + rect.bottom) / 2);
        frame->ShowQuickView(result, result->GetDocument(), 0);
        PumpUntil([&] { return quick->GetAlpha() == 255; }, 3000);
        EXPECT_EQ(quick->GetShownDocument(), result->GetDocument());
        // The pointer's leave of the document's bar arrives late: the preview beside the result stays.
        PostMessageW(view->m_hWnd, WM_QV_SCROLLBAR_HOVER, static_cast<WPARAM>(-1), 0);
        EXPECT_EQ(PreviewSeen(*quick), "") << "over the result's lines";
        EXPECT_EQ(quick->GetShownDocument(), result->GetDocument());
        if (!FrameShotsFolder().empty())
            SaveFrameShot(frame.hwnd(), L"quick-view-over-result.bmp");
    }
    frame->ShowQuickView(nullptr, nullptr, 0);
    PumpUntil([&] { return !IsWindowVisible(quick->m_hWnd); }, 3000);
    SendMessageW(tab, WM_CLOSE, 0, 0);
    PumpMessages();
    DeleteFileW(path.c_str());
}

namespace {

UINT MenuStateOf(HWND frame, UINT command)
{
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, command, L"x");
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    const UINT state = GetMenuState(popup, command, MF_BYCOMMAND);
    DestroyMenu(popup);
    return state;
}

}  // namespace

// The two switches are the program's: clicked in one main window, they change the views of every
// main window, each on its own thread, and every window's check shows what its views do.
TEST(ViewWideSwitchesTest, ASwitchClickedInOneWindowChangesTheViewsOfEveryWindowAsItsCheckShows)
{
    AppModuleReady module;
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.generalFlag |= kMarkers | kHover; });
    {
        ScopedFrame<CRecordingFrame> a;
        FrameThread b;
        ASSERT_TRUE(a->NewDocument());
        bool made = false;
        b.Run([&] { made = b.Frame()->NewDocument(); });
        ASSERT_TRUE(made);
        struct Row {
            UINT command;
            bool (*state)(CQVEditorView&);
        };
        const Row rows[] = {
            {ID_VIEW_HOVER_PREVIEW, [](CQVEditorView& v) { return v.IsHoverPreviewOn(); }},
            {ID_VIEW_SCROLLBAR_MARKERS, [](CQVEditorView& v) { return v.GetVScrollBar().IsEnabled(); }},
        };
        // Each frame's check and views, read on the frame's own thread.
        auto expectAgree = [&](CMainFrame* frame, const Row& row, const std::string& where) {
            const bool checked = (MenuStateOf(frame->m_hWnd, row.command) & MF_CHECKED) != 0;
            const std::vector<CQVEditorView*> views = frame->GetDocumentViews();
            EXPECT_FALSE(views.empty()) << where;
            for (CQVEditorView* view : views)
                EXPECT_EQ(row.state(*view), checked) << where;
        };
        for (const Row& row : rows) {
            bool lastChecked = (MenuStateOf(a.hwnd(), row.command) & MF_CHECKED) != 0;
            for (HWND clicked : {a.hwnd(), b.Window(), b.Window(), a.hwnd()}) {
                const std::string name = clicked == a.hwnd() ? "A" : "B";
                if (clicked == a.hwnd())
                    SendMessageW(clicked, WM_COMMAND, row.command, 0);
                else
                    b.Run([&] { SendMessageW(clicked, WM_COMMAND, row.command, 0); });
                // The other frame takes the switch up in its own turn: after what was posted to it.
                PumpMessages();
                const std::string where = "command " + std::to_string(row.command) + " clicked in " + name;
                expectAgree(a.get(), row, where + ", seen in A");
                b.Run([&] { expectAgree(b.Frame(), row, where + ", seen in B"); });
                const bool checked = (MenuStateOf(a.hwnd(), row.command) & MF_CHECKED) != 0;
                EXPECT_NE(checked, lastChecked) << where << ": the click flipped the switch";
                lastChecked = checked;
            }
        }
    }
    CQVSettings::GetInstance()->SetOptions(saved);
}
