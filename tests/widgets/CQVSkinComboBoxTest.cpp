// The skinned search box: the edit gives the delete button room while there is text, a click on
// the button asks the parent to clear the box, and the box is drawn over the rebar's picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "base/ProgramMessages.h"
#include "platform/ModuleInstance.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinComboBox.h"

namespace {

// The bar that holds the box: it keeps the delete-button notices it is posted.
struct ComboBar {
    // Host and bar share this procedure, but only the bar gets a pointer in its user data, so the
    // count relies on the notice reaching the bar, the combo's parent.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_QV_COMBO_DELETE_BUTTON)
            ++reinterpret_cast<ComboBar*>(GetWindowLongPtrW(h, GWLP_USERDATA))->deletes;
        return DefWindowProcW(h, m, w, l);
    }
    HWND host = nullptr;
    HWND bar = nullptr;
    CQVSkinComboBox combo;
    int deletes = 0;

    ComboBar()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"SkinComboTestBar";
        // Each ComboBar registers the class again. After the first time the call fails because the
        // name is taken, and the result is ignored since the class is still there for
        // CreateWindowExW.
        RegisterClassW(&wc);
        host = CreateWindowExW(0, L"SkinComboTestBar", L"", WS_POPUP | WS_VISIBLE, 40, 40, 320, 60, nullptr, nullptr,
                               wc.hInstance, nullptr);
        bar = CreateWindowExW(0, L"SkinComboTestBar", L"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 40, host, nullptr,
                              wc.hInstance, nullptr);
        // The pointer must be in place before a delete notice is dispatched, because Proc uses it
        // without a check.
        SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        combo.Create(bar, RECT{5, 5, 205, 205}, WS_VISIBLE | WS_VSCROLL, 34211);
        combo.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    // Destroying the host also destroys the bar and the combo's windows inside it. This happens
    // before the members go, so the combo object outlives its window.
    ~ComboBar() { DestroyWindow(host); }
    HWND Edit() { return combo.GetSkinEdit().m_hWnd; }
    int EditWidth()
    {
        RECT r{};
        GetWindowRect(Edit(), &r);
        return r.right - r.left;
    }
    // Dispatches until the queue is empty, so posted notices have arrived when it returns. There
    // is no TranslateMessage: the tests send WM_CHAR themselves.
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // The character goes straight to the edit, so the window needs no keyboard focus. VK_BACK
    // works here too, because its value 8 is also the backspace character.
    void Type(wchar_t c)
    {
        SendMessageW(Edit(), WM_CHAR, c, 1);
        Pump();
    }
    // The point is in the combo's client coordinates, as GetDeleteButtonRect gives them. Only the
    // press is sent, with no release.
    void ClickAt(POINT p) { combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    // The grey of the cross inside the button's room, in the box as it prints itself.
    int CrossPixels()
    {
        RECT client{};
        combo.GetClientRect(&client);
        DibCanvas canvas(client.right, client.bottom);
        combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        // The canvas is as large as the client area, so the button's rectangle indexes it without
        // an offset.
        const RECT button = combo.GetDeleteButtonRect();
        int grey = 0;
        // Only an exact match adds 1; a pixel of the cross blended with the background does not
        // count.
        for (int y = button.top; y < button.bottom; ++y)
            for (int x = button.left; x < button.right; ++x)
                grey += canvas.At(x, y) == RGB(96, 96, 96);
        return grey;
    }
};

TEST(CQVSkinComboBoxTest, TheDeleteButtonPictureIsAResourceOfTheProgram)
{
    CQVSkinImage cross;
    ASSERT_TRUE(cross.LoadResource(platform::ThisModule(), L"IDP_CMB_DELBTN", L"PNG"));
    EXPECT_EQ(cross.GetWidth(), 12);
    EXPECT_EQ(cross.GetHeight(), 12);
    EXPECT_TRUE(cross.HasAlpha());
    // The shift leaves only the alpha byte: the bottom left corner is fully transparent.
    EXPECT_EQ(cross.GetPixel(0, 11) >> 24, 0u);
}

TEST(CQVSkinComboBoxTest, TheEditMakesRoomForTheCrossWhileThereIsText)
{
    ComboBar b;
    ASSERT_NE(b.Edit(), nullptr);
    const int wide = b.EditWidth();
    EXPECT_FALSE(b.combo.IsDeleteButtonShown());
    b.Type(L'a');
    // 12 is the width of the cross picture. A second letter must not take the room again.
    EXPECT_EQ(b.EditWidth(), wide - 12);
    EXPECT_TRUE(b.combo.IsDeleteButtonShown());
    b.Type(L'b');
    EXPECT_EQ(b.EditWidth(), wide - 12);
    // The first backspace leaves "a", the second empties the box and gives the room back.
    b.Type(VK_BACK);
    b.Type(VK_BACK);
    EXPECT_EQ(b.EditWidth(), wide);
    EXPECT_FALSE(b.combo.IsDeleteButtonShown());
    // A text set from code does the same.
    SetWindowTextW(b.combo.m_hWnd, L"検索語");
    b.Pump();
    EXPECT_EQ(b.EditWidth(), wide - 12);
    SetWindowTextW(b.combo.m_hWnd, L"");
    b.Pump();
    EXPECT_EQ(b.EditWidth(), wide);
}

TEST(CQVSkinComboBoxTest, AClickOnTheCrossAsksTheBarToClearTheBoxOnce)
{
    ComboBar b;
    RECT button = b.combo.GetDeleteButtonRect();
    const POINT inButton{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // While the box is empty there is no cross: the click takes its usual way.
    b.ClickAt(inButton);
    b.Pump();
    EXPECT_EQ(b.deletes, 0);
    // The click on the empty box may have dropped the list, so it is closed before the state is
    // checked below.
    b.combo.SendMessage(CB_SHOWDROPDOWN, FALSE);
    b.Type(L'x');
    button = b.combo.GetDeleteButtonRect();
    b.ClickAt(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    // The notice is posted, so the count can change only once the queue is pumped.
    b.Pump();
    EXPECT_EQ(b.deletes, 1);
    EXPECT_FALSE(b.combo.SendMessage(CB_GETDROPPEDSTATE));
}

TEST(CQVSkinComboBoxTest, TheCrossIsDrawnWithAndWithoutTheRebarSkin)
{
    for (bool skinned : {false, true}) {
        // Declared before the ComboBar, so the skin is loaded when the box is created and is
        // released only after its window is gone.
        InstalledSkin installed(skinned ? L"WidgetsCombo" : L"WidgetsComboNone", "",
                                skinned ? std::map<std::wstring, std::string>{} :
                                          std::map<std::wstring, std::string>{{L"rebar.png", ""}});
        ASSERT_TRUE(installed.Loaded());
        ComboBar b;
        EXPECT_EQ(b.CrossPixels(), 0) << "empty box, skinned " << skinned;
        b.Type(L'x');
        EXPECT_GT(b.CrossPixels(), 3) << "skinned " << skinned;
        wchar_t folder[MAX_PATH] = {};
        // Pictures are saved only when the variable names a folder; otherwise the call returns 0.
        if (GetEnvironmentVariableW(L"VEMO_WIDGET_SHOTS", folder, MAX_PATH)) {
            RECT r{};
            GetWindowRect(b.host, &r);
            // This copies the screen itself, so the host has to be visible there.
            HBITMAP shot = CaptureScreen(r);
            SaveBitmap(shot, std::wstring(folder) + (skinned ? L"\\combo-skinned.bmp" : L"\\combo-native.bmp"));
            DeleteObject(shot);
        }
    }
}

}  // namespace
