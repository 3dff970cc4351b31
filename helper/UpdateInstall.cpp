// The helper's update job: editors closed, archive fetched or taken, unpacked, put in place.
#include "helper/UpdateInstall.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "helper/CQVInfomationDlg.h"
#include "helper/CQVProfile.h"
#include "helper/EditorFrames.h"
#include "helper/UpdateArchive.h"
#include "helper/UpdateDownload.h"
#include "helper/UpdateFiles.h"
#include "helper/UpdateSignature.h"
#include "platform/WideFormat.h"
#include "resources/HelperIds.h"

namespace helper {
namespace {

constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6E3B7F15-A942-4C0D-8E57-91F2D03A6C4B}_is1";

void ShowStep(CQVInfomationDlg* progress, UINT id)
{
    if (progress)
        progress->SetStatusText(::LoadResourceString(id));
}

std::wstring WorkFolder(const QV_UPDATE_PLACES& places)
{
    return places.settingsFolder + L"temp\\UpdateFile\\";
}

const QV_SIGNING_KEY& SigningKey(const QV_UPDATE_PLACES& places)
{
    return places.signingKey ? *places.signingKey : ReleaseSigningKey();
}

// The four-part file version of a program file's version block; false when it has none.
bool ReadFileVersion(const std::wstring& file, QV_VERSION* version)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return false;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &data, &length) || !data || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
    if (fixed->dwSignature != 0xFEEF04BD)
        return false;
    version->parts = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                      LOWORD(fixed->dwFileVersionLS)};
    return true;
}

// An archive whose program is not newer than the installed one would put an older release back
// (with its old faults): it is installed only when the user says so. Programs without a version
// block cannot be compared and are installed as before.
bool MayInstallVersion(const QV_UPDATE_PLACES& places, const std::wstring& archiveName, const std::wstring& offeredProgram)
{
    QV_VERSION offered, installed;
    if (!ReadFileVersion(offeredProgram, &offered) || !ReadFileVersion(places.programFolder + L"Vemo.exe", &installed) ||
        CompareVersions(offered, installed) > 0)
        return true;
    const std::wstring offeredText = FormatUpdateVersionText(offered);
    const std::wstring installedText = FormatUpdateVersionText(installed);
    if (places.askInstallOlder)
        return places.askInstallOlder(archiveName, offeredText, installedText);
    const std::wstring text =
        FillPlaceholders(::LoadResourceString(IDS_UPDATE_ASK_NOT_NEWER), {offeredText, installedText, archiveName});
    return MessageBoxW(nullptr, text.c_str(), ::LoadResourceString(IDS_UPDATE_CAPTION).c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_SETFOREGROUND) == IDYES;
}

