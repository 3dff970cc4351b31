// Handing an update install that was cut short to the helper at the editor's start.
#include "frame/CutShortUpdate.h"

#include <shellapi.h>

#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "resources/MainFrameIds.h"

namespace {

enum class JournalAccess { Writable, Denied, Held };

// Whether this user may change the program folder's files: the journal is opened for writing and
// deleting, as the finishing work needs, and closed again at once. Only a refusal of the rights
// asks for elevation; a journal that another program holds open (the update job writing it, or a
// scanner for a moment) is retried for a little while and then taken for a running update.
JournalAccess ProbeJournal(const std::wstring& journal)
{
    for (int attempt = 0;; ++attempt) {
        HANDLE file = CreateFileW(journal.c_str(), GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return JournalAccess::Writable;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            return JournalAccess::Denied;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            return JournalAccess::Writable;  // gone meanwhile: the helper finds nothing left to do
        if (attempt == 10)
            return JournalAccess::Held;
        Sleep(200);
    }
}

QV_FINISHING_HELPER_RUN RunHelperThroughShell(const std::wstring& helper, bool elevated)
{
    QV_FINISHING_HELPER_RUN run;
    SHELLEXECUTEINFOW info{sizeof info};
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = elevated && !IsWindowsMajor5() ? L"runas" : nullptr;
    info.lpFile = helper.c_str();
    info.lpParameters = kFinishUpdateCommand;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        run.startError = error ? error : ERROR_GEN_FAILURE;
        return run;
    }
    if (!info.hProcess) {
        run.startError = ERROR_GEN_FAILURE;
        return run;
    }
    // The helper shows its own windows (the editors it closes ask about their documents) and
    // its messages; the editor has none yet and simply waits for it.
    WaitForSingleObject(info.hProcess, INFINITE);
    if (!GetExitCodeProcess(info.hProcess, &run.exitCode))
        run.exitCode = 0;
    CloseHandle(info.hProcess);
    return run;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring CutShortUpdateText(const std::wstring& programFolder)
{
    return FormatResource(IDS_UPDATE_CUT_SHORT_AT_START, programFolder);
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder,
                                              const QV_RUN_FINISHING_HELPER& runHelper,
                                              const std::function<void(const std::wstring&)>& tell)
{
    const std::wstring journal = programFolder + kUpdateJournalFileName;
    if (!IsFile(journal))
        return QV_CUT_SHORT_START::None;
    const JournalAccess access = ProbeJournal(journal);
    if (access == JournalAccess::Held) {
        tell(FormatResource(IDS_UPDATE_RUNNING_AT_START, programFolder));
        return QV_CUT_SHORT_START::UpdateRunning;
    }
    // A cut between moving the old helper aside and putting the new one in place leaves none.
    const std::wstring helper = programFolder + L"VemoHelper.exe";
    if (!IsFile(helper)) {
        tell(FormatResource(IDS_UPDATE_HELPER_MISSING_AT_START, programFolder));
        return QV_CUT_SHORT_START::NotWhole;
    }
    const QV_FINISHING_HELPER_RUN run = runHelper(helper, access == JournalAccess::Denied);
    if (run.startError == ERROR_FILE_NOT_FOUND || run.startError == ERROR_PATH_NOT_FOUND) {
        tell(FormatResource(IDS_UPDATE_HELPER_MISSING_AT_START, programFolder));
        return QV_CUT_SHORT_START::NotWhole;
    }
    if (run.startError) {
        tell(CutShortUpdateText(programFolder));
        return QV_CUT_SHORT_START::NotWhole;
    }
    switch (run.exitCode) {
    case kFinishUpdateWhole:
        if (!IsFile(journal))
            return QV_CUT_SHORT_START::None;
        break;
    case kFinishUpdateTakenBack:
        if (!IsFile(journal))
            return QV_CUT_SHORT_START::TakenBack;
        break;
    case kFinishUpdateBusy:
        tell(FormatResource(IDS_UPDATE_RUNNING_AT_START, programFolder));
        return QV_CUT_SHORT_START::UpdateRunning;
    case kFinishUpdateFailed:
    case kFinishUpdateEditorsOpen:
        return QV_CUT_SHORT_START::NotWhole;  // the helper told the user what to do
    default:
        // A helper from before this editor: it does not know the command, but it puts the folder
        // right at its start when it can.
        if (!IsFile(journal))
            return QV_CUT_SHORT_START::None;
        tell(FormatResource(IDS_UPDATE_HELPER_TOO_OLD_AT_START, programFolder));
        return QV_CUT_SHORT_START::NotWhole;
    }
    // The helper said the folder is whole, yet the journal is still there.
    tell(CutShortUpdateText(programFolder));
    return QV_CUT_SHORT_START::NotWhole;
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder)
{
    return HandCutShortUpdateToHelper(programFolder, RunHelperThroughShell, [](const std::wstring& text) {
        MessageBoxWithResourceCaption(nullptr, text.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
    });
}

bool StartProgramAgain(const std::wstring& programFolder, const wchar_t* commandLine)
{
    const std::wstring program = programFolder + L"Vemo.exe";
    std::wstring line = L"\"" + program + L"\"";
    if (commandLine && *commandLine)
        line += std::wstring(L" ") + commandLine;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
