// CQVShellExt: the context-menu object that Explorer creates for a selection. It puts one item
// into the menu, "Vemoで開く" for files or "Vemoで検索" when the first selected item is a folder,
// and starts "Vemo.exe" from its own module's folder with the selection: the files to open, or
// "-G" and the folder for the editor's find in folder. Shortcuts stand for their targets.
// Apartment-threaded: Explorer calls one object from the thread that created it only, so the
// reference count and the path list take no lock. Every live object holds the module.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>

namespace shellext {

class CQVShellExt final : public IShellExtInit, public IContextMenu {
public:
    CQVShellExt();

    // IUnknown (IShellExtInit answers for the object's identity)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IShellExtInit: takes the selection from the data object's file list (CF_HDROP).
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progIdKey) override;

    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT lastId, UINT flags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    STDMETHODIMP GetCommandString(UINT_PTR command, UINT kind, UINT* reserved, CHAR* buffer, UINT size) override;

    const std::vector<std::wstring>& GetPaths() const { return m_paths; }

private:
    ~CQVShellExt();
    // Whether the command names this object's item: offset 0, or one of the two item texts.
    static bool IsOwnCommand(const CMINVOKECOMMANDINFO* info);
    bool IsFolderSelection() const;

    ULONG m_references = 1;
    std::vector<std::wstring> m_paths;  // long full paths, shortcuts resolved, in selection order
};

// The module that holds the objects: its folder holds "Vemo.exe". Set when the library is
// loaded; the running program's own module when never set (in tests).
void SetShellExtModule(HMODULE module);
HMODULE GetShellExtModule();

// Live objects, references to the class factory and its locks; the library may be unloaded
// when there are none.
void LockShellExtModule();
void UnlockShellExtModule();
LONG GetShellExtLockCount();

// The class factory of CQVShellExt.
HRESULT GetShellExtClassObject(REFCLSID classId, REFIID iid, void** out);

}  // namespace shellext
