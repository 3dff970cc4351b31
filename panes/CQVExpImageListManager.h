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

// Threads: one manager for the UI threads of every main frame; m_cs guards the list and the
// tables. The list is the manager's own (the system's shared list is never changed), so
// drawing from it needs no lock.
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

    // The list to draw with (ILD_TRANSPARENT); the same handle every time. Callers never
    // destroy it.
    HIMAGELIST GetImageList();
    // The icon of a file: the program's own for its document types, else the shell's icon of
    // the extension (of every ".exe" on its own), else the program's icon for other documents.
    // A file found missing is remembered as missing, so that menus redrawn many times over do
    // not ask the file system each time, until ForgetMissing.
    int GetIconIndex(const std::wstring& path);
    // The files remembered as missing are looked for again at their next GetIconIndex (a menu
    // calls it when it is rebuilt).
    void ForgetMissing();
    // The folder icon.
    int GetFolderIconIndex();

    // A file's extension as the table keys it: from the last period of the name, lower case.
    static std::wstring ExtensionKey(const std::wstring& path);

private:
    void EnsureList();  // under m_cs
    int AddShellIcon(const std::wstring& path, DWORD attributes, UINT flags);  // under m_cs

    std::wstring m_helperPath;
    CRITICAL_SECTION m_cs;
    HIMAGELIST m_list = nullptr;
    int m_folderIcon = -1;
    std::map<std::wstring, int> m_icons;     // extension ("" for none) to index
    std::map<std::wstring, int> m_programs;  // lower-case ".exe" path to index
    std::set<std::wstring> m_missing;        // lower-case paths found missing, at most kMaxMissing
};
