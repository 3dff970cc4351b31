// ComboBoxCtrl: reading item texts back.
#include "platform/ComboBoxCtrl.h"
#include <vector>

std::wstring ComboBoxCtrl::GetLBText(int index) const
{
    LRESULT len = SendMessage(CB_GETLBTEXTLEN, index);
    if (len < 0)
        return std::wstring();
    // One more than the length, because CB_GETLBTEXT also writes the terminating null: a length of
    // 3 needs 4 characters.
    std::vector<wchar_t> buf((size_t)len + 1, 0);
    LRESULT got = SendMessage(CB_GETLBTEXT, index, (LPARAM)buf.data());
    if (got < 0)
        return std::wstring();
    buf.back() = 0;
    return std::wstring(buf.data());
}
