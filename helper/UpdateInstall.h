// The helper's update job: close the running editors (each asks about its unsaved documents
// first), fetch and check the archive or take the user's own, unpack it, put the new program files
// in place, record the new version, and start the editor again without the helper's elevation.
// Any failure before the files are in place leaves the program folder as it was. Runs on the
// helper's main thread; the progress window runs on its own (CQVInfomationDlg).
#pragma once
#include <windows.h>

#include <functional>

#include "base/UpdateRules.h"
#include "helper/EditorFrames.h"
#include <string>
#include <vector>

namespace helper {

class CQVInfomationDlg;
struct QV_SIGNING_KEY;

enum class QV_UPDATE_OUTCOME {
    Installed,
    InstalledAtRestart,  // in place, but files in use are replaced only when Windows restarts
    EditorsOpen,      // an editor did not close (its user kept a document): nothing changed
    EditorBusy,       // an editor stayed in the middle of its own work past the time-out: nothing changed
    EditorUnknown,    // a running editor's program folder cannot be found out: not asked, nothing changed
    Busy,             // another update job runs: this one changed nothing
    BadArgument,      // the command's argument is not of the one allowed form
    DownloadFailed,
    SignatureMissing,     // the server has no signature for the archive: the archive was not fetched, nothing changed
    SignatureUnreadable,  // the signature could not be fetched whole: the archive was not fetched, nothing changed
    WrongArchive,     // the download's SHA-256 differs, or the archive holds no "Vemo\Vemo.exe"
    BadSignature,     // the archive's signature is missing, damaged, or not the release key's: nothing changed
    UnpackFailed,     // damaged, or names leading outside the unpack folder
    RepeatedEntry,    // two entries of one name (the report names it): nothing was unpacked
    TooManyEntries,   // more entries than any release holds: nothing was unpacked
    ArchiveTooLarge,  // more bytes unpacked than any release holds: nothing was unpacked
    CopyFailed,       // a program file could not be staged or placed: every file was left as it was
    TakeBackFailed,   // a failed install could not put every old file back: the report lists them
    NotNewer,         // the archive's program is not newer than the installed one, and the user kept it: nothing changed
};

// Where the job works and what it may talk to; the tests point these at scratch folders.
struct QV_UPDATE_PLACES {
    std::wstring programFolder;   // ends in a backslash
    std::wstring settingsFolder;  // ends in a backslash; the work folder lies below it
    std::wstring server;          // the update server the archive must come from
    DWORD closeTimeoutMs = 30000;
    // For tests: called once the archive is unpacked, before anything is copied from there, as a
    // program of the user could change the unpacked files at that moment.
    void (*afterUnpack)(const std::wstring& unpackFolder) = nullptr;
    // For tests: answers whether to install an archive whose program is not newer than the
    // installed one (the archive, then both versions as the user reads them). The running
    // helper's places never set it: a question box asks, with "no" as its default.
    bool (*askInstallOlder)(const std::wstring& archive, const std::wstring& offered,
                            const std::wstring& installed) = nullptr;
    // For tests: the key archives are checked against; the release key when null. The running
    // helper's places never set it.
    const QV_SIGNING_KEY* signingKey = nullptr;
};

// What the user is told besides the outcome, filled as far as the job got.
struct QV_UPDATE_REPORT {
    std::wstring busyEditor;    // the title of the editor that stayed open, or whose folder is unknown
    bool editorsClosed = false; // some editor had closed for the job: it is started again if the job stops
    std::vector<std::wstring> notRestored;  // program files whose old copy is beside them (+ oldSuffix)
    std::wstring oldSuffix;
    std::wstring journalLeft;  // the folder is whole, but its journal could not be deleted
    bool leftoverStopped = false;  // an earlier install cut short could not be put right: nothing was installed
    std::wstring archive;       // the archive's address or path, once the argument was accepted
    std::wstring repeatedEntry; // RepeatedEntry: the name of the entry that came again
};

// The places of the running helper: its own folder, the settings folder, and the update server
// named by [UpdateCheck] Server of the settings (the maker's server when none is named).
QV_UPDATE_PLACES GetUpdatePlaces();

// The name of the mutex an update job holds from its start to its end; a second job refuses.
constexpr const wchar_t* kUpdateJobMutex = kUpdateJobMutexName;

// Asks the editors run from programFolder to close and waits until they are gone and their
// programs have ended. An editor in the middle of its own work is asked again until the time-out;
// one whose user is answering its questions about documents is waited for. Installed when all
// are gone; EditorsOpen when a user kept a document, EditorBusy after the time-out (the report
// names that editor and says whether others had closed). Editors of other program folders are
// not asked. An editor whose program folder cannot be found out is not asked either, and stops
// the job (EditorUnknown, the report names it): it may run from this folder. folderOf: see
// FindEditorsOfProgram.
QV_UPDATE_OUTCOME CloseRunningEditors(const std::wstring& programFolder, DWORD timeoutMs,
                                      QV_UPDATE_REPORT* report = nullptr,
                                      QV_PROGRAM_FOLDER_OF folderOf = ProgramFolderOf);

// Either job installs an archive only when its signature verifies against the release key.
// The archive's signature is fetched from the archive's address + ".sig", before the archive.
// A server job that installs nothing leaves nothing it fetched in the work folder.
QV_UPDATE_OUTCOME RunUpdateFromServer(const QV_UPDATE_PLACES& places, const std::wstring& argument,
                                      CQVInfomationDlg* progress, QV_UPDATE_REPORT* report = nullptr);
// The argument is the archive's path, with or without double quotes around it; its signature is
// the file beside it named as the archive + ".sig".
QV_UPDATE_OUTCOME RunUpdateFromLocal(const QV_UPDATE_PLACES& places, const std::wstring& argument,
                                     CQVInfomationDlg* progress, QV_UPDATE_REPORT* report = nullptr);

// What the user is told of an outcome; empty for a full install.
std::wstring UpdateOutcomeText(QV_UPDATE_OUTCOME outcome, bool fromServer, const QV_UPDATE_PLACES& places,
                               const QV_UPDATE_REPORT& report);

// The job with its progress window, shown from the start. What the user must be told (a failure,
// or the files left for the restart of Windows) comes in a message owned by that window and
// brought to the front, so that it cannot open unseen behind the editor's window that started
// the job; the progress window closes once the message is answered.
QV_UPDATE_OUTCOME RunUpdateWithProgress(const QV_UPDATE_PLACES& places, bool fromServer, const std::wstring& argument,
                                        QV_UPDATE_REPORT* report);

// The whole job of "UpdateFromServer" or "UpdateFromLocal" for the running helper: the job with
// its progress and messages, and the editor started again (not when none was closed).
void RunUpdateCommand(bool fromServer, const std::wstring& argument);

// At the helper's start for a command that is not an update: an install of programFolder that
// was cut short (the helper killed, the power lost) is finished or taken back from its journal,
// and tell(text, icon) says so when it was taken back or could not be put right. Only while no
// editor of the folder runs: no editor is closed for it (each editor's start offered the repair,
// and an update job does it itself after closing the editors). Not while an update job runs.
// True when the recovery ran. folderOf as for CloseRunningEditors.
bool RecoverCutShortUpdate(const std::wstring& programFolder,
                           const std::function<void(const std::wstring&, UINT)>& tell,
                           QV_PROGRAM_FOLDER_OF folderOf = ProgramFolderOf);

// "FinishUpdate": an editor found an install of programFolder cut short at its start and waits
// for this helper. Its editors are closed (each asks about its unsaved documents; they are not
// started again, the waiting editor goes on), the install is finished or taken back, and the
// user is told when it was taken back or what to do when it could not be put right. No editor is
// started from here. Returns the exit code the waiting editor reads (kFinishUpdate... in
// base/UpdateRules.h). tell(text, icon) shows a message; folderOf as for CloseRunningEditors.
DWORD FinishUpdateForEditor(const std::wstring& programFolder, DWORD closeTimeoutMs,
                            const std::function<void(const std::wstring&, UINT)>& tell,
                            QV_PROGRAM_FOLDER_OF folderOf = ProgramFolderOf);
// What the user is told when an editor stays open and the install cut short is left for later.
std::wstring RecoveryEditorsOpenText(const std::wstring& programFolder);

// Records the version of the program folder's "Vemo.exe" in the installer's uninstall entry,
// when there is one.
void WriteUninstallVersion(const std::wstring& programFolder);

// Starts "Vemo.exe /RunFromUpdate" of the program folder as the desktop's user. Never elevated:
// when that cannot be done from an elevated helper, false, and the user is asked to start it.
bool RestartEditor(const std::wstring& programFolder);

}  // namespace helper
