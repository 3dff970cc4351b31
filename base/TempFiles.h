// The program's own temporary files: every one it makes is listed in the settings folder before
// anything is written into it, so that one left behind by a save that never finished (the
// program was killed) can be removed at the next start, and nothing else ever is.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Makes a new empty file with a name of its own in folder (the system's rule: the first three
// characters of prefix, a hexadecimal number, ".tmp") and gives its path. The name is listed
// before the file is made, so that a run killed at any moment leaves nothing the list does not
// name. False, with the thread's last error set, when none can be made there.
bool CreateProgramTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring& path);

// The file is no temporary file of the program's any more: gone, moved into place, or kept
// for the user (the only copy of a text after a failed save). It is never removed as a leftover.
void ReleaseProgramTempFile(const std::wstring& path);

// At start: removes the listed files of program runs that have ended, where they still exist and
// still bear a name of the kind the program makes; files of runs still going are left and stay
// listed. Files that cannot be removed now stay listed for the next start. A file of an ended run
// that claimed says is another record's (a copy an unfinished save keeps, should its release
// line have gone missing) is left and no longer listed: that record decides about it.
void RemoveLeftoverTempFiles(const std::function<bool(const std::wstring& path)>& claimed = nullptr);

// Where the list lives: the settings folder unless another folder was set (tests).
void SetTempFileListFolder(const std::wstring& folder);

// When the process with this id started (FILETIME); 0 when it cannot be told. Ids come back
// (under Wine the id of a process that ended is the next one given): the id and this time
// together name one run.
uint64_t GetProcessStartTime(unsigned long processId);

// Whether the run of the program with that process id, started at that time, may still be going.
// Only a live process that started then counts. Without the time (0, an older record) any live
// process with the id counts, and so does one whose state cannot be told.
bool IsRunMaybeGoing(unsigned long processId, uint64_t started);
