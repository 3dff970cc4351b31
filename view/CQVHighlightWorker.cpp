// The highlight scan: the take step that starts a scan when the request or the text changed,
// and the scan step that searches line after line in time-bounded slices.
#include "view/CQVHighlightWorker.h"

#include <algorithm>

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
        CatchUp();
        if (!m_copy) {
            for (Lane& lane : m_lanes)
                ResetLane(lane);
        } else if (m_copy != request && !(*m_copy == *request)) {
            // Only a lane whose conditions changed is searched again: a new word at the caret
            // leaves the other two lanes as they are.
            const QV_HIGHLIGHT_REQUEST& a = *m_copy;
            const QV_HIGHLIGHT_REQUEST& b = *request;
            if (!(a.autoWord == b.autoWord && a.autoMarker == b.autoMarker))
                ResetLane(m_lanes[0]);
            if (!(a.selection == b.selection && a.selectMarker == b.selectMarker && a.markers == b.markers))
                ResetLane(m_lanes[1]);
            if (!(a.highlight == b.highlight && a.highlightColour == b.highlightColour))
                ResetLane(m_lanes[2]);
        }
        m_copy = std::move(request);
        if (!Complete()) {
            ::SetEvent(m_computeEvent);
            return;
        }
    }
    // The lanes are this thread's own; the scroll bar redraws its frame, which must not happen
    // under the document lock.
    HandOver();
}

void CQVHighlightWorker::ResetLane(Lane& lane)
{
    lane.marks.clear();
    lane.scanned = 0;
    lane.dirty = true;
}

bool CQVHighlightWorker::Complete() const
{
    for (const Lane& lane : m_lanes) {
        if (lane.scanned < m_textMark.lineCount)
            return false;
    }
    return true;
}

void CQVHighlightWorker::HandOver()
{
    bool any = false;
    for (const Lane& lane : m_lanes)
        any = any || lane.dirty;
    if (!any)
        return;
    ++m_scans;
    for (int i = 0; i < kLanes; ++i) {
        if (!m_lanes[i].dirty)
            continue;
        m_lanes[i].dirty = false;
        if (m_sink)
            m_sink(i, m_lanes[i].marks);
    }
}

void CQVHighlightWorker::CatchUp()
{
    if (m_hasTextMark && m_pDocument->GetTextSerial() == m_textMark.serial)
        return;
    QV_CHANGED_LINES changed;
    if (!m_hasTextMark || !m_pDocument->CopyLinesChangedSince(m_textMark, changed)) {
        for (Lane& lane : m_lanes)
            ResetLane(lane);
        m_textMark = m_pDocument->GetTextMark();
        m_hasTextMark = true;
        return;
    }
    m_textMark = changed.now;
    auto byLine = [](const QV_TRACK_MARK& m, int32_t line) { return m.position < line; };
    for (int i = 0; i < kLanes; ++i) {
        Lane& lane = m_lanes[i];
        // Hits of lines that only moved are kept; when no line moved, a lane whose changed lines
        // hold the same hits as before is not handed over again.
        bool moved = false;
        std::vector<QV_TRACK_MARK> dropped, found;
        for (const QV_LINE_EDIT& e : changed.edits) {
            const int32_t delta = e.newLast - e.oldLast;
            auto from = std::lower_bound(lane.marks.begin(), lane.marks.end(), e.first, byLine);
            auto to = std::lower_bound(from, lane.marks.end(), e.oldLast + 1, byLine);
            dropped.insert(dropped.end(), from, to);
            const auto tail = lane.marks.erase(from, to);
            if (delta != 0 && tail != lane.marks.end()) {
                moved = true;
                for (auto m = tail; m != lane.marks.end(); ++m)
                    m->position += delta;
            }
            if (lane.scanned > e.oldLast)
                lane.scanned += delta;
            else if (lane.scanned > e.first)
                lane.scanned = e.first;
        }
        // Every line an edit left behind had its hits dropped above; those the scan had passed
        // are searched again here, the rest when the scan comes to them.
        for (const auto& [line, text] : changed.lines) {
            COLORREF colour = 0;
            if (line < lane.scanned && FindInLane(i, text.data(), static_cast<int32_t>(text.size()), &colour))
                found.push_back({line, colour});
        }
        for (const QV_TRACK_MARK& m : found)
            lane.marks.insert(std::lower_bound(lane.marks.begin(), lane.marks.end(), m.position, byLine), m);
        auto same = [](const QV_TRACK_MARK& a, const QV_TRACK_MARK& b) {
            return a.position == b.position && a.colour == b.colour;
        };
        if (moved || !std::equal(dropped.begin(), dropped.end(), found.begin(), found.end(), same))
            lane.dirty = true;
    }
}

