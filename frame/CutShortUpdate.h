// At the editor's start: an update install of the program folder that was cut short (the helper
// killed or the power lost while it put the files in place) leaves its journal there, and old and
// new program files side by side. The editor hands the folder to the helper, waits for it, and
// then goes on with its own command line; the helper's exit code says what became of the folder.
// Runs on the main thread before any frame exists; no shared state.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

enum class QV_CUT_SHORT_START {
    None,           // no install was cut short, or the helper finished it: the editor goes on
    TakenBack,      // the folder holds the program from before the update again: the editor starts
                    // that program with its own command line (and goes on itself if it cannot)
    UpdateRunning,  // an update job is putting the folder right now: the user was told, the editor ends
    NotWhole,       // the folder is still a mix (the user was told what to do): the editor goes on
};

// How a run of the helper went: the system's error code when it could not be started (0 when it
// ran), and then its exit code.
struct QV_FINISHING_HELPER_RUN {
    DWORD startError = 0;
    DWORD exitCode = 0;
};
// Starts the helper's finishing command, elevated or not, and waits for it to end.
using QV_RUN_FINISHING_HELPER = std::function<QV_FINISHING_HELPER_RUN(const std::wstring& helper, bool elevated)>;

// Hands a cut-short install of programFolder (ending in a backslash) to its helper and waits. The
// helper is started elevated only when this user may not change the folder's files (the journal
// refuses write and delete access); a journal held open by another program means an update is
// running. Whatever comes of it, the user is told what happened and what to do (never nothing).
// runHelper and tell stand in for the system in tests.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder,
                                              const QV_RUN_FINISHING_HELPER& runHelper,
                                              const std::function<void(const std::wstring&)>& tell);

// The same with the system: the helper started through the shell ("runas" when elevated) and
// waited for, and a message box.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder);

// Starts the folder's Vemo.exe with this editor's command line; false when it cannot be started.
bool StartProgramAgain(const std::wstring& programFolder, const wchar_t* commandLine);

// What the user is told when the helper could not be started.
std::wstring CutShortUpdateText(const std::wstring& programFolder);
