// The mouse at the cursor, driven by button and move messages sent to a hidden window that plays
// the view's part: presses, double and triple presses, drags by character, word, margin row and
// box, the press inside the selection that arms a drag, and the release.
#include <gtest/gtest.h>

#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"
#include "tests/editing/EditTestDoubles.h"
#include "text/CQVText.h"

namespace {

// The view's forwarding: a press goes to MouseDown, a double-click is a press with Ctrl (a word),
// a move with the button held to MouseDrag, the release to MouseUp.
LRESULT CALLBACK MouseViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* cursor = reinterpret_cast<CQVCursor*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (cursor) {
        switch (message) {
        case WM_LBUTTONDOWN:
            cursor->MouseDown(static_cast<UINT>(wParam), pt);
            return 0;
        case WM_LBUTTONDBLCLK:
            cursor->MouseDown(static_cast<UINT>(wParam) | MK_CONTROL, pt);
            return 0;
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON)
                cursor->MouseDrag(pt);
            return 0;
        case WM_LBUTTONUP:
            cursor->MouseUp(pt, false);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A hidden window of this thread whose mouse messages reach the fixture's cursor.
class MouseFixture : public EditFixture {
public:
    HWND hwnd = nullptr;

    explicit MouseFixture(const std::wstring& marked, int wrapColumn = 0) : EditFixture(marked, wrapColumn)
    {
        hwnd = MakeHiddenWindow(L"VemoMouseTestView", MouseViewProc, CS_DBLCLKS);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&cursor));
    }
    ~MouseFixture() { DestroyWindow(hwnd); }

    // The client point inside display cell x of visible row r (r counts from the top row; the
    // margin for x -1).
    POINT Cell(int x, int row) const
    {
        const int w = const_cast<TestLayout&>(layout).area.GetCharWidth();
        const int pitch = const_cast<TestLayout&>(layout).area.GetPitch();
        const int px = x < 0 ? view.origin.x - 10 : view.origin.x + 1 + x * w + 1;
        return POINT{px, view.origin.y + row * pitch + pitch / 2};
    }

    // Tokens separated by blanks: "down:x,r" (with "+S", "+C", "+A" after "down" for Shift, Ctrl,
    // Alt), "dbl:x,r", "move:x,r", "up:x,r"; a point may be given in pixels as "px:x,y" after the
    // verb ("move px:200,30").
    void Mouse(const std::wstring& script)
    {
        size_t at = 0;
        while (at < script.size()) {
            size_t end = script.find(L' ', at);
            if (end == std::wstring::npos)
                end = script.size();
            const std::wstring token = script.substr(at, end - at);
            at = end + 1;
            const size_t colon = token.find(L':');
            ASSERT_NE(colon, std::wstring::npos) << "bad token";
            std::wstring verb = token.substr(0, colon);
            std::wstring where = token.substr(colon + 1);
            bool pixels = false;
            if (where.rfind(L"px:", 0) == 0) {
                pixels = true;
                where = where.substr(3);
            }
            const int a = std::stoi(where);
            const int b = std::stoi(where.substr(where.find(L',') + 1));
            const POINT pt = pixels ? POINT{a, b} : Cell(a, b);
            const LPARAM lp = MAKELPARAM(pt.x, pt.y);
            WPARAM keys = MK_LBUTTON;
            bool alt = false;
            const size_t plus = verb.find(L'+');
            if (plus != std::wstring::npos) {
                const std::wstring mods = verb.substr(plus + 1);
                keys |= (mods.find(L'S') != std::wstring::npos ? MK_SHIFT : 0) |
                        (mods.find(L'C') != std::wstring::npos ? MK_CONTROL : 0);
                alt = mods.find(L'A') != std::wstring::npos;
                verb = verb.substr(0, plus);
            }
            // Alt is read from the keyboard state, as the cursor reads it.
            BYTE state[256] = {};
            GetKeyboardState(state);
            const BYTE oldMenu = state[VK_MENU];
            state[VK_MENU] = alt ? 0x80 : 0;
            SetKeyboardState(state);
            if (verb == L"down")
                SendMessageW(hwnd, WM_LBUTTONDOWN, keys, lp);
            else if (verb == L"dbl")
                SendMessageW(hwnd, WM_LBUTTONDBLCLK, keys, lp);
            else if (verb == L"move")
                SendMessageW(hwnd, WM_MOUSEMOVE, keys, lp);
            else if (verb == L"up")
                SendMessageW(hwnd, WM_LBUTTONUP, keys & ~MK_LBUTTON, lp);
            else
                ADD_FAILURE() << "bad verb";
            state[VK_MENU] = oldMenu;
            SetKeyboardState(state);
        }
    }

