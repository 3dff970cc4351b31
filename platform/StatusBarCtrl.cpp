// StatusBarCtrl: reading a part's text.
#include "platform/StatusBarCtrl.h"
#include <vector>

// Asks for the part's text length first, then reads into a buffer with room for the terminator.
std::wstring StatusBarCtrl::GetText(int index) const
{
    // The high word carries the drawing type.
    size_t len = LOWORD(SendMessage(SB_GETTEXTLENGTHW, index));
    std::vector<wchar_t> buf(len + 1, 0);
    SendMessage(SB_GETTEXTW, index, (LPARAM)buf.data());
    buf.back() = 0;
    return std::wstring(buf.data());
}
