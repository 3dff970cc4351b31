// The update check's flow: dates, the once-per-process rule, the check, the helper's commands.
#include "frame/UpdateCheckFlow.h"

#include <atomic>

#include "base/Folders.h"
#include "base/UpdateRules.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"

namespace {

std::atomic<bool> g_checkedInProcess{false};

std::wstring StoredDate(const std::wstring& iniPath)
{
    std::wstring date;
    CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Date", iniPath.c_str(), date);
    return date;
}

}  // namespace

std::wstring GetUpdateServerSetting(const std::wstring& iniPath)
{
    // From the program's own copy of the settings (in the program folder), which only who may
    // change the program may change: the per-user file is writable by any program of the user,
    // and the server chosen is the one whose archives and hashes are trusted.
    std::wstring server;
    CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Server", GetDefaultSettingsPath(iniPath).c_str(), server);
    return IsAllowedUpdateServer(server) ? server : kDefaultUpdateServer;
}

bool BeginDailyCheck(const std::wstring& iniPath, int option, const SYSTEMTIME& today, QV_UPDATE_CHECK_STATE* state)
{
    const std::wstring stored = StoredDate(iniPath);
    if (!ShouldRunDailyCheck(option, g_checkedInProcess.load(), stored, today))
        return false;
    if (g_checkedInProcess.exchange(true))
        return false;
    state->lastCheckDate = stored;
    state->option = option;
    state->server = GetUpdateServerSetting(iniPath);
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Date", FormatCheckDate(today).c_str(), iniPath.c_str());
    return true;
}

void BeginManualCheck(const std::wstring& iniPath, const SYSTEMTIME& today, QV_UPDATE_CHECK_STATE* state)
{
    state->lastCheckDate = StoredDate(iniPath);
    state->server = GetUpdateServerSetting(iniPath);
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Date", FormatCheckDate(today).c_str(), iniPath.c_str());
}

void ResetDailyCheckForTest()
{
    g_checkedInProcess.store(false);
}

void RunUpdateCheck(const SYSTEMTIME& now, QV_UPDATE_CHECK_STATE* state)
{
    const std::wstring client = FormatText(L"%d,%d", DaysSinceCheck(state->lastCheckDate, now), state->option);
    QV_VERSION_REPLY reply;
    if (!FetchVersionInfo(state->server, client, &reply)) {
        state->result = QV_UPDATE_CHECK_RESULT::Failed;
        return;
    }
    QV_VERSION probe;
    if (!ParseFourPartVersion(reply.latestVersion, &probe)) {
        state->result = QV_UPDATE_CHECK_RESULT::Failed;
        return;
    }
    if (!IsNewerVersionOffered(state->runningVersion, reply.latestVersion, nullptr)) {
        state->result = QV_UPDATE_CHECK_RESULT::Latest;
        return;
    }
    // A newer version without a usable archive is no answer to tell the user "up to date" with.
    state->result = MakeUpdateOffer(state->runningVersion, reply, state->server, &state->offer)
                        ? QV_UPDATE_CHECK_RESULT::Newer
                        : QV_UPDATE_CHECK_RESULT::Failed;
}

std::wstring ServerUpdateParameters(const QV_UPDATE_OFFER& offer)
{
    return L"UpdateFromServer " + offer.helperArgument;
}

std::wstring LocalUpdateParameters(const std::wstring& archivePath)
{
    return L"UpdateFromLocal \"" + archivePath + L"\"";
}
