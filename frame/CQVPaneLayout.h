// CQVPaneLayout: where a main frame's panes are kept across starts and closes: the layout of
// the open panes in Vemo.ini [TabDockingBox], [AutoHideDockingBox] and [Docking] (written when
// the frame closes, read when it starts), and the place of each pane when it was last closed
// ([PaneInfo]), so that showing it again puts it back there.
#pragma once
#include "platform/DockTypes.h"
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BoxedDockingWindow;
class DockingFrame;

// The place of a closed pane: its docking record and a pane it shared a tab box with.
struct QV_PANE_INFO {
    QV_DOCK_POSITION position;
    int32_t nSiblingId;  // 0 when none
    int32_t nReserved;
};
static_assert(sizeof(QV_PANE_INFO) == 80, "stored record");

// The six panes, in the order of their ids.
struct QV_PANE_KIND {
    int id;               // also the control id of the pane window inside its host
    const wchar_t* key;   // its [Docking] key
    int maskBit;
    int captionId;        // string table
    int iconIndex;        // into the frame's pane icons
};
constexpr int kGrepPaneId = 1000;  // every search-result view
constexpr int kFirstPaneId = 1001;
constexpr int kOutlinePaneId = 1001;
constexpr int kExplorerPaneId = 1002;
constexpr int kLastPaneId = 1006;
constexpr int kClipboardPaneId = 1005;
constexpr int kFavoritePaneId = 1003;
constexpr int kMacroPaneId = 1004;
constexpr int kTabHistoryPaneId = 1006;
// A pane without a stored place docks on the left, this wide and half the frame's height tall.
constexpr int kDefaultPaneWidth = 200;
extern const QV_PANE_KIND kPaneKinds[6];
const QV_PANE_KIND* FindPaneKind(int paneId);

// What the layout needs of its frame.
class CQVPaneSite {
public:
    virtual ~CQVPaneSite() = default;
    // The pane's creator: creates the pane and its host (joining target as a tab, or docked on
    // side; side 64 leaves it floating hidden) and returns the pane window; a pane that is open
    // already is returned as it is.
    virtual HWND CreatePane(int paneId, HWND target, int side) = 0;
    // The window of an open pane, or null.
    virtual HWND GetPaneWindow(int paneId) const = 0;
    // The host of the newest search-result view, or null.
    virtual HWND GetLastGrepHost() const = 0;
    virtual DockingFrame& GetDockingFrame() = 0;
};

// Thread: the object and its windows belong to the frame's UI thread. Every frame of the process
// writes the same sections, each frame from its own thread, so one process-wide lock is held
// over a whole save (Save, SavePaneLayout, SavePaneInfo) and over the flush at the end of a
// session (FlushSettings): the file gets one frame's layout, never one frame's counts with
// another's items. The "[PaneInfo] not read yet" flag is atomic.
class CQVPaneLayout {
public:
    explicit CQVPaneLayout(CQVPaneSite& site) : m_site(site) {}

    // On close (and at the end of a session): the open panes' layout, then the closed panes'
    // places, with no other frame's save in between.
    void Save(const std::wstring& ini);
    void SavePaneLayout(const std::wstring& ini);
    void SavePaneInfo(const std::wstring& ini);
    // Writes the settings cache to the disk (CQVProfile::Flush) with no frame's save half done;
    // false when a file could not be written (the flush has told the user).
    static bool FlushSettings();
    // Once while the frame starts: creates the panes of the stored layout and puts them back.
    void RestorePaneLayout(const std::wstring& ini);
    // Creates (or returns) the pane and puts it where it was last closed.
    HWND ShowPane(int paneId, const std::wstring& ini);
    // A pane host is closing: keep its place.
    void RememberPanePlacement(HWND host);
    // The first frame of the process that asks reads [PaneInfo]; later frames start empty.
    void LoadPaneInfo(const std::wstring& ini);
    // Tab boxes holding two or more panes.
    void GetSharedTabBoxes(std::vector<HWND>& boxes) const;
    bool FindPaneInfo(int paneId, QV_PANE_INFO* info) const;

    // The host a pane or view window sits in, and the control id of a host's hosted window.
    static BoxedDockingWindow* HostOf(HWND paneWindow);
    static int ContentIdOf(HWND host);
    // Lets the next frame read [PaneInfo] again, as the first of a process would (for tests).
    static void ForgetPaneInfoRead();

private:
    // The record of a host as the layout stores it: docked place or floating rectangle, shown.
    QV_DOCK_POSITION RecordOf(BoxedDockingWindow* host, bool shown) const;
    // Keeps the host's place in the pane-info map; open: it stays open, so it is kept as shown.
    void KeepPlacement(HWND host, bool open);
    // The host of another open pane docked on the left (not pinned), which a pane with no place
    // of its own joins as a tab; null when there is none.
    HWND DefaultColumnHost(int paneId) const;

    CQVPaneSite& m_site;
    std::map<int, QV_PANE_INFO> m_paneInfo;
};
