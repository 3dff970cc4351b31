// The running editors' main frames ("VemoMainFrame" top-level windows) and the program each one
// belongs to. Only reads the desktop's windows; any thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace helper {

// The folder, with a trailing backslash, of the program whose process owns the window; empty
// when it cannot be found out (the window is gone, or its process cannot be asked).
std::wstring ProgramFolderOf(HWND window);

// The main frames whose process runs a program from programFolder (a trailing backslash or not,
// long or short names). Editors of other folders are left out; a frame whose program cannot be
// found out counts as one of them.
std::vector<HWND> FindEditorsOfProgram(const std::wstring& programFolder);

}  // namespace helper
