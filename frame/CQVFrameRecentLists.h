// CQVFrameRecentLists: a main frame's two recent lists (files and their folders) and what the
// frame does with them: loading, saving by the history options, the menus, and the choices of
// the two command ranges.
#pragma once
#include <windows.h>

#include <string>

#include "frame/CQVRecentList.h"

class CQVFileLastData;

// History Flag bits that say whether a list is recorded.
constexpr int kHistoryRecordFiles = 0x10000;
constexpr int kHistoryRecordFolders = 0x20000;

// The outcome of a recent-file command.
struct QV_RECENT_FILE_CHOICE {
    enum Kind { None, Open, Missing } kind = None;
    std::wstring path;
};

// Threads: owned by the frame's UI thread like the lists it holds.
class CQVFrameRecentLists {
public:
    // lastData: the store of last positions whose entry of an added file moves to the front;
    // null for none.
    explicit CQVFrameRecentLists(CQVFileLastData* lastData);

    CQVRecentList& Files() { return m_files; }
    CQVRecentList& Folders() { return m_folders; }

    // Loads both lists from the ini file with the most keys any version wrote, then bounds
    // both to 25 entries.
    void Load(const wchar_t* iniPath);
    // Saves each list whose History Flag bit is set; a list whose bit is clear leaves its
    // section as it was.
    void Save(const wchar_t* iniPath, int historyFlag);

    // The file becomes the newest recent file and its folder the newest recent folder.
    void AddFile(const std::wstring& path);

    // Binds the lists to the menu's placeholders, standing directly in the menu or first in one
    // of its sub-menus, and rebuilds their items.
    void AttachMenus(HMENU menu);

    // A recent-file command: an existing file becomes the newest and is to be opened; a missing
    // one leaves the list (saved at once when recorded) and is to be reported.
    QV_RECENT_FILE_CHOICE ChooseFile(UINT command, const wchar_t* iniPath, int historyFlag);
    // A recent-folder command: an existing folder becomes the newest and is returned; a missing
    // one leaves the list and empty is returned. Either way the list is saved when recorded.
    std::wstring ChooseFolder(UINT command, const wchar_t* iniPath, int historyFlag);

    // Empties a list and writes it empty (the clear buttons of the history options).
    void ClearFiles(const wchar_t* iniPath);
    void ClearFolders(const wchar_t* iniPath);

private:
    CQVRecentList m_files;
    CQVRecentList m_folders;
    CQVFileLastData* m_lastData;
};
