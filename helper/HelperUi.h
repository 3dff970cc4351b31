// The helper's 8-bit user-interface helpers: strings of its string table and message boxes in
// the system code page, and the etched line its dialogs draw above their bottom buttons.
#pragma once
#include <windows.h>
#include <initializer_list>
#include <string>

namespace helper {

// The string of an id in the program's string table, in the system code page; empty for none.
std::string LoadResourceString(UINT id);
// Text in the system code page; characters it lacks become the system's default character.
std::string ToSystemCodePage(const std::wstring& text);
// The system's text for an error code, in the system code page.
std::string SystemErrorText(DWORD error);
// The same in UTF-16, without the closing line break.
std::wstring SystemErrorMessage(DWORD error);
// The string of an id with each "%s" replaced by the next argument in turn; the arguments'
// own text is never read as a placeholder.
std::wstring FormatHelperString(UINT id, std::initializer_list<std::wstring> arguments);
// Both texts from the string table, shown by the 8-bit message box centred over owner.
int MessageBoxFromResource(HWND owner, UINT textId, UINT captionId, UINT flags);
int MessageBoxWithResourceCaption(HWND owner, const std::string& text, UINT captionId, UINT flags);

// The program's icon at the system's large and small icon sizes, as the window's two icons.
void SetHelperIcons(HWND window);

// An etched horizontal line 2 pixels high, its upper row 8 pixels above the top of the control
// buttonId, from 6 pixels inside the dialog's left edge to 6 pixels inside its right edge.
void DrawDialogSeparator(HWND dialog, HDC dc, int buttonId);
// The WM_PAINT answer of a dialog whose only painting is that line.
void PaintDialogSeparator(HWND dialog, int buttonId);

}  // namespace helper
