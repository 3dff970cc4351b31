// What regsvr32 makes of the shell extension: the class with this library as its in-process
// server, the handler key that puts it into the context menu of every file, and its entry in
// the list of approved shell extensions. Each build registers its own class and handler.
// Without the right to write the approved list nothing is registered. A registration that
// fails part-way is taken back whole.
#pragma once
#include <windows.h>
#include <string>

namespace shellext {

// Where the keys go: the classes root and the machine key, or test keys standing in for them.
struct QV_SHELLEXT_ROOTS {
    HKEY classes = HKEY_CLASSES_ROOT;
    HKEY machine = HKEY_LOCAL_MACHINE;
};

// modulePath: the library's full path, the class's in-process server.
HRESULT RegisterShellExt(const std::wstring& modulePath, const QV_SHELLEXT_ROOTS& roots = {});
// Removes the class and the handler key (and the approved entry, when allowed); the keys above
// them ("CLSID", "*", "ShellEx", "ContextMenuHandlers") stay.
HRESULT UnregisterShellExt(const QV_SHELLEXT_ROOTS& roots = {});

}  // namespace shellext
