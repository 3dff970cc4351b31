// FileReplaceQueue: the files of a folder replace, each replaced on one of a few threads of the
// queue's own while the walk goes on, their results taken in the order the files (and the notes
// between them) were queued, so that the report reads as if one thread had replaced them in turn.
#pragma once
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/CQVFileReplace.h"

// Threads: Add, Finish and the destructor run on the owner's thread (the walk), which alone
// calls the sink. The replacing threads belong to the queue and end in its destructor; each
// takes the oldest item no thread took yet and fills only that item's result. m_lock (a slim lock
// of the system, with its condition variables: a wait and a wake cost no call on a kernel object,
// which a replace paid twice a file) guards m_items, m_next, every item's done flag and m_ending;
// the owner reads an item only once it is done. The owner's stop function is called by every thread, one call at a time (m_stopLock), and
// the documents windows have open are reached one call at a time too (a wrapper with a lock of
// its own), so neither needs to be safe for more than one caller. When no replacing thread can
// be started, Add replaces each file on the owner's thread.
class FileReplaceQueue {
public:
    struct Item {
        enum Kind { Folder, Line, File };
        Kind kind = File;
        std::wstring path, name;  // Folder: the folder; Line: the text of the line
        bool started = false;     // File: the stop did not come before the replace began
        QV_FILE_REPLACE_RESULT result;
        bool threw = false;
        bool done = false;
    };
    using Sink = std::function<void(Item&)>;
    // Items queued and not yet given to the sink at most, for each replacing thread.
    static constexpr size_t kAheadPerThread = 4;

    FileReplaceQueue(const QV_REPLACE_SPEC& spec, std::function<bool()> stopped, IQVReplaceDocuments* documents,
                     unsigned threads, Sink sink);
    // Lets the running replaces end (a replace stops at its next line once stopped) and joins the
    // threads; items not given to the sink are dropped.
    ~FileReplaceQueue();
    FileReplaceQueue(const FileReplaceQueue&) = delete;
    FileReplaceQueue& operator=(const FileReplaceQueue&) = delete;

    // Queues an item and gives the sink every done item at the front; waits while the queue is full.
    void Add(Item item);
    // Gives the sink every item, waiting for each.
    void Finish();
    // The owner's stop function, safe to call from any thread.
    bool Stopped();

private:
    class LockedDocuments;
    void Work();
    void Replace(CQVFileReplace& replace, Item& item);
    // Gives the sink the done items at the front; with wait, at least the front one.
    void Drain(bool wait);

    std::function<bool()> m_stopped;
    SRWLOCK m_stopLock = SRWLOCK_INIT;   // one call of m_stopped at a time
    std::atomic<bool> m_stopSeen{false};  // m_stopped once answered true
    std::unique_ptr<LockedDocuments> m_documents;
    QV_REPLACE_SPEC m_spec;
    Sink m_sink;
    size_t m_ahead = kAheadPerThread;

    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_work = CONDITION_VARIABLE_INIT;  // an item was queued, or the queue ends
    CONDITION_VARIABLE m_done = CONDITION_VARIABLE_INIT;  // an item is done
    std::deque<std::unique_ptr<Item>> m_items;  // oldest first
    size_t m_next = 0;                          // m_items before it are taken or done
    bool m_ending = false;
    std::vector<std::thread> m_threads;
    std::unique_ptr<CQVFileReplace> m_ownReplace;  // the owner's, when no thread could be started
};