    // Marked(), or for a box its corners "box anchor-caret" by line/subRow/x.
    std::wstring Result()
    {
        if (cursor.GetSelMode() != QV_SELMODE_BOX)
            return Marked();
        const std::string s = "box " + PosText(cursor.GetAnchor(), true) + "-" + PosText(cursor.GetCaret(), true);
        return std::wstring(s.begin(), s.end());
    }
};

const wchar_t kMouseText[] = L"one two three\nfour five\nsix";

struct MouseCase {
    const char* what;
    const wchar_t* before;  // '|' caret, '^' anchor
    const wchar_t* mouse;   // MouseFixture::Mouse
    const wchar_t* after;   // MouseFixture::Result
    int32_t state;          // the selection state after
    int wrap = 0;
};

void RunMouseCases(const MouseCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const MouseCase& c = cases[i];
        MouseFixture f(c.before, c.wrap);
        ASSERT_NE(f.hwnd, nullptr);
        f.Mouse(c.mouse);
        EXPECT_EQ(f.Result(), c.after) << c.what;
        EXPECT_EQ(f.cursor.GetSelState(), c.state) << c.what;
        EXPECT_EQ(f.view.dragLoops, 0) << c.what;
    }
}

}  // namespace

TEST(CQVCursorMouse, PressesAndDragsSelectByCharacterWordAndRow)
{
    const MouseCase cases[] = {
        {"a press places the caret", L"|one two three\nfour five\nsix", L"down:5,0 up:5,0",
         L"one t|wo three\nfour five\nsix", QV_SELSTATE_NORMAL},
        {"a press right of a line's end takes its end", L"|one two three\nfour five\nsix", L"down:30,1 up:30,1",
         L"one two three\nfour five|\nsix", QV_SELSTATE_NORMAL},
        {"a press below the last line takes the last line", L"|one two three\nfour five\nsix", L"down:1,4 up:1,4",
         L"one two three\nfour five\ns|ix", QV_SELSTATE_NORMAL},
        {"Shift extends from the caret", L"one |two three\nfour five\nsix", L"down+S:2,1 up:2,1",
         L"one ^two three\nfo|ur five\nsix", QV_SELSTATE_NORMAL},
        {"a drag selects by character", L"|one two three\nfour five\nsix", L"down:4,0 move:6,1 move:9,1 up:9,1",
         L"one ^two three\nfour five|\nsix", QV_SELSTATE_NORMAL},
        {"a drag back over the anchor turns the selection", L"|one two three\nfour five\nsix",
         L"down:4,1 move:8,1 move:1,0 up:1,0", L"o|ne two three\nfour^ five\nsix", QV_SELSTATE_NORMAL},
        {"a double press selects the word", L"|one two three\nfour five\nsix", L"down:5,0 up:5,0 dbl:5,0 up:5,0",
         L"one ^two| three\nfour five\nsix", QV_SELSTATE_WORD},
        {"a third press collapses the word where it lands", L"|one two three\nfour five\nsix",
         L"down:5,0 up:5,0 dbl:5,0 up:5,0 down:5,0 up:5,0", L"one t|wo three\nfour five\nsix", QV_SELSTATE_NORMAL},
        {"Ctrl+press selects the word", L"|one two three\nfour five\nsix", L"down+C:1,1 up:1,1",
         L"one two three\n^four| five\nsix", QV_SELSTATE_WORD},
        {"a word drag right snaps to word ends", L"|one two three\nfour five\nsix", L"dbl:5,0 move:9,0 up:9,0",
         L"one ^two three|\nfour five\nsix", QV_SELSTATE_WORD},
        {"a word drag left keeps the word and snaps to word starts", L"|one two three\nfour five\nsix",
         L"dbl:5,0 move:1,0 up:1,0", L"|one two^ three\nfour five\nsix", QV_SELSTATE_WORD},
        {"a word drag back inside the selection stops at the word boundary", L"|one two three\nfour five\nsix",
         L"dbl:5,0 move:7,1 move:1,1 up:1,1", L"one ^two three\nfour| five\nsix", QV_SELSTATE_WORD},
        {"a margin press selects the row", L"|one two three\nfour five\nsix", L"down:-1,1 up:-1,1",
         L"one two three\n^four five\n|six", QV_SELSTATE_NORMAL},
        {"a margin drag down adds whole rows", L"|one two three\nfour five\nsix", L"down:-1,0 move:-1,1 up:-1,1",
         L"^one two three\nfour five\n|six", QV_SELSTATE_NORMAL},
        {"a margin drag up keeps the pressed row", L"|one two three\nfour five\nsix", L"down:-1,1 move:-1,0 up:-1,0",
         L"|one two three\nfour five\n^six", QV_SELSTATE_WORD},
        {"Shift+margin press extends to the row", L"one t|wo three\nfour five\nsix", L"down+S:-1,1 up:-1,1",
         L"one t^wo three\nfour five\n|six", QV_SELSTATE_LINE},
        {"a margin press beside a wrapped row selects that row", L"|0123456789abcdefghijKLM\nxy",
         L"down:-1,1 up:-1,1", L"0123456789^abcdefghij|KLM\nxy", QV_SELSTATE_NORMAL, 10},
        {"a margin press beside a line's last row ends at the next line", L"|0123456789abcde\nxy",
         L"down:-1,1 up:-1,1", L"0123456789^abcde\n|xy", QV_SELSTATE_NORMAL, 10},
        {"a drag past a wrapped row's end stays on that row", L"|0123456789abcdefghijKLM\nxy",
         L"down:2,0 move:30,1 up:30,1", L"01^23456789abcdefghij|KLM\nxy", QV_SELSTATE_NORMAL, 10},
    };
    RunMouseCases(cases, std::size(cases));
}

