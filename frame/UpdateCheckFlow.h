// The update check's flow apart from the frame's windows: when the daily check runs (the stored
// date, the once-per-process flag), the manual check's date, the check itself on a worker thread
// (version file fetched, compared, turned into an offer) and the start of the helper for an offer
// or a chosen archive. The frame owns the state record and reads it only after the worker's
// message arrived.
#pragma once
#include <windows.h>

#include <string>

#include "frame/UpdateCheck.h"

enum class QV_UPDATE_CHECK_RESULT {
    Newer,   // an offer was made
    Latest,  // the server names no newer version
    Failed,  // no answer, or an answer that is no version file
};

// One frame's check. Written by the frame's thread before the worker starts and by the worker
// before it posts its message; the frame reads the results only in that message's handler.
struct QV_UPDATE_CHECK_STATE {
    std::wstring lastCheckDate;   // [UpdateCheck] Date as it was before this check
    int option = 0;               // the UpdateCheck option when the check began
    std::wstring server;          // the update server of this check
    std::wstring runningVersion;  // "a.b.c.d" of the running program
    QV_UPDATE_OFFER offer;        // set for Newer
    QV_UPDATE_CHECK_RESULT result = QV_UPDATE_CHECK_RESULT::Failed;
    bool daily = false;           // the check at start: only a newer version is told
};

// The update server the program's own copy of the settings names ([UpdateCheck] Server of the
// shipped default of `iniPath`, in the program folder), or the maker's.
std::wstring GetUpdateServerSetting(const std::wstring& iniPath);

// The daily rule on the stored date of `iniPath`: true when the check is to run now, with the old
// date in `state` and today's date already stored (a failed check is not retried that day). At
// most once per process.
bool BeginDailyCheck(const std::wstring& iniPath, int option, const SYSTEMTIME& today, QV_UPDATE_CHECK_STATE* state);
// The manual check always runs; it stores today's date the same way.
void BeginManualCheck(const std::wstring& iniPath, const SYSTEMTIME& today, QV_UPDATE_CHECK_STATE* state);
// Forgets that this process checked (for tests).
void ResetDailyCheckForTest();

// The check itself (blocking; any thread): fetches the version file with the client text
// "<days since the last check>,<option>" and fills the result and the offer.
void RunUpdateCheck(const SYSTEMTIME& now, QV_UPDATE_CHECK_STATE* state);

// The helper's command lines for an offer and for an archive the user chose.
std::wstring ServerUpdateParameters(const QV_UPDATE_OFFER& offer);
std::wstring LocalUpdateParameters(const std::wstring& archivePath);
