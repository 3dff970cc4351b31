// The highlight scan: the take step that starts a scan when the request or the text changed,
// and the scan step that searches line after line in time-bounded slices.
#include "view/CQVHighlightWorker.h"

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "search/FindText.h"

namespace {

bool Found(const CQVFindCondition& c, const wchar_t* text, int32_t length)
{
    if (c.Text.empty() || !text)
        return false;
    size_t matched = 0;
    return FindTextForward(text, static_cast<size_t>(length), 0, c.Text.c_str(), c.Text.size(), c.MatchCase,
                           c.WordLap, c.Regexp, &matched) != QV_NOT_FOUND;
}

}  // namespace

CQVHighlightWorker::CQVHighlightWorker(CQVDocument* document, LaneSink sink)
    : m_pDocument(document), m_sink(std::move(sink))
{
}

CQVHighlightWorker::~CQVHighlightWorker()
{
    Shutdown();
    if (m_takeEvent)
        ::CloseHandle(m_takeEvent);
    if (m_computeEvent)
        ::CloseHandle(m_computeEvent);
}

void CQVHighlightWorker::Publish(std::shared_ptr<const QV_HIGHLIGHT_REQUEST> request)
{
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_published = std::move(request);
}

void CQVHighlightWorker::Start()
{
    if (!m_started) {
        if (!m_takeEvent)
            m_takeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!m_computeEvent)
            m_computeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_takeEvent || !m_computeEvent || FAILED(m_thread.Initialize()) ||
            FAILED(m_thread.AddHandle(m_takeEvent, this, QV_STEP_TAKE)) ||
            FAILED(m_thread.AddHandle(m_computeEvent, this, QV_STEP_SCAN))) {
            m_thread.Shutdown();
            return;
        }
        m_started = true;
    }
    Pause();
    ::SetEvent(m_takeEvent);
}

bool CQVHighlightWorker::Pause()
{
    if (!m_started)
        return false;
    m_interrupted = false;
    m_interruptRequested = true;
    bool interrupted;
    {
        // The worker leaves the lock at its next line once it sees the request.
        CSingleLock lock(m_pDocument->GetLock());
        m_interruptRequested = false;
        interrupted = m_interrupted.exchange(false);
    }
    return interrupted;
}

void CQVHighlightWorker::Shutdown()
{
    if (!m_started)
        return;
    m_interruptRequested = true;
    m_thread.Shutdown();
    m_started = false;
    m_interruptRequested = false;
}

HRESULT CQVHighlightWorker::Execute(DWORD_PTR param, HANDLE)
{
    if (param == QV_STEP_TAKE)
        Take();
    else if (param == QV_STEP_SCAN)
        Scan();
    return S_OK;
}

void CQVHighlightWorker::Take()
{
    CSingleLock lock(m_pDocument->GetLock());
    if (m_pDocument->GetLoadState() != QV_LOAD_IDLE) {
        // Nothing else would ask again once the document is idle.
        if (m_ask)
            m_ask(QV_ASK_TAKE_LATER);
        return;
    }
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> request;
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        request = m_published;
    }
    if (!request)
        return;
    const uint32_t serial = m_pDocument->GetTextSerial();
    const bool same = m_copy && (m_copy == request || *m_copy == *request) && serial == m_copySerial;
    if (same) {
        // Nothing new: a scan that a pause cut short goes on where it stopped.
        if (m_scanPending)
            ::SetEvent(m_computeEvent);
        return;
    }
    // The lines of the earlier marks mean nothing once the text or the request changed.
    m_copy = std::move(request);
    m_copySerial = serial;
    m_autoMarks.clear();
    m_markerMarks.clear();
    m_highlightMarks.clear();
    m_scanLine = 0;
    m_scanPending = true;
    ::SetEvent(m_computeEvent);
}

void CQVHighlightWorker::Scan()
{
    ::ResetEvent(m_computeEvent);
    if (!m_copy || !m_scanPending)
        return;
    bool sliceEnded = false;
    {
        CSingleLock lock(m_pDocument->GetLock());
        // An edit that slipped in between the take and this slice makes the take start over.
        if (m_pDocument->GetTextSerial() != m_copySerial)
            return;
        ++m_slices;
        const int32_t count = m_pDocument->GetLineCount();
        const ULONGLONG start = ::GetTickCount64();
        for (int done = 0; m_scanLine < count; ++done) {
            if (done > 0 && done % kLinesPerCheck == 0 && ::GetTickCount64() - start >= m_sliceMs.load()) {
                sliceEnded = true;
                break;
            }
            if (m_interruptRequested.load()) {
                m_interrupted = true;
                return;
            }
            ScanLine(m_scanLine);
            ++m_scanLine;
        }
        if (!sliceEnded)
            m_scanPending = false;
    }
    if (sliceEnded) {
        // A critical section is not handed on in turn: the next slice could take the lock
        // again before a thread that waited through this one runs. With a gate the next slice
        // waits until the UI thread has been round its message loop, so it waits one slice at
        // most.
        if (m_ask)
            m_ask(QV_ASK_NEXT_SLICE);
        else
            ::SetEvent(m_computeEvent);
        return;
    }
    ++m_scans;
    if (m_sink) {
        m_sink(0, m_autoMarks);
        m_sink(1, m_markerMarks);
        m_sink(2, m_highlightMarks);
    }
}

void CQVHighlightWorker::ScanLine(int32_t line)
{
    const QV_HIGHLIGHT_REQUEST& r = *m_copy;
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int32_t length = m_pDocument->GetLineLength(line);
    if (r.autoMarker.enabled && Found(r.autoWord, text, length))
        m_autoMarks.push_back({line, r.autoMarker.colour});
    if (Found(r.highlight, text, length))
        m_highlightMarks.push_back({line, r.highlightColour});
    if (r.selectMarker.enabled && Found(r.selection, text, length)) {
        m_markerMarks.push_back({line, r.selectMarker.colour});
        return;
    }
    for (const QV_HIGHLIGHT_REQUEST::Marker& marker : r.markers) {
        if (marker.enabled && Found(marker.condition, text, length)) {
            m_markerMarks.push_back({line, marker.colour});
            return;
        }
    }
}
