// CQVListViewCtrl: each column's text inside the column, the selected rows on the highlight
// colours.
#include "widgets/CQVListViewCtrl.h"

#include <commctrl.h>

#include <iterator>
#include <string>

BOOL CQVListViewCtrl::Attach(HWND dialog, int id)
{
    if (m_hWnd)
        return TRUE;
    HWND list = ::GetDlgItem(dialog, id);
    return list && SubclassWindow(list);
}

LRESULT CQVListViewCtrl::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw || draw->CtlType != ODT_LISTVIEW)
        return FALSE;
    HDC dc = draw->hDC;
    const RECT& row = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    int left = row.left;
    wchar_t text[1024];
    for (int column = 0; column < columns; ++column) {
        const int width = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, column, 0));
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        text[0] = L'\0';
        const LRESULT length = ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, draw->itemID, reinterpret_cast<LPARAM>(&item));
        RECT cell{left + 4, row.top, left + width - 2, row.bottom};
        if (length > 0 && cell.right > cell.left)
            ::DrawTextW(dc, text, static_cast<int>(length), &cell,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        left += width;
    }
    if (draw->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &row);
    return TRUE;
}
