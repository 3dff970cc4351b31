// The system caret of a hidden window: its size in insert and overwrite mode, where it and the
// IME composition window go, when it disappears out of view, and its colour bitmap.
#include <gtest/gtest.h>

#include <imm.h>

#include "settings/FormatColors.h"
#include "tests/editing/CursorTestDoubles.h"

namespace {

// A hidden top-level window of this thread to own the caret.
class CaretWindow {
public:
    CaretWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VemoCursorTestWindow";
        // The result is not checked: the class stays registered for the process, so a second
        // CaretWindow fails here and still creates its window from the first registration.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~CaretWindow()
    {
        // The system caret belongs to the thread's message queue, not to this object, so it is
        // removed while its window still exists and cannot linger into the next test.
        DestroyCaret();
        DestroyWindow(hwnd);
    }
    CaretWindow(const CaretWindow&) = delete;
    CaretWindow& operator=(const CaretWindow&) = delete;

    HWND hwnd = nullptr;
};

// The caret's rectangle as the system reports it for this thread; empty without a caret.
RECT CaretRect(HWND window)
{
    GUITHREADINFO info = {};
    // GetGUIThreadInfo fails unless cbSize holds the structure's size.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || info.hwndCaret != window)
        return RECT{};
    return info.rcCaret;
}

// Lines of 16, 2 and 4 characters: the first is wider than the ten visible columns used below, and
// the second is short enough for a box caret to pass its end.
const std::wstring kText = L"0123456789abcdef\nab\nlast";

}  // namespace

// One fixture runs all the cases in order, so each starts in the mode the previous one left:
// insert, overwrite, then insert again. The caret is 2 pixels wide in insert mode and a full
// character cell, 8 pixels, in overwrite mode.
TEST(CQVCursorCaret, WidthTellsInsertFromOverwrite)
{
    CaretWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    CursorFixture f(kText, 0);
    f.view.window = window.hwnd;
    f.Place(1, 1);
    const struct {
        const char* what;
        const char* keys;
        int width;
        const char* events;
    } cases[] = {
        {"insert", "", 2, ""},
        {"Insert switches to overwrite", "Ins", 8, "insert"},
        {"and back", "Ins", 2, "insert"},
    };
    f.cursor.ResetCaret();
    for (const auto& c : cases) {
        ASSERT_TRUE(f.Press(c.keys)) << c.what;
        EXPECT_TRUE(f.cursor.IsCaretShown()) << c.what;
        const RECT r = CaretRect(window.hwnd);
        EXPECT_EQ(r.right - r.left, c.width) << c.what;
        EXPECT_EQ(r.bottom - r.top, f.layout.area.GetLineHeight() - 1) << c.what;
        // Any count other than one event turns into the empty string, so each Ins case passes only
        // with a single "insert" event.
        EXPECT_EQ(f.recorder.events.size() == 1 ? f.recorder.events[0] : "", c.events) << c.what;
    }

    // Without a caret the mode changes silently; the next caret has the new width.
    f.cursor.RemoveCaret();
    // The last Ins press left its event in the recorder; it must go so that the emptiness check
    // below sees only what SetInsertMode adds.
    f.recorder.events.clear();
    EXPECT_TRUE(f.cursor.SetInsertMode(false));
    EXPECT_TRUE(f.cursor.IsOverwrite());
    EXPECT_TRUE(f.recorder.events.empty());
    f.cursor.ResetCaret();
    const RECT r = CaretRect(window.hwnd);
    EXPECT_EQ(r.right - r.left, f.layout.area.GetCharWidth());
}

