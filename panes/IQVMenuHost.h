// IQVMenuHost: what the dynamic menus (favorites, tab history, tab lists, recent files, folder
// contents) ask of the window whose menus they fill: the main frame's open routes, its tabs,
// and the menu bar's handing back of items it has drawn itself.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// One tab of the frame, in tab order.
struct QV_MENU_HOST_TAB {
    HWND window = nullptr;     // the child frame
    bool hasDocument = false;  // false for a window that answers no document
    std::wstring path;         // the document's full path; empty when untitled
};

// The frame's commands that act on a folder a pane names.
enum class QVFolderCommand {
    TagsFile,         // the tag-file dialog
    FindInFolder,     // the find-in-folder dialog
    ReplaceInFolder,  // the replace-in-folder dialog
};

// Thread: called on the UI thread of the frame that owns the menus.
class IQVMenuHost {
public:
    // Opens a file through the frame's central open routine (a missing file is reported).
    virtual void OpenFromMenu(const std::wstring& path) = 0;
    // The open-file dialog, starting in the folder.
    virtual void ShowOpenDialogFromMenu(const std::wstring& folder) = 0;
    // The dialog of a folder command, with the folder filled in as its folder.
    virtual void RunFolderCommandFromMenu(QVFolderCommand command, const std::wstring& folder)
    {
        (void)command;
        (void)folder;
    }
    // One open request, as a second instance's hand-over makes it.
    virtual void RequestOpenFromMenu(const std::wstring& path) = 0;
    // Closes every tab (recording them in the tab history first).
    virtual void CloseAllTabsFromMenu() = 0;
    // Asks for a new main frame, placed 100 pixels right of and below this one, that opens the
    // paths in order.
    virtual void OpenInNewFrame(const std::vector<std::wstring>& paths) { (void)paths; }
    // Records the frame's tabs under a name the user is asked for, as the save-tabs command does.
    virtual void SaveTabsFromMenu() {}
    virtual std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const = 0;
    // Index of the active tab in GetTabs, -1 for none.
    virtual int GetActiveMenuTab() const = 0;
    // The menu bar turns its owner-drawn items of the popup back into plain ones before a
    // menu deletes them; a bar that draws nothing itself does nothing.
    virtual void RestoreMenu(HMENU popup) { (void)popup; }

protected:
    ~IQVMenuHost() = default;
};
