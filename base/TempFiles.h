// The program's own temporary files: every one it makes is listed in the settings folder before
// anything is written into it, so that one left behind by a save that never finished (the
// program was killed) can be removed at the next start, and nothing else ever is.
#pragma once
#include <string>

// Makes a new empty file with a name of its own in folder (the system's rule: the first three
// characters of prefix, a hexadecimal number, ".tmp"), lists it and gives its path. False, with
// the thread's last error set, when none can be made there.
bool CreateProgramTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring& path);

// The file is no temporary file of the program's any more: gone, moved into place, or kept
// for the user (the only copy of a text after a failed save). It is never removed as a leftover.
void ReleaseProgramTempFile(const std::wstring& path);

// At start: removes the listed files of program runs that have ended (no live process has the
// id of the run that made them), where they still exist and still bear a name of the kind the
// program makes; files of runs still going are left and stay listed. Files that cannot be
// removed now stay listed for the next start.
void RemoveLeftoverTempFiles();

// Where the list lives: the settings folder unless another folder was set (tests).
void SetTempFileListFolder(const std::wstring& folder);

// Whether the run of the program with that process id may still be going: any live process
// with the id counts, and so does one whose state cannot be told.
bool IsRunMaybeGoing(unsigned long processId);
