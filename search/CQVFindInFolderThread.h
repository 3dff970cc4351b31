// CQVFindInFolderThread: the worker that runs every search over many texts (a folder tree, the
// active document, all open documents, the lines of an earlier result, the paths of a folder
// tree) and writes the result document's text: a header, one line per finding, a footer.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/HandleWaitThread.h"
#include "search/CQVFindCondition.h"

// The kinds of job, numbered as the frame's start routines pick them.
enum QV_GREP_JOB : int32_t {
    QV_GREP_FOLDER = 0,
    QV_GREP_ACTIVE_DOCUMENT = 1,
    QV_GREP_ALL_DOCUMENTS = 2,
    QV_GREP_REFINE = 3,
    QV_GREP_FILE_NAMES = 4,
    // Replaces (CQVReplaceInFolderThread): a folder tree, the active document, all open documents.
    QV_GREP_REPLACE_FOLDER = 5,
    QV_GREP_REPLACE_ACTIVE_DOCUMENT = 6,
    QV_GREP_REPLACE_ALL_DOCUMENTS = 7,
};

inline bool IsReplaceJob(QV_GREP_JOB job)
{
    return job >= QV_GREP_REPLACE_FOLDER && job <= QV_GREP_REPLACE_ALL_DOCUMENTS;
}

class IQVReplaceDocuments;
class CQVFallbackCodes;
class CQVFolderFilter;
class IQVFolderVisitor;

// An open document or an earlier result, as searched: its name (the path, or the title of an
// untitled document; the caption of a result) and its lines without line ends. The frame copies
// it on its own thread when the job starts, so the worker never reads a live document.
struct QV_GREP_SOURCE {
    std::wstring name;
    std::vector<std::wstring> lines;
    std::vector<int32_t> lineEnds;  // the kind of each line's line end (QV_EOL_*)
};

// Where a job's text and progress go. The calls come one at a time, in order, from the job's
// threads (the worker, or the thread that writes a folder search's results while the worker
// walks the tree), and must not wait for the UI thread (they post, never send): the UI thread
// may be waiting for the worker. The one wait allowed is Append's for a window that falls far
// behind, and it ends once the job is stopped, as the UI thread stops it before waiting for it.
class IQVFindInFolderOutput {
public:
    virtual ~IQVFindInFolderOutput() = default;
    // The job's stop flag, given before the job's first call and good until OnJobFinished: an
    // output whose Append waits (for a window that falls behind) returns once it is set.
    virtual void WatchStop(const std::atomic<bool>* stop) {}
    // Whole lines, each with its CR LF, to append at the end of the result document.
    virtual void Append(const std::wstring& text) = 0;
    virtual void OnJobStarted() {}
    virtual void OnFolderStarted(const std::wstring& folder) {}
    virtual void OnFileStarted(const std::wstring& name) {}
    virtual void OnCountChanged(int32_t count) {}
    // The footer is written; nothing more comes for this job.
    virtual void OnJobFinished(bool cancelled) {}
};

// One job with everything it needs, its own copy: a later start changes nothing of it.
struct QV_FIND_IN_FOLDER_REQUEST {
    QV_GREP_JOB job = QV_GREP_FOLDER;
    CQVFindCondition condition;
    std::vector<QV_GREP_SOURCE> sources;  // jobs 1 to 3: the documents, or the refined result
    std::shared_ptr<IQVFindInFolderOutput> output;
    // Folder searches: the codes files fall back to, copied from the formats where the job was
    // started, so that the job reads no format; without it the walk looks each file's up.
    std::shared_ptr<const CQVFallbackCodes> fallbackCodes;
    // Replace jobs: the replacement, and the way to the documents windows have open.
    std::wstring replacement;
    std::shared_ptr<IQVReplaceDocuments> documents;
};

// The counts of a finished (or running) job.
struct QV_GREP_COUNTS {
    int32_t hits = 0;
    int32_t matchedFiles = 0;
    int32_t searchedFiles = 0;
};

