// The update's file work on the program folder: the new files are first copied beside the old
// ones under a staging name, and only when every copy is whole are they put in place; a failure
// on the way takes back what was done, so the program folder is never left half old, half new.
// A file in use that cannot be moved aside now is replaced at the next restart of Windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace helper {

struct QV_INSTALL_RESULT {
    bool done = false;                      // every file is new now or waits for the restart
    std::vector<std::wstring> atRestart;    // target files replaced only at the next restart
};

// Copies the tree below `source` over `target` (both ending in a backslash) as described above.
// A source folder that does not exist installs nothing and is done.
QV_INSTALL_RESULT InstallFolderTree(const std::wstring& source, const std::wstring& target);

// Deletes a folder tree, but only one that lies below `allowedRoot` (both ending in a backslash);
// links and junctions are removed, never followed. False when the folder is refused or something
// stayed.
bool DeleteFolderTreeBelow(const std::wstring& folder, const std::wstring& allowedRoot);

// True when the folder (ending in a backslash), or a folder on the way to it, is a link or
// junction (a reparse point), or the path cannot be made full; parts that do not exist yet are
// not looked at.
bool IsLinkOnTheWay(const std::wstring& folder);

}  // namespace helper
