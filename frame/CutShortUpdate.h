// At the editor's start: an update install of the program folder that was cut short (the helper
// killed or the power lost while it put the files in place) leaves its journal there, and old and
// new program files side by side. The editor then goes no further on that mix: it hands the
// folder to the helper, which closes the folder's editors, finishes or takes back the install and
// starts the editor again. Runs on the main thread before any frame exists; no shared state.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

enum class QV_CUT_SHORT_START {
    None,           // no install was cut short: the editor goes on
    HandedOver,     // the helper runs: this editor ends, the helper starts the editor again
    NotHandedOver,  // the helper could not be started (or elevation was refused): the user was told
};

// Starts the helper's finishing command, elevated or not; the system's error code, 0 when it runs.
using QV_START_FINISHING_HELPER = std::function<DWORD(const std::wstring& helper, bool elevated)>;

// Hands a cut-short install of programFolder (ending in a backslash) to its helper. The helper is
// started elevated only when this user cannot change the folder's files (the journal cannot be
// opened for writing and deleting). When it cannot be started the user is told, naming the
// folder, and the editor goes on. startHelper and tell stand in for the system in tests.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder,
                                              const QV_START_FINISHING_HELPER& startHelper,
                                              const std::function<void(const std::wstring&)>& tell);

// The same with the system: the helper started through the shell ("runas" when elevated), and a
// message box.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder);

// What the user is told when the helper could not be started.
std::wstring CutShortUpdateText(const std::wstring& programFolder);
