// The item height an owner-drawn control gives when its owner says nothing else: the menu height
// for menu items, else the height of the screen's default font.
#pragma once
#include <windows.h>

UINT DefaultOwnerDrawHeight(const MEASUREITEMSTRUCT& item);
