// CQVBigIconListBox: loading a file's icons and drawing them.
#include "helper/CQVBigIconListBox.h"

#include <shellapi.h>
#include <algorithm>
#include "platform/DrawSelectionBackground.h"
#include "platform/WideFormat.h"

namespace helper {

int CQVBigIconListBox::CountIcons(const std::wstring& iconFile)
{
    if (iconFile.empty())
        return 0;
    const UINT n = ExtractIconExW(iconFile.c_str(), -1, nullptr, nullptr, 0);
    return static_cast<int>(std::min<UINT>(n, kMaxIcons));
}

void CQVBigIconListBox::DestroyIcons()
{
    for (HICON icon : m_icons) {
        if (icon)
            DestroyIcon(icon);
    }
    m_icons.clear();
}

void CQVBigIconListBox::Clear()
{
    SendMessage(LB_RESETCONTENT);
    DestroyIcons();
}

void CQVBigIconListBox::LoadIcons(const std::wstring& iconFile, int index)
{
    Clear();
    const int n = CountIcons(iconFile);
    SetRedraw(FALSE);
    for (int i = 0; i < n; ++i) {
        HICON icon = nullptr;
        if (ExtractIconExW(iconFile.c_str(), i, &icon, nullptr, 1) == 0)
            icon = nullptr;
        const std::wstring text = FormatText(L"%03d", i);
        m_icons.push_back(icon);
        SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetRedraw(TRUE);
    Invalidate();
    SendMessage(LB_SETCURSEL, index >= 0 && index < n ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1));
    m_iconFile = iconFile;
}

LRESULT CQVBigIconListBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

void CQVBigIconListBox::DrawItem(const DRAWITEMSTRUCT& draw)
{
    if (draw.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = draw.hDC;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const RECT& r = draw.rcItem;
    if (draw.itemState & ODS_SELECTED)
        DrawSelectionBackground(dc, r);
    else
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    if (draw.itemID < m_icons.size() && m_icons[draw.itemID])
        DrawIconEx(dc, r.left + 2, r.top + 2, m_icons[draw.itemID], 32, 32, 0, nullptr, DI_NORMAL);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DeleteObject(brush);
}

}  // namespace helper
