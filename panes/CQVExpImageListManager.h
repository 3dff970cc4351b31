// CQVExpImageListManager: the small icons of the menus and lists that show files: the
// program's own document icons (from VemoHelper.exe) for its document types, the shell's icon
// for other files cached per extension, and the folder icon, all in one image list of its own.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <set>
#include <memory>
#include <string>

// Threads: one manager for the UI threads of every main frame; m_cs guards the store of icons
// (m_list, which nothing draws from), the tables and the map of lists. Each UI thread draws from
// a list of its own (GetImageList), which only that thread changes: an icon another frame's
// thread adds goes into the store, and into this thread's list when this thread next asks for an
// index or the list. So no list is drawn while another thread adds to it, and a menu, tree or
// list view draws from its list without a lock. The system's shared list is never changed.
class CQVExpImageListManager {
public:
    static std::shared_ptr<CQVExpImageListManager> GetInstance();
    // Drops the process's manager (at the program's end); a later GetInstance makes another.
    static void Release();

    // helperPath: the executable holding the document icons; empty means "VemoHelper.exe" of
    // the program folder.
    explicit CQVExpImageListManager(std::wstring helperPath = std::wstring());
    ~CQVExpImageListManager();
    CQVExpImageListManager(const CQVExpImageListManager&) = delete;
    CQVExpImageListManager& operator=(const CQVExpImageListManager&) = delete;

    // The calling thread's list to draw with (ILD_TRANSPARENT), holding every icon known so far;
    // the same handle every time on one thread. Callers never destroy it.
    HIMAGELIST GetImageList();
    // The icon of a file: the program's own for its document types, else the shell's icon of
    // the extension (of every ".exe" on its own), else the program's icon for other documents.
    // An index into the calling thread's list, which holds it on return. A file found missing is
    // remembered as missing, so that menus redrawn many times over do not ask the file system
    // each time, until ForgetMissing.
    int GetIconIndex(const std::wstring& path);
    // The files remembered as missing are looked for again at their next GetIconIndex (a menu
    // calls it when it is rebuilt).
    void ForgetMissing();
    // The folder icon, the same way.
    int GetFolderIconIndex();

    // A file's extension as the table keys it: from the last period of the name, lower case.
    static std::wstring ExtensionKey(const std::wstring& path);

private:
    void EnsureList();  // under m_cs
    int AddShellIcon(const std::wstring& path, DWORD attributes, UINT flags);  // under m_cs
    int FindIconIndex(const std::wstring& path);  // under m_cs
    // The calling thread's list, given the icons of the store it lacks; under m_cs.
    HIMAGELIST ThreadList();

    std::wstring m_helperPath;
    CRITICAL_SECTION m_cs;
    HIMAGELIST m_list = nullptr;
    int m_folderIcon = -1;
    std::map<std::wstring, int> m_icons;     // extension ("" for none) to index
    std::map<std::wstring, int> m_programs;  // lower-case ".exe" path to index
    std::map<DWORD, HIMAGELIST> m_threadLists;  // by thread id; each changed on its thread only
    std::set<std::wstring> m_missing;        // lower-case paths found missing, at most kMaxMissing
};
