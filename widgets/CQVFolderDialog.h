// CQVFolderDialog: the system folder browser, opening with a given folder selected.
#pragma once
#include <windows.h>
#include <string>

// UI thread with COM initialised.
class CQVFolderDialog {
public:
    CQVFolderDialog() = default;
    CQVFolderDialog(const CQVFolderDialog&) = delete;
    CQVFolderDialog& operator=(const CQVFolderDialog&) = delete;

    // Empty keeps the browser's own first selection.
    void SetInitialFolder(const std::wstring& folder) { m_initialFolder = folder; }
    // Runs the browser modally over the owner; IDOK when a folder was chosen, IDCANCEL otherwise.
    INT_PTR DoModal(HWND owner);
    const std::wstring& GetFolderPath() const { return m_folderPath; }

    // The browser's callback; data is the CQVFolderDialog.
    static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

private:

    std::wstring m_initialFolder;
    std::wstring m_folderPath;
};