// Threads: Start, Cancel and the destructor run on the frame's UI thread (or any other); the
// jobs run on the worker. The queue of requests is guarded by m_lock; the cancel flags are
// atomics owned by this object, so a late click never writes into a finished job's memory. A
// job's own state (the counts, the output's calls) is the worker's alone, except during a folder
// search's walk: the worker then hands its files to the threads of a CQVGrepFileQueue and a
// writing thread of the job takes their results in order, writes them and counts them; the
// worker joins it before it writes the footer. Nothing thrown leaves the writing thread: the
// worker hands it on after the join, and the job ends as stopped (OnJobFinished(true)).
class CQVFindInFolderThread : public IWorkerThreadClient {
public:
    CQVFindInFolderThread();
    // Cancels the running job, drops the queued ones and waits for the worker: the worker never
    // waits for the UI thread, so the wait ends once the current line is searched.
    ~CQVFindInFolderThread();
    CQVFindInFolderThread(const CQVFindInFolderThread&) = delete;
    CQVFindInFolderThread& operator=(const CQVFindInFolderThread&) = delete;

    // Starts the worker; false when it cannot be made.
    bool Initialize();
    // Queues a job behind the running one, with its own copy of everything; false when the
    // worker is not there.
    bool Start(QV_FIND_IN_FOLDER_REQUEST request);
    // The running job stops at its next check (between lines and files of a folder search,
    // between files of a file-name search, between lines of a file and between files or
    // documents of a replace) and its footer says so.
    void Cancel() { m_cancel = true; }
    // The threads a folder search searches its files on; 0 (the default) picks by the processor's
    // cores. Set between jobs.
    void SetSearchThreads(unsigned threads) { m_searchThreads = threads; }
    // A job runs or waits.
    bool IsBusy() const { return m_busy.load() != 0; }
    // How a folder search walks its tree (WalkFolderTree when empty); tests put in a walk that
    // waits where a slow folder would. Set while no job runs.
    using FolderWalkFunction =
        std::function<void(const std::wstring& root, bool subFolders, const CQVFolderFilter& filter,
                           IQVFolderVisitor& visitor)>;
    static void SetFolderWalk(FolderWalkFunction walk);
    // Tests make the thread that writes a folder search's results fail to start, as a system out
    // of threads or memory would; the results are then written between the walk's steps. Set
    // while no job runs.
    static void SetWritingThreadRefused(bool refused);

    HRESULT Execute(DWORD_PTR param, HANDLE object) override;
    HRESULT CloseHandle(HANDLE) override { return S_OK; }  // the event is closed by the destructor

    // One job on the calling thread, header to footer.
    void Run(const QV_FIND_IN_FOLDER_REQUEST& request);
    const QV_GREP_COUNTS& GetCounts() const { return m_counts; }

    // The header of a refine: the new text, then the refined result's first line from after its
    // first blank (the whole line when it has none).
    static std::wstring MakeRefineHeader(const std::wstring& text, const std::wstring& firstLine);

private:
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed) || m_stop.load(); }
    void RunFolder(const QV_FIND_IN_FOLDER_REQUEST& request, bool namesOnly);
    void SearchSource(const QV_FIND_IN_FOLDER_REQUEST& request, const QV_GREP_SOURCE& source);
    void RefineSource(const QV_FIND_IN_FOLDER_REQUEST& request, const QV_GREP_SOURCE& source);

    HandleWaitThread m_worker;
    HANDLE m_hStart = nullptr;
    std::mutex m_lock;  // guards m_queue
    std::deque<QV_FIND_IN_FOLDER_REQUEST> m_queue;
    std::atomic<int32_t> m_busy{0};  // jobs queued or running
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stop{false};  // the destructor's: every job ends (it sets m_cancel too, which
                                      // the searching threads watch)
    QV_GREP_COUNTS m_counts;
    std::wstring m_unreadFolders;  // the worker's: the footer's line of folders that could not be listed
    std::atomic<unsigned> m_searchThreads{0};  // read when a folder search starts
};
