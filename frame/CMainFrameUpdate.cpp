// The main frame's update commands: the check on request, its answer, and an update from a
// chosen archive. The elevated helper does the installing.
#include <windows.h>

#include <atomic>
#include <thread>

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/UpdateRules.h"
#include "base/VersionInfo.h"
#include "frame/CMainFrame.h"
#include "frame/CQVUpdateConfirmDlg.h"
#include "frame/UpdateCheckFlow.h"
#include "frame/UpdateHandOff.h"
#include "platform/FileDialog.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

// The system's file dialog for the update archive, with nothing of its own below the file list.
class UpdateArchiveDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    VM_BEGIN_MSG_MAP(UpdateArchiveDialog)
    VM_END_MSG_MAP()
};

// Starts the helper for an update; it asks for elevation where the system has it. The frame
// does not wait: the helper closes the editors itself before it installs, and the frames honour
// its request while it runs.
void StartUpdateHelper(const std::wstring& parameters)
{
    const DWORD helper =
        UpdateHandOff::Start(GetModuleFolder() + L"VemoHelper.exe", parameters, IsWindowsMajor5() ? nullptr : L"runas");
    // The helper's progress and its messages come to the front over this window.
    if (helper)
        AllowSetForegroundWindow(helper);
}

std::wstring RunningVersionText()
{
    return GetProgramVersion(false, false);
}

// Set while one frame asks whether to check for updates, so that frames made meanwhile on other
// threads neither ask too nor check before the answer.
std::atomic<bool> g_askingForUpdateCheck{false};
// Checks of this process whose answer (the notice or a message) is open: no second check starts
// meanwhile, in any frame, so two notices can never offer the same update.
std::atomic<int> g_updateAnswersOpen{0};

// Runs the check on a worker of its own and posts the answer to the frame.
void StartCheckWorker(const std::shared_ptr<QV_UPDATE_CHECK_STATE>& state, HWND frame, int priority)
{
    std::thread([state, frame, priority] {
        SetThreadPriority(GetCurrentThread(), priority);
        SYSTEMTIME now;
        GetLocalTime(&now);
        RunUpdateCheck(now, state.get());
        ::PostMessageW(frame, WM_QV_UPDATE_CHECKED, static_cast<WPARAM>(state->result), 0);
    }).detach();
}

}  // namespace

bool CMainFrame::IsUpdateCheckRunning() const
{
    return m_updateCheck != nullptr || g_updateAnswersOpen.load() > 0;
}

LRESULT CMainFrame::OnCheckUpdateNow(WORD, WORD, HWND, BOOL&)
{
    if (IsUpdateCheckRunning())
        return 0;
    SYSTEMTIME today;
    GetLocalTime(&today);
    auto state = std::make_shared<QV_UPDATE_CHECK_STATE>();
    BeginManualCheck(GetSettingsIniPath(), today, state.get());
    state->option = CQVSettings::GetInstance()->GetOptions().updateCheck;
    state->runningVersion = RunningVersionText();
    m_updateCheck = state;
    // The fetch may take as long as the network's time-outs: never on this thread.
    StartCheckWorker(state, m_hWnd, THREAD_PRIORITY_NORMAL);
    return 0;
}

LRESULT CMainFrame::OnStartUpdateCheck(UINT, WPARAM, LPARAM, BOOL&)
{
    int option = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::updateCheck);
    if (option == QV_UPDATE_CHECK_ASK) {
        if (g_askingForUpdateCheck.exchange(true))
            return 0;
        // The default answer leaves the program as it is: nothing is asked of the network.
        option = ShowMessageBox(LoadResourceString(IDS_UPDATE_ASK_NOTICE),
                                MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2) == IDYES
                     ? QV_UPDATE_CHECK_ON
                     : QV_UPDATE_CHECK_OFF;
        CQVSettings::GetInstance()->ChangeOptions([option](CQVOptionSet& o) { o.updateCheck = option; });
        g_askingForUpdateCheck = false;
        if (!::IsWindow(m_hWnd))  // closed while the question was open
            return 0;
    }
    if (option != QV_UPDATE_CHECK_ON || IsUpdateCheckRunning())
        return 0;
    SYSTEMTIME today;
    GetLocalTime(&today);
    auto state = std::make_shared<QV_UPDATE_CHECK_STATE>();
    if (!BeginDailyCheck(GetSettingsIniPath(), option, today, state.get()))
        return 0;
    state->daily = true;
    state->runningVersion = RunningVersionText();
    m_updateCheck = state;
    StartCheckWorker(state, m_hWnd, THREAD_PRIORITY_LOWEST);
    return 0;
}

LRESULT CMainFrame::OnUpdateChecked(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const std::shared_ptr<QV_UPDATE_CHECK_STATE> state = std::move(m_updateCheck);
    if (!state)
        return 0;
    // The check at start bothers the user only with a newer version.
    if (state->daily && static_cast<QV_UPDATE_CHECK_RESULT>(wParam) != QV_UPDATE_CHECK_RESULT::Newer)
        return 0;
    // The check counts as running until its answer is closed.
    ++g_updateAnswersOpen;
    struct AnswerClosed {
        ~AnswerClosed() { --g_updateAnswersOpen; }
    } answerClosed;
    switch (static_cast<QV_UPDATE_CHECK_RESULT>(wParam)) {
    case QV_UPDATE_CHECK_RESULT::Newer: {
        CQVUpdateConfirmDlg dialog(state->offer.versionText, state->offer.noticeAddress);
        if (dialog.DoModal(::GetActiveWindow()) == IDYES)
            StartUpdateHelper(ServerUpdateParameters(state->offer));
        break;
    }
    case QV_UPDATE_CHECK_RESULT::Latest:
        MessageBoxFromResource(m_hWnd, IDS_UPDATE_LATEST, IDS_CONFIRM_CAPTION, MB_ICONINFORMATION);
        break;
    case QV_UPDATE_CHECK_RESULT::Failed:
        MessageBoxFromResource(m_hWnd, IDS_UPDATE_CHECK_FAILED, IDS_CONFIRM_CAPTION, MB_ICONWARNING);
        break;
    }
    return 0;
}

LRESULT CMainFrame::OnUpdateFromFile(WORD, WORD, HWND, BOOL&)
{
    if (MessageBoxFromResource(m_hWnd, IDS_UPDATE_FROM_FILE_ASK, IDS_CONFIRM_CAPTION, MB_ICONINFORMATION | MB_OKCANCEL) !=
        IDOK)
        return 0;
    const std::wstring ini = GetSettingsIniPath();
    std::wstring last;
    CQVProfile::GetInstance()->GetString(L"UpdateWithFile", L"LastFile", ini.c_str(), last);
    std::wstring folder = GetSettingsFolder();
    const size_t slash = last.find_last_of(L'\\');
    if (!last.empty() && slash != std::wstring::npos)
        folder = last.substr(0, slash + 1);
    UpdateArchiveDialog dialog(true, L"zip", nullptr,
                      OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                      L" zipファイル (*.zip)|*.zip");
    dialog.SetInitialFolder(folder.c_str());
    if (dialog.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    const std::wstring archive = dialog.GetFileName();
    CQVProfile::GetInstance()->WriteString(L"UpdateWithFile", L"LastFile", archive.c_str(), ini.c_str());
    StartUpdateHelper(LocalUpdateParameters(archive));
    return 0;
}
