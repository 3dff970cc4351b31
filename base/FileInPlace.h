// MoveFileIntoPlace: a finished file put in another file's place in one step, with what the
// other file has that a rename would lose.
#pragma once
#include <windows.h>
#include <string>

// Moves source (a file finished and closed, in target's folder) to target's name. An existing
// target's access rules (its DACL, and its owner where the system lets the caller set it) and
// its creation time are given to source before the move, its attributes (hidden, system,
// archive...) after it. The move is one directory-entry replace, so a run stopped at any moment
// leaves under target's name either its old file or the new one, whole.
//
// A read-only target or a folder is refused. Returns ERROR_SUCCESS or the Windows error; on
// failure target is as it was and source stays where it is for the caller to remove.
//
// The new file is a file of its own: another hard link to the old target keeps the old
// contents, and a symbolic link at target's name is replaced by the file, not written through.
DWORD MoveFileIntoPlace(const std::wstring& source, const std::wstring& target);
