// Shared helpers of many windows and commands: centred message boxes, links and web look-ups,
// string splitting, column labels and a few file queries.
#pragma once
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// ---- Message boxes --------------------------------------------------------------------------

// MessageBoxW, with the box centred over its owner (or over the work area of the nearest
// monitor when the owner is missing, hidden or minimised) and kept inside that area.
// Moves the window to the centre of its owner (or of the work area of the nearest monitor when
// the owner is missing, hidden or minimised), kept inside that work area.
void CenterWindowOverOwner(HWND window, HWND owner);
int CenteredMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
// The same with the 8-bit message box: texts in the system code page (VemoHelper).
int CenteredMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
// Both texts from the program's string table; an id without a string gives an empty text.
int MessageBoxFromResource(HWND owner, UINT textId, UINT captionId, UINT flags);
int MessageBoxWithResourceCaption(HWND owner, const wchar_t* text, UINT captionId, UINT flags);

// The string of an id in the program's string table; empty when there is none.
std::wstring LoadResourceString(UINT id);
// A message text with its "%s" replaced by the argument. Texts of the string table are data,
// not formats: a name or path inside them is never read as a conversion.
std::wstring FillPlaceholder(const std::wstring& text, const std::wstring& arg);
// Each "%s" of the text replaced by the next argument in one pass, so that an argument holding
// "%s" stays as it is; a "%s" without an argument left stays too.
std::wstring FillPlaceholders(const std::wstring& text, std::initializer_list<std::wstring> args);
// The string of an id with its "%s" replaced by the argument: the one way message texts with a
// name in them are made.
std::wstring FormatResource(UINT id, const std::wstring& arg);
// A text of the string table with its "%d" conversions ("%5d" pads to five places) replaced by
// the numbers in order; a conversion without a number left stays as it is.
std::wstring FillNumbers(const std::wstring& text, std::initializer_list<int> numbers);

// Where a window of the given size goes when centred over the area (a rectangle in screen
// coordinates), moved back inside the work area where it would stick out.
POINT CenterRectPosition(const RECT& area, const RECT& workArea, int width, int height);

// ---- Links and web look-ups -----------------------------------------------------------------

// Every byte of the UTF-8 form becomes "%XX" (upper-case hexadecimal), letters and digits
// included. The result holds at most maxChars characters: it ends at the last whole character
// whose escapes fit, so a long text is cut, never split inside a character.
std::wstring UrlEncode(std::wstring_view text, size_t maxChars = 5120);

enum QV_LINK_KIND {
    QV_LINK_WEB,         // http, https, ftp (after "ttp:"/"tp:" completion)
    QV_LINK_MAIL,        // mailto
    QV_LINK_LOCAL_PATH,  // a drive or UNC path, or a file: URL
    QV_LINK_OTHER,       // any other scheme: never handed to the shell
};

// What a link text is, with the text to act on: for web and mail links the URL with its scheme
// completed and any '"' escaped as "%22"; the local path for paths and file: URLs.
QV_LINK_KIND ClassifyLink(const std::wstring& text, std::wstring& target);

// One command-line argument that CommandLineToArgvW reads back as exactly the given text.
std::wstring QuoteArgument(const std::wstring& text);
// The text as it stands inside double quotes so that CommandLineToArgvW reads it back: quotes
// escaped, backslashes before a quote doubled, and the trailing ones too when a quote follows.
std::wstring EscapeArgumentText(const std::wstring& text, bool quoteFollows);

enum QV_WEB_LOOKUP {
    QV_WEB_LOOKUP_GOOGLE_JA = 0,    // "Google日本語"
    QV_WEB_LOOKUP_GOOGLE_ALL = 1,   // "Googleウェブ全体"
    QV_WEB_LOOKUP_YAHOO_DICT = 2,   // "Yahoo!辞書"
    QV_WEB_LOOKUP_EIJIRO = 3,       // "英辞郎"
};
// The look-up URL for the text; empty for an unknown kind.
std::wstring BuildWebLookupUrl(int kind, std::wstring_view text);

// ---- Strings and labels -------------------------------------------------------------------------

// The pieces between separators; empty pieces are kept except after the last separator.
// 'a,,b,' gives 'a', '', 'b'; an empty text gives none. At most maxPieces are made: a reader
// that needs the first few fields of a line does not turn a line of a million separators
// into a million strings.
std::vector<std::wstring> SplitString(std::wstring_view text, wchar_t separator, size_t maxPieces = SIZE_MAX);
// Removes every c from the end of the text, then from its start (one character kind a call).
void TrimRun(std::wstring& text, wchar_t c);
// The pieces between separators with blanks and tabs trimmed off both ends, empty ones dropped:
// ' *.txt ; ;*.ini ' gives '*.txt', '*.ini'.
std::vector<std::wstring> SplitTrimmed(std::wstring_view text, wchar_t separator);
// A name or path as the text of a menu item or a tool bar button: every ampersand doubled, so
// that it is shown and not taken for the mark of the item's key.
std::wstring MenuCaptionOf(const std::wstring& text);

// ASCII letters compared without regard to case, every other unit exactly, so that the answer
// does not depend on the user's locale (scheme names, folder prefixes).
// The value of a hexadecimal digit in either case, or -1 for any other character.
int HexDigitValue(wchar_t c);

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithAsciiNoCase(std::wstring_view text, std::wstring_view prefix);
// File names compared as the file system compares them: every letter without regard to case,
// not only ASCII, and independent of the user's locale.
bool SamePath(std::wstring_view a, std::wstring_view b);

// UTF-8 to and from UTF-16, for the program's own small text files; invalid input becomes
// replacement characters.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const char* bytes, size_t length);

// Spreadsheet letters 'A'..'ZZ' for 0..701; from 702 on the number index + 1.
std::wstring GetColumnLabel(int index);

// ---- File queries -------------------------------------------------------------------------------

// A system library by its file name, loaded from the system folder only, so that a file of the
// same name beside the program or in the current folder (a downloads folder, a shared folder)
// is never loaded in its place. Null for a name with a path in it or a library the system lacks.
HMODULE LoadSystemLibrary(const wchar_t* name);
// A library of ours by its full path ("X:\..." or "\\server\..."); its own imports are looked
// for in its folder and the system folder only, never in the current folder or the search path.
// Null for a path that is not full or a library that cannot be loaded.
HMODULE LoadLibraryBesideItself(const std::wstring& path);

// True for names in the device namespace ("\\.\", "\\?\" and "\??\", also written with
// forward slashes) and for names whose last part is a reserved device name ("CON", "NUL",
// "COM1.txt" ...), which the system opens as that device. A file name from outside must never
// make the editor open a pipe or a device; UNC names ("\\server\share\...") are not devices.
bool IsDevicePath(const std::wstring& path);

// True when the current user may not write the file (or, for a missing file, its folder).
// Any failure to find out answers false, so the caller simply tries the write.
bool IsWriteAccessDenied(const std::wstring& path);
// Last-write time (UTC) and the low 32 bits of the size; the file may be open elsewhere or
// read-only. False, with the outputs untouched, when the file cannot be queried.
bool GetFileWriteTime(const std::wstring& path, SYSTEMTIME& time, DWORD* size);
// The size in bytes; 0 when the file cannot be queried.
uint64_t GetFileSizeByPath(const std::wstring& path);
// The target of a shell shortcut; false without one (COM must be initialised by the caller).
bool ResolveShellLink(const std::wstring& linkPath, std::wstring& target);
