// Font sizes, fills, rebars, menu queries and item-ID lists.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include "base/WindowHelpers.h"

namespace {

// A 24-bit top-down bitmap to paint on and read back.
class Canvas {
public:
    // Uses 32 bits per pixel, so a row has no padding at its end and At can find a pixel as y
    // times width plus x.
    Canvas(int width, int height) : m_width(width)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, so y counts downwards as it does in
        // the drawing calls.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        // m_bits points into memory that belongs to the bitmap. It is valid only as long as the
        // bitmap exists and must not be freed separately.
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        // The old bitmap goes back first, because a bitmap that is still selected into a device
        // context cannot be deleted.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    COLORREF At(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch. Reading the memory directly without this
        // could show the pixels from before the last call.
        GdiFlush();
        DWORD p = m_bits[y * m_width + x];
        // Memory holds red in bits 16 to 23 and blue in the lowest byte, while a COLORREF has them
        // the other way round. Pure red is 0x00FF0000 here and 0x000000FF as a COLORREF.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    DWORD* m_bits = nullptr;
};

// A null caption makes a separator. The caller owns the menu and has to destroy it or attach it to
// another one.
HMENU MenuOf(const std::vector<const wchar_t*>& captions, UINT firstId)
{
    HMENU menu = CreatePopupMenu();
    UINT id = firstId;
    for (const wchar_t* caption : captions) {
        if (caption)
            AppendMenuW(menu, MF_STRING, id, caption);
        else
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        // Counts on for separators too, so an item's number is always firstId plus its position.
        ++id;
    }
    return menu;
}

}  // namespace

TEST(FontSizes, PointsAndHeightsAtTheScreenResolution)
{
    HDC screen = GetDC(nullptr);
    int resolution = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(resolution, 0);
    for (LONG height : {-16L, 16L, -13L, -1L, 0L, -200L}) {
        // Only the size of the height counts, not its sign. At 96 dots per inch 16 gives 12
        // points, and 13 gives 9.75, rounded to 10.
        int expected = static_cast<int>((std::abs(height) * 72.0) / resolution + 0.5);
        EXPECT_EQ(FontHeightToPoints(height), expected) << height;
    }
    for (int points : {9, 10, 12, 72}) {
        // A null device context stands for the screen. The result is negative, which asks GDI for
        // the character height rather than the cell height.
        EXPECT_EQ(PointToFontHeight(points, nullptr), -MulDiv(points, resolution, 72));
        // Rounding must not shift the size on the way back: at 96 dots per inch 10 points become
        // -13, which is 9.75 points and rounds to 10 again.
        EXPECT_EQ(FontHeightToPoints(PointToFontHeight(points, nullptr)), points);
    }
}

TEST(Fills, HighlightRoundAndAlpha)
{
    struct Case {
        COLORREF highlight, window;
        bool strong;
        COLORREF expected;
    } blends[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), true, RGB(153, 153, 153)},
        {RGB(0, 0, 0), RGB(255, 255, 255), false, RGB(178, 178, 178)},
        {RGB(255, 255, 255), RGB(0, 0, 0), true, RGB(102, 102, 102)},   // truncated toward zero
        {RGB(51, 153, 255), RGB(255, 255, 255), true, RGB(173, 214, 255)},
    };
    // The strong blend takes 40 percent of the highlight and 60 of the window colour, the weak one
    // 30 and 70. Black on white gives 153, and 178.5 cut to 178. In the last row red is 255 minus
    // 0.4 times 204, which is 173.4 and becomes 173.
    for (const Case& c : blends)
        EXPECT_EQ(BlendHighlightColour(c.highlight, c.window, c.strong), c.expected);

    Canvas canvas(40, 40);
    RECT box{2, 2, 38, 38};
    DrawHighlightRect(canvas.dc(), box, true, false);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(canvas.At(2, 20), highlight);   // the frame
    EXPECT_EQ(canvas.At(20, 20), BlendHighlightColour(highlight, GetSysColor(COLOR_WINDOW), true));
    DrawHighlightRect(canvas.dc(), box, false, true);   // with the check mark: draws without failing

    FillRoundRect(canvas.dc(), box, RGB(10, 200, 30));
    EXPECT_EQ(canvas.At(20, 20), RGB(10, 200, 30));
    // The middle of the top edge, well away from the rounded corners, where the frame would not
    // reach the box's own edge.
    EXPECT_EQ(canvas.At(20, 2), GetSysColor(COLOR_BTNSHADOW));

    RECT all{0, 0, 40, 40};
    // Blending mixes with what is already there, so the canvas has to be white again before the
    // expected values hold.
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // At 128 of 255 about half of the white remains. Red stays at 255, and green falls to 255
    // times 127/255, that is 127; the check allows 1 for rounding.
    ASSERT_TRUE(AlphaFillRect(canvas.dc(), RECT{0, 0, 20, 20}, RGB(255, 0, 0), 128));
    COLORREF blended = canvas.At(10, 10);
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_NEAR(GetGValue(blended), 127, 1);
    EXPECT_EQ(canvas.At(30, 30), RGB(255, 255, 255));   // outside the rectangle
    ASSERT_TRUE(AlphaFillRect(canvas.dc(), RECT{20, 20, 40, 40}, RGB(0, 0, 255), 255));
    EXPECT_EQ(canvas.At(30, 30), RGB(0, 0, 255));
}

