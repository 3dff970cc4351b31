// Small Win32 helpers of the frame, panes, option dialogs and painting code: font sizes,
// rectangle fills, the visual-style test, rebars, menu queries and item-ID lists.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <string>
#include "platform/GdiDraw.h"

// ---- Font sizes (the screen's vertical resolution) ----

// |height × 72 / resolution|, rounded half up.
int FontHeightToPoints(LONG height);
// -MulDiv(points, resolution, 72), with the resolution of dc or, for null, of the screen.
LONG PointToFontHeight(int points, HDC dc);

// ---- Filling ----

// BlendHighlightColour and DrawHighlightRect: platform/GdiDraw.h.
// A box with 5 × 5 rounded corners framed in the button shadow colour.
void FillRoundRect(HDC dc, const RECT& rect, COLORREF colour);
// The colour laid over the rectangle with a constant alpha (0..255).
BOOL AlphaFillRect(HDC dc, const RECT& rect, COLORREF colour, BYTE alpha);

// ---- Places read back from settings files ----

// A place from another screen setup, or a damaged one, is pulled onto the nearest monitor's
// work area and made no larger than it, so that the window can be reached. An empty or upside
// down rectangle stays as it is.
void KeepRectOnScreen(RECT& rect);

// ---- Visual styles ----

// True when the theme library is there but gives no theme for "Window"; false when a theme
// is open and false when the library itself is missing.
bool IsThemeUnavailable(HWND window);

// ---- Rebar ----

// An auto-sizing rebar child with band borders (control id 0xE800); null on failure.
HWND CreateReBar(HWND parent);
// Adds the toolbar as the last band, sized from its buttons; width 0 takes the toolbar's own.
bool InsertReBarBand(HWND rebar, HWND toolbar, UINT bandId, UINT bandStyle, int width);

// ---- Image lists ----

// A masked image list of square images as high as the bitmap resource, magenta (0xFF00FF) being
// the mask colour; the caller destroys it. Null when the bitmap is missing.
HIMAGELIST CreateImageListFromBitmap(UINT bitmapId);

// ---- Menus ----

// The caption of an item (by command, or by position with MF_BYPOSITION) cut before its first
// "(" and without "&": "開く(&O)..." gives "開く".
std::wstring GetMenuCommandText(HMENU menu, UINT item, UINT flags);
// Text shown in a menu item as written: each "&" doubled, so that a path or title such as
// "C:\R&D" does not underline its next letter.
std::wstring EscapeMenuText(const std::wstring& text);
// The command id of the first top-level item whose caption contains the text; -1 for none or
// a null text.
int FindMenuItemByText(HMENU menu, const wchar_t* text);
// Whether an item of the menu or of a sub-menu at any depth has the command id.
bool MenuContainsCommand(HMENU menu, UINT commandId);
// A separator directly after another is deleted; those at the start and end stay.
void RemoveDoubleSeparators(HMENU menu);

// ---- Shell ----

// The last item of an item-ID list; the list itself when it is empty.
LPITEMIDLIST FindLastIdListItem(LPITEMIDLIST list);
