// CQVColorListBox: the items, their drawing and the clicks on their parts.
#include "widgets/CQVColorListBox.h"
#include "base/WindowHelpers.h"
#include "platform/DrawSelectionBackground.h"

namespace {
RECT Shrunk(RECT rect, int by)
{
    ::InflateRect(&rect, -by, -by);
    return rect;
}
}  // namespace

// A square as high as the line, 3 pixels from its left edge. For a line {0, 0, 200, 20}, h is 20,
// the square is {3, 0, 23, 20}, and shrinking by 2 gives {5, 2, 21, 18}.
RECT CQVColorListBox::CheckBoxRect(const RECT& line)
{
    const LONG h = line.bottom - line.top;
    return Shrunk(RECT{line.left + 3, line.top, line.left + 3 + h, line.bottom}, 2);
}

// The left one of the two colour boxes. For the line {0, 0, 200, 20} the square {160, 0, 180, 20}
// shrinks to {163, 3, 177, 17}.
RECT CQVColorListBox::TextBoxRect(const RECT& line)
{
    const LONG h = line.bottom - line.top;
    return Shrunk(RECT{line.right - 2 * h, line.top, line.right - h, line.bottom}, 3);
}

// The right one of the two colour boxes. For the line {0, 0, 200, 20} the square {177, 0, 197, 20}
// shrinks to {180, 3, 194, 17}, which leaves 3 pixels between it and the text-colour box.
RECT CQVColorListBox::BackBoxRect(const RECT& line)
{
    const LONG h = line.bottom - line.top;
    return Shrunk(RECT{line.right - 3 - h, line.top, line.right - 3, line.bottom}, 3);
}

// Uses the same rectangles as DrawItem, so a change of the layout moves drawing and clicks
// together. A box the flags do not include is not hit: a point where it would be gives None.
CQVColorListBox::Part CQVColorListBox::HitPart(const RECT& line, POINT point, int32_t flags)
{
    RECT box = CheckBoxRect(line);
    if ((flags & QV_COLOR_ITEM_CHECK) && ::PtInRect(&box, point))
        return Part::Check;
    box = TextBoxRect(line);
    if ((flags & QV_COLOR_ITEM_TEXT) && ::PtInRect(&box, point))
        return Part::TextBox;
    box = BackBoxRect(line);
    if ((flags & QV_COLOR_ITEM_BACK) && ::PtInRect(&box, point))
        return Part::BackBox;
    return Part::None;
}

// ---- Items ----

void CQVColorListBox::AddItem(const wchar_t* text, int32_t flags)
{
    QV_COLOR_ITEM item;
    item.flags = flags;
    // The item is stored before its string is added, so that no line exists without its entry. The
    // two are matched by index alone.
    m_items.push_back(item);
    SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : L""));
}

void CQVColorListBox::RepaintLine(int index) const
{
    RECT line{};
    // LB_ERR means that the control has no such line, and then nothing is repainted.
    if (SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&line)) != LB_ERR)
        InvalidateRect(&line, TRUE);
}

// The member pointer picks the field, so one body serves check, bold, italic and underline. An
// index out of range changes nothing and sends nothing; setting the value a field already has
// still repaints and, if asked, tells the parent.
void CQVColorListBox::Change(int index, int32_t QV_COLOR_ITEM::*field, int32_t value, bool tell)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_items[static_cast<size_t>(index)].*field = value;
    RepaintLine(index);
    // By the time the parent handles this posted message, m_items already holds the new value.
    if (tell)
        ::PostMessageW(GetParent(), WM_QV_LISTBOX_ITEM_CHANGED, 0, 0);
}

// The counterpart of Change for the COLORREF fields, which need another member pointer type. It
// tells the parent of each change within range.
void CQVColorListBox::ChangeColour(int index, COLORREF QV_COLOR_ITEM::*field, COLORREF value)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_items[static_cast<size_t>(index)].*field = value;
    RepaintLine(index);
    ::PostMessageW(GetParent(), WM_QV_LISTBOX_ITEM_CHANGED, 0, 0);
}

