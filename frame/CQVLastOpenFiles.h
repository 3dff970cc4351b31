// CQVLastOpenFiles: the files a main frame's tabs showed when it closed (LastOpen.ini), and
// opening them again in order with the active one brought forward.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CQVProfile;

// The running instance that recorded an item. Several instances can run at once (a start whose
// hand-over failed has frames of its own), and each keeps the others' items when it writes.
struct QV_SESSION_OWNER {
    DWORD pid = 0;            // 0: not known (a file of an older version): an earlier run's
    ULONGLONG started = 0;    // the process's creation time (FILETIME); tells a reused id apart
    ULONGLONG written = 0;    // when the owner last wrote its items (FILETIME)
    ULONGLONG frame = 0;      // which frame of the owner wrote them (numbered by the process); 0 not known
};

struct QV_LAST_OPEN_ITEM {
    std::wstring path;  // full path
    bool hasPlacement = false;
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};  // the child window's, when hasPlacement
    QV_SESSION_OWNER owner;
};

struct QV_LAST_OPEN_FILES {
    std::vector<QV_LAST_OPEN_ITEM> items;  // in tab order
    int active = -1;    // index into items of the active child's file; -1 none
    int maximize = -1;  // 1 the active child was maximized, 0 it was not, -1 not recorded
};

// What restoring asks of the frame. The frame sets its restoring flag and locks its window
// updates around CQVLastOpenFiles::Restore.
class ILastOpenTarget {
public:
    virtual ~ILastOpenTarget() = default;
    // Opens the file, or activates the child that shows it already.
    virtual void OpenPath(const std::wstring& path) = 0;
    // The child that shows the file, or null.
    virtual HWND FindChild(const std::wstring& path) = 0;
    virtual void PlaceChild(HWND child, const WINDOWPLACEMENT& placement) = 0;
    // The frame's reactions to a child's activation, for the child placed last.
    virtual void ReactToActivation(HWND child) = 0;
    virtual bool IsClosingChildren() = 0;
    // Activates the child and gives its view the focus.
    virtual void ActivateAndFocus(HWND child) = 0;
    // The first tab's child, or null when the frame has no tab.
    virtual HWND FirstTab() = 0;
    virtual void ActivateMaximized(HWND child) = 0;
    virtual void MaximizeActiveChild() = 0;
};

// The instance that writes, as the merge of the session sees it.
struct QV_SESSION_WRITER {
    QV_SESSION_OWNER me;  // pid and start of the writing process, and the frame that writes
    ULONGLONG now = 0;    // stamped on the items written
    // Whether the instance that owns items is still running.
    std::function<bool(const QV_SESSION_OWNER&)> isRunning;
    // The other instances that ran when this process started: their items belong to this
    // session even when they wrote them before that and have ended since (a frame that closes
    // saves its files before it asks whether to save a changed one).
    std::vector<QV_SESSION_OWNER> runningAtStart;

    // This process, stamped now, with the system's view of running processes and what
    // NoteInstancesRunningAtStart found.
    static QV_SESSION_WRITER ThisProcess();
    // Looks for the main frames of other instances. Called once, by the start-up thread before
    // any UI thread starts (which is what makes the note safe to read there without a lock).
    static void NoteInstancesRunningAtStart();
};

// The record is written and read by the frames' UI threads of every running instance; Save
// takes the file's cross-process lock around its read-merge-write, so no lock of this process
// guards it. The other calls are plain functions over the record and the given store.
class CQVLastOpenFiles {
public:
    enum class SaveResult {
        saved,
        busy,         // another instance kept the file past the wait: nothing written
        writeFailed,  // the file could not be written: it is as it was
    };

    // Replaces section FileOpenState of the file with the record. Null store: the process's.
    static void Write(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& files, CQVProfile* profile = nullptr);
    // Reads section FileOpenState. An item that is missing, empty, not a full path or the name of
    // a device is left out (opening it would make a new untitled document, depend on the current
    // folder or read a device); the active index follows the items that remain.
    static QV_LAST_OPEN_FILES Read(const wchar_t* iniPath, CQVProfile* profile = nullptr);
    // The session after a frame of the writer closed with `mine`. Kept from what is stored: the
    // items of other frames this process closed before (what the writing frame itself wrote at a
    // close the user cancelled is replaced by `mine`), and those of other instances that run now, ran
    // when this process started, or wrote after that (they belong to this session, even when
    // they have ended since). Dropped: what an earlier run left. This frame's files follow, each file
    // once, at its first place. The active file and its maximized state are this frame's when it
    // has one: the frame closed last is the one the user saw last.
    static QV_LAST_OPEN_FILES MergeSession(const QV_LAST_OPEN_FILES& stored, const QV_LAST_OPEN_FILES& mine,
                                           const QV_SESSION_WRITER& writer);
    // Reads what is on the disk now, merges `mine` in and writes the file, all under the file's
    // cross-process lock. Busy and failed writes leave the file as it was; telling the user is
    // the caller's.
    static SaveResult Save(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& mine, const QV_SESSION_WRITER& writer,
                           CQVProfile* profile = nullptr, DWORD waitMs = 10000);
    // Opens the items in order, gives the children their placements (all maximized once one
    // was), then activates the active item's child; when none was recorded, maximizes the
    // active child unless the record says it was not maximized.
    static void Restore(const QV_LAST_OPEN_FILES& files, ILastOpenTarget& target);
};
