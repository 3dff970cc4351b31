// The main routine of Vemo.exe and its start-up steps: the start folder rule, the settings folder,
// and the process-wide handles that live from start to end.
#pragma once
#include <windows.h>
#include <string>
#include "base/Folders.h"

// Runs the program on the calling (main) thread; 0.
int RunApplication(const wchar_t* commandLine, int showCommand);

// The start folder rule. currentFolder and programFolder end with a backslash (currentFolder gets
// one when missing). With a non-empty command line the base folder for relative names is the
// current folder; the program folder becomes current when they differ (case-sensitive compare).
struct QV_START_FOLDER {
    std::wstring startFolder;     // empty when none is recorded
    bool changeCurrentFolder = false;
};
QV_START_FOLDER DecideStartFolder(const wchar_t* commandLine, const std::wstring& currentFolder,
                                  const std::wstring& programFolder);

// Starts VemoHelper with "CreateSetting" when the settings folder does not exist, waits for it at
// most timeoutMs while dispatching messages, and reports when the folder is still missing.
// Returns whether the folder exists afterwards.
bool EnsureSettingsFolder(DWORD timeoutMs = 60000);

// PrepareSettingsFolder and QV_SETTINGS_FOLDER_STATE (base/Folders.h) are its silent part.

// The "User32.dll" handle that the touch functions are looked up in.
HMODULE GetTouchLibrary();
