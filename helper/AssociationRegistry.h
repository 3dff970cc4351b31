// The registry side of the file associations: one ProgID ("Vemo.<ext>") per extension under the
// classes root with its type name, icon and open command, the extension key pointed at it with
// its former owner kept in "previous-value", and the editor's Default Programs registration
// under the machine key. Removing an extension gives it back to its former owner.
//
// The writes are ordered so that a stop at any point leaves a state that works and that the
// association dialog reads back truly: a ProgID tree is complete before its extension is
// pointed at it, an extension is given back before its ProgID goes, and the Default Programs
// list names only extensions that point at the editor. The first failure is reported.
// Run on the helper's main thread; nothing is shared.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "helper/AssociationInfo.h"

namespace helper {

// Where the writes go: the classes root and the machine key, or test keys standing in for them.
struct QV_REGISTRY_ROOTS {
    HKEY classes = HKEY_CLASSES_ROOT;
    HKEY machine = HKEY_LOCAL_MACHINE;
};

// A step that failed: the key (below its root) and the system's error code.
struct QV_REGISTRY_FAILURE {
    std::wstring key;
    LONG error = ERROR_SUCCESS;

    bool Failed() const { return error != ERROR_SUCCESS; }
    // Keeps the first failure only.
    void Note(const std::wstring& failedKey, LONG failedError);
};

// The edited list against the loaded one, as the association dialog ends.
struct QV_ASSOCIATION_CHANGE {
    QV_ASSOCIATION_MAP loaded;           // as the dialog found it
    QV_ASSOCIATION_MAP edited;           // as the user left it
    std::vector<std::wstring> removed;   // deleted in the dialog, in deletion order, each once
};

enum class QV_APPLY_RESULT {
    Applied,     // every write done
    NotAllowed,  // CheckAssociationRights refused: nothing was written
    Partial,     // a write failed; what is written is consistent, failure says where
};

struct QV_APPLY_OUTCOME {
    QV_APPLY_RESULT result = QV_APPLY_RESULT::Applied;
    // The extensions that point at the editor afterwards, in name order: the list "Vemo.ini"
    // names from now on.
    std::vector<std::wstring> associated;
    QV_REGISTRY_FAILURE failure;
};

// Whether the writes may be made: with capabilities, the machine's list of registered
// applications must be writable (it is not without elevation). Writes nothing.
bool CheckAssociationRights(const QV_REGISTRY_ROOTS& roots, bool withCapabilities, QV_REGISTRY_FAILURE& failure);

// Writes the change: every edited extension (again, changed or not), every removed one that
// was associated when the dialog opened and was not added back, then the Default Programs
// registration (with capabilities; none on Windows 2000, XP and Server 2003) of the
// extensions associated afterwards, or its removal when none is. programFolder (with a
// trailing backslash) holds "Vemo.exe". Names that are no plain extension are left alone.
QV_APPLY_OUTCOME ApplyAssociations(const QV_ASSOCIATION_CHANGE& change, const std::wstring& programFolder,
                                   bool withCapabilities, const QV_REGISTRY_ROOTS& roots = {});

// Whether the extension key's default value is the extension's ProgID.
bool IsAssociatedExtension(HKEY classes, const std::wstring& extension);

// The single steps; each notes its first failure and answers whether it completed.
// The ProgID tree: type name, "DefaultIcon", and "shell\open\command" = "<folder>Vemo.exe" "%1".
bool RegisterExtension(HKEY classes, const std::wstring& extension, const QV_ASSOCIATION_INFO& info,
                       const std::wstring& programFolder, QV_REGISTRY_FAILURE& failure);
// Points the extension key at the ProgID, keeping a former default value other than the ProgID
// (an empty one too) in "previous-value"; a second run keeps the first owner remembered. A key
// this makes (there was none) says so in "previous-key" = "none".
bool SavePreviousValue(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure);
// Gives the extension back when it still points at the ProgID: "previous-value" becomes the
// default value (an empty one removes it) and goes; a key that was made for the association goes
// too, unless something else was put in it meanwhile. An extension another program took over
// meanwhile is left as it is. True when the extension no longer points at the ProgID.
bool RestorePreviousValue(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure);
// The ProgID key with everything below it.
bool DeleteProgId(HKEY classes, const std::wstring& extension, QV_REGISTRY_FAILURE& failure);
// The Default Programs registration: "Vemo" in "SOFTWARE\RegisteredApplications" naming
// "SOFTWARE\Velqor\Vemo\Capabilities", whose "FileAssociations" is rebuilt from the list.
bool RegisterCapabilities(HKEY machine, const std::vector<std::wstring>& extensions, QV_REGISTRY_FAILURE& failure);
// Removes that registration, and "SOFTWARE\Velqor" when no other key is left under it.
bool UnregisterCapabilities(HKEY machine, QV_REGISTRY_FAILURE& failure);

}  // namespace helper
