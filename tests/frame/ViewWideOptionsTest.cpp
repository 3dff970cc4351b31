// Options the frame applies to all of its views at once: the layout options after the options
// dialog (search results included), the scroll-bar marker and hover toggles with their menu
// states, and the preview beside a view's scroll bar, which goes with the document it shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "layout/CQVDocumentArea.h"
#include "resources/FrameCommandIds.h"
#include "search/IQVFolderFindHost.h"
#include "settings/CQVSettings.h"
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
// main window, and every window's check shows what its views do.
TEST(ViewWideSwitchesTest, ASwitchClickedInOneWindowChangesTheViewsOfEveryWindowAsItsCheckShows)
{
    AppModuleReady module;
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.generalFlag |= kMarkers | kHover; });
    {
        ScopedFrame<CRecordingFrame> a;
        ScopedFrame<CRecordingFrame> b;
        ASSERT_TRUE(a->NewDocument());
        ASSERT_TRUE(b->NewDocument());
        struct Row {
            UINT command;
            bool (*state)(CQVEditorView&);
        };
        const Row rows[] = {
            {ID_VIEW_HOVER_PREVIEW, [](CQVEditorView& v) { return v.IsHoverPreviewOn(); }},
            {ID_VIEW_SCROLLBAR_MARKERS, [](CQVEditorView& v) { return v.GetVScrollBar().IsEnabled(); }},
        };
        for (const Row& row : rows) {
            for (HWND clicked : {a.hwnd(), b.hwnd(), b.hwnd(), a.hwnd()}) {
                SendMessageW(clicked, WM_COMMAND, row.command, 0);
                PumpMessages();
                for (CRecordingFrame* frame : {a.get(), b.get()}) {
                    const bool checked = (MenuStateOf(frame->m_hWnd, row.command) & MF_CHECKED) != 0;
                    for (CQVEditorView* view : frame->GetDocumentViews())
                        EXPECT_EQ(row.state(*view), checked)
                            << "command " << row.command << " clicked in " << (clicked == a.hwnd() ? "A" : "B")
                            << ", seen in " << (frame == a.get() ? "A" : "B");
                }
            }
        }
    }
    CQVSettings::GetInstance()->SetOptions(saved);
}