void CQVHighlightWorker::Scan()
{
    ::ResetEvent(m_computeEvent);
    if (!m_copy)
        return;
    bool sliceEnded = false;
    {
        CSingleLock lock(m_pDocument->GetLock());
        // A load that began since the take publishes its lines as it goes; the take after it
        // starts again.
        if (m_pDocument->GetLoadState() == QV_LOAD_LOADING)
            return;
        // An edit that slipped in between the take and this slice: the lanes follow it first.
        CatchUp();
        ++m_slices;
        LARGE_INTEGER frequency, start, now;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        const int64_t limit = static_cast<int64_t>(m_sliceUs.load()) * frequency.QuadPart / 1000000;
        const int32_t count = m_textMark.lineCount;
        int32_t units = 0;
        for (int done = 0;; ++done) {
            int32_t line = count;
            for (const Lane& lane : m_lanes)
                line = std::min(line, lane.scanned);
            if (line >= count)
                break;
            if (done > 0 && (done % kLinesPerCheck == 0 || units >= kUnitsPerCheck)) {
                units = 0;
                ::QueryPerformanceCounter(&now);
                if (now.QuadPart - start.QuadPart >= limit) {
                    sliceEnded = true;
                    break;
                }
            }
            if (m_interruptRequested.load()) {
                m_interrupted = true;
                return;
            }
            const wchar_t* text = m_pDocument->GetLineText(line);
            const int32_t length = m_pDocument->GetLineLength(line);
            units += length;
            for (int i = 0; i < kLanes; ++i) {
                Lane& lane = m_lanes[i];
                if (lane.scanned != line)
                    continue;
                COLORREF colour = 0;
                if (FindInLane(i, text, length, &colour))
                    lane.marks.push_back({line, colour});
                ++lane.scanned;
            }
        }
    }
    if (!sliceEnded) {
        HandOver();
    } else {
        // A critical section is not handed on in turn: the next slice could take the lock
        // again before a thread that waited through this one runs. With a gate the next slice
        // waits until the UI thread has been round its message loop, so it waits one slice at
        // most.
        if (m_ask)
            m_ask(QV_ASK_NEXT_SLICE);
        else
            ::SetEvent(m_computeEvent);
    }
}

bool CQVHighlightWorker::FindInLane(int lane, const wchar_t* text, int32_t length, COLORREF* colour) const
{
    const QV_HIGHLIGHT_REQUEST& r = *m_copy;
    switch (lane) {
    case 0:
        *colour = r.autoMarker.colour;
        return r.autoMarker.enabled && Found(r.autoWord, text, length);
    case 1:
        // The selection marker goes first; then the first enabled format marker that matches.
        if (r.selectMarker.enabled && Found(r.selection, text, length)) {
            *colour = r.selectMarker.colour;
            return true;
        }
        for (const QV_HIGHLIGHT_REQUEST::Marker& marker : r.markers) {
            if (marker.enabled && Found(marker.condition, text, length)) {
                *colour = marker.colour;
                return true;
            }
        }
        return false;
    default:
        *colour = r.highlightColour;
        return Found(r.highlight, text, length);
    }
}
