// CQVGrepFeed and CQVGrepProgress: the hand-over of a folder search's text and progress.
#include "search/CQVGrepFeed.h"
#include <chrono>
#include "base/ProgramMessages.h"

void CQVGrepProgress::SetWindow(HWND window)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_window = window;
    m_posted = false;
}

void CQVGrepProgress::Changed()
{
    if (m_window && !m_posted && ::PostMessageW(m_window, WM_QV_GREP_PROGRESS, 0, 0))
        m_posted = true;
}

void CQVGrepProgress::Begin()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state = State();
    m_state.running = true;
    Changed();
}

void CQVGrepProgress::End()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.running = false;
    // Also while the window takes on its timer: it stops taking once it has seen the end.
    m_posted = false;
    Changed();
}

void CQVGrepProgress::SetFile(const std::wstring& file)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.file = file;
    Changed();
}

void CQVGrepProgress::SetFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.folder = folder;
    Changed();
}

void CQVGrepProgress::SetCount(int32_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.count = count;
    Changed();
}

CQVGrepProgress::State CQVGrepProgress::Take(bool polling)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_posted = polling && m_state.running;
    return m_state;
}

CQVGrepFeed::CQVGrepFeed(HWND view, HWND frame, std::shared_ptr<CQVGrepProgress> progress)
    : m_view(view), m_frame(frame), m_progress(std::move(progress))
{
}

void CQVGrepFeed::WatchStop(const std::atomic<bool>* stop)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = stop;
}

void CQVGrepFeed::Append(const std::wstring& text)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // A view that falls behind holds the job here, so that what waits for it stays bounded. A
    // stopped job does not wait: its last lines and footer come at once.
    while (m_view && !m_pending.empty() && m_pending.size() + text.size() > m_pendingCap &&
           !(m_stop && m_stop->load())) {
        // A post the system refused (a full queue) is tried again: the view may know of nothing.
        if (!m_posted && ::PostMessageW(m_view, WM_QV_GREP_OUTPUT, 0, 0))
            m_posted = true;
        m_writerWaits = true;
        m_room.wait_for(guard, std::chrono::milliseconds(kStopCheckMs));
    }
    m_writerWaits = false;
    if (!m_view)
        return;
    m_pending += text;
    // The first finding is not left for the view's next tick: it posts even while the view takes
    // on its timer (a take more is harmless).
    const bool firstFinding = m_started && !m_findingTold;
    if ((!m_posted || firstFinding) && ::PostMessageW(m_view, WM_QV_GREP_OUTPUT, 0, 0)) {
        m_posted = true;
        m_findingTold = m_findingTold || m_started;
    }
}

void CQVGrepFeed::OnJobStarted()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_started = true;
    }
    if (m_progress)
        m_progress->Begin();
}

void CQVGrepFeed::OnFolderStarted(const std::wstring& folder)
{
    if (m_progress)
        m_progress->SetFolder(folder);
}

void CQVGrepFeed::OnFileStarted(const std::wstring& name)
{
    if (m_progress)
        m_progress->SetFile(name);
}

void CQVGrepFeed::OnCountChanged(int32_t count)
{
    if (m_progress)
        m_progress->SetCount(count);
}

void CQVGrepFeed::OnJobFinished(bool)
{
    if (m_progress)
        m_progress->End();
    HWND frame;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished = true;
        m_stop = nullptr;
        frame = m_frame;
        // Also while the view takes on its timer: the last batch is taken at once, and the view
        // stops its timer.
        if (m_view && ::PostMessageW(m_view, WM_QV_GREP_OUTPUT, 0, 0))
            m_posted = true;
    }
    if (frame)
        ::PostMessageW(frame, WM_QV_ACTIVATE_FRAME, 0, 0);
}

std::wstring CQVGrepFeed::TakeText()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_posted = false;
    std::wstring text;
    text.swap(m_pending);
    LetWriterOn();
    return text;
}

CQVGrepFeed::Batch CQVGrepFeed::TakeBatch()
{
    std::lock_guard<std::mutex> guard(m_lock);
    Batch batch;
    batch.text.swap(m_pending);
    batch.more = m_view && !m_finished;
    m_posted = batch.more;
    LetWriterOn();
    return batch;
}

void CQVGrepFeed::Detach()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_view = nullptr;
    m_frame = nullptr;
    m_pending.clear();
    LetWriterOn();
}

void CQVGrepFeed::LetWriterOn()
{
    // The writer waits no more: it goes on once it has the lock.
    m_writerWaits = false;
    m_room.notify_all();
}

bool CQVGrepFeed::IsFinished()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_finished;
}

void CQVGrepFeed::SetPendingCap(size_t units)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pendingCap = units;
}

bool CQVGrepFeed::WriterWaits()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writerWaits;
}
