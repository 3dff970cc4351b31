// Middle-button auto-scroll in a real editor view with real input: a middle click opens the anchor
// at the pointer, the view scrolls while the pointer stays below it, and a key ends it without
// reaching the text.
#include <gtest/gtest.h>

#include <string>

#include "chrome/CMouseAnchorWnd.h"
#include "tests/support/SaveBitmap.h"
#include "tests/view/ViewWindow.h"

namespace {

void PumpViewFor(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

HWND ShownAnchor()
{
    HWND anchor = FindWindowW(L"VemoMouseAnchor", nullptr);
    return anchor && IsWindowVisible(anchor) ? anchor : nullptr;
}

TEST(AnchorScrollView, MiddleClickScrollsTheViewUntilAKey)
{
    EnableAnchorScrolling();
    WindowedView w(400, 300);
    std::wstring text;
    for (int i = 0; i < 300; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    w.layout.SetText(text);
    SetWindowPos(w.view.m_hWnd, HWND_TOP, 100, 100, 400, 300, SWP_SHOWWINDOW);
    SetForegroundWindow(w.view.m_hWnd);
    SetFocus(w.view.m_hWnd);
    PumpViewFor(50);
    w.view.ScrollBy(0, -1000);  // the text begins at the top
    PumpViewFor(20);

    SetCursorPos(300, 250);
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    SendInput(2, click, sizeof(INPUT));
    PumpViewFor(60);
    HWND anchor = ShownAnchor();
    ASSERT_NE(anchor, nullptr);
    RECT r;
    GetWindowRect(anchor, &r);
    EXPECT_EQ(r.left + 16, 300);
    EXPECT_EQ(r.top + 16, 250);
    SaveWindowPicture(w.view.m_hWnd, L"anchor-in-view.bmp");

    // 40 pixels below the anchor: 4 rows every tick.
    const int top = w.view.GetScrollPosition(SB_VERT);
    SetCursorPos(300, 250 + 16 + 40);
    PumpViewFor(300);
    const int moved = w.view.GetScrollPosition(SB_VERT) - top;
    EXPECT_GE(moved, 4);
    EXPECT_EQ(moved % 4, 0);
    EXPECT_EQ(ShownAnchor(), anchor);

    INPUT key[2]{};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = 'A';
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    PumpViewFor(120);
    EXPECT_FALSE(IsWindow(anchor));
    EXPECT_EQ(std::wstring(w.layout.document.GetLineText(0)), L"line 0\n");
    // Scrolling stopped with it.
    const int after = w.view.GetScrollPosition(SB_VERT);
    PumpViewFor(120);
    EXPECT_EQ(w.view.GetScrollPosition(SB_VERT), after);
}

}  // namespace