TEST(Menus, CaptionsSearchesAndSeparators)
{
    HMENU menu = MenuOf({L"開く(&O)...", L"名前を付けて保存(&A)...", L"&Print && Go", L"閉じる"}, 100);
    struct Case {
        UINT item;
        UINT flags;
        const wchar_t* text;
    } captions[] = {
        {100, MF_BYCOMMAND, L"開く"},
        {1, MF_BYPOSITION, L"名前を付けて保存"},
        {102, MF_BYCOMMAND, L"Print  Go"},
        {3, MF_BYPOSITION, L"閉じる"},
        {999, MF_BYCOMMAND, L""},
    };
    // The access key in brackets and the dots at the end are removed, and so are all ampersands,
    // also the doubled pair. That is why "Print  Go" has two blanks. An unknown command gives an
    // empty text.
    for (const Case& c : captions)
        EXPECT_EQ(GetMenuCommandText(menu, c.item, c.flags), c.text) << c.item;

    // Finds part of a caption and returns the command number, not the position. For no match or a
    // null text it returns -1.
    EXPECT_EQ(FindMenuItemByText(menu, L"保存"), 101);
    EXPECT_EQ(FindMenuItemByText(menu, L"print"), -1);   // case matters
    EXPECT_EQ(FindMenuItemByText(menu, nullptr), -1);

    HMENU inner = MenuOf({L"深い"}, 500);
    HMENU middle = CreatePopupMenu();
    AppendMenuW(middle, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"中");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(middle), L"外");
    // The command sits two levels down, so the search has to go into submenus of submenus.
    EXPECT_TRUE(MenuContainsCommand(menu, 500));
    EXPECT_TRUE(MenuContainsCommand(menu, 102));
    EXPECT_FALSE(MenuContainsCommand(menu, 501));
    // Destroys the attached submenus as well, so they need no call of their own.
    DestroyMenu(menu);

    // Separators: leading and trailing stay, runs shrink to one.
    HMENU separated = MenuOf({nullptr, L"a", nullptr, nullptr, nullptr, L"b", nullptr, nullptr}, 1);
    RemoveDoubleSeparators(separated);
    std::wstring shape;
    // GetMenuItemID gives 0 for a separator. The items were numbered from 1, so none of them can
    // be mistaken for one.
    for (int i = 0; i < GetMenuItemCount(separated); ++i)
        shape += GetMenuItemID(separated, i) == 0 ? L'-' : L'x';
    EXPECT_EQ(shape, L"-x-x-");
    DestroyMenu(separated);
}

TEST(ReBar, BandSizedFromTheToolbarButtons)
{
    // Registers the rebar and toolbar window classes; creating either window depends on it.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&init);
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    HWND rebar = CreateReBar(parent);
    ASSERT_NE(rebar, nullptr);
    EXPECT_EQ(GetDlgCtrlID(rebar), 0xE800);

    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                   WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN | TBSTYLE_FLAT,
                                   0, 0, 200, 24, rebar, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(toolbar, nullptr);
    // Has to come before the buttons are added, because the toolbar uses this size to tell which
    // version of the structure it is given.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i].iBitmap = I_IMAGENONE;
        buttons[i].idCommand = 100 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    // The real button sizes depend on the system's font and theme, so the expected widths are
    // measured rather than written down.
    RECT first{}, last{};
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&last));

    ASSERT_TRUE(InsertReBarBand(rebar, toolbar, 7, RBBS_GRIPPERALWAYS, 0));
    EXPECT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 1);
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    // Only the fields named here are filled in by the query; the others keep their zeros.
    band.fMask = RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_STYLE | RBBIM_CHILD;
    ASSERT_TRUE(SendMessageW(rebar, RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&band)));
    EXPECT_EQ(band.wID, 7u);
    EXPECT_EQ(band.hwndChild, toolbar);
    // This style was not passed to InsertReBarBand, so the function has to add it to the caller's
    // styles itself.
    EXPECT_TRUE(band.fStyle & RBBS_FIXEDBMP);
    EXPECT_TRUE(band.fStyle & RBBS_GRIPPERALWAYS);
    // The band may shrink until just the first button is left, and its ideal width ends at the
    // right edge of the last one.
    EXPECT_EQ(band.cxMinChild, static_cast<UINT>(first.right));
    EXPECT_EQ(band.cxIdeal, static_cast<UINT>(last.right));
    DestroyWindow(parent);
}

TEST(FindLastIdListItem, WalksToTheLastItem)
{
    // Three items of 4, 6 and 3 bytes, then the terminating zero size.
    alignas(4) BYTE bytes[4 + 6 + 3 + 2] = {};
    // Each item starts with a 16-bit size that includes the size field itself. Setting the low
    // byte is enough for these small values. The items lie at offsets 0, 4 and 10, and the
    // terminating zero at 13.
    bytes[0] = 4;
    bytes[4] = 6;
    bytes[10] = 3;
    auto list = reinterpret_cast<LPITEMIDLIST>(bytes);
    // The result is the last real item, not the terminator behind it.
    EXPECT_EQ(reinterpret_cast<BYTE*>(FindLastIdListItem(list)), bytes + 10);

    alignas(4) BYTE empty[2] = {};
    auto none = reinterpret_cast<LPITEMIDLIST>(empty);
    // With no items at all, the list itself comes back, pointing at the terminator. A caller
    // therefore has to check the size before reading an item there.
    EXPECT_EQ(FindLastIdListItem(none), none);
    EXPECT_EQ(FindLastIdListItem(nullptr), nullptr);
}
