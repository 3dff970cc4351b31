// The background of a hot menu item: a pale blue gradient in a rounded frame.
#pragma once
#include <windows.h>

// A rounded rectangle (corners 3) with a one-pixel RGB(152, 181, 226) outline, filled with a
// vertical gradient from RGB(240, 245, 255) at the top to RGB(185, 205, 230) at the bottom.
void DrawSelectionBackground(HDC dc, const RECT& rect);
