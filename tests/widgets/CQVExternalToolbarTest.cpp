// The external tools' bar: one button per tool carrying its command, the sizes taken from the
// bar's font, a right click that asks the top-level window for its bar menu, and the images that
// go with whichever of window and object goes first.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "tests/support/ScratchFolder.h"
#include "widgets/CQVExternalToolbar.h"

namespace {

LRESULT CALLBACK ExternalBarTopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeExternalBarTop()
{
    WNDCLASSW type{};
    type.lpfnWndProc = ExternalBarTopProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"VemoExternalBarTestTop";
    RegisterClassW(&type);
    return CreateWindowExW(0, type.lpszClassName, L"top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
                           type.hInstance, nullptr);
}

TEST(CQVExternalToolbarTest, SizesFollowTheFont)
{
    const struct {
        int height;
        SIZE button, bitmap;
    } cases[] = {{20, {23, 27}, {16, 20}}, {-20, {23, 27}, {16, 20}}, {12, {23, 23}, {16, 16}}, {16, {23, 23}, {16, 16}}};
    for (const auto& c : cases) {
        const SIZE button = CQVExternalToolbar::ButtonSize(c.height), bitmap = CQVExternalToolbar::BitmapSize(c.height);
        EXPECT_EQ(button.cx, c.button.cx) << c.height;
        EXPECT_EQ(button.cy, c.button.cy) << c.height;
        EXPECT_EQ(bitmap.cx, c.bitmap.cx) << c.height;
        EXPECT_EQ(bitmap.cy, c.bitmap.cy) << c.height;
    }
}

TEST(CQVExternalToolbarTest, OneButtonPerToolAndARightClickAsksTheTopWindow)
{
    ScratchFolder folder;
    CQVToolList list(folder / L"Tool.ini");
    ASSERT_TRUE(list.Replace({CQVToolItem{L"a", L"%WinDir%\\notepad.exe", L"", L""}, CQVToolItem{L"b", L"C:\\none.exe", L"", L""}}));
    HWND top = MakeExternalBarTop();
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 60, top, nullptr, nullptr, nullptr);
    auto bar = std::make_unique<CQVExternalToolbar>(&list);
    ASSERT_TRUE(bar->Create(child));
    EXPECT_EQ(GetDlgCtrlID(bar->m_hWnd), 0xE800);
    ASSERT_EQ(SendMessageW(bar->m_hWnd, TB_BUTTONCOUNT, 0, 0), 2);
    TBBUTTON button{};
    SendMessageW(bar->m_hWnd, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(button.idCommand, static_cast<int>(CQVToolList::kFirstToolCommand + 1));
    EXPECT_EQ(button.iBitmap, 1);

    // A larger font gives larger buttons at the next fill.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    SendMessageW(bar->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    bar->Refill();
    EXPECT_EQ(SendMessageW(bar->m_hWnd, TB_BUTTONCOUNT, 0, 0), 2) << "filled again, not added to";
    const DWORD size = static_cast<DWORD>(SendMessageW(bar->m_hWnd, TB_GETBUTTONSIZE, 0, 0));
    EXPECT_EQ(HIWORD(size), 27);

    SendMessageW(bar->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, top, WM_QV_TOOLBAR_RCLICK, WM_QV_TOOLBAR_RCLICK, PM_REMOVE));

    // The object goes first: its images go with it; the window stays usable without them.
    HWND window = bar->m_hWnd;
    bar.reset();
    EXPECT_FALSE(SendMessageW(window, TB_GETIMAGELIST, 0, 0));
    DestroyWindow(top);
    DeleteObject(font);
}

}  // namespace