// The one setter that does not tell the parent; an owner that needs the check state reads it from
// m_items.
void CQVColorListBox::SetItemCheck(int index, int32_t value) { Change(index, &QV_COLOR_ITEM::check, value, false); }
void CQVColorListBox::SetItemBold(int index, int32_t value) { Change(index, &QV_COLOR_ITEM::bold, value, true); }
void CQVColorListBox::SetItemItalic(int index, int32_t value) { Change(index, &QV_COLOR_ITEM::italic, value, true); }
void CQVColorListBox::SetItemUnderline(int index, int32_t value) { Change(index, &QV_COLOR_ITEM::underline, value, true); }
void CQVColorListBox::SetItemTextColor(int index, COLORREF value) { ChangeColour(index, &QV_COLOR_ITEM::textColor, value); }
void CQVColorListBox::SetItemBackColor(int index, COLORREF value) { ChangeColour(index, &QV_COLOR_ITEM::backColor, value); }

LOGFONTW CQVColorListBox::GetItemFont(int index) const
{
    // Starts from the list box's font and overwrites three fields of it, so a bold list box font
    // does not make a plain item bold. An index out of range returns the list box's font
    // unchanged.
    LOGFONTW font{};
    HFONT own = GetFont();
    ::GetObjectW(own ? static_cast<HGDIOBJ>(own) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (index >= 0 && index < static_cast<int>(m_items.size())) {
        const QV_COLOR_ITEM& item = m_items[static_cast<size_t>(index)];
        font.lfWeight = item.bold ? FW_BOLD : 0;
        font.lfItalic = item.italic ? 1 : 0;
        font.lfUnderline = item.underline ? 1 : 0;
    }
    return font;
}

std::wstring CQVColorListBox::ItemText(int index) const
{
    // Item texts are at most 255 characters.
    wchar_t text[256] = L"";
    // LB_GETTEXT takes no buffer size, so the length is checked first: 255 characters and the
    // terminating null just fit. A longer text, or an index without a line, gives an empty string.
    const LRESULT length = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length >= 0 && length < 256)
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// ---- Drawing ----

LRESULT CQVColorListBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CQVColorListBox::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    HDC dc = ::GetDC(m_hWnd);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::ReleaseDC(m_hWnd, dc);
    item->itemHeight = static_cast<UINT>(metrics.tmHeight);
    return TRUE;
}

void CQVColorListBox::DrawItem(const DRAWITEMSTRUCT& draw)
{
    const int index = static_cast<int>(draw.itemID);
    // An item number of -1 comes when an empty list box has to show its focus. The second test
    // skips lines that have no entry in m_items.
    if (draw.itemID == static_cast<UINT>(-1) || index >= static_cast<int>(m_items.size()))
        return;
    const QV_COLOR_ITEM& item = m_items[static_cast<size_t>(index)];
    HDC dc = draw.hDC;
    const RECT& line = draw.rcItem;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    if (selected)
        DrawSelectionBackground(dc, line);
    else
        FillSolidRect(dc, line, RGB(255, 255, 255));

    const std::wstring text = ItemText(index);
    const LOGFONTW look = GetItemFont(index);
    HFONT font = ::CreateFontIndirectW(&look);
    {
        GdiSelect selectedFont(dc, font, true);
        const LONG h = line.bottom - line.top;
        // The name starts right of the check box's place even when the item has none, so that all
        // names line up. With h = 20 it starts at 24, and the check box ends at 21.
        RECT name{line.left + h + 4, line.top + 2, line.right, line.bottom};
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, RGB(0, 0, 0));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &name, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
    // The boxes are drawn after the name, whose rectangle reaches to the right edge of the line; a
    // long name is therefore covered by the colour boxes.
    if (item.flags & QV_COLOR_ITEM_CHECK)
        DrawHighlightRect(dc, CheckBoxRect(line), selected, item.check != 0);
    if (item.flags & QV_COLOR_ITEM_TEXT)
        FillRoundRect(dc, TextBoxRect(line), item.textColor);
    if (item.flags & QV_COLOR_ITEM_BACK)
        FillRoundRect(dc, BackBoxRect(line), item.backColor);
}

