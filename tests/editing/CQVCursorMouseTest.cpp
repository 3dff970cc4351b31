// Mouse selection in the cursor: presses in the margin of wrapped lines, boxes started on wide
// characters, presses inside a selection, and clicks on links.
#include <gtest/gtest.h>

#include "core/CQVSettings.h"
#include "tests/editing/CursorTestDoubles.h"

namespace {

// The client point of a cell boundary on a row counted from the top (cells of 8 x 17 pixels).
POINT At(const CursorFixture& f, int row, int column)
{
    return POINT{f.view.origin.x + 1 + column * 8, f.view.origin.y + row * 17 + 8};
}

std::string Selection(const CQVCursor& c, bool box = false)
{
    return PosText(c.GetAnchor(), box) + "-" + PosText(c.GetCaret(), box);
}

// The option that makes a click select the link under it, on or off for the scope.
class ClickSelectsLinks {
public:
    explicit ClickSelectsLinks(bool on) : m_saved(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::windowFlag))
    {
        CQVSettings::GetInstance()->ChangeOptions([on](CQVOptionSet& o) {
            o.windowFlag = on ? o.windowFlag | 0x100 : o.windowFlag & ~0x100;
        });
    }
    ~ClickSelectsLinks()
    {
        CQVSettings::GetInstance()->ChangeOptions([this](CQVOptionSet& o) { o.windowFlag = m_saved; });
    }
    ClickSelectsLinks(const ClickSelectsLinks&) = delete;
    ClickSelectsLinks& operator=(const ClickSelectsLinks&) = delete;

private:
    int m_saved;
};

}  // namespace

TEST(CQVCursorMouse, AMarginPressSelectsOneDisplayRow)
{
    // Wrapped at 10 cells: rows "0123456789", "abcdefghij", then "klm" and the second line.
    CursorFixture f(L"0123456789abcdefghijklm\nnext", 10);
    const struct {
        int row;
        const char* selection;
    } cases[] = {
        {0, "0/0/0-0/1/0"},
        {1, "0/1/0-0/2/0"},  // to the start of the line's third row
        {2, "0/2/0-1/0/0"},  // to the next line
        {3, "1/0/0-1/0/4"},  // the last row: to the document's end
    };
    for (const auto& c : cases) {
        ASSERT_EQ(f.cursor.MouseDown(0, POINT{0, At(f, c.row, 0).y}), 1);
        EXPECT_EQ(Selection(f.cursor, true), c.selection) << c.row;
        f.cursor.MouseUp(POINT{0, At(f, c.row, 0).y}, false);
    }
    // Shift with a press in the margin extends by whole rows.
    f.Place(0, 3);
    f.cursor.MouseDown(MK_SHIFT, POINT{0, At(f, 2, 0).y});
    EXPECT_EQ(Selection(f.cursor), "0:3-1:0");
    EXPECT_EQ(f.cursor.GetSelState(), QV_SELSTATE_LINE);
}

TEST(CQVCursorMouse, AnAltPressOnAWideCharactersRightHalfStartsTheBoxAtItsLeftEdge)
{
    CursorFixture f(L"ab\x3042" L"cd\nabcdef", 0);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    f.cursor.MouseDown(0, At(f, 0, 3));
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(f.cursor.GetSelMode(), QV_SELMODE_BOX);
    EXPECT_EQ(f.cursor.GetAnchor().x, 2);
    f.cursor.MouseDrag(At(f, 1, 5));
    EXPECT_EQ(Selection(f.cursor, true), "0/0/2-1/0/5");
}

TEST(CQVCursorMouse, APressInsideTheSelectionArmsADragAndAReleaseCollapsesIt)
{
    CursorFixture f(L"one two three\nfour five", 0);
    f.cursor.MoveCaret(MakeTextPos(2, 0), false, true, false);
    f.cursor.MoveCaret(MakeTextPos(3, 1), true, true, false);
    f.cursor.MouseDown(0, At(f, 0, 6));
    f.cursor.MouseDrag(At(f, 1, 7));
    EXPECT_EQ(Selection(f.cursor), "0:2-1:3");  // the selection waits for the drag of its text
    f.cursor.MouseUp(At(f, 0, 6), false);
    EXPECT_EQ(Selection(f.cursor), "0:6-0:6");
    // Right of a line's end inside a selection of several lines counts as inside.
    f.cursor.MoveCaret(MakeTextPos(2, 0), false, true, false);
    f.cursor.MoveCaret(MakeTextPos(3, 1), true, true, false);
    EXPECT_TRUE(f.cursor.IsInStreamSelection(At(f, 0, 30)));
    EXPECT_FALSE(f.cursor.IsInStreamSelection(At(f, 1, 6)));
}

TEST(CQVCursorMouse, AClickOnALinkSelectsItWhenTheOptionAsks)
{
    const struct {
        bool option;
        bool right;
        const char* selection;
    } cases[] = {
        {true, false, "0:4-0:23"},
        {false, false, "0:9-0:9"},
        {true, true, "0:9-0:9"},  // a right click never does
    };
    for (const auto& c : cases) {
        CursorFixture f(L"see http://example.com/ now", 0);
        ClickSelectsLinks option(c.option);
        f.cursor.MouseDown(0, At(f, 0, 9));
        f.cursor.MouseUp(At(f, 0, 9), c.right);
        EXPECT_EQ(Selection(f.cursor), c.selection) << c.option << c.right;
    }
}
