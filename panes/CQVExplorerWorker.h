// CQVExplorerWorker: the explorer pane's worker thread. It lists shell folders for the pane's
// tree and hands the results back; it never touches the tree. The pane queues jobs (fill one
// folder, or reveal an item below the root by filling the folders on the way), the worker runs
// them one after another, keeps each result in its outbox and posts a wake-up message to the
// pane's window, and the pane's UI thread takes the results and inserts the items itself.
//
// A job that is running gives way as soon as a newer job is queued: it ends with an aborted
// result, so the folder the user expanded last is filled first. A background job (a folder
// listed again, or a listing queued again after giving way) cuts no job short: it runs when its
// turn comes and gives way itself to any job that is not in the background. Listing the tree's root gives
// way only to a job for a rebuilt tree (a newer generation), and a reveal only to that or to a
// later reveal. Stop cancels the running job and waits, for a bounded time and serving the
// messages sent to the UI thread meanwhile, until the thread has ended; what it had not handed
// over is dropped. A thread still stuck in a shell call after that is left to end by itself: it
// owns the state it works on (queues, lister, stop flag) together with the worker object, so it
// touches nothing of the pane when it wakes, and it posts nothing.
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
#include "panes/QVItemIdList.h"

// One child of a listed folder.
struct QV_EXPLORER_CHILD {
    QVIdList list;        // absolute item-ID list
    std::wstring name;    // display name
    std::wstring path;    // file-system path; empty when the item has none
    bool folder = false;  // shown as a folder (expands), else as a file
    bool shared = false;  // carries the shared overlay
};

// Lists a folder's children on the worker thread; made on that thread, so it may hold
// apartment-bound shell objects.
class IQVExplorerLister {
public:
    virtual ~IQVExplorerLister() = default;
    // Calls each for every child in listing order until it answers false. False when the folder
    // cannot be listed. parentPath is the folder's file-system path when the caller knows it
    // (the children's paths are made from it, whatever their length), else empty.
    virtual bool List(const QVIdList& parent, const std::wstring& parentPath,
                      const std::function<bool(QV_EXPLORER_CHILD&&)>& each) = 0;
    // Puts a folder's listed children in the order the folder itself sorts them.
    virtual void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) = 0;
    // Whether two absolute lists name the same item.
    virtual bool SameItem(const QVIdList& a, const QVIdList& b) = 0;
    // The absolute list of a path; empty when the shell cannot parse it.
    virtual QVIdList ParsePath(const std::wstring& path) = 0;
};
using QVExplorerListerFactory = std::function<std::unique_ptr<IQVExplorerLister>()>;
// The lister of the real shell namespace.
std::unique_ptr<IQVExplorerLister> MakeShellExplorerLister();

enum class QVExplorerJobKind { Fill, Reveal };

struct QV_EXPLORER_JOB {
    QVExplorerJobKind kind = QVExplorerJobKind::Fill;
    uint32_t generation = 0;  // the tree's generation; results of an older one are dropped
    uint32_t node = 0;        // Fill: the folder's node id (0: the root)
    QVIdList folder;          // Fill: the folder; Reveal: the tree's root folder
    std::wstring targetPath;  // Reveal: the item to reveal, by path
    QVIdList targetList;      // Reveal: or by its absolute list, when no path is given
    std::vector<std::wstring> patterns;  // file patterns; empty: every file
    uint32_t tag = 0;         // the owner's own, handed back with the result
    std::wstring folderPath;  // the folder's (Reveal: the root's) file-system path, empty when unknown or none
    bool background = false;  // Fill: waits its turn without cutting a running job short
};

// One folder's children.
struct QV_EXPLORER_FILL {
    QVIdList folder;
    std::vector<QV_EXPLORER_CHILD> children;
    // The folder's path is too long for the shell, and the shell listed nothing of what is in it.
    bool tooLong = false;
};