// Unpacks the archive and puts its "Vemo\" folder over the program folder. The archive is held
// open against writes and deletes from its checks (the SHA-256 when one is given, and always its
// signature, in the file beside it) to the end of the unpack, and only a freshly made, empty
// unpack folder is installed from.
// beforeCopy runs once the archive's program may be installed (checked, unpacked and, when not
// newer, agreed to by the user), before anything in the program folder changes: it closes the
// editors; any answer but Installed stops the job with that outcome.
QV_UPDATE_OUTCOME InstallArchive(const QV_UPDATE_PLACES& places, const std::wstring& archive,
                                 const std::wstring& sha256, CQVInfomationDlg* progress, QV_UPDATE_REPORT* report,
                                 const std::function<QV_UPDATE_OUTCOME()>& beforeCopy)
{
    const std::wstring work = WorkFolder(places);
    const std::wstring unzip = work + L"Unzip\\";
    const int made = SHCreateDirectoryExW(nullptr, work.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return QV_UPDATE_OUTCOME::UnpackFailed;
    if (IsLinkOnTheWay(work) || !DeleteFolderTreeBelow(unzip, work) || !CreateDirectoryW(unzip.c_str(), nullptr))
        return QV_UPDATE_OUTCOME::UnpackFailed;
    HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFolderTreeBelow(unzip, work);
        return QV_UPDATE_OUTCOME::UnpackFailed;
    }
    if (!sha256.empty() && FileSha256(file) != sha256) {
        CloseHandle(file);
        DeleteFolderTreeBelow(unzip, work);
        return QV_UPDATE_OUTCOME::WrongArchive;
    }
    if (CheckArchiveSignature(file, archive + kSignatureSuffix, SigningKey(places)) != QV_SIGNATURE_CHECK::Valid) {
        CloseHandle(file);
        DeleteFolderTreeBelow(unzip, work);
        return QV_UPDATE_OUTCOME::BadSignature;
    }
    ShowStep(progress, IDS_UPDATE_UNPACKING);
    std::vector<QV_UNPACKED_FILE> written;
    std::wstring refused;
    const QV_UNZIP_RESULT unpacked = UnzipToFolder(file, unzip, &written, &refused);
    CloseHandle(file);
    if (unpacked != QV_UNZIP_RESULT::Done) {
        DeleteFolderTreeBelow(unzip, work);
        switch (unpacked) {
        case QV_UNZIP_RESULT::RepeatedName:
            if (report)
                report->repeatedEntry = refused;
            return QV_UPDATE_OUTCOME::RepeatedEntry;
        case QV_UNZIP_RESULT::TooManyEntries: return QV_UPDATE_OUTCOME::TooManyEntries;
        case QV_UNZIP_RESULT::TooLarge: return QV_UPDATE_OUTCOME::ArchiveTooLarge;
        default: return QV_UPDATE_OUTCOME::UnpackFailed;
        }
    }
    const std::wstring source = unzip + L"Vemo\\";
    if (GetFileAttributesW((source + L"Vemo.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        DeleteFolderTreeBelow(unzip, work);
        return QV_UPDATE_OUTCOME::WrongArchive;
    }
    if (!MayInstallVersion(places, report && !report->archive.empty() ? report->archive : archive, source + L"Vemo.exe")) {
        DeleteFolderTreeBelow(unzip, work);
        return QV_UPDATE_OUTCOME::NotNewer;
    }
    const QV_UPDATE_OUTCOME ready = beforeCopy();
    if (ready != QV_UPDATE_OUTCOME::Installed) {
        DeleteFolderTreeBelow(unzip, work);
        return ready;
    }
    if (places.afterUnpack)
        places.afterUnpack(unzip);
    // The unpack folder lies where programs of the user may write: only files whose copies in
    // the program folder match what the archive held are put in place.
    constexpr wchar_t kTop[] = L"Vemo\\";
    constexpr int kTopLength = 5;
    std::vector<QV_UNPACKED_FILE> expected;
    for (const QV_UNPACKED_FILE& entry : written)
        if (entry.name.size() > kTopLength &&
            CompareStringOrdinal(entry.name.c_str(), kTopLength, kTop, kTopLength, TRUE) == CSTR_EQUAL)
            expected.push_back({entry.name.substr(kTopLength), entry.sha256});
    ShowStep(progress, IDS_UPDATE_COPYING);
    const QV_INSTALL_RESULT installed = InstallFolderTree(source, places.programFolder, nullptr, nullptr, &expected);
    ShowStep(progress, IDS_UPDATE_CLEANING);
    DeleteFolderTreeBelow(unzip, work);
    if (installed.unlike)
        return QV_UPDATE_OUTCOME::UnpackFailed;
    if (!installed.done) {
        if (installed.notRestored.empty())
            return QV_UPDATE_OUTCOME::CopyFailed;
        if (report) {
            report->notRestored = installed.notRestored;
            report->oldSuffix = installed.oldSuffix;
        }
        return QV_UPDATE_OUTCOME::TakeBackFailed;
    }
    WriteUninstallVersion(places.programFolder);
    return installed.atRestart.empty() ? QV_UPDATE_OUTCOME::Installed : QV_UPDATE_OUTCOME::InstalledAtRestart;
}

bool IsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof elevation;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// A primary token of the desktop shell's process: the user the editor should run as.
HANDLE GetShellUserToken()
{
    HWND shell = GetShellWindow();
    DWORD pid = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &pid) || !pid)
        return nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process)
        return nullptr;
    HANDLE token = nullptr;
    HANDLE primary = nullptr;
    if (OpenProcessToken(process, TOKEN_DUPLICATE, &token)) {
        if (!DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                                         TOKEN_ADJUST_SESSIONID,
                              nullptr, SecurityImpersonation, TokenPrimary, &primary))
            primary = nullptr;
        CloseHandle(token);
    }
    CloseHandle(process);
    return primary;
}

