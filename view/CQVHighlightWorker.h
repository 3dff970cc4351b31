// CQVHighlightWorker: the view's background scan for lines with highlight hits. It searches the
// whole document, in slices of about 100 ms under the document lock, for the explicit
// highlight, the word at the caret, the selection marker and the format's markers, and hands the
// lines it found to the three lanes of the view's scroll bar, so that hits far outside the
// window show beside the bar.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/HandleWaitThread.h"
#include "search/CQVFindCondition.h"
#include "view/CQVVScrollBar.h"

class CQVDocument;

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
    // The caret's place when the auto-marker word was taken.
    int32_t caretLine = 0, caretX = 0, caretSubRow = 0;
    bool operator==(const QV_HIGHLIGHT_REQUEST&) const = default;
};

// Threads. Publish, Start, Pause and Shutdown run on the view's UI thread; Execute runs on the
// worker. The published request is guarded by m_requestLock and never written after it is
// published: the UI thread replaces the pointer, so a take step never reads a request while
// it changes. Everything else the steps use (the worker's copy, the mark arrays, the scan line)
// belongs to the worker thread; the steps hold the document lock throughout, and Pause takes
// that lock after asking the worker to stop, so it waits at most for one line's search.
class CQVHighlightWorker : public IWorkerThreadClient {
public:
    using LaneSink = std::function<void(int lane, const std::vector<QV_TRACK_MARK>& marks)>;
    enum : DWORD_PTR { QV_STEP_TAKE = 0, QV_STEP_SCAN = 1 };
    static constexpr DWORD kDefaultSliceMs = 100;
    static constexpr int kLinesPerCheck = 100;

    // sink receives the three lanes of each complete scan, on the worker thread.
    CQVHighlightWorker(CQVDocument* document, LaneSink sink);
    ~CQVHighlightWorker();
    CQVHighlightWorker(const CQVHighlightWorker&) = delete;
    CQVHighlightWorker& operator=(const CQVHighlightWorker&) = delete;

    // The request the next take step compares with its copy.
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

    // For tests: the time a slice may take, and the slices and completed scans so far.
    void SetSliceLimit(DWORD ms) { m_sliceMs = ms; }
    int GetSliceCount() const { return m_slices.load(); }
    int GetScanCount() const { return m_scans.load(); }

private:
    void Take();
    void Scan();
    void ScanLine(int32_t line);

    CQVDocument* m_pDocument;
    LaneSink m_sink;
    std::function<void(int)> m_ask;
    HandleWaitThread m_thread;
    HANDLE m_takeEvent = nullptr;     // auto-reset
    HANDLE m_computeEvent = nullptr;  // manual-reset
    bool m_started = false;
    std::atomic<bool> m_interruptRequested{false};
    std::atomic<bool> m_interrupted{false};
    std::atomic<DWORD> m_sliceMs{kDefaultSliceMs};
    std::atomic<int> m_slices{0};
    std::atomic<int> m_scans{0};

    std::mutex m_requestLock;
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> m_published;

    // Worker thread only.
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> m_copy;
    uint32_t m_copySerial = 0;
    bool m_scanPending = false;
    int32_t m_scanLine = 0;
    std::vector<QV_TRACK_MARK> m_autoMarks, m_markerMarks, m_highlightMarks;
};
