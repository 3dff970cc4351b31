// CQVAssociationListBox: items, their icons and their drawing.
#include "helper/CQVAssociationListBox.h"

#include <shellapi.h>
#include "helper/ListItemCanvas.h"

namespace helper {

// Keeps a map from extension to type information and small icon beside the strings of an
// owner-drawn list box, and paints the rows from it. Each string is the bare extension and serves
// as the key into the map, so rows have to be added and deleted through these methods to keep both
// sides in step. Every icon handle belongs to its map entry and is destroyed when the entry is
// replaced or deleted, or when the object ends.
CQVAssociationListBox::~CQVAssociationListBox()
{
    for (auto& [extension, item] : m_items) {
        if (item.icon)
            DestroyIcon(item.icon);
    }
}

HICON CQVAssociationListBox::ExtractSmallIcon(const QV_ASSOCIATION_INFO& info)
{
    HICON icon = nullptr;
    // Null is a normal result, for an empty path or a file that yields no icon; the row is then
    // drawn without one. Otherwise the caller owns the handle.
    if (info.iconFile.empty() || ExtractIconExW(info.iconFile.c_str(), info.iconIndex, nullptr, &icon, 1) == 0)
        return nullptr;
    return icon;
}

void CQVAssociationListBox::AddItem(const std::wstring& extension, const QV_ASSOCIATION_INFO& info)
{
    // Overwriting an existing entry would lose its icon handle and put the same extension in the
    // box twice.
    if (m_items.count(extension))
        return;
    // The entry goes in before the string, so that drawing the new row already finds it.
    m_items[extension] = Item{info, ExtractSmallIcon(info)};
    SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(extension.c_str()));
}

void CQVAssociationListBox::SetItem(const std::wstring& extension, const QV_ASSOCIATION_INFO& info)
{
    auto found = m_items.find(extension);
    if (found == m_items.end())
        return;
    if (found->second.icon)
        DestroyIcon(found->second.icon);
    // The assignment only copies the plain handle, which is why the old icon had to be destroyed
    // first. The row's string does not change, so a repaint is enough.
    found->second = Item{info, ExtractSmallIcon(info)};
    Invalidate();
}

void CQVAssociationListBox::DeleteItem(int index)
{
    const std::wstring extension = GetItemText(index);
    auto found = m_items.find(extension);
    if (found != m_items.end()) {
        if (found->second.icon)
            DestroyIcon(found->second.icon);
        m_items.erase(found);
    }
    SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index));
}

std::wstring CQVAssociationListBox::GetItemText(int index) const
{
    const LRESULT length = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR)
        return std::wstring();
    // One character more for the null that LB_GETTEXT writes: "txt" has length 3, gets a buffer of
    // 4 and is cut back to 3.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

LRESULT CQVAssociationListBox::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

void CQVAssociationListBox::DrawItem(const DRAWITEMSTRUCT& draw)
{
    // Windows sends item -1 for an empty list box, where there is no row to look up.
    if (draw.itemID == static_cast<UINT>(-1))
        return;
    ListItemCanvas canvas(draw);
    HDC dc = canvas.GetHdc();
    const RECT& r = draw.rcItem;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const std::wstring extension = GetItemText(static_cast<int>(draw.itemID));
    auto found = m_items.find(extension);
    const std::wstring typeName = found != m_items.end() ? found->second.info.typeName : std::wstring();
    const std::wstring text = L"." + extension + L" ( " + typeName + L" )";
    // The icon covers 2 to 18 pixels from the left, so text starting at 24 leaves a gap of 6.
    RECT textRect{r.left + 24, r.top + 2, r.right, r.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_WORD_ELLIPSIS);
    SetBkMode(dc, oldMode);
    if (found != m_items.end() && found->second.icon)
        DrawIconEx(dc, r.left + 2, r.top + 2, found->second.icon, 16, 16, 0, nullptr, DI_NORMAL);
}

}  // namespace helper
