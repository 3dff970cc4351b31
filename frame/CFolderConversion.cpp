// CFolderConversion: starting, showing, stopping and ending a folder conversion of a frame.
#include "frame/CFolderConversion.h"

#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "resources/DocumentIds.h"
#include "document/CQVDocument.h"
#include "search/CQVFindProgressDlg.h"
#include "search/CQVGrepFeed.h"
#include "search/FolderWalk.h"
#include "settings/CQVFormatManager.h"

// Runs one folder conversion at a time on a reusable worker thread, with the frame disabled
// meanwhile. Start prepares a fresh log and the progress window, then hands the worker this object
// as its output; the worker calls back through the On... methods. OnRunFinished sets m_finished
// and posts to the frame, whose thread then collects the log with TakeFinishedLog, which ends the
// running state.
CFolderConversion::CFolderConversion(HWND frame, IQVFindHost* findHost) : m_frame(frame), m_findHost(findHost) {}

CFolderConversion::~CFolderConversion()
{
    // The worker must be gone first: it calls into this object and writes m_log, which is deleted
    // below.
    StopAndWait();
    if (m_progressDlg && m_progressDlg->m_hWnd)
        m_progressDlg->DestroyWindow();
    m_frameOff.reset();
    delete m_log;
}

bool CFolderConversion::Start(QV_CHARCODE_CONVERT_REQUEST request, const std::wstring& logName)
{
    // Also refuses while a finished run's log is still untaken, so the delete of m_log below
    // cannot lose it.
    if (IsRunning())
        return false;
    m_lastRequest = std::make_unique<QV_CHARCODE_CONVERT_REQUEST>(request);
    m_lastRequest->output = nullptr;
    m_lastRequest->fallbackCodes.reset();
    if (!m_thread) {
        auto thread = std::make_unique<CQVFileCharCodeConvertThread>();
        if (!thread->Initialize())
            return false;
        m_thread = std::move(thread);
    }
    if (!m_progressDlg || !m_progressDlg->m_hWnd) {
        m_progressDlg = std::make_unique<CQVFindProgressDlg>(m_findHost, [this] { Cancel(); });
        if (!m_progressDlg->Create(m_frame))
            return false;
        m_progressDlg->SetLabels(LoadResourceString(IDS_QV_CONVERT_PROGRESS_CAPTION),
                                 LoadResourceString(IDS_QV_CONVERT_PROGRESS_COUNT));
        m_progress = m_progressDlg->GetProgress();
    }
    // Non-null only when an earlier Start failed at its last step; a taken log leaves null here.
    delete m_log;
    m_log = new CQVDocument;
    m_log->SetUntitledName(logName);
    m_log->ChooseFormat(std::wstring());
    // Both flags may still be set from the previous run: a stale m_cancel would stop this one, and
    // a stale m_finished would release the log while it is being written.
    m_cancel = false;
    m_finished = false;
    m_frameOff = std::make_unique<FrameOff>(m_frame);
    request.output = this;
    // The formats are read here, on the window's thread: the worker gets a copy of their codes.
    request.fallbackCodes = CQVFallbackCodes::Publish(*CQVFormatManager::GetInstance());
    if (!m_thread->Start(request)) {
        m_frameOff.reset();
        return false;
    }
    return true;
}

void CFolderConversion::StopAndWait()
{
    m_cancel = true;
    // The worker's end waits for a file it is inside of; its run then writes the lines that
    // say how far it got and that it was stopped.
    m_thread.reset();
}

CQVDocument* CFolderConversion::TakeFinishedLog()
{
    // m_finished stays true until the next Start, so m_frameOff is what makes a second call return
    // null.
    if (!m_finished || !m_frameOff)
        return nullptr;
    m_frameOff.reset();
    CQVDocument* log = m_log;
    m_log = nullptr;
    return log;
}

HWND CFolderConversion::GetProgressWindow() const
{
    return m_progressDlg ? m_progressDlg->m_hWnd : nullptr;
}

void CFolderConversion::OnRunStarted()
{
    if (m_progress)
        m_progress->Begin();
}

void CFolderConversion::OnFileStarted(const std::wstring& folder, const std::wstring& name)
{
    if (!m_progress)
        return;
    m_progress->SetFolder(folder);
    m_progress->SetFile(name);
}

void CFolderConversion::OnChangedCount(int32_t count)
{
    if (m_progress)
        m_progress->SetCount(count);
}

void CFolderConversion::OnRunFinished()
{
    if (m_progress)
        m_progress->End();
    // Set before the post, or the frame could ask for the log too early and get null. Posting,
    // unlike sending, cannot deadlock with a UI thread waiting in StopAndWait.
    m_finished = true;
    ::PostMessageW(m_frame, WM_QV_ACTIVATE_FRAME, 0, 0);
}
