// GrowingText: reads a text from a control that copies at most a given buffer size and does
// not tell the length, by growing the buffer until the text fits.
#pragma once
#include <cwchar>
#include <string>
#include <vector>

namespace platform {
// fill(buffer, size) fills the buffer and answers a negative number on failure.
template <class Fill>
std::wstring ReadGrowingText(Fill fill)
{
    for (size_t size = 256; size <= (1u << 20); size *= 4) {
        std::vector<wchar_t> buf(size, 0);
        int got = fill(buf.data(), (int)size);
        buf[size - 1] = 0;
        if (got < 0)
            return std::wstring();
        size_t len = std::wcslen(buf.data());
        if (len + 1 < size)
            return std::wstring(buf.data(), len);
    }
    return std::wstring();  // beyond a million characters: no text rather than a cut one
}
}  // namespace platform
