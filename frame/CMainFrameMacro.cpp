// The main frame's side of key macros: recording on and off with its status pane, the runs of a
// macro as a chain of posted steps, the save and load commands, and the record messages of the
// macro-file library.
#include "frame/CMainFrame.h"

#include <windows.h>
#include <ntsecapi.h>
#include <algorithm>

#include "automation/CQVWshHost.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "frame/CChildFrame.h"
#include "platform/FileDialog.h"
#include "resources/AutomationIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVHistoryData.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVMacroMsgBuffer.h"
#include "widgets/CQVInputDlg.h"

namespace {

// Phases of WM_QV_MACRO_STEP (wParam), and the end's outcome (lParam).
constexpr WPARAM kMacroRunStart = 0;
constexpr WPARAM kMacroRunEnd = 1;
constexpr WPARAM kMacroRunStep = 2;
constexpr LPARAM kMacroRunDone = 1;
constexpr LPARAM kMacroRunStopped = 2;

// A repeat count larger than this is taken as this many runs.
constexpr unsigned long kMaxMacroRepeat = 1000000;

// The system's file dialog with nothing of its own below the file list.
class MacroFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    VM_BEGIN_MSG_MAP(MacroFileDialog)
    VM_END_MSG_MAP()
};

std::wstring MacroFolder()
{
    std::wstring folder = GetSettingsFolder() + L"Macro\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

void CMainFrame::ShowMacroError(const std::wstring& text)
{
    MessageBoxWithResourceCaption(m_hWnd, text.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONERROR);
}

CQVEditorView* CMainFrame::GetMacroView()
{
    CChildFrame* child = GetActiveChildFrame();
    return child ? child->GetView() : nullptr;
}

void CMainFrame::UpdateRecordPane()
{
    SetPaneText(ID_PANE_RECORDING,
                CQVMacroManager::GetInstance().IsRecording() ? LoadResourceString(IDS_VIEW_RECORDING) : std::wstring());
}

void CMainFrame::ToggleMacroRecording()
{
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    manager.SetRecording(!manager.IsRecording());
    UpdateRecordPane();
}

void CMainFrame::PlayMacro()
{
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    if (manager.IsRecording()) {
        manager.SetRecording(false);
        UpdateRecordPane();
    }
    manager.SetRepeatCount(1);
    PostMacroStep(kMacroRunStart);
}

bool CMainFrame::PlayMacroTimes(const std::wstring& text)
{
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    // Leading zeros and a count past the limit mean no more than the limit.
    const std::wstring digits = text.substr(std::min(text.find_first_not_of(L'0'), text.size()));
    const unsigned long count = digits.size() > 7 ? kMaxMacroRepeat : std::min(wcstoul(digits.c_str(), nullptr, 10), kMaxMacroRepeat);
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    if (manager.IsRecording()) {
        manager.SetRecording(false);
        UpdateRecordPane();
    }
    manager.SetRepeatCount(static_cast<int>(count));
    PostMacroStep(kMacroRunStart);
    return true;
}

void CMainFrame::PlayMacroRepeated()
{
    CQVInputDlg dialog(IDS_VIEW_MACRO_PLAY_TIMES, IDS_VIEW_REPEAT_COUNT_ASK);
    if (dialog.DoModal(::GetActiveWindow()) == IDOK)
        PlayMacroTimes(dialog.m_text);
}

void CMainFrame::PostMacroStep(WPARAM phase, LPARAM outcome)
{
    WPARAM ticket = 0;
    // The system's random source does not fail in practice; were it to, the next number still
    // tells this post from the ones before it.
    if (!RtlGenRandom(&ticket, sizeof ticket) || ticket == 0)
        ticket = m_macroStepTicket + 1 ? m_macroStepTicket + 1 : 1;
    m_macroStepTicket = ticket;
    m_macroStepPhase = phase;
    m_macroStepOutcome = outcome;
    PostMessage(WM_QV_MACRO_STEP, ticket, 0);
}

LRESULT CMainFrame::OnMacroStepMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Only the step this frame posted last is taken; one posted by anyone else is dropped.
    if (m_macroStepTicket == 0 || wParam != m_macroStepTicket)
        return 0;
    m_macroStepTicket = 0;
    const LPARAM lParam = m_macroStepOutcome;
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    switch (m_macroStepPhase) {
    case kMacroRunStart:
        if (!m_bMacroPlaying)
            m_statusBar.SetPaneText(ID_PANE_DEFAULT, LoadResourceString(IDS_VIEW_ESCAPE_STOPS).c_str());
        m_bMacroPlaying = true;
        m_bStatusSuppressed = true;
        manager.StartRun();
        PostMacroStep(kMacroRunStep);
        break;
    case kMacroRunStep: {
        const std::wstring script = manager.GetScriptPath();
        if (!script.empty()) {
            // The whole script runs in this step; a file without an engine ends the run as done.
            // A script the user stopped ends the run, repetitions included.
            const bool stopped = CQVWshHost::GetInstance().RunScript(this, script) == QV_WSH_STOPPED;
            PostMacroStep(kMacroRunEnd, stopped ? kMacroRunStopped : kMacroRunDone);
            if (m_bCloseAfterScript) {
                m_bCloseAfterScript = false;
                PostMessage(WM_CLOSE);
            }
            break;
        }
        const HRESULT result = manager.PlayStep(*this);
        if (result == S_OK)
            PostMacroStep(kMacroRunStep);
        else
            PostMacroStep(kMacroRunEnd, result == 1 ? kMacroRunDone : kMacroRunStopped);
        break;
    }
    case kMacroRunEnd: {
        m_bMacroPlaying = false;
        m_bStatusSuppressed = false;
        // The hint that Escape stops the run is no longer true; what the steps said was held back.
        ResetStatusMessage();
        if (lParam == kMacroRunStopped && !manager.GetScriptPath().empty())
            SetStatusMessage(LoadResourceString(IDS_WSH_SCRIPT_STOPPED));
        if (lParam == kMacroRunDone && manager.NextRepeat()) {
            PostMacroStep(kMacroRunStart);
            break;
        }
        // The named texts are written once the repetition ends: a failure is told once, not
        // after each of a thousand runs.
        if (FAILED(manager.SaveUserData())) {
            ShowMacroError(FormatResource(IDS_VIEW_MACRO_TEXTS_SAVE_FAILED,
                                          manager.GetUserData().GetFolder() + L"MacroUserW.dat"));
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

HRESULT CMainFrame::SaveMacroTo(const std::wstring& path)
{
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    std::wstring failure;
    if (FAILED(manager.LoadMacroDll(m_hWnd, &failure))) {
        ShowMacroError(failure);
        return E_FAIL;
    }
    const HRESULT hr = manager.SaveMacroFile(m_hWnd, path);
    if (FAILED(hr))
        ShowMacroError(FormatResource(IDS_VIEW_MACRO_SAVE_FAILED, path));
    else
        RefreshMacroListing();
    return hr;
}

HRESULT CMainFrame::LoadMacroFrom(const std::wstring& path)
{
    std::wstring failure;
    const HRESULT hr = CQVMacroManager::GetInstance().OpenMacro(m_hWnd, path, &failure);
    if (!failure.empty())
        ShowMacroError(failure);
    return hr;
}

void CMainFrame::SaveMacroFile()
{
    // Only the macro-file library writes the file: without it the user is told what is missing
    // before being asked for a name that could not be used.
    std::wstring failure;
    if (FAILED(CQVMacroManager::GetInstance().LoadMacroDll(m_hWnd, &failure))) {
        ShowMacroError(failure);
        return;
    }
    const std::wstring folder = MacroFolder();
    MacroFileDialog dialog(false, L"mac", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      L"マクロファイル (*.mac)|*.mac");
    dialog.SetInitialFolder(folder.c_str());
    dialog.SetBufferSize(MAX_PATH);
    if (dialog.DoModal(::GetActiveWindow()) == IDOK)
        SaveMacroTo(dialog.GetFileName());
}

void CMainFrame::LoadMacroFile()
{
    const std::wstring folder = MacroFolder();
    MacroFileDialog dialog(true, L"mac", nullptr, OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_NOCHANGEDIR,
                      L" マクロファイル (*.mac;*.js;*.vbs)|*.mac;*.js;*.vbs|全てのファイル(*.*)|*.*");
    dialog.SetInitialFolder(folder.c_str());
    dialog.SetBufferSize(MAX_PATH);
    if (dialog.DoModal(::GetActiveWindow()) == IDOK)
        LoadMacroFrom(dialog.GetFileName());
}

LRESULT CMainFrame::OnMacroCommand(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case ID_MACRO_RECORD:
        ToggleMacroRecording();
        break;
    case ID_MACRO_PLAY:
        PlayMacro();
        break;
    case ID_MACRO_PLAY_TIMES:
        PlayMacroRepeated();
        break;
    case ID_MACRO_SAVE:
        SaveMacroFile();
        break;
    case ID_MACRO_LOAD:
        LoadMacroFile();
        break;
    default:
        break;
    }
    return 0;
}

BOOL CMainFrame::UpdateMacroCommand(UINT id, CCmdUI* ui)
{
    const CQVMacroManager& manager = CQVMacroManager::GetInstance();
    switch (id) {
    case ID_MACRO_RECORD:
        ui->Enable(!m_bMacroPlaying);
        ui->SetCheck(manager.IsRecording() ? 1 : 0);
        return TRUE;
    case ID_MACRO_PLAY:
    case ID_MACRO_PLAY_TIMES:
        ui->Enable(!manager.IsRecording() && !m_bMacroPlaying && manager.HasMacro());
        return TRUE;
    case ID_MACRO_SAVE:
        ui->Enable(!manager.IsRecording() && manager.GetRecordCount() > 0);
        return TRUE;
    case ID_MACRO_LOAD:
        ui->Enable(!manager.IsRecording() && !m_bMacroPlaying);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CMainFrame::OnMacroRecordMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    LRESULT result = 0;
    handled = CQVMacroMsgBuffer::GetInstance().OnMacroRecordMessage(m_hWnd, message, wParam, lParam, result);
    return result;
}

// ---- What script macros ask of their frame ---------------------------------------------------------

CQVDocument* CMainFrame::GetScriptChildDocument(HWND child)
{
    return child && ::GetParent(child) == m_hWndMDIClient ? GetChildDocument(child) : nullptr;
}

CQVEditorView* CMainFrame::GetScriptChildView(HWND child)
{
    CChildFrame* frame = child && ::GetParent(child) == m_hWndMDIClient ? GetChildFrameOf(child) : nullptr;
    return frame ? frame->GetView() : nullptr;
}

CQVFindCondition CMainFrame::GetFindCondition()
{
    CQVFindCondition condition;
    CMainFrameFind::GetFindCondition(condition);
    return condition;
}

std::wstring CMainFrame::GetRecentFileTypes()
{
    CQVHistoryData& histories = GetHistories();
    histories.Load(QV_HISTORY_FILEEXT);
    const std::vector<std::wstring>& types = histories.Items(QV_HISTORY_FILEEXT);
    return types.empty() ? std::wstring() : types.front();
}

HRESULT CMainFrame::StartFolderSearch(const CQVFindCondition& condition, const std::wstring* replacement)
{
    // The same jobs as the find-in-folder and replace-in-folder dialogs start.
    if (!replacement)
        return StartGrep(condition) ? S_OK : E_FAIL;
    return StartReplace(condition, *replacement) ? S_OK : E_FAIL;
}

int CMainFrame::ShowScriptMessage(const std::wstring& text, const std::wstring& caption, UINT type)
{
    return CenteredMessageBox(m_hWnd, text.c_str(), caption.c_str(), type);
}

bool CMainFrame::PromptScriptText(const std::wstring& message, const std::wstring& initial, std::wstring& answer)
{
    CQVInputDlg dialog(message, initial);
    if (dialog.DoModal(::GetActiveWindow()) != IDOK)
        return false;
    answer = dialog.m_text;
    return true;
}