TEST(CQVCursorCaret, PlaceFollowsThePositionAndLeavesTheVisibleArea)
{
    CaretWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    const struct {
        const char* what;
        int firstColumn, topLine, visibleColumns, visibleRows;
        int line, column;
        const char* keys;
        bool shown;
        int x, y;  // caret position in the client area
    } cases[] = {
        {"second line", 0, 0, 10, 3, 1, 2, "", true, 40 + 16 + 1, 20 + 17},
        {"scrolled right and down", 4, 1, 10, 3, 2, 4, "", true, 40 + 0 + 1, 20 + 17},
        {"one column right of the last visible one", 0, 0, 10, 3, 0, 10, "", true, 40 + 80 + 1, 20},
        {"one more column hides it", 0, 0, 10, 3, 0, 11, "", false, 0, 0},
        {"moving there removes a shown caret", 0, 0, 10, 3, 0, 10, "Right", false, 0, 0},
        {"left of the first visible column", 4, 0, 10, 3, 0, 3, "", false, 0, 0},
        {"above the top row", 0, 1, 10, 3, 0, 0, "", false, 0, 0},
        {"below the last visible row", 0, 0, 10, 2, 2, 0, "", false, 0, 0},
        {"a box caret in virtual space stands at its x", 0, 0, 10, 3, 1, 2, "SA+Right SA+Right SA+Right", true,
         40 + 40 + 1, 20 + 17},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case keeps the scroll position and the box selection from
        // reaching the next one; only the window is shared.
        CursorFixture f(kText, 0);
        f.view.window = window.hwnd;
        f.view.firstColumn = c.firstColumn;
        f.view.topLine = c.topLine;
        f.view.visibleColumns = c.visibleColumns;
        f.view.visibleRows = c.visibleRows;
        f.Place(c.line, c.column);
        f.cursor.ResetCaret();
        // The keys come after ResetCaret, so the "Right" case starts with a caret shown at column
        // 10 and proves that moving to column 11 takes it away.
        ASSERT_TRUE(f.Press(c.keys)) << c.what;
        EXPECT_EQ(f.cursor.IsCaretShown(), c.shown) << c.what;
        if (!c.shown) {
            // CaretRect gives an all-zero rectangle when the window has no caret, while a caret
            // shown at these positions has a right edge beyond 40.
            EXPECT_EQ(CaretRect(window.hwnd).right, 0) << c.what << ": the system caret is gone";
            continue;
        }
        POINT p = {};
        GetCaretPos(&p);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
        // The composition window sits one pixel right of the caret, in the view's font.
        HIMC imc = ImmGetContext(window.hwnd);
        if (!imc)
            continue;  // a thread without an input method has no composition window to place
        COMPOSITIONFORM form = {};
        LOGFONTW font = {};
        EXPECT_TRUE(ImmGetCompositionWindow(imc, &form)) << c.what;
        EXPECT_TRUE(ImmGetCompositionFontW(imc, &font)) << c.what;
        ImmReleaseContext(window.hwnd, imc);
        EXPECT_EQ(form.dwStyle, DWORD(CFS_POINT)) << c.what;
        EXPECT_EQ(form.ptCurrentPos.x, c.x + 1) << c.what;
        EXPECT_EQ(form.ptCurrentPos.y, c.y) << c.what;
        EXPECT_EQ(font.lfHeight, f.layout.area.GetLogFont(0).lfHeight) << c.what;
        EXPECT_STREQ(font.lfFaceName, f.layout.area.GetLogFont(0).lfFaceName) << c.what;
    }
}

// The system draws a caret by XOR with the screen, so the bitmap must hold background XOR item
// colour. With IME off, item 43's blue on white gives FF FF FF ^ 00 00 FF = FF FF 00; with IME on,
// item 42's red gives 00 FF FF.
TEST(CQVCursorCaret, ColourBitmapOfTheImeState)
{
    CursorFixture f(kText, 0);
    CQVFormat& format = f.layout.format;
    format.SetBackColor(0, RGB(0xFF, 0xFF, 0xFF));
    format.SetTextColor(42, RGB(0xFF, 0x00, 0x00));
    format.SetTextColor(43, RGB(0x00, 0x00, 0xFF));
    const struct {
        const char* what;
        uint32_t flags42, flags43;
        bool imeOpen;
        bool bitmap;
        COLORREF color;  // the caret inverts the background into the item's colour
    } cases[] = {
        {"IME off, colour on", QV_COLOR_SHOWN, QV_COLOR_SHOWN, false, true, RGB(0xFF, 0xFF, 0x00)},
        {"IME on, colour on", QV_COLOR_SHOWN, QV_COLOR_SHOWN, true, true, RGB(0x00, 0xFF, 0xFF)},
        {"IME off, colour off", QV_COLOR_SHOWN, 0, false, false, 0},
        {"IME on, colour off", 0, QV_COLOR_SHOWN, true, false, 0},
    };
    // The same cursor serves all cases, so the last two also check that switching an item's colour
    // off yields null although a bitmap of that size was made before.
    for (const auto& c : cases) {
        format.SetColorFlags(42, c.flags42);
        format.SetColorFlags(43, c.flags43);
        HBITMAP bitmap = f.cursor.GetCaretBitmap(2, 16, c.imeOpen);
        ASSERT_EQ(bitmap != nullptr, c.bitmap) << c.what;
        if (!bitmap)
            continue;
        BITMAP info = {};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 2) << c.what;
        EXPECT_EQ(info.bmHeight, 16) << c.what;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Pixel 1, 15 is the bottom right corner of the 2 by 16 bitmap, so the fill has to reach
        // the far edge.
        EXPECT_EQ(GetPixel(dc, 1, 15), c.color) << c.what;
        // The bitmap must leave the DC before DeleteDC. It stays with the cursor, which has to
        // hand out the same handle on the next call, so the test does not delete it.
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(f.cursor.GetCaretBitmap(2, 16, c.imeOpen), bitmap) << c.what << ": made once";
    }
}