struct QV_EXPLORER_RESULT {
    QVExplorerJobKind kind = QVExplorerJobKind::Fill;
    uint32_t generation = 0;
    uint32_t node = 0;
    bool aborted = false;  // cancelled or given way to a newer job; fills is then empty
    // Fill: one entry. Reveal: the root and each folder on the way to the target, top down.
    std::vector<QV_EXPLORER_FILL> fills;
    QVIdList target;       // Reveal: the item, as the shell parsed it; empty when not below the root
    uint32_t tag = 0;
};

// Threads: Queue, TakeResults, DropOlderThan and Stop are called on the owner's UI thread; the
// worker thread runs the jobs. What both use is one shared block (Shared), owned jointly by this
// object and the thread, so either may go first: its lock guards jobs, results, wakePosted and
// running; stop is atomic; owner, wakeMessage, factory and signal are set before the thread
// starts and never change. The lister belongs to the worker thread alone.
class CQVExplorerWorker {
public:
    // owner gets wakeMessage posted (wParam 0, lParam 0) when results wait. A null factory
    // lists the real shell namespace.
    CQVExplorerWorker(HWND owner, UINT wakeMessage, QVExplorerListerFactory factory = nullptr);
    ~CQVExplorerWorker();
    CQVExplorerWorker(const CQVExplorerWorker&) = delete;
    CQVExplorerWorker& operator=(const CQVExplorerWorker&) = delete;

    // Starts the thread; false when it could not be made.
    bool Start();
    void Queue(QV_EXPLORER_JOB job);
    // Drops queued jobs and results of generations before this one.
    void DropOlderThan(uint32_t generation);
    std::vector<QV_EXPLORER_RESULT> TakeResults();
    // Cancels the running job and waits until the thread has ended, at most kStopWaitMs while
    // serving sent messages; a thread that has not ended by then is let go (see above).
    void Stop();
    static constexpr DWORD kStopWaitMs = 3000;
    // The thread handle (null before Start and after Stop), for tests that watch it end.
    HANDLE GetThreadHandle() const { return m_thread; }
    bool IsIdle() const;

    // Splits a filter text at ";" into patterns, blanks around each dropped, empty ones left out;
    // a "*.*" anywhere, or no pattern at all, gives none (every file).
    static std::vector<std::wstring> SplitFilter(const std::wstring& text);
    // Whether a file name matches one of the patterns (every name when there are none).
    static bool MatchesFilter(const std::wstring& name, const std::vector<std::wstring>& patterns);
    // Folders whose paths are this long or longer cannot be used by the usual file calls (there
    // is no room left for a file name in them).
    static constexpr size_t kLongFolderPath = MAX_PATH - 12;
    // A path as the file calls take it whatever its length: long ones in the "\\?\" form.
    static std::wstring ExtendedPath(const std::wstring& path);

private:
    struct Shared {
        HWND owner = nullptr;
        UINT wakeMessage = 0;
        QVExplorerListerFactory factory;
        HANDLE signal = nullptr;  // auto-reset: a job was queued or Stop was called
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::deque<QV_EXPLORER_JOB> jobs;
        std::vector<QV_EXPLORER_RESULT> results;
        bool wakePosted = false;
        bool running = false;
        ~Shared();
    };
    static DWORD WINAPI ThreadMain(void* shared);
    static void Run(Shared& shared);
    static QV_EXPLORER_RESULT RunJob(Shared& shared, IQVExplorerLister& lister, const QV_EXPLORER_JOB& job);
    // Lists a folder into fill; false when the job must give way.
    static bool ListFolder(Shared& shared, IQVExplorerLister& lister, const QV_EXPLORER_JOB& job, const QVIdList& folder,
                           const std::wstring& folderPath, QV_EXPLORER_FILL& fill);
    static bool MustGiveWay(Shared& shared, const QV_EXPLORER_JOB& job, const QVIdList& folder);
    static void Deliver(Shared& shared, QV_EXPLORER_RESULT result);

    std::shared_ptr<Shared> m_shared;
    HANDLE m_thread = nullptr;  // the UI thread's; null before Start and after Stop
};
