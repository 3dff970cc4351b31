// Where a file to open goes: the child of this frame that shows it, another frame that shows it
// (through that frame's open queue), or a new child; the names of new untitled documents; and
// the checks a name passes before it becomes an open request.
#pragma once
#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One entry of a frame's open queue.
struct QV_OPEN_QUEUED_REQUEST {
    std::wstring path;
    int code = 0;    // character-code choice: 0 automatic, else the code list's index
    int column = 0;
    int line = 0;
};

// CQVOpenQueue: the open requests waiting for one frame.
// Threads: any thread may Push (other frames hand files over from their own UI threads); only
// the owning frame's UI thread takes requests out. m_lock guards m_requests.
class CQVOpenQueue {
public:
    void Push(QV_OPEN_QUEUED_REQUEST request);
    // The oldest request; false when the queue is empty.
    bool Pop(QV_OPEN_QUEUED_REQUEST& request);
    bool IsEmpty() const;

private:
    mutable std::mutex m_lock;
    std::deque<QV_OPEN_QUEUED_REQUEST> m_requests;
};

// A frame's claim on a file it is about to open, for the scope of one open. A frame claims the
// path before it asks the other frames whether they show it and keeps the claim until its own
// child shows it, so that two frames asked for one file at the same moment do not both make a
// child for it: the second finds the first one's claim and hands the request to that frame.
// Threads: frames of every UI thread claim; one process-wide lock guards the claims.
class CQVOpeningClaim {
public:
    // An empty path claims nothing. A frame may claim a path it holds already (a nested open).
    CQVOpeningClaim(const std::wstring& path, HWND frame);
    ~CQVOpeningClaim();
    CQVOpeningClaim(const CQVOpeningClaim&) = delete;
    CQVOpeningClaim& operator=(const CQVOpeningClaim&) = delete;
    // The window of the other frame that is opening the path now (the claim failed), or null.
    HWND HeldBy() const { return m_heldBy; }

private:
    std::wstring m_path;
    HWND m_frame;
    HWND m_heldBy = nullptr;
    bool m_held = false;
};

// The next number for a new untitled document, 1 first, unique across every frame and thread
// of the process.
int NextUntitledNumber();

// The frames an open request can be routed to, as the deciding frame sees them.
class IOpenRouteFrames {
public:
    virtual ~IOpenRouteFrames() = default;
    // A child of the deciding frame shows the path (compared without regard to case).
    virtual bool ShownHere(const std::wstring& path) = 0;
    // The other frames of the process, in frame-list order.
    virtual int OtherFrameCount() = 0;
    virtual bool ShownInOtherFrame(int index, const std::wstring& path) = 0;
    virtual bool FileExists(const std::wstring& path) = 0;
};

enum class QV_OPEN_ROUTE {
    NewUntitled,      // empty path: a new untitled document in this frame
    ActivateHere,     // a child of this frame shows the file already
    QueueToOther,     // another frame shows it: hand the request to that frame's queue
    NewChild,         // open it in a new child of this frame
    NotFound,         // not open anywhere and not on disk: nothing opens
};

struct QV_OPEN_DECISION {
    QV_OPEN_ROUTE route;
    int otherFrame = -1;  // for QueueToOther
};

QV_OPEN_DECISION DecideOpenRoute(const std::wstring& path, IOpenRouteFrames& frames);

// A name to open made a full path: a relative name is taken relative to the base folder given
// (the document's or the start folder), never the process's current folder. Empty when the
// result does not fit the 260-character field of the stores that keep it, or when a relative
// name comes without a full base folder.
std::wstring ResolveOpenPath(const std::wstring& name, const std::wstring& baseFolder);

// Splits names into those that can be opened (as full paths) and those that cannot (too long,
// or relative without a base), which the caller reports; nothing is cut short into another path.
struct QV_OPEN_NAMES {
    std::vector<std::wstring> openable;
    std::vector<std::wstring> unusable;
};
QV_OPEN_NAMES SortOpenNames(const std::vector<std::wstring>& names, const std::wstring& baseFolder);
