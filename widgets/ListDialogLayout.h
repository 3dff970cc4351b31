// The layout and the kept size of a resizable dialog that is a list over two buttons (OK and
// Cancel in the bottom-right corner): the list choosers of the program share them.
#pragma once
#include <windows.h>

#include <string>

// The buttons 5 pixels inside the bottom-right corner, side by side; the list over the rest,
// 5 pixels from the edges and the buttons.
void LayoutListOverButtons(HWND dialog, HWND list, HWND ok, HWND cancel);

// The rectangle kept under the section and key of the file (a binary value), put back on a
// monitor; nothing when none is kept or it is empty.
void RestoreDialogRect(HWND dialog, const wchar_t* section, const wchar_t* key, const std::wstring& file);
void SaveDialogRect(HWND dialog, const wchar_t* section, const wchar_t* key, const std::wstring& file);
