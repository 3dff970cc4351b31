// ShellLaunch: the frame's hand-overs to the Windows shell: Explorer showing a document and the
// web browser showing a document. Each path reaches the program as one argument, whatever blanks,
// commas or other characters it holds.
#pragma once
#include <windows.h>
#include <string>

struct ShellLaunch {
    std::wstring program;      // the program or document to open, without quotes
    std::wstring parameters;   // the program's command line after its name; empty for a document
};

// Explorer with the item selected in its folder ("/select," alone without a path).
ShellLaunch ExplorerSelectLaunch(const std::wstring& path);
// Explorer at a folder, which is also the top of its tree: "/root,folder /e,folder", each
// folder quoted.
ShellLaunch ExplorerFolderLaunch(const std::wstring& folder);
// The document in the web browser: an HTML document is opened itself, through its file association
// (the default browser); any other document, or "about:blank" for an empty path, goes to the
// program registered for HTML files. `program` stays empty when none is registered.
ShellLaunch BrowserLaunch(const std::wstring& path);

// Starts the launch with the verb "open". False for an empty program or when the shell could not
// start it.
bool RunShellLaunch(HWND owner, const ShellLaunch& launch);
