// The search bar in its frame: a band of the rebar that the View menu hides and shows, the
// shortcut to the box, typing into it finding in the active document, Enter going on, the
// view's selection coming into the box, and the option commands reaching the frame's condition.
#include <gtest/gtest.h>
#include <windows.h>

#include "FrameTestSupport.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchBarIds.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorDocView.h"

namespace {

void TypeInto(HWND edit, const std::wstring& text)
{
    for (wchar_t c : text) {
        SendMessageW(edit, WM_CHAR, c, 1);
        PumpMessages();
    }
}

}  // namespace

TEST(SearchBarFrameTest, TheBarFindsInTheActiveDocument)
{
    InitTestAppModule();
    ScratchFolder folder;
    // The bar shown, as a first start shows it, whatever an earlier test saved.
    ForgetSavedBars();
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    HWND child = OpenWrittenFile(frame.get(), folder / L"a.txt", "alpha beta gamma beta\r\nbeta\r\n");
    ASSERT_TRUE(child);
    CQVEditorDocView* view = ChildFrameOf(child)->GetView();
    SetFocus(view->m_hWnd);
    PumpMessages();
    CQVSearchToolBar& bar = frame->GetSearchBar();
    ASSERT_TRUE(bar.m_hWnd);
    EXPECT_GE(SendMessageW(frame->GetReBar(), RB_IDTOINDEX, ID_SEARCH_BAR_REBAR_BAND, 0), 0);

    // The view's selection comes into the box.
    view->GetCursor().SetPosition(MakeTextPos(0, 0), false);
    view->GetCursor().MoveCaret(MakeTextPos(5, 0), true, true, false);
    PumpMessages();
    EXPECT_EQ(L"alpha", bar.GetBoxText());

    // The shortcut's command puts the focus into the box; typing there finds as one types.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_BAR_FOCUS, 0);
    ASSERT_EQ(bar.GetBoxEdit(), GetFocus());
    SendMessageW(bar.GetBoxEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    TypeInto(bar.GetBoxEdit(), L"bet");
    EXPECT_EQ(L"bet", bar.GetBoxText());
    EXPECT_EQ(6, view->GetCursor().GetAnchor().column);
    EXPECT_EQ(9, view->GetCursor().GetCaret().column);
    // Enter goes on to the next one, from the box's own key handling.
    TypeInto(bar.GetBoxEdit(), L"a\r");
    EXPECT_EQ(17, view->GetCursor().GetAnchor().column);
    EXPECT_EQ(0, view->GetCursor().GetCaret().line);
    TypeInto(bar.GetBoxEdit(), L"\r");
    EXPECT_EQ(1, view->GetCursor().GetCaret().line);
    EXPECT_EQ(L"beta", bar.GetBoxText());

    // The option commands reach the frame's condition, and show its state.
    CQVFindCondition before;
    frame->GetFindCondition(before);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_BAR_MATCH_CASE, 0);
    CQVFindCondition after;
    frame->GetFindCondition(after);
    EXPECT_NE(before.MatchCase, after.MatchCase);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_BAR_MATCH_CASE, 0);
    DialogScript::Picture(frame.hwnd(), L"search-bar-frame.png");

    // The View menu's command hides and shows the band.
    const auto shown = [&] { return (GetWindowLongW(bar.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_TRUE(shown());
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SEARCHBAR, 0);
    EXPECT_FALSE(shown());
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SEARCHBAR, 0);
    EXPECT_TRUE(shown());
}

// On a first start the bar shares its row with the tool bar: in a window as narrow as 886 pixels
// its box still shows room enough to read what is typed.
TEST(SearchBarFrameTest, TheBoxKeepsAUsableWidthInANarrowFirstWindow)
{
    InitTestAppModule();
    ForgetSavedBars();
    ScopedFrame<> frame;
    for (int width : {886, 1050}) {
        SCOPED_TRACE(width);
        SetWindowPos(frame.hwnd(), nullptr, 10, 10, width, 600, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        PumpMessages();
        HWND box = frame->GetSearchBar().GetBox();
        ASSERT_TRUE(box);
        // The part of the box the rebar shows.
        RECT boxRect{}, rebar{};
        GetWindowRect(box, &boxRect);
        GetWindowRect(frame->GetReBar(), &rebar);
        IntersectRect(&boxRect, &boxRect, &rebar);
        int band = static_cast<int>(SendMessageW(frame->GetReBar(), RB_IDTOINDEX, ID_SEARCH_BAR_REBAR_BAND, 0));
        RECT bandRect{};
        ASSERT_TRUE(SendMessageW(frame->GetReBar(), RB_GETRECT, band, reinterpret_cast<LPARAM>(&bandRect)));
        MapWindowPoints(frame->GetReBar(), nullptr, reinterpret_cast<POINT*>(&bandRect), 2);
        IntersectRect(&boxRect, &boxRect, &bandRect);
        EXPECT_GE(boxRect.right - boxRect.left, 150);
    }
}
