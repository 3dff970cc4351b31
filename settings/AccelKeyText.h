// The texts of keys, strokes and bindings in the words of the calling thread's keyboard layout
// (status bar, menus, tooltips, the ".acc" exchange file), and stroke texts read back.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include "settings/CQVAccelTable.h"

// Display name -> virtual key, case-sensitive; a name two keys share belongs to the lower code.
using CQVKeyNameMap = std::map<std::wstring, UINT>;

// Appends the key's display name to text and, unless isLast, a "+". The name is the layout's
// (Pause excepted) lower-cased with its first lower-case letter raised: "CTRL" shows as "Ctrl". A
// key the layout does not name shows as its code ("0x60"), so that it still reads back.
void GetKeyDisplayName(std::wstring& text, UINT virtualKey, bool isLast);
// Ctrl, Shift and Alt names each followed by "+", then the key. An entry without FVIRTKEY shows
// the character of its key field (Backspace and Escape keep their names).
std::wstring GetAccelStrokeText(const ACCEL& stroke);
// "first, second"; the first alone when second is null; empty when first is null.
std::wstring GetAccelPairText(const ACCEL* first, const ACCEL* second);
// Every code from 0 to 255 by its display name.
CQVKeyNameMap BuildKeyNameMap();
// A stroke text back into a stroke: "Ctrl+", "Shift+" and "Alt+" (and the layout's own names of
// those keys followed by "+") anywhere in the text set their modifier; the rest is the key's
// name, key 0 when the map lacks it. The map is built here when it is empty.
QV_ACCEL_STROKE ParseAccelStroke(CQVKeyNameMap& keyNames, const std::wstring& text);
