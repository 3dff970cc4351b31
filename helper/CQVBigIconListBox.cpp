// CQVBigIconListBox: loading a file's icons and drawing them.
#include "helper/CQVBigIconListBox.h"

#include <shellapi.h>
#include <algorithm>
#include <climits>
#include "helper/ListItemCanvas.h"
#include "platform/WideFormat.h"

namespace helper {

int CQVBigIconListBox::CountIcons(const std::wstring& iconFile)
{
    if (iconFile.empty())
        return 0;
    // Index -1 with no arrays asks only for the number of icons; nothing is extracted that would
    // need destroying.
    const UINT n = ExtractIconExW(iconFile.c_str(), -1, nullptr, nullptr, 0);
    // A file that cannot be read (one not there) answers UINT_MAX: no icons, not thousands.
    if (n == UINT_MAX)
        return 0;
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
    // The items go before the icons, so that no item is left to be drawn with a destroyed handle.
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
        // An icon that fails still takes its place as a null: if icon 5 fails, item 5 has no
        // picture and item 6 still stands for icon 6.
        if (ExtractIconExW(iconFile.c_str(), i, &icon, nullptr, 1) == 0)
            icon = nullptr;
        const std::wstring text = FormatText(L"%03d", i);
        m_icons.push_back(icon);
        SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetRedraw(TRUE);
    Invalidate();
    // With 12 icons, 0 to 11 select an item; 12 or a negative index passes -1, which clears the
    // selection.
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
    // An empty list box that gets the focus asks for a drawing with item -1.
    if (draw.itemID == static_cast<UINT>(-1))
        return;
    ListItemCanvas canvas(draw);
    const RECT& r = draw.rcItem;
    if (draw.itemID < m_icons.size() && m_icons[draw.itemID])
        DrawIconEx(canvas.GetHdc(), r.left + 2, r.top + 2, m_icons[draw.itemID], 32, 32, 0, nullptr, DI_NORMAL);
}

}  // namespace helper