bool RunAsShellUser(const std::wstring& program)
{
    HANDLE token = GetShellUserToken();
    if (!token)
        return false;
    std::wstring line = L"\"" + program + L"\" /RunFromUpdate";
    STARTUPINFOW start{sizeof start};
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessWithTokenW(token, 0, program.c_str(), line.data(), 0, nullptr, nullptr, &start,
                                                 &process) != FALSE;
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(token);
    return started;
}

// Holds the update job's mutex for its lifetime; taken() is false when another job holds it.
class UpdateJobLock {
public:
    UpdateJobLock()
    {
        m_mutex = CreateMutexW(nullptr, TRUE, kUpdateJobMutex);
        m_taken = m_mutex && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    ~UpdateJobLock()
    {
        if (m_taken)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    UpdateJobLock(const UpdateJobLock&) = delete;
    UpdateJobLock& operator=(const UpdateJobLock&) = delete;
    bool taken() const { return m_taken; }

private:
    HANDLE m_mutex = nullptr;
    bool m_taken = false;
};

// The title of an editor's window for a message; empty when it does not answer in time.
// How the user is told which editor window is meant: its title (read from the system without
// a message, so a hung window is named too), its class when it has no title, and its process id.
std::wstring WindowTitle(HWND window)
{
    wchar_t text[256] = L"";
    if (GetWindowTextW(window, text, 256) <= 0)
        GetClassNameW(window, text, 256);
    text[255] = L'\0';
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return std::wstring(text) + L" (PID " + std::to_wstring(process) + L")";
}

// What the user is told when old program files could not be put back: the state of the program
// folder, and which files to restore from where.
std::wstring TakeBackFailedText(const std::wstring& programFolder, const std::vector<std::wstring>& notRestored,
                               const std::wstring& oldSuffix, const std::wstring& journalLeft = {})
{
    if (!journalLeft.empty())
        return FillPlaceholders(::LoadResourceString(IDS_UPDATE_JOURNAL_LEFT), {programFolder, journalLeft});
    std::wstring files;
    for (const std::wstring& file : notRestored)
        files += file + L"\n    ← " + file + oldSuffix + L"\n";
    if (files.empty())
        files = ::LoadResourceString(IDS_UPDATE_JOURNAL_UNREADABLE);
    return FillPlaceholders(::LoadResourceString(IDS_UPDATE_TAKE_BACK_FAILED), {programFolder, files});
}

// An install cut short earlier is finished or taken back before anything is installed, once the
// editors are closed (a running program's file cannot be put back); false when old files could
// not be put back (listed in the report), so nothing is installed over them.
bool RecoverBeforeJob(const QV_UPDATE_PLACES& places, QV_UPDATE_REPORT* report)
{
    const QV_RECOVERY_RESULT recovered = RecoverUnfinishedInstall(places.programFolder);
    if (recovered.what != QV_RECOVERY::Failed)
        return true;
    if (report) {
        report->notRestored = recovered.notRestored;
        report->oldSuffix = recovered.oldSuffix;
        report->journalLeft = recovered.journalLeft;
        report->leftoverStopped = true;
    }
    return false;
}

// The editors are closed (each asks about its unsaved documents) and an install cut short earlier
// is put right before the job changes the program folder.
QV_UPDATE_OUTCOME CloseEditorsForJob(const QV_UPDATE_PLACES& places, QV_UPDATE_REPORT* report)
{
    const QV_UPDATE_OUTCOME closed = CloseRunningEditors(places.programFolder, places.closeTimeoutMs, report);
    if (closed != QV_UPDATE_OUTCOME::Installed)
        return closed;
    if (!RecoverBeforeJob(places, report))
        return QV_UPDATE_OUTCOME::TakeBackFailed;
    return QV_UPDATE_OUTCOME::Installed;
}

std::wstring StripQuotes(const std::wstring& text)
{
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

QV_UPDATE_PLACES GetUpdatePlaces()
{
    QV_UPDATE_PLACES places;
    places.programFolder = GetModuleFolder();
    places.settingsFolder = GetSettingsFolder();
    // Server addresses are ASCII; anything else fails the check below. Read from the program's
    // own copy of the settings, never from the user's file that any program of the user can write.
    const std::string named =
        CQVProfile::GetInstance()->GetString("UpdateCheck", "Server", "", GetDefaultSettingsPath(GetSettingsIniPath()));
    const std::wstring server(named.begin(), named.end());
    places.server = IsAllowedUpdateServer(server) ? server : kDefaultUpdateServer;
    return places;
}

QV_UPDATE_OUTCOME CloseRunningEditors(const std::wstring& programFolder, DWORD timeoutMs, QV_UPDATE_REPORT* report,
                                      QV_PROGRAM_FOLDER_OF folderOf)
{
    QV_UPDATE_REPORT ignored;
    if (!report)
        report = &ignored;
    // Only the editors whose program is about to be replaced: an editor run from another folder
    // is another installation and goes on undisturbed.
    struct Editor {
        HWND window;
        HANDLE process = nullptr;
        bool going = false;  // its tabs are closed; the window and its program end by themselves
        // Its user is at its questions for this job: waited for until it answers going or kept,
        // or its window is gone, even while a save holds its thread and it answers nothing.
        bool asking = false;
    };
    std::vector<Editor> editors;
    const QV_PROGRAM_FRAMES frames = FindEditorsOfProgram(programFolder, folderOf);
    // An editor that may or may not run from this folder is neither closed nor passed over.
    if (!frames.unknown.empty()) {
        report->busyEditor = WindowTitle(frames.unknown.front());
        return QV_UPDATE_OUTCOME::EditorUnknown;
    }
    for (HWND window : frames.ours) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        // Their programs must have ended too, so that no program file is still in use.
        editors.push_back({window, id ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr});
    }
    // Each editor closes as its user would close it: unsaved documents are offered for saving,
    // and an editor whose user keeps a document stays open, which stops the update. An editor
    // asked in the middle of its own work (a dialog or message box open) answers "later" and is
    // asked again; the send has a time limit, so a hung editor cannot hold the job.
    const UINT message = RegisterWindowMessageW(QV_MSG_CLOSE_FROM_UPDATE);
    const WPARAM job = GetCurrentProcessId();
    const DWORD start = GetTickCount();
    QV_UPDATE_OUTCOME outcome = QV_UPDATE_OUTCOME::Installed;
    for (;;) {
        bool open = false;
        bool userAnswering = false;
        HWND busy = nullptr;
        for (Editor& editor : editors) {
            if (!IsWindow(editor.window)) {
                if (editor.process && WaitForSingleObject(editor.process, 0) != WAIT_OBJECT_0)
                    open = true;
                continue;
            }
            open = true;
            if (editor.going || !message)
                continue;
            DWORD_PTR answer = QV_UPDATE_CLOSE_LATER;
            if (!SendMessageTimeoutW(editor.window, message, job, 0, SMTO_ABORTIFHUNG, 1000, &answer)) {
                // Still in the question our request raised, or not answering at all.
                userAnswering = userAnswering || editor.asking;
                if (!editor.asking)
                    busy = busy ? busy : editor.window;
                continue;
            }
            switch (static_cast<LRESULT>(answer)) {
            case QV_UPDATE_CLOSE_GOING: editor.going = true; break;
            case QV_UPDATE_CLOSE_ASKING:
                editor.asking = true;
                userAnswering = true;
                break;
            case QV_UPDATE_CLOSE_KEPT: outcome = QV_UPDATE_OUTCOME::EditorsOpen; break;
            default:
                userAnswering = userAnswering || editor.asking;
                if (!editor.asking)
                    busy = busy ? busy : editor.window;
                break;
            }
            if (outcome == QV_UPDATE_OUTCOME::EditorsOpen) {
                report->busyEditor = WindowTitle(editor.window);
                break;
            }
        }
        if (outcome != QV_UPDATE_OUTCOME::Installed || !open)
            break;
        // A user who is answering an editor's questions is waited for; anything else only until
        // the time-out.
        if (!userAnswering && GetTickCount() - start >= timeoutMs) {
            outcome = QV_UPDATE_OUTCOME::EditorBusy;
            report->busyEditor = busy ? WindowTitle(busy) : std::wstring();
            break;
        }
        Sleep(200);
    }
    for (Editor& editor : editors) {
        if (!IsWindow(editor.window) || editor.going)
            report->editorsClosed = true;
        if (editor.process)
            CloseHandle(editor.process);
    }
    return outcome;
}

namespace {

// The server job from its work folder on; RunUpdateFromServer clears up after it.
QV_UPDATE_OUTCOME FetchAndInstall(const QV_UPDATE_PLACES& places, const std::wstring& url, const std::wstring& sha256,
                                  const std::wstring& archive, CQVInfomationDlg* progress, QV_UPDATE_REPORT* report)
{
    const std::wstring agent = L"Vemo/" + GetProgramVersion(false, false, (places.programFolder + L"Vemo.exe").c_str());
    // The small signature comes first, so that an unreachable one closes no editor and fetches
    // no archive; a signature that does not verify is refused as such once the archive is there.
    ShowStep(progress, IDS_UPDATE_DOWNLOADING);
    switch (DownloadUpdateSignature(url + kSignatureSuffix, archive + kSignatureSuffix, agent)) {
    case QV_SIGNATURE_DOWNLOAD::Done: break;
    case QV_SIGNATURE_DOWNLOAD::Missing: return QV_UPDATE_OUTCOME::SignatureMissing;
    // A page of a network's login or a proxy's error in its place is no signature the server gave.
    case QV_SIGNATURE_DOWNLOAD::NotASignature: return QV_UPDATE_OUTCOME::SignatureUnreadable;
    case QV_SIGNATURE_DOWNLOAD::Failed: return QV_UPDATE_OUTCOME::SignatureUnreadable;
    }
    // The download and the unpack write only to the work folder: the editors are closed once the
    // archive is known to be installable.
    switch (DownloadUpdateArchive(url, sha256, archive, agent)) {
    case QV_DOWNLOAD_RESULT::Done: break;
    case QV_DOWNLOAD_RESULT::WrongHash: return QV_UPDATE_OUTCOME::WrongArchive;
    case QV_DOWNLOAD_RESULT::Failed: return QV_UPDATE_OUTCOME::DownloadFailed;
    }
    // Checked again on the handle the unpack reads from: the file may have changed since.
    return InstallArchive(places, archive, sha256, progress, report, [&] { return CloseEditorsForJob(places, report); });
}

bool IsInstalled(QV_UPDATE_OUTCOME outcome)
{
    return outcome == QV_UPDATE_OUTCOME::Installed || outcome == QV_UPDATE_OUTCOME::InstalledAtRestart;
}

}  // namespace

QV_UPDATE_OUTCOME RunUpdateFromServer(const QV_UPDATE_PLACES& places, const std::wstring& argument,
                                      CQVInfomationDlg* progress, QV_UPDATE_REPORT* report)
{
    UpdateJobLock job;
    if (!job.taken())
        return QV_UPDATE_OUTCOME::Busy;
    std::wstring url;
    std::wstring sha256;
    if (!ParseServerUpdateArgument(argument, places.server, &url, &sha256))
        return QV_UPDATE_OUTCOME::BadArgument;
    if (report)
        report->archive = url;
    const std::wstring work = WorkFolder(places);
    const int made = SHCreateDirectoryExW(nullptr, work.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return QV_UPDATE_OUTCOME::DownloadFailed;
    if (IsLinkOnTheWay(work))
        return QV_UPDATE_OUTCOME::DownloadFailed;
    const std::wstring archive = work + kUpdateArchiveName;
    const QV_UPDATE_OUTCOME outcome = FetchAndInstall(places, url, sha256, archive, progress, report);
    // An archive that was refused, or not installed for any other reason, is of no further use:
    // a later job fetches its archive and signature anew.
    if (!IsInstalled(outcome)) {
        DeleteFileW(archive.c_str());
        DeleteFileW((archive + kSignatureSuffix).c_str());
    }
    return outcome;
}

QV_UPDATE_OUTCOME RunUpdateFromLocal(const QV_UPDATE_PLACES& places, const std::wstring& argument,
                                     CQVInfomationDlg* progress, QV_UPDATE_REPORT* report)
{
    UpdateJobLock job;
    if (!job.taken())
        return QV_UPDATE_OUTCOME::Busy;
    const std::wstring archive = StripQuotes(argument);
    const DWORD attributes = GetFileAttributesW(archive.c_str());
    if (archive.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return QV_UPDATE_OUTCOME::BadArgument;
    if (report)
        report->archive = archive;
    // The archive and its signature are looked at before any editor is asked to close for it.
    // Only a file on a disk: a pipe or a device could keep the elevated read waiting for ever.
    HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QV_UPDATE_OUTCOME::UnpackFailed;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return QV_UPDATE_OUTCOME::UnpackFailed;
    }
    // The zip's directory is read before the whole file is hashed: a wrong file is told at once.
    bool isZip = false;
    if (!ArchiveHoldsEntry(file, "Vemo/Vemo.exe", &isZip)) {
        CloseHandle(file);
        return isZip ? QV_UPDATE_OUTCOME::WrongArchive : QV_UPDATE_OUTCOME::UnpackFailed;
    }
    const QV_SIGNATURE_CHECK signature = CheckArchiveSignature(file, archive + kSignatureSuffix, SigningKey(places));
    CloseHandle(file);
    if (signature != QV_SIGNATURE_CHECK::Valid)
        return QV_UPDATE_OUTCOME::BadSignature;
    return InstallArchive(places, archive, L"", progress, report, [&] { return CloseEditorsForJob(places, report); });
}

std::wstring UpdateOutcomeText(QV_UPDATE_OUTCOME outcome, bool fromServer, const QV_UPDATE_PLACES& places,
                               const QV_UPDATE_REPORT& report)
{
    std::wstring text;
    switch (outcome) {
    case QV_UPDATE_OUTCOME::Installed: break;
    case QV_UPDATE_OUTCOME::InstalledAtRestart: break;
    case QV_UPDATE_OUTCOME::NotNewer: break;  // the user chose so
    case QV_UPDATE_OUTCOME::Busy: text = ::LoadResourceString(IDS_UPDATE_BUSY); break;
    case QV_UPDATE_OUTCOME::EditorsOpen: text = ::LoadResourceString(IDS_UPDATE_EDITORS_OPEN); break;
    case QV_UPDATE_OUTCOME::EditorBusy:
        text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_EDITOR_BUSY), report.busyEditor);
        break;
    case QV_UPDATE_OUTCOME::EditorUnknown:
        text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_EDITOR_UNKNOWN), report.busyEditor);
        break;
    case QV_UPDATE_OUTCOME::BadArgument: text = ::LoadResourceString(IDS_UPDATE_BAD_ARGUMENT); break;
    case QV_UPDATE_OUTCOME::DownloadFailed: text = ::LoadResourceString(IDS_UPDATE_DOWNLOAD_FAILED); break;
    case QV_UPDATE_OUTCOME::SignatureMissing:
        text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_SIGNATURE_MISSING), report.archive + kSignatureSuffix);
        break;
    case QV_UPDATE_OUTCOME::SignatureUnreadable:
        text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_SIGNATURE_UNREADABLE), report.archive + kSignatureSuffix);
        break;
    case QV_UPDATE_OUTCOME::WrongArchive: text = ::LoadResourceString(IDS_UPDATE_WRONG_ARCHIVE); break;
    case QV_UPDATE_OUTCOME::BadSignature:
        text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_BAD_SIGNATURE), report.archive);
        break;
    case QV_UPDATE_OUTCOME::CopyFailed: text = ::LoadResourceString(IDS_UPDATE_COPY_FAILED); break;
    case QV_UPDATE_OUTCOME::TakeBackFailed:
        text = TakeBackFailedText(places.programFolder, report.notRestored, report.oldSuffix, report.journalLeft);
        if (report.leftoverStopped)
            text = ::LoadResourceString(IDS_UPDATE_NOT_INSTALLED_AFTER_LEFTOVER) + L"\n\n" + text;
        break;
    case QV_UPDATE_OUTCOME::UnpackFailed:
        text = fromServer ? FillPlaceholder(::LoadResourceString(IDS_UPDATE_UNPACK_FAILED_SERVER), places.server)
                          : ::LoadResourceString(IDS_UPDATE_UNPACK_FAILED_LOCAL);
        break;
    case QV_UPDATE_OUTCOME::RepeatedEntry:
        text = FillPlaceholders(::LoadResourceString(IDS_UPDATE_REPEATED_ENTRY), {report.repeatedEntry, report.archive});
        break;
    case QV_UPDATE_OUTCOME::TooManyEntries:
        text = FillPlaceholders(::LoadResourceString(IDS_UPDATE_TOO_MANY_ENTRIES),
                                {std::to_wstring(kMaxEntries), report.archive});
        break;
    case QV_UPDATE_OUTCOME::ArchiveTooLarge:
        text = FillPlaceholders(::LoadResourceString(IDS_UPDATE_ARCHIVE_TOO_LARGE),
                                {std::to_wstring(kMaxUnpackedBytes >> 20), report.archive});
        break;
    }
    return text;
}

