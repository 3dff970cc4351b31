// CQVFolderDialog: SHBrowseForFolderW with the initial selection set once the browser is up.
#include "widgets/CQVFolderDialog.h"
#include <shlobj.h>

int CALLBACK CQVFolderDialog::BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    auto* self = reinterpret_cast<CQVFolderDialog*>(data);
    if (message == BFFM_INITIALIZED && !self->m_initialFolder.empty())
        ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_initialFolder.c_str()));
    // A typed name that is no folder keeps the browser open.
    return message == BFFM_VALIDATEFAILEDW ? 1 : 0;
}

INT_PTR CQVFolderDialog::DoModal(HWND owner)
{
    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen)
        return IDCANCEL;
    wchar_t path[MAX_PATH] = L"";
    const bool ok = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    if (!ok)
        return IDCANCEL;
    m_folderPath = path;
    return IDOK;
}
