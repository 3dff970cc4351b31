// Shows a gesture in a failed check as its command and arrows instead of its bytes.
#pragma once
#include <ostream>
#include <string>

#include "settings/CQVOptionSet.h"

inline void PrintTo(const QV_GESTURE_ITEM& item, std::ostream* out)
{
    *out << item.command << " ";
    for (wchar_t c : item.stroke)
        *out << (c == L'↑' ? "up" : c == L'↓' ? "down" : c == L'←' ? "left" : c == L'→' ? "right" : "?") << " ";
}
