// Opening a link the user points at: web and mail links go to their programs, a local path only
// after the user agrees, anything else is refused.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

// What the link opener needs from the frames; unset, local files only show their folder.
struct QV_LINK_HOOKS {
    // Opens the file in the editor when it is a text file; false when it is not one.
    bool (*openTextFile)(const std::wstring& path) = nullptr;
};
void SetLinkHooks(const QV_LINK_HOOKS& hooks);

// Opens a link. Web links go to the browser of the settings ([OptionFlag] Browser, as one quoted
// argument) or the shell's "open"; mailto goes to the shell. A local path is never run: after the user agrees, a text
// file opens in the editor and anything else shows its containing folder. Other schemes are
// refused with a message.
void OpenUrl(HWND owner, const std::wstring& text);

// Opens the look-up URL of the text (BuildWebLookupUrl) as a web link.
void OpenWebLookup(HWND owner, int kind, std::wstring_view text);
