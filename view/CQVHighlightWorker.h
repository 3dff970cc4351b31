// CQVHighlightWorker: the view's background scan for lines with highlight hits. It searches the
// whole document, in slices of about a millisecond under the document lock, for the explicit
// highlight, the word at the caret, the selection marker and the format's markers, and hands the
// lines it found to the three lanes of the view's scroll bar, so that hits far outside the
// window show beside the bar. Each lane keeps its hits across changes: an edit costs a search of
// the lines it changed, a new word at the caret a new scan of its own lane only.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "document/CQVDocument.h"
#include "platform/HandleWaitThread.h"
#include "search/CQVFindCondition.h"
#include "view/CQVVScrollBar.h"

// What one scan looks for, made on the UI thread and never changed once published.
struct QV_HIGHLIGHT_REQUEST {
    struct Marker {
        CQVFindCondition condition;
        COLORREF colour = 0;
        bool enabled = false;
        bool operator==(const Marker&) const = default;
    };
    CQVFindCondition highlight;  // lane 2
    CQVFindCondition autoWord;   // lane 0 (with autoMarker.enabled)
    Marker autoMarker;           // its colour and switch; the text is autoWord's
    CQVFindCondition selection;  // lane 1 (with selectMarker.enabled)
    Marker selectMarker;
    std::vector<Marker> markers;  // the format's, first hit per line wins; lane 1
    COLORREF highlightColour = 0;
    bool operator==(const QV_HIGHLIGHT_REQUEST&) const = default;
};

// Threads. Publish, Start, Pause and Shutdown run on the view's UI thread; Execute runs on the
// worker. The published request is guarded by m_requestLock and never written after it is
// published: the UI thread replaces the pointer, so a take step never reads a request while
// it changes. Everything else the steps use (the worker's copy, the lanes, the text mark)
// belongs to the worker thread. A step holds the document lock for one slice at most, about
// kDefaultSliceUs, and leaves it at its next line when Pause asks: a paint or a key on the UI
// thread never waits longer than that for the scan. Between two slices the text may change;
// the next step brings the lanes up to it from the document's record of changed lines.
class CQVHighlightWorker : public IWorkerThreadClient {
public:
    using LaneSink = std::function<void(int lane, const std::vector<QV_TRACK_MARK>& marks)>;
    enum : DWORD_PTR { QV_STEP_TAKE = 0, QV_STEP_SCAN = 1 };
    // A slice ends at the first check after this many microseconds; the clock is read every
    // kLinesPerCheck lines, or sooner once kUnitsPerCheck characters were searched.
    static constexpr DWORD kDefaultSliceUs = 1000;
    static constexpr int kLinesPerCheck = 100;
    static constexpr int32_t kUnitsPerCheck = 64 * 1024;

    // sink receives, on the worker thread, each lane that changed once all three are complete.
    CQVHighlightWorker(CQVDocument* document, LaneSink sink);
    ~CQVHighlightWorker();
    CQVHighlightWorker(const CQVHighlightWorker&) = delete;
    CQVHighlightWorker& operator=(const CQVHighlightWorker&) = delete;

    // The request the next take step compares, lane by lane, with its copy.
    void Publish(std::shared_ptr<const QV_HIGHLIGHT_REQUEST> request);
    // Starts the thread on first use, pauses a running scan and signals the take step.
    void Start();
    // Stops a running scan at its next line and waits until it has left the document lock;
    // true when a scan was cut short (the caller starts again later to finish it).
    bool Pause();
    // Ends the thread, waiting for a step in progress.
    void Shutdown();
    // What the worker asks of the UI thread (set before Start; called on the worker):
    // QV_ASK_NEXT_SLICE when a slice ended by time: the next runs when ContinueScan is called
    // (without a callback it follows at once); QV_ASK_TAKE_LATER when the take found the
    // document loading or building its outline: Start again later.
    enum : int { QV_ASK_NEXT_SLICE = 0, QV_ASK_TAKE_LATER = 1 };
    void SetUiCallback(std::function<void(int ask)> callback) { m_ask = std::move(callback); }
    void ContinueScan()
    {
        if (m_computeEvent)
            ::SetEvent(m_computeEvent);
    }
    bool IsStarted() const { return m_started; }

    HRESULT Execute(DWORD_PTR param, HANDLE object) override;
    HRESULT CloseHandle(HANDLE) override { return S_OK; }

    // For tests: the time a slice may take (microseconds); the slices so far, and the times
    // complete lanes were handed over.
    void SetSliceLimit(DWORD us) { m_sliceUs = us; }
    int GetSliceCount() const { return m_slices.load(); }
    int GetScanCount() const { return m_scans.load(); }

private:
    // One lane's hits, sorted by line: complete for lines [0, scanned); dirty until handed over.
    struct Lane {
        std::vector<QV_TRACK_MARK> marks;
        int32_t scanned = 0;
        bool dirty = false;
    };
    enum { kLanes = 3 };

    void Take();
    void Scan();
    // Under the document lock: brings the lanes up to the text as it is now, from the changed
    // lines alone when the document recorded every change since m_textMark, else from scratch.
    void CatchUp();
    void ResetLane(Lane& lane);
    // The colour of the lane's hit on a line of text, or false when the line has none.
    bool FindInLane(int lane, const wchar_t* text, int32_t length, COLORREF* colour) const;
    bool Complete() const;
    void HandOver();

    CQVDocument* m_pDocument;
    LaneSink m_sink;
    std::function<void(int)> m_ask;
    HandleWaitThread m_thread;
    HANDLE m_takeEvent = nullptr;     // auto-reset
    HANDLE m_computeEvent = nullptr;  // manual-reset
    bool m_started = false;
    std::atomic<bool> m_interruptRequested{false};
    std::atomic<bool> m_interrupted{false};
    std::atomic<DWORD> m_sliceUs{kDefaultSliceUs};
    std::atomic<int> m_slices{0};
    std::atomic<int> m_scans{0};

    std::mutex m_requestLock;
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> m_published;

    // Worker thread only.
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> m_copy;
    bool m_hasTextMark = false;
    QV_TEXT_MARK m_textMark;  // the text the lanes describe
    Lane m_lanes[kLanes];     // 0 auto marker, 1 selection and format markers, 2 explicit highlight
};
