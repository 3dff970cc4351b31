// The five pieces of shell integration that the application integration dialog switches: the
// editor as Internet Explorer's view-source editor, the editor in the list of HTML editors, the
// Explorer context-menu item for files (the shell extension, registered through regsvr32), the
// same extension's item for folders, and a shortcut in the user's Send To folder. Each piece is
// probed from the system as it is, and switched on or off on its own; a switch answers whether
// the piece is as asked afterwards.
// The helper is a 64-bit program, so Windows is 64-bit: each library of the shell extension is
// registered by the regsvr32 of its own bitness (System32 for VemoShellExt64.dll, SysWOW64 for
// VemoShellExt.dll, where the system has one). Only a library of the editor's own name is ever
// handed to regsvr32, which loads and runs it with the helper's rights.
// Run on the helper's main thread (COM initialised, apartment).
#pragma once
#include <windows.h>
#include <string>

namespace helper {

enum class QV_INTEGRATION_PIECE { ViewSource, HtmlEditor, FileMenu, FolderMenu, SendTo };

struct QV_INTEGRATION_SETUP {
    std::wstring programFolder;  // with a trailing backslash: "Vemo.exe" and both libraries
    std::wstring regsvr32;       // the system's 64-bit regsvr32
    std::wstring regsvr32Wow;    // its 32-bit twin; empty when the system has none
    std::wstring sendToFolder;   // the user's Send To folder, with a trailing backslash
};
QV_INTEGRATION_SETUP GetIntegrationSetup();

bool IsIntegrated(QV_INTEGRATION_PIECE piece, const QV_INTEGRATION_SETUP& setup);
// Switches the piece on or off; true when it is as asked afterwards.
bool SetIntegrated(QV_INTEGRATION_PIECE piece, bool on, const QV_INTEGRATION_SETUP& setup);

// The pieces one by one.
// View source: "SOFTWARE\Microsoft\Internet Explorer\View Source Editor\Editor Name" under the
// machine key and the user's, its default value the editor's path; on when the machine's value
// (else the user's), in lower case, holds "vemo.exe".
bool IsViewSourceEditor();
bool RegisterViewSourceEditor(const std::wstring& programFolder);
bool UnregisterViewSourceEditor();
// HTML editor: ".htm\OpenWithList\Vemo.exe" and "Applications\Vemo.exe\shell\edit\command".
bool IsHtmlEditor();
bool RegisterHtmlEditor(const std::wstring& programFolder);
bool UnregisterHtmlEditor();
// File item: the extension's own handler key, of either build.
bool IsShellExtRegistered();
bool RegisterShellExt(const QV_INTEGRATION_SETUP& setup);
bool UnregisterShellExt(const QV_INTEGRATION_SETUP& setup);
// Folder item: "Folder\shellex\ContextMenuHandlers\Vemo" (32-bit class) and "...\Vemo64", each
// written only while its class's library is registered (none while neither is).
bool IsFolderMenuRegistered();
bool RegisterFolderMenu();
bool UnregisterFolderMenu();
// Send To: "Vemo.lnk" pointing at the editor.
bool IsSendToRegistered(const std::wstring& sendToFolder);
bool CreateSendToShortcut(const std::wstring& programFolder, const std::wstring& sendToFolder);
bool DeleteSendToShortcut(const std::wstring& sendToFolder);

}  // namespace helper
