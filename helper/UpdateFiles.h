// The update's file work on the program folder: the new files are first copied beside the old
// ones under a staging name, and only when every copy is whole are they put in place; a failure
// on the way takes back what was done, so the program folder is never left half old, half new.
// A file in use that cannot be moved aside now is replaced at the next restart of Windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/UpdateRules.h"
#include "helper/UpdateArchive.h"

namespace helper {

struct QV_INSTALL_RESULT {
    bool done = false;                      // every file is new now or waits for the restart
    std::vector<std::wstring> atRestart;    // target files replaced only at the next restart
    // After a failure: target files whose old copy could not be put back. Each old copy is still
    // beside it as target + oldSuffix; the journal stays, so the next start tries again.
    std::vector<std::wstring> notRestored;
    std::wstring oldSuffix;  // ".vemo-old-" and this install's own tag
    bool unlike = false;  // the files to copy are not those the archive held: nothing was placed
};

// The install's journal in the target folder. Before each step that changes the folder its line
// is written and flushed: a file staged, a folder made, an old file moved aside, a new file put
// in place, and at last that every file is in place. A helper killed on the way leaves it, and
// the next start finishes the install (all was in place) or takes it back from it.
constexpr const wchar_t* kInstallJournalName = kUpdateJournalFileName;
// The journal is a few lines for each program file; a longer one is not read.
constexpr DWORD kMaxJournalBytes = 1 << 20;

// Before each file is put in place, for tests: Go on, Fail as a failed move would, or Stop at
// once, leaving everything as a helper killed there would.
enum class QV_PLACE_STEP { Go, Fail, Stop };
using QV_PLACE_HOOK = QV_PLACE_STEP (*)(const std::wstring& target, void* context);

// Copies the tree below `source` over `target` (both ending in a backslash) as described above.
// A source folder that does not exist installs nothing and is done. With `expected` (names
// below `source`), the source must hold just these files, and each staged copy, read through a
// handle that lets nobody write, must have its SHA-256; otherwise nothing is placed (unlike).
QV_INSTALL_RESULT InstallFolderTree(const std::wstring& source, const std::wstring& target,
                                    QV_PLACE_HOOK hook = nullptr, void* hookContext = nullptr,
                                    const std::vector<QV_UNPACKED_FILE>* expected = nullptr);

enum class QV_RECOVERY {
    Nothing,    // no journal: no install was cut short
    Finished,   // every new file was in place: the old copies are gone now
    TakenBack,  // the folder is as it was before the install
    Failed,     // some old file could not be put back (listed), or the journal cannot be read
};
struct QV_RECOVERY_RESULT {
    QV_RECOVERY what = QV_RECOVERY::Nothing;
    std::vector<std::wstring> notRestored;  // as in QV_INSTALL_RESULT
    std::wstring oldSuffix;                 // as in QV_INSTALL_RESULT
    std::wstring journalLeft;               // Failed: the folder is whole, but this journal could not be deleted
};

// Finishes or takes back an install of `target` that was cut short, from its journal.
QV_RECOVERY_RESULT RecoverUnfinishedInstall(const std::wstring& target);

// Deletes a folder tree, but only one that lies below `allowedRoot` (both ending in a backslash);
// links and junctions are removed, never followed. False when the folder is refused or something
// stayed.
bool DeleteFolderTreeBelow(const std::wstring& folder, const std::wstring& allowedRoot);

// True when the folder (ending in a backslash), or a folder on the way to it, is a link or
// junction (a reparse point), or the path cannot be made full; parts that do not exist yet are
// not looked at.
bool IsLinkOnTheWay(const std::wstring& folder);

}  // namespace helper
