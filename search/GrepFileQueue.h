// CQVGrepFileQueue: the files of a folder search, searched ahead on a few threads of the queue's
// own while the walk goes on, their results taken in the order the files (and the folders
// between them) were queued, so that the result reads as if one thread had searched them in turn.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/CQVFileGrep.h"

// Threads: QueueFolder, QueueFile, WaitForRoom and CloseInput run on the walking thread; Take and
// Abandon on the taking thread, which writes the results (it may be the walking thread itself);
// the destructor on the owner's thread, after the walking and taking threads are done. The
// searching threads belong to the queue and end in its destructor. m_lock (a slim lock of the
// system, with its condition variables: a wake and a wait cost no call on a kernel object, which
// a search pays once a file or more) guards m_slots,
// m_started, m_closed, m_abandoned, m_ending, the waiting flags and every slot's done flag; each
// kind of thread waits on a condition of its own (searching threads on m_work, the taker on
// m_ready for a few results at once, the walk on m_room for half the queue) and is woken only
// when it can go on, so that a file costs few thread switches; a searching thread fills
// only the result of the slot it took, and the taker reads a result only once its slot is done.
// The stop flag belongs to the owner and may be set from any thread: the searches stop at their
// next line, and no file is opened after it is seen. The searching threads read no settings: the
// code that decodes a file without a mark of its own comes with the file, looked up on the
// walking thread. When no searching thread can be started, Take searches the oldest file on the
// taking thread.
class CQVGrepFileQueue {
public:
    struct Result {
        bool folder = false;  // a folder's start (path is the folder), not a file
        std::wstring path, name;
        bool matched = false;  // result lines in text
        int fallbackCodePage = 0;  // given with the file
        bool failed = false, skipped = false, threw = false;
        bool givenUp = false;  // the regular-expression engine gave up on a line of the file
        bool stopped = false;  // the stop came before the file was searched to its end
        int32_t skippedLine = 0, lineBound = 0;
        std::wstring text;
        int32_t lines = 0;
    };
    // Files queued and not yet taken at most; QueueFile waits for nothing, the owner takes first.
    static constexpr size_t kAhead = 16;
    // Results the taker is woken for at once, unless the searches stand idle; and the longest a
    // done result at the front waits for them (give or take the system's timer step).
    static constexpr size_t kBatch = 4;
    static constexpr int kBatchWaitMs = 20;

    CQVGrepFileQueue(const std::atomic<bool>* stop, const QV_GREP_OPTIONS& options, unsigned threads);
    // Stops waiting searches from starting, lets the running ones end, and joins the threads.
    ~CQVGrepFileQueue();
    CQVGrepFileQueue(const CQVGrepFileQueue&) = delete;
    CQVGrepFileQueue& operator=(const CQVGrepFileQueue&) = delete;

    void QueueFolder(const std::wstring& folder);
    void QueueFile(const std::wstring& path, const std::wstring& name, int fallbackCodePage);
    // Once kAhead items are queued and not taken, waits until half of them are taken, so that
    // memory stays with a few items' results however large the tree; false once the taker
    // abandoned the queue.
    bool WaitForRoom();
    // Nothing more is queued: a waiting Take ends once the queue is empty.
    void CloseInput();
    // The taker takes no more: waiting for room ends at once (the walk should stop).
    void Abandon();
    // The oldest item queued, once it is done; false when nothing is queued and, with wait, the
    // input is closed, or, without wait, when the oldest is not done yet. With wait, it waits for
    // the next item to be queued while the input is open.
    bool Take(Result& result, bool wait);
    // Items queued and not taken (owner's thread).
    size_t GetQueued();
    // Searching threads that run (fewer than asked when the system could not start them).
    size_t GetThreads() const { return m_threads.size(); }

    // How the queue starts a searching thread; tests put in one that fails as a system out of
    // threads or memory would. Set while no queue is made.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;
    static void SetThreadStarter(ThreadStarter starter);
    // What runs on a searching thread before it opens a file; tests hold a file there, as a long
    // file would be searched. Set while no queue is made.
    using SearchHook = std::function<void(const std::wstring& path)>;
    static void SetSearchHook(SearchHook hook);
    // The longest a done result at the front waits for more (kBatchWaitMs); tests lengthen it so
    // that only a wake can end the wait. Set before the first Take.
    void SetBatchWait(std::chrono::milliseconds wait) { m_batchWait = wait; }
    // The taker waits in Take (for the tests, which end a search only once it does).
    bool TakerWaits();

private:
    struct Slot {
        Result result;
        bool done = false;
    };
    // m_lock held for a scope, let go and taken again around the work done outside it.
    class Hold {
    public:
        explicit Hold(SRWLOCK& lock) : m_held(lock) { AcquireSRWLockExclusive(&m_held); }
        ~Hold()
        {
            if (m_owns)
                ReleaseSRWLockExclusive(&m_held);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void Unlock()
        {
            ReleaseSRWLockExclusive(&m_held);
            m_owns = false;
        }
        void Lock()
        {
            AcquireSRWLockExclusive(&m_held);
            m_owns = true;
        }

    private:
        SRWLOCK& m_held;
        bool m_owns = true;
    };
    // Waits on a condition with m_lock held until ready() is true.
    template <typename Ready>
    void WaitUntil(CONDITION_VARIABLE& condition, Ready ready)
    {
        while (!ready())
            SleepConditionVariableSRW(&condition, &m_lock, INFINITE, 0);
    }
    void Push(std::shared_ptr<Slot> slot);
    void Search();
    // Done items at the front, up to kBatch; whether no item is being searched or waits for it
    // (under m_lock).
    size_t DoneFromFront() const;
    bool Idle();
    void SearchSlot(std::unique_ptr<CQVFileGrep>& grep, Slot& slot);
    bool Stopped() const { return m_stop && m_stop->load(); }

    const std::atomic<bool>* m_stop;
    const QV_GREP_OPTIONS m_options;
    std::chrono::milliseconds m_batchWait{kBatchWaitMs};  // the taker's
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_work = CONDITION_VARIABLE_INIT;   // a file is queued, or the queue ends
    CONDITION_VARIABLE m_ready = CONDITION_VARIABLE_INIT;  // the front is done, a first item is queued, or the input closed
    CONDITION_VARIABLE m_room = CONDITION_VARIABLE_INIT;   // half the queue is taken, or the taker abandoned it
    bool m_takerWaits = false;
    size_t m_searching = 0;  // items the searching threads have taken and not finished
    bool m_walkerWaits = false;
    std::deque<std::shared_ptr<Slot>> m_slots;  // oldest first
    size_t m_started = 0;                       // m_slots before it are taken by a searching thread or done
    bool m_ending = false;
    bool m_closed = false;     // no more items come
    bool m_abandoned = false;  // no more items are taken
    std::vector<std::thread> m_threads;
    std::unique_ptr<CQVFileGrep> m_ownGrep;  // the owner's, made when no thread could be started
};
