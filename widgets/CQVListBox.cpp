// CQVListBox: the item text in the list's font, selected items on the highlight colours.
#include "widgets/CQVListBox.h"

#include <string>

BOOL CQVListBox::Attach(HWND dialog, int id)
{
    if (m_hWnd)
        return TRUE;
    HWND list = ::GetDlgItem(dialog, id);
    return list && SubclassWindow(list);
}

LRESULT CQVListBox::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Measured before the list is subclassed for the items made at creation; afterwards the
    // font's height plus a little air.
    int height = 16;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc, &metrics))
            height = metrics.tmHeight + 4;
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    measure->itemHeight = static_cast<UINT>(height);
    return TRUE;
}

LRESULT CQVListBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw || draw->CtlType != ODT_LISTBOX)
        return FALSE;
    HDC dc = draw->hDC;
    RECT row = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
    if (draw->itemID != static_cast<UINT>(-1)) {
        const LRESULT length = ::SendMessageW(m_hWnd, LB_GETTEXTLEN, draw->itemID, 0);
        if (length > 0) {
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            const LRESULT got = ::SendMessageW(m_hWnd, LB_GETTEXT, draw->itemID, reinterpret_cast<LPARAM>(text.data()));
            text.resize(got > 0 ? static_cast<size_t>(got) : 0);
            ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            ::SetBkMode(dc, TRANSPARENT);
            RECT textRect = row;
            textRect.left += 3;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    if (draw->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &row);
    return TRUE;
}