TEST(CQVCursorMouse, AltDragSelectsABox)
{
    const MouseCase cases[] = {
        {"Alt+drag opens a box, into virtual space", kMouseText, L"down+A:2,0 move:5,2 up:5,2", L"box 0/0/2-2/0/5",
         QV_SELSTATE_BOX},
        {"an Alt press alone arms an empty box", kMouseText, L"down+A:2,1 up:2,1", L"box 1/0/2-1/0/2",
         QV_SELSTATE_BOX_EMPTY},
        {"an Alt press on the right half of a wide character starts at its left edge", L"a\x3042\x3044\nxyz",
         L"down+A:2,0 move:4,1 up:4,1", L"box 0/0/1-1/0/4", QV_SELSTATE_BOX},
        {"the drag goes on right of the visible columns", kMouseText, L"down+A:2,0 move:45,1 up:45,1",
         L"box 0/0/2-1/0/45", QV_SELSTATE_BOX},
    };
    RunMouseCases(cases, std::size(cases));

    MouseFixture f(kMouseText);
    f.Mouse(L"down+A:1,0 move:3,1 up:3,1");
    CQVText text;
    f.cursor.GetSelectedText(&text);
    EXPECT_EQ(text.ToString(), L"ne\r\nou");
}

// Points above the text area reach the rows above the view, so a drag out of its top edge
// extends there while the view scrolls.
TEST(CQVCursorMouse, DragAboveTheViewReachesTheRowsAboveIt)
{
    MouseFixture f(L"|l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8");
    f.view.topLine = 3;
    f.Mouse(L"down:1,1 move:0,-2 up:0,-2");
    EXPECT_EQ(f.Marked(), L"l0\n|l1\nl2\nl3\nl^4\nl5\nl6\nl7\nl8");
    f.Mouse(L"down:1,4 move:0,-9 up:0,-9");
    EXPECT_EQ(PosText(f.cursor.GetCaret()), "0:0") << "beyond the rows reached, the first row reached";
}