QV_UPDATE_OUTCOME RunUpdateWithProgress(const QV_UPDATE_PLACES& places, bool fromServer, const std::wstring& argument,
                                        QV_UPDATE_REPORT* report)
{
    QV_UPDATE_REPORT ignored;
    if (!report)
        report = &ignored;
    CQVInfomationDlg progress;
    progress.Show();
    const QV_UPDATE_OUTCOME outcome = fromServer ? RunUpdateFromServer(places, argument, &progress, report)
                                                 : RunUpdateFromLocal(places, argument, &progress, report);
    const std::wstring text = UpdateOutcomeText(outcome, fromServer, places, *report);
    const std::wstring caption = ::LoadResourceString(IDS_UPDATE_CAPTION);
    // The progress window is the helper's window on the screen: the message stays above it.
    // Show answers at once; the window is made on its own thread, which a refusal may outrun.
    HWND owner = progress.WaitForWindow(2000);
    if (!text.empty())
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    // Files of the old and the new program stand side by side until Windows restarts.
    if (outcome == QV_UPDATE_OUTCOME::InstalledAtRestart)
        MessageBoxW(owner, ::LoadResourceString(IDS_UPDATE_RESTART_WINDOWS).c_str(), caption.c_str(),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    progress.Close();
    return outcome;
}

void RunUpdateCommand(bool fromServer, const std::wstring& argument)
{
    const QV_UPDATE_PLACES places = GetUpdatePlaces();
    QV_UPDATE_REPORT report;
    const QV_UPDATE_OUTCOME outcome = RunUpdateWithProgress(places, fromServer, argument, &report);
    const std::wstring caption = ::LoadResourceString(IDS_UPDATE_CAPTION);
    // The editor is not started on the mix of old and new files left for the restart of Windows.
    if (outcome == QV_UPDATE_OUTCOME::InstalledAtRestart)
        return;
    // Editors that were never closed need no new start (a refused archive stops the job before
    // any is asked); when the job stopped after some had closed for it, they are started again.
    if (outcome == QV_UPDATE_OUTCOME::BadArgument || outcome == QV_UPDATE_OUTCOME::Busy)
        return;
    if (!IsInstalled(outcome) && !report.editorsClosed)
        return;
    // An editor started on a folder that stays a mix would only hand it back to the helper, which
    // would say the same again: the user starts Vemo once the folder is put right.
    if (GetFileAttributesW((places.programFolder + kInstallJournalName).c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    if (!RestartEditor(places.programFolder) && outcome == QV_UPDATE_OUTCOME::Installed)
        MessageBoxW(nullptr, ::LoadResourceString(IDS_UPDATE_START_EDITOR).c_str(), caption.c_str(),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

std::wstring RecoveryEditorsOpenText(const std::wstring& programFolder)
{
    return FillPlaceholder(::LoadResourceString(IDS_UPDATE_RECOVERY_EDITORS_OPEN), programFolder);
}

bool RecoverCutShortUpdate(const std::wstring& programFolder,
                           const std::function<void(const std::wstring&, UINT)>& tell, QV_PROGRAM_FOLDER_OF folderOf)
{
    if (GetFileAttributesW((programFolder + kInstallJournalName).c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The lock is let go before the user reads the outcome: an editor starting meanwhile must not
    // find the folder busy.
    QV_RECOVERY_RESULT recovered;
    {
        UpdateJobLock job;
        if (!job.taken())
            return false;  // the running job finishes or takes back its own install
        // A running editor's program file cannot be put back, and no editor is closed for a
        // command that is not an update: each editor's own start offered this repair, and an
        // editor started while the lock is held hands the folder to a helper that waits for it.
        const QV_PROGRAM_FRAMES frames = FindEditorsOfProgram(programFolder, folderOf);
        if (!frames.ours.empty() || !frames.unknown.empty())
            return false;
        recovered = RecoverUnfinishedInstall(programFolder);
    }
    if (recovered.what == QV_RECOVERY::TakenBack)
        tell(FillPlaceholder(::LoadResourceString(IDS_UPDATE_TAKEN_BACK), programFolder), MB_ICONINFORMATION);
    else if (recovered.what == QV_RECOVERY::Failed)
        tell(TakeBackFailedText(programFolder, recovered.notRestored, recovered.oldSuffix, recovered.journalLeft),
             MB_ICONERROR);
    return true;
}

DWORD FinishUpdateForEditor(const std::wstring& programFolder, DWORD closeTimeoutMs,
                            const std::function<void(const std::wstring&, UINT)>& tell,
                            QV_PROGRAM_FOLDER_OF folderOf)
{
    if (GetFileAttributesW((programFolder + kInstallJournalName).c_str()) == INVALID_FILE_ATTRIBUTES)
        return kFinishUpdateWhole;  // put right meanwhile, by a job or another helper
    // The lock is let go before the user is told: the message may stay on the screen for long,
    // and other starts of the folder would wait for it.
    std::wstring text;
    UINT icon = MB_ICONINFORMATION;
    DWORD answer = kFinishUpdateFailed;
    {
        UpdateJobLock job;
        if (!job.taken())
            return kFinishUpdateBusy;  // the waiting editor waits for the work to end
        QV_UPDATE_REPORT report;
        const QV_UPDATE_OUTCOME closed = CloseRunningEditors(programFolder, closeTimeoutMs, &report, folderOf);
        if (closed != QV_UPDATE_OUTCOME::Installed) {
            text = RecoveryEditorsOpenText(programFolder);
            if (closed == QV_UPDATE_OUTCOME::EditorBusy || closed == QV_UPDATE_OUTCOME::EditorUnknown)
                text += L"\n\n" + FillPlaceholder(::LoadResourceString(IDS_UPDATE_RECOVERY_EDITOR_NAMED), report.busyEditor);
            answer = kFinishUpdateEditorsOpen;
        } else {
            const QV_RECOVERY_RESULT recovered = RecoverUnfinishedInstall(programFolder);
            switch (recovered.what) {
            case QV_RECOVERY::Nothing:
            case QV_RECOVERY::Finished:
                answer = kFinishUpdateWhole;
                break;
            case QV_RECOVERY::TakenBack:
                text = FillPlaceholder(::LoadResourceString(IDS_UPDATE_TAKEN_BACK), programFolder);
                answer = kFinishUpdateTakenBack;
                break;
            case QV_RECOVERY::Failed:
                text = TakeBackFailedText(programFolder, recovered.notRestored, recovered.oldSuffix,
                                          recovered.journalLeft);
                icon = MB_ICONERROR;
                answer = kFinishUpdateFailed;
                break;
            }
        }
    }
    if (!text.empty())
        tell(text, icon);
    return answer;
}

void WriteUninstallVersion(const std::wstring& programFolder)
{
    const std::wstring version = GetProgramVersion(false, true, (programFolder + L"Vemo.exe").c_str());
    if (version.empty())
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    const std::wstring name = FormatText(L"Vemo(x64) バージョン %ls", version.c_str());
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool RestartEditor(const std::wstring& programFolder)
{
    const std::wstring program = programFolder + L"Vemo.exe";
    if (RunAsShellUser(program))
        return true;
    // Started from here the editor would inherit the helper's elevation: only a helper that
    // runs without it may start the editor itself.
    if (IsElevated())
        return false;
    SHELLEXECUTEINFOW info{sizeof info};
    info.fMask = SEE_MASK_NOASYNC;
    info.lpFile = program.c_str();
    info.lpParameters = L"/RunFromUpdate";
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

}  // namespace helper
