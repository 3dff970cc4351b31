// The colour combo box's drawing of its items.
#include "widgets/CQVColorComboBox.h"

#include <string>
#include <vector>

#include "base/WindowHelpers.h"
#include "widgets/OwnerDrawMeasure.h"

// Draws each item as a rounded swatch in its own background colour, with its text in its own text
// colour. Both colours come from m_colors by item index, while DrawItem fetches the text from the
// control by the same index.
LRESULT CQVColorComboBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CQVColorComboBox::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    item->itemHeight = DefaultOwnerDrawHeight(*item);
    return TRUE;
}

void CQVColorComboBox::DrawItem(const DRAWITEMSTRUCT& item)
{
    // Windows passes -1 when there is no item to draw, as in an empty box.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    // Black on white serves an index that has no entry in m_colors.
    COLORREF text = 0x000000, back = 0xFFFFFF;
    auto it = m_colors.find(static_cast<int>(item.itemID));
    if (it != m_colors.end()) {
        text = it->second.first;
        back = it->second.second;
    }
    std::wstring name;
    const LRESULT length = ::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, item.itemID, 0);
    // The length leaves out the terminator, hence the extra element below. CB_ERR is negative, so
    // a failure leaves the name empty.
    if (length > 0) {
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
        ::SendMessageW(m_hWnd, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(buffer.data()));
        name = buffer.data();
    }
    HDC dc = item.hDC;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;

    // The closed box's own field is drawn without the highlight, even though its item is selected.
    const bool selected = (item.itemState & ODS_SELECTED) && !(item.itemState & ODS_COMBOBOXEDIT);
    HBRUSH whole = CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
    FillRect(dc, &item.rcItem, whole);
    DeleteObject(whole);

    RECT swatch = item.rcItem;
    // The one-pixel inset leaves the highlight visible as a frame around the swatch.
    InflateRect(&swatch, -1, -1);
    FillRoundRect(dc, swatch, back);
    if (selected)
        DrawFocusRect(dc, &swatch);

    RECT words = swatch;
    words.left += 5;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, text);
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &words,
              DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    // The device context belongs to the caller, so its colour, mode and font are put back.
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
}
