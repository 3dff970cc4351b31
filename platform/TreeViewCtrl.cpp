// TreeViewCtrl: reading item texts back.
#include "platform/TreeViewCtrl.h"
#include "platform/GrowingText.h"

// Reads an item's label into the buffer lent by the helper; the callback answers -1 when the
// control refuses the item.
std::wstring TreeViewCtrl::GetItemText(HTREEITEM hItem) const
{
    return platform::ReadGrowingText([&](wchar_t* buf, int size) {
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = buf;
        item.cchTextMax = size;
        return GetItem(&item) ? 0 : -1;
    });
}
