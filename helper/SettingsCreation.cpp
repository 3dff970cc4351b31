// Settings creation: the default set, copied by the shell into a staging folder, then renamed.
#include "helper/SettingsCreation.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <vector>
#include "base/Folders.h"
#include "base/Utility.h"
#include "helper/HelperUi.h"
#include "resources/HelperIds.h"

namespace helper {

namespace {

// Builds a settings folder from the program's defaults so that it appears complete or not at all.
// MakeSettingFolder does the work: it checks for the folder, copies what DefaultSources lists into
// a staging folder beside it, renames that and then looks at the disk to name the outcome. The two
// CreateSettingFolder forms reduce the outcome to a bool, and CreateSettingFolderAndTell shows it
// in a message. Both folder arguments are plain paths, and the program folder must end in a
// backslash because names are appended to it directly.
bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasExtension(const std::wstring& name, const wchar_t* extension)
{
    const size_t n = wcslen(extension);
    // The name must be longer than the extension, so ".ini" alone does not match. For "Vemo.INI"
    // the last 4 of 8 characters are compared, ignoring case.
    return name.size() > n && CompareStringOrdinal(name.c_str() + name.size() - n, static_cast<int>(n), extension,
                                                   static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

// The shell's file operation on one source; the lists it takes end in two NULs.
bool ShellFileOperation(UINT operation, const std::wstring& from, const std::wstring& to, FILEOP_FLAGS flags)
{
    // The NUL added here and the one c_str() supplies make up the pair.
    std::wstring fromList = from + L'\0';
    std::wstring toList = to + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = operation;
    op.pFrom = fromList.c_str();
    op.pTo = to.empty() ? nullptr : toList.c_str();
    op.fFlags = flags;
    // A cancelled operation can still return 0, so the abort flag is checked as well.
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// The defaults the program folder holds, as full paths, in the order they are copied.
std::vector<std::wstring> DefaultSources(const std::wstring& programFolder)
{
    std::vector<std::wstring> sources;
    for (const wchar_t* folder : {L"Format", L"keyword", L"Macro", L"resources", L"Temp"}) {
        if (IsFolder(programFolder + folder))
            sources.push_back(programFolder + folder);
    }
    for (const wchar_t* extension : {L".ini", L".dat"}) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((programFolder + L"*" + extension).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            // The pattern also matches longer extensions through short names ("a.init").
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HasExtension(data.cFileName, extension))
                sources.push_back(programFolder + data.cFileName);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return sources;
}

}  // namespace

bool CreateSettingFolder(const std::wstring& settingsFolder, const std::wstring& programFolder)
{
    // A folder that was there already counts as success.
    return MakeSettingFolder(settingsFolder, programFolder) != QV_SETTINGS_CREATION::Failed;
}

QV_SETTINGS_CREATION MakeSettingFolder(const std::wstring& settingsFolder, const std::wstring& programFolder)
{
    std::wstring folder = settingsFolder;
    // Without this the staging suffix would land inside the folder: "users\a\" must become
    // "users\a" to give the sibling "users\a.new-1234".
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty())
        return QV_SETTINGS_CREATION::Failed;
    if (IsFolder(folder))
        return QV_SETTINGS_CREATION::AlreadyThere;
    const std::wstring parent = GetParentFolder(folder);
    // Creates the missing levels above the folder too, such as "users" on a first start.
    if (!IsFolder(parent) && SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr) != ERROR_SUCCESS)
        return QV_SETTINGS_CREATION::Failed;
    // The process id keeps two helpers running at once out of each other's staging folder. Being a
    // sibling, it is on the same volume, so the final step is a rename and not another copy.
    const std::wstring staging = folder + L".new-" + std::to_wstring(GetCurrentProcessId());
    if (IsFolder(staging))  // left by an earlier run that ended half-way
        ShellFileOperation(FO_DELETE, staging, std::wstring(), FOF_NO_UI);
    // Fails when the old staging folder could not be deleted, so leftovers never mix with the new
    // copy.
    if (!CreateDirectoryW(staging.c_str(), nullptr))
        return QV_SETTINGS_CREATION::Failed;
    bool copied = true;
    for (const std::wstring& source : DefaultSources(programFolder)) {
        // The staging folder exists, so a source folder arrives below it under its own name:
        // "Macro" becomes "Macro" inside it.
        if (!ShellFileOperation(FO_COPY, source, staging, FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR)) {
            copied = false;
            break;
        }
    }
    // Another start may have made the folder meanwhile; then its folder stands and ours goes.
    const bool moved = copied && MoveFileW(staging.c_str(), folder.c_str());
    if (!moved)
        ShellFileOperation(FO_DELETE, staging, std::wstring(), FOF_NO_UI);
    // The disk decides. If our copy or rename failed but the folder is there, another process made
    // it, and the answer is AlreadyThere.
    if (!IsFolder(folder))
        return QV_SETTINGS_CREATION::Failed;
    return moved ? QV_SETTINGS_CREATION::Made : QV_SETTINGS_CREATION::AlreadyThere;
}

std::wstring SettingsCreationText(QV_SETTINGS_CREATION outcome, const std::wstring& settingsFolder)
{
    const UINT id = outcome == QV_SETTINGS_CREATION::Made           ? IDS_SETTINGS_MADE
                    : outcome == QV_SETTINGS_CREATION::AlreadyThere ? IDS_SETTINGS_ALREADY_THERE
                                                                    : IDS_SETTINGS_NOT_MADE;
    return FormatHelperString(id, {settingsFolder});
}

void CreateSettingFolderAndTell(HWND owner)
{
    // Worked out once, so that the message names the very folder that was tried.
    const std::wstring folder = ChooseSettingsFolder(GetSettingsFolderInput());
    const QV_SETTINGS_CREATION outcome = MakeSettingFolder(folder, GetModuleFolder());
    const std::wstring caption = ::LoadResourceString(IDS_HELPER_CONFIRM);
    CenteredMessageBox(owner, SettingsCreationText(outcome, folder).c_str(), caption.c_str(),
                       MB_OK | (outcome == QV_SETTINGS_CREATION::Failed ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool CreateSettingFolder()
{
    // Worked out afresh: the main dialog may have converted the settings since the start.
    return CreateSettingFolder(ChooseSettingsFolder(GetSettingsFolderInput()), GetModuleFolder());
}

}  // namespace helper
