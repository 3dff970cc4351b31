// MoveFileIntoPlace: a finished file put in another file's place in one step, with what the
// other file has that a rename would lose.
#pragma once
#include <windows.h>
#include <string>

// Moves source (a file finished, flushed and closed, in target's folder) to target's name. An
// existing target's named data streams (a download's zone mark), compression, encryption,
// access rules (its DACL, and its owner where the system lets the caller set it) and creation
// time are given to source before the move, its attributes (hidden, system, archive...) after
// it. The move is one directory-entry replace, so a run stopped at any moment leaves under
// target's name either its old file or the new one, whole. (The system's ReplaceFileW keeps
// those too, but is not one step: the name can be left empty in between.) The short 8.3 name is
// the one thing not kept: setting it needs a privilege a user does not have.
//
// A target that a reader holds open without sharing delete is tried again for about half a
// second before the move fails. A read-only target or a folder is refused. Returns ERROR_SUCCESS or the Windows error; on
// failure target is as it was and source stays where it is for the caller to remove.
//
// The new file is a file of its own: another hard link to the old target keeps the old
// contents, and a symbolic link at target's name is replaced by the file, not written through.
DWORD MoveFileIntoPlace(const std::wstring& source, const std::wstring& target);
