// TabCtrl: reading item texts back.
#include "platform/TabCtrl.h"
#include "platform/GrowingText.h"

// Reads an item's text by giving ReadGrowingText a callback that fills whatever buffer it is
// offered.
std::wstring TabCtrl::GetItemText(int index) const
{
    return platform::ReadGrowingText([&](wchar_t* buf, int size) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = size;
        // -1 reports that the item could not be read.
        return GetItem(index, &item) ? 0 : -1;
    });
}
