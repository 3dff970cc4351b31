// CQVGrepFeed and CQVGrepProgress: how a folder search's text and progress reach the UI thread.
// The worker writes into them under their locks; the UI thread takes what came in batches. A
// window told by a first message takes on a timer of its own while the job runs, so the worker
// posts once as a job starts and once as it ends, not once per file; the message at the end
// makes the window take the last batch at once. The worker therefore never touches a document or
// a window, and never waits for the UI thread.
#pragma once
#include <windows.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include "search/CQVFindInFolderThread.h"

// The state the progress dialog shows: one per frame, written by every job of the frame in turn.
// Threads: the setters run on the worker, SetWindow and Take on the dialog's UI thread; m_lock
// guards the state, the window and m_posted (a message waits, or the window takes on its timer).
class CQVGrepProgress {
public:
    // How often a window that takes on its timer takes the state.
    static constexpr unsigned kTakeMs = 100;
    struct State {
        bool running = false;
        int32_t count = 0;
        std::wstring file;
        std::wstring folder;
    };
    // The window told of changes (WM_QV_GREP_PROGRESS); null tells nobody.
    void SetWindow(HWND window);
    void Begin();
    void End();
    void SetFile(const std::wstring& file);
    void SetFolder(const std::wstring& folder);
    void SetCount(int32_t count);
    // The state now. Without polling, the next change posts again. With polling, the window takes
    // again every kTakeMs for as long as the state it took is running, and only a job's start and
    // end post (the end always, so a finished job is seen at once).
    State Take(bool polling = false);

private:
    void Changed();  // under m_lock

    std::mutex m_lock;
    State m_state;
    HWND m_window = nullptr;
    bool m_posted = false;
};

// One job's output: the text for its result view, and the progress of the frame.
// Threads: the IQVFindInFolderOutput calls come on the job's threads, one at a time; TakeText,
// TakeBatch, Detach and IsFinished on the view's UI thread. m_lock guards the text, the view, the
// frame, m_posted (a message waits, or the view takes on its timer), the finished flag, the stop
// flag's address, the cap, m_writerWaits, m_started and m_findingTold. The text is never dropped
// while the view is there: what a take misses stays for the next one. What waits for the view is
// bounded: while it holds more than the cap, Append waits for a take (m_room), the view's going
// or the job's stop.
class CQVGrepFeed : public IQVFindInFolderOutput {
public:
    // How often a view that takes on its timer takes the text.
    static constexpr unsigned kTakeMs = 50;
    // The most text, in UTF-16 units, that waits for the view before the job waits (8 MB); one
    // text is always taken in whole, so the most that waits is the cap and one text.
    static constexpr size_t kPendingUnits = 4 * 1024 * 1024;
    // How often a waiting job looks at its stop flag.
    static constexpr unsigned kStopCheckMs = 10;
    struct Batch {
        std::wstring text;
        bool more = false;  // the job writes on: take again on the timer
    };

    // view receives WM_QV_GREP_OUTPUT; frame receives WM_QV_ACTIVATE_FRAME once the job ended.
    CQVGrepFeed(HWND view, HWND frame, std::shared_ptr<CQVGrepProgress> progress);

    void WatchStop(const std::atomic<bool>* stop) override;
    void Append(const std::wstring& text) override;
    void OnJobStarted() override;
    void OnFolderStarted(const std::wstring& folder) override;
    void OnFileStarted(const std::wstring& name) override;
    void OnCountChanged(int32_t count) override;
    void OnJobFinished(bool cancelled) override;

    // The text written since the last take; the next text posts again.
    std::wstring TakeText();
    // The same for a view that takes on its timer: while the batch says more, the worker posts
    // nothing and the view takes again every kTakeMs, except for the first text after the
    // header (the first finding a user waits for), which posts at once; the job's end posts, so
    // the last batch is taken at once.
    Batch TakeBatch();
    // The view goes: what the job writes later is dropped and nobody is told.
    void Detach();
    bool IsFinished();
    // Tests make the cap small, and see whether the job waits for room.
    void SetPendingCap(size_t units);
    bool WriterWaits();

private:
    // A take or the view's going made room: a waiting Append goes on. Called with m_lock held.
    void LetWriterOn();

    std::mutex m_lock;
    std::condition_variable m_room;  // a take, the view's going
    std::wstring m_pending;
    size_t m_pendingCap = kPendingUnits;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_writerWaits = false;
    bool m_started = false;      // the header is written: the next text is the first finding
    bool m_findingTold = false;  // the first finding posted
    HWND m_view;
    HWND m_frame;
    bool m_posted = false;
    bool m_finished = false;
    std::shared_ptr<CQVGrepProgress> m_progress;
};