// A press inside the selection arms a drag: a release collapses the selection where it was
// pressed, a move out of the system's drag rectangle starts the drag loop, a smaller one does not.
TEST(CQVCursorMouse, APressInsideTheSelectionArmsADrag)
{
    const int cx = GetSystemMetrics(SM_CXDRAG);
    const struct {
        const char* what;
        const wchar_t* before;
        int pressX, pressRow;   // the cell pressed
        int moveBy;             // pixels right of the press moved to before the release (0: none)
        const wchar_t* after;
        int loops;
    } cases[] = {
        {"a release without a move collapses at the point", L"one ^two three|\nfour", 9, 0, 0,
         L"one two t|hree\nfour", 0},
        {"a move inside the drag rectangle starts nothing", L"one ^two three|\nfour", 9, 0, cx / 2,
         L"one two t|hree\nfour", 0},
        {"a move out of it starts the drag; a cancelled drag is a click", L"one ^two three|\nfour", 9, 0, cx / 2 + 1,
         L"one two t|hree\nfour", 1},
        {"right of a line's end inside a multi-line selection is inside", L"on^e two three\nfour\nsi|x", 30, 1, 0,
         L"one two three\nfour|\nsix", 0},
    };
    auto at = [](POINT p) { return L"px:" + std::to_wstring(p.x) + L"," + std::to_wstring(p.y); };
    for (const auto& c : cases) {
        MouseFixture f(c.before);
        const POINT press = f.Cell(c.pressX, c.pressRow);
        f.Mouse(L"down:" + at(press));
        EXPECT_EQ(f.Marked(), c.before) << c.what << ": the press changes nothing";
        if (c.moveBy)
            f.Mouse(L"move:" + at(POINT{press.x + c.moveBy, press.y}));
        // The drag loop takes the release; without a drag it comes to the view where it was pressed.
        if (!f.view.dragLoops)
            f.Mouse(L"up:" + at(press));
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        EXPECT_EQ(f.view.dragLoops, c.loops) << c.what;
    }
}

// A click that leaves no selection selects the URL under it when the options ask for it; a
// right-click never does.
TEST(CQVCursorMouse, AClickOnALinkSelectsItWhenTheOptionsAskForIt)
{
    CQVSettings* settings = CQVSettings::GetInstance();
    const int saved = settings->GetOption(&CQVOptionSet::windowFlag);
    const struct {
        const char* what;
        int flag;
        bool right;
        const wchar_t* after;
    } cases[] = {
        {"off", 0, false, L"see ht|tp://a.jp/x now"},
        {"on", 0x100, false, L"see ^http://a.jp/x| now"},
        {"on, right button", 0x100, true, L"see ht|tp://a.jp/x now"},
    };
    for (const auto& c : cases) {
        settings->ChangeOptions([&](CQVOptionSet& o) { o.windowFlag = (saved & ~0x100) | c.flag; });
        MouseFixture f(L"|see http://a.jp/x now");
        const POINT pt = f.Cell(6, 0);
        f.cursor.MouseDown(0, pt);
        f.cursor.MouseUp(pt, c.right);
        EXPECT_EQ(f.Marked(), c.after) << c.what;
    }
    settings->ChangeOptions([&](CQVOptionSet& o) { o.windowFlag = saved; });
}
