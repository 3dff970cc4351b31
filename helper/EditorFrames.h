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

using QV_PROGRAM_FOLDER_OF = std::wstring (*)(HWND window);

// The main frames of a program folder, as far as can be known.
struct QV_PROGRAM_FRAMES {
    std::vector<HWND> ours;     // their process runs a program from the folder
    std::vector<HWND> unknown;  // still there, but their program cannot be found out
};

// The main frames whose process runs a program from programFolder (a trailing backslash or not,
// long or short names). Editors of other folders are left out; a frame whose program cannot be
// found out is neither taken for one of ours nor left out silently: it is listed as unknown.
// folderOf finds a window's program folder (tests stand in for it).
QV_PROGRAM_FRAMES FindEditorsOfProgram(const std::wstring& programFolder,
                                       QV_PROGRAM_FOLDER_OF folderOf = ProgramFolderOf);

}  // namespace helper
