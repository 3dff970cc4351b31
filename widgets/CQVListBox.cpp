// CQVListBox: row drawing, the erase that leaves the rows alone, and Enter.
#include "widgets/CQVListBox.h"
#include <algorithm>
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include "widgets/OwnerDrawMeasure.h"

// Draws the rows of a subclassed list box and paints the background that no row covers. The
// reflected WM_DRAWITEM reaches DrawItem, which fetches its text through GetLineText;
// WM_ERASEBKGND relies on GetUncoveredArea instead. In a single-column list the two divide the
// client area between them, so a row must fill its whole rectangle: the erase leaves that part
// untouched. Releasing Enter becomes a synchronous notification to the parent.
BOOL CQVListBox::SubclassWindow(HWND list)
{
    if (!WindowImplRoot::SubclassWindow(list))
        return FALSE;
    ModifyStyleEx(0, WS_EX_COMPOSITED);
    return TRUE;
}

LRESULT CQVListBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CQVListBox::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    item->itemHeight = DefaultOwnerDrawHeight(*item);
    return TRUE;
}

void CQVListBox::DrawItem(const DRAWITEMSTRUCT& item)
{
    // An empty list that has the focus asks for item -1; there is no text to draw.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = item.hDC;
    const bool columns = (GetStyle() & LBS_MULTICOLUMN) != 0;
    RECT rect = item.rcItem;
    // Keeps the last pixel column free for the dotted separator drawn below.
    if (columns)
        --rect.right;
    FillSolidRect(dc, rect, RGB(255, 255, 255));
    if (item.itemState & ODS_SELECTED)
        DrawSelectionBackground(dc, rect);
    if (columns) {
        LOGBRUSH brush{BS_SOLID, RGB(192, 192, 192), 0};
        // One unit of line, then two of gap.
        const DWORD dots[2] = {1, 2};
        HPEN pen = ::ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &brush, 2, dots);
        GdiSelect selected(dc, pen, true);
        ::MoveToEx(dc, rect.right, rect.top, nullptr);
        ::LineTo(dc, rect.right, rect.bottom);
    }
    const std::wstring text = GetLineText(static_cast<int>(item.itemID));
    RECT words = rect;
    words.left += 2;
    words.top += 2;
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, RGB(0, 0, 0));
    // A TAB in a caption is a gap, not a box.
    ::DrawTextW(dc, text.c_str(), -1, &words, DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

std::wstring CQVListBox::GetLineText(int index) const
{
    const LRESULT length = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length <= 0)
        return std::wstring();
    // One more character for the terminator that LB_GETTEXT writes; the resize below drops it, and
    // LB_ERR gives an empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? std::min(static_cast<size_t>(got), static_cast<size_t>(length)) : 0);
    return text;
}

RECT CQVListBox::GetUncoveredArea() const
{
    RECT client{};
    GetClientRect(&client);
    const int count = static_cast<int>(SendMessage(LB_GETCOUNT));
    // With several columns the last item's bottom does not tell what is free, so the whole client
    // area counts as uncovered.
    if (count <= 0 || (GetStyle() & LBS_MULTICOLUMN))
        return client;
    RECT last{};
    if (SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last)) == LB_ERR)
        return client;
    // A client height of 100 with the last row ending at 60 leaves 60 to 100.
    client.top = last.bottom > client.top ? last.bottom : client.top;
    if (client.top >= client.bottom)
        return RECT{};
    return client;
}

LRESULT CQVListBox::OnEraseBackground(UINT, WPARAM dc, LPARAM, BOOL&)
{
    // Only where no row is drawn, so that the rows do not flash white.
    const RECT area = GetUncoveredArea();
    if (area.bottom > area.top && area.right > area.left)
        FillSolidRect(reinterpret_cast<HDC>(dc), area, RGB(255, 255, 255));
    return 0;
}

LRESULT CQVListBox::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    // The list box still gets the key after this.
    handled = FALSE;
    if (key == VK_RETURN) {
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), QV_TVN_RUN};
        ::SendMessageW(GetParent(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    return 0;
}
