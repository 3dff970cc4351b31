// ListViewCtrl: reading item texts back.
#include "platform/ListViewCtrl.h"
#include "platform/GrowingText.h"

// Reads one cell by asking the control again with larger buffers until the text fits; an index
// outside the list gives an empty string.
std::wstring ListViewCtrl::GetItemText(int index, int subItem) const
{
    if (index < 0 || index >= GetItemCount())
        return std::wstring();
    return platform::ReadGrowingText([&](wchar_t* buf, int size) {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.pszText = buf;
        item.cchTextMax = size;
        SendMessage(LVM_GETITEMTEXTW, index, (LPARAM)&item);
        // Never negative, so the text length alone decides whether to grow.
        return 0;
    });
}
