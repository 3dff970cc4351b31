// CQVLastOpenFiles: the files a main frame's tabs showed when it closed (LastOpen.ini), and
// opening them again in order with the active one brought forward.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct QV_LAST_OPEN_ITEM {
    std::wstring path;  // full path
    bool hasPlacement = false;
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};  // the child window's, when hasPlacement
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

class CQVLastOpenFiles {
public:
    // Replaces section FileOpenState of the file with the record.
    static void Write(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& files);
    // Reads section FileOpenState. An item that is missing, empty, not a full path or the name of
    // a device is left out (opening it would make a new untitled document, depend on the current
    // folder or read a device); the active index follows the items that remain.
    static QV_LAST_OPEN_FILES Read(const wchar_t* iniPath);
    // What another frame of the same run wrote, with this frame's files after it (a file both
    // showed once, at its first place). The active file and its maximized state are this frame's
    // when it has one: the frame closed last is the one the user saw last.
    static QV_LAST_OPEN_FILES Merge(const QV_LAST_OPEN_FILES& stored, const QV_LAST_OPEN_FILES& mine);
    // Opens the items in order, gives the children their placements (all maximized once one
    // was), then activates the active item's child; when none was recorded, maximizes the
    // active child unless the record says it was not maximized.
    static void Restore(const QV_LAST_OPEN_FILES& files, ILastOpenTarget& target);
};
