// CQVMacroImages: the macro picture from the resources and the shell's icons of script files.
#include "panes/CQVMacroImages.h"

#include <shellapi.h>
#include <shlobj.h>

#include "base/Folders.h"
#include "base/WindowHelpers.h"
#include "resources/PaneIds.h"

namespace {

int ShellIconIndex(const std::wstring& path, UINT flags)
{
    // The result is an index into the shell's own image list, not into m_list. It must go through
    // AddShellIcon before the tree or a menu can draw it; -1 means the shell gave none.
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | flags))
        return -1;
    return info.iIcon;
}

}  // namespace

CQVMacroImages::~CQVMacroImages()
{
    if (m_list)
        ::ImageList_Destroy(m_list);
}

HIMAGELIST CQVMacroImages::GetList()
{
    if (m_list)
        return m_list;
    m_list = CreateImageListFromBitmap(IDB_MACRO_ITEM);
    // If the bitmap cannot be loaded, an empty list of 16 by 16 pictures stands in, so that the
    // shell's icons still have a place.
    if (!m_list)
        m_list = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    if (!m_list)
        return nullptr;
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the call returns the system's shared image list, which must never be
    // destroyed here.
    m_shellIcons = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (m_withFolders) {
        const std::wstring windows = GetSpecialFolder(CSIDL_WINDOWS);
        // The closed and the open folder keep their places 1 and 2 even when the shell gives nothing.
        for (UINT open : {0u, static_cast<UINT>(SHGFI_OPENICON)}) {
            if (AddShellIcon(ShellIconIndex(windows, open)) < 0) {
                // A copy of the macro picture fills the gap. Without it the first script icon
                // would land on a folder's place instead of at 3.
                HICON macro = ::ImageList_GetIcon(m_list, 0, ILD_NORMAL);
                ::ImageList_AddIcon(m_list, macro);
                if (macro)
                    ::DestroyIcon(macro);
            }
        }
    }
    return m_list;
}

int CQVMacroImages::AddShellIcon(int shellIndex)
{
    if (!m_list || !m_shellIcons || shellIndex < 0)
        return -1;
    // ImageList_GetIcon makes a new icon, and the list copies it when added, so it is destroyed
    // right after.
    HICON icon = ::ImageList_GetIcon(m_shellIcons, shellIndex, ILD_NORMAL);
    if (!icon)
        return -1;
    const int added = ::ImageList_AddIcon(m_list, icon);
    ::DestroyIcon(icon);
    return added;
}

int CQVMacroImages::GetIconIndex(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.find_last_of(L'\\');
    // A dot before the last backslash belongs to a folder: in "C:\a.b\run" the dot is at 4 and the
    // backslash at 6, so the file has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return 0;
    const std::wstring extension = path.substr(dot);
    if (extension == L".mac")
        return 0;
    const auto known = m_extensions.find(extension);
    if (known != m_extensions.end())
        return known->second;
    // AddShellIcon needs both lists, and the call may come before anyone has asked for them.
    GetList();
    const int added = AddShellIcon(ShellIconIndex(path, 0));
    // A failure is not remembered, so the next file with this extension asks the shell again.
    if (added < 0)
        return 0;
    m_extensions[extension] = added;
    return added;
}
