// The class ids and key names of the Explorer shell extension, which the extension registers and
// the helper's integration dialog reads: each build (32-bit "VemoShellExt.dll", 64-bit
// "VemoShellExt64.dll") is a class of its own, so that both can be registered side by side.
#pragma once
#include <windows.h>

// {4F6A2C91-D35B-4E87-A0C4-7B19E62D58A0}: the 32-bit build.
inline constexpr GUID CLSID_QVShellExt = {0x4F6A2C91, 0xD35B, 0x4E87, {0xA0, 0xC4, 0x7B, 0x19, 0xE6, 0x2D, 0x58, 0xA0}};
// {4F6A2C91-D35B-4E87-A0C4-7B19E62D58B0}: the 64-bit build.
inline constexpr GUID CLSID_QVShellExt64 = {0x4F6A2C91, 0xD35B, 0x4E87, {0xA0, 0xC4, 0x7B, 0x19, 0xE6, 0x2D, 0x58, 0xB0}};

inline constexpr wchar_t kShellExtClassText[] = L"{4F6A2C91-D35B-4E87-A0C4-7B19E62D58A0}";
inline constexpr wchar_t kShellExtClassText64[] = L"{4F6A2C91-D35B-4E87-A0C4-7B19E62D58B0}";

// The handler keys under "*\ShellEx\ContextMenuHandlers" (files), one per build: that part of
// the classes is shared by 32-bit and 64-bit programs on 64-bit Windows.
inline constexpr wchar_t kShellExtHandler[] = L"QVShellExt";
inline constexpr wchar_t kShellExtHandler64[] = L"QVShellExt64";
inline constexpr wchar_t kFileMenuHandlers[] = L"*\\ShellEx\\ContextMenuHandlers";
// The folder item is the same class registered under "Folder" by the helper.
inline constexpr wchar_t kFolderMenuHandlers[] = L"Folder\\shellex\\ContextMenuHandlers";
inline constexpr wchar_t kFolderHandler[] = L"Vemo";
inline constexpr wchar_t kFolderHandler64[] = L"Vemo64";
inline constexpr wchar_t kApprovedShellExtensions[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// The class of the build this code is compiled into.
#ifdef _WIN64
inline constexpr const GUID& CLSID_QVShellExtOwn = CLSID_QVShellExt64;
inline constexpr const wchar_t* kShellExtClassTextOwn = kShellExtClassText64;
inline constexpr const wchar_t* kShellExtHandlerOwn = kShellExtHandler64;
#else
inline constexpr const GUID& CLSID_QVShellExtOwn = CLSID_QVShellExt;
inline constexpr const wchar_t* kShellExtClassTextOwn = kShellExtClassText;
inline constexpr const wchar_t* kShellExtHandlerOwn = kShellExtHandler;
#endif
