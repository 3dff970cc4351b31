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
// Writers take the target from FileBehindLinks and ask CountFileNames first.
DWORD MoveFileIntoPlace(const std::wstring& source, const std::wstring& target);

// The file that a write to path reaches: for a name that is a symbolic link, or that has one
// among its folders, the path of the file the links lead to, so that new contents made beside
// that file and moved into its place leave every link a link; path itself for any other name,
// a missing file or one that cannot be opened.
std::wstring FileBehindLinks(const std::wstring& path);

// How many names (hard links) the file at path has; 1 when it cannot be told. A file with
// more than one loses the others' share in it when another file takes its place: it must be
// written in place.
DWORD CountFileNames(const std::wstring& path);