// ---- Clicks ----

int CQVColorListBox::ItemAt(LPARAM point, RECT* line) const
{
    // The mouse message's packed client point is passed on as it is. The answer is the nearest
    // line, so a point below the last line can give that last line; HitPart and IsOnName test the
    // point itself.
    const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, point);
    const int index = LOWORD(hit);
    // Both counts are tested because the owner may change m_items directly, without the control's
    // lines following.
    if (index >= static_cast<int>(m_items.size()) || index >= static_cast<int>(SendMessage(LB_GETCOUNT)))
        return -1;
    if (SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line)) == LB_ERR)
        return -1;
    return index;
}

// Measures the name in the item's own style, since bold changes its width. DT_CALCRECT draws
// nothing and only fits the rectangle to the text, so the empty space after a short name does not
// count as the name.
bool CQVColorListBox::IsOnName(int index, const RECT& line, POINT point) const
{
    const std::wstring text = ItemText(index);
    const LOGFONTW look = GetItemFont(index);
    HDC dc = ::GetDC(m_hWnd);
    RECT extent{line.left + 24, line.top + 2, line.right, line.bottom};
    {
        GdiSelect font(dc, ::CreateFontIndirectW(&look), true);
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_WORD_ELLIPSIS);
    }
    ::ReleaseDC(m_hWnd, dc);
    return ::PtInRect(&extent, point) != FALSE;
}

LRESULT CQVColorListBox::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the list box selects the line afterwards
    RECT line{};
    const int index = ItemAt(lParam, &line);
    if (index < 0)
        return 0;
    const POINT point = PointFromLParam(lParam);
    const QV_COLOR_ITEM& item = m_items[static_cast<size_t>(index)];
    switch (HitPart(line, point, item.flags)) {
    case Part::Check:
        SetItemCheck(index, item.check ? 0 : 1);
        break;
    // The message names the box but not the line. As it is posted, the parent handles it after the
    // list box has selected the clicked line.
    case Part::TextBox:
        ::PostMessageW(GetParent(), WM_QV_LISTBOX_COLOR_CLICK, QV_COLOR_ITEM_TEXT, 0);
        break;
    case Part::BackBox:
        ::PostMessageW(GetParent(), WM_QV_LISTBOX_COLOR_CLICK, QV_COLOR_ITEM_BACK, 0);
        break;
    case Part::None:
        // The selection is still the one from before this click, so a first click on a name only
        // selects its line and a further click toggles bold.
        if (index == SelectedIndex() && (item.flags & QV_COLOR_ITEM_BOLD) && IsOnName(index, line, point))
            SetItemBold(index, item.bold ? 0 : 1);
        break;
    }
    return 0;
}

LRESULT CQVColorListBox::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    RECT line{};
    const int index = ItemAt(lParam, &line);
    // Windows sends this message in place of the second button-down. On the check box itself the
    // first click turns 0 into 1 and this turns it back to 0; on the rest of the line only the
    // double click toggles.
    if (index >= 0 && (m_items[static_cast<size_t>(index)].flags & QV_COLOR_ITEM_CHECK))
        SetItemCheck(index, m_items[static_cast<size_t>(index)].check ? 0 : 1);
    return 0;
}

LRESULT CQVColorListBox::OnRButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    RECT line{};
    const int index = ItemAt(lParam, &line);
    // A right click does not move a list box's selection, so the line must have been selected
    // beforehand.
    if (index < 0 || index != SelectedIndex())
        return 0;
    const QV_COLOR_ITEM& item = m_items[static_cast<size_t>(index)];
    // On the name the click means italic, elsewhere on the line underline. A name whose italic may
    // not be changed does not fall through to underline.
    if (IsOnName(index, line, PointFromLParam(lParam))) {
        if (item.flags & QV_COLOR_ITEM_ITALIC)
            SetItemItalic(index, item.italic ? 0 : 1);
    } else if (item.flags & QV_COLOR_ITEM_UNDERLINE) {
        SetItemUnderline(index, item.underline ? 0 : 1);
    }
    return 0;
}
