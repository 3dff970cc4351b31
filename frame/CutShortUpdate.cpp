// Handing an update install that was cut short to the helper at the editor's start.
#include "frame/CutShortUpdate.h"

#include <shellapi.h>

#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "resources/MainFrameIds.h"

namespace {

// Whether this user may change the program folder's files: the journal is opened for writing and
// deleting, as the finishing work needs, and closed again at once.
bool CanChangeProgramFiles(const std::wstring& journal)
{
    HANDLE file = CreateFileW(journal.c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

DWORD StartHelperThroughShell(const std::wstring& helper, bool elevated)
{
    SHELLEXECUTEINFOW info{sizeof info};
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = elevated && !IsWindowsMajor5() ? L"runas" : nullptr;
    info.lpFile = helper.c_str();
    info.lpParameters = kFinishUpdateCommand;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        return error ? error : ERROR_GEN_FAILURE;
    }
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return 0;
}

}  // namespace

std::wstring CutShortUpdateText(const std::wstring& programFolder)
{
    return FormatResource(IDS_UPDATE_CUT_SHORT_AT_START, programFolder);
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder,
                                              const QV_START_FINISHING_HELPER& startHelper,
                                              const std::function<void(const std::wstring&)>& tell)
{
    const std::wstring journal = programFolder + kUpdateJournalFileName;
    const DWORD attributes = GetFileAttributesW(journal.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QV_CUT_SHORT_START::None;
    if (startHelper(programFolder + L"VemoHelper.exe", !CanChangeProgramFiles(journal)) == 0)
        return QV_CUT_SHORT_START::HandedOver;
    tell(CutShortUpdateText(programFolder));
    return QV_CUT_SHORT_START::NotHandedOver;
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder)
{
    return HandCutShortUpdateToHelper(programFolder, StartHelperThroughShell, [](const std::wstring& text) {
        MessageBoxWithResourceCaption(nullptr, text.c_str(), IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
    });
}
