// CQVMacroImages: the pictures of the macro files the macro pane and the macro menu list: the
// macro picture for a key macro (and a name without an extension), and for a script the shell's
// icon of its kind of file, taken once per extension.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

// Threads: the UI thread of the pane or menu that owns it.
class CQVMacroImages {
public:
    // withFolders: the closed and the open folder follow the macro picture, at 1 and 2.
    explicit CQVMacroImages(bool withFolders = false) : m_withFolders(withFolders) {}
    ~CQVMacroImages();
    CQVMacroImages(const CQVMacroImages&) = delete;
    CQVMacroImages& operator=(const CQVMacroImages&) = delete;

    // The list, made on first use (owned); null when it cannot be made.
    HIMAGELIST GetList();
    // 0 for ".mac" (as written) and for a name without an extension; otherwise the shell's icon of
    // the extension (as written), added at its first use; 0 when the shell gives none.
    int GetIconIndex(const std::wstring& path);

private:
    // The shell's small icon at that index added to the list; -1 when it failed.
    int AddShellIcon(int shellIndex);

    const bool m_withFolders;
    HIMAGELIST m_list = nullptr;
    HIMAGELIST m_shellIcons = nullptr;  // the shell's small icons, not owned
    std::map<std::wstring, int> m_extensions;  // extension as written -> image
};
