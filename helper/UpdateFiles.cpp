// The update's staged copy over the program folder, and the work folder's removal.
#include "helper/UpdateFiles.h"

#include <shlobj.h>

namespace helper {
namespace {

constexpr wchar_t kStaged[] = L".vemo-new";
constexpr wchar_t kReplaced[] = L".vemo-old";

// Relative names of every file below `folder`, and of every folder (ending in a backslash).
bool ListTree(const std::wstring& folder, const std::wstring& relative, std::vector<std::wstring>* files)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // A link inside the unpacked tree is nothing an archive gives: refuse rather than follow.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ok = false;
            break;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!ListTree(folder, relative + name + L"\\", files)) {
                ok = false;
                break;
            }
        } else {
            files->push_back(relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return ok;
}

bool PathPresent(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What was done to one target file, to be taken back on failure.
struct Step {
    std::wstring target;
    bool hadOld = false;   // the old file was moved to target + kReplaced
    bool placed = false;   // the new file is at target
};

void TakeBack(std::vector<Step>& steps)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->placed)
            DeleteFileW(it->target.c_str());
        if (it->hadOld)
            MoveFileExW((it->target + kReplaced).c_str(), it->target.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

}  // namespace

QV_INSTALL_RESULT InstallFolderTree(const std::wstring& source, const std::wstring& target)
{
    QV_INSTALL_RESULT result;
    std::vector<std::wstring> files;
    if (!PathPresent(source)) {
        result.done = true;
        return result;
    }
    if (!ListTree(source, L"", &files))
        return result;

    // Stage: every new file beside its target. Nothing of the program changes yet.
    std::vector<std::wstring> staged;
    std::vector<std::wstring> newFolders;  // made here, deepest last
    bool ok = true;
    for (const std::wstring& name : files) {
        const std::wstring to = target + name;
        const std::wstring folder = to.substr(0, to.rfind(L'\\') + 1);
        for (size_t at = target.size(); (at = folder.find(L'\\', at)) != std::wstring::npos; ++at)
            if (!PathPresent(folder.substr(0, at + 1)))
                newFolders.push_back(folder.substr(0, at + 1));
        const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            ok = false;
            break;
        }
        if (!CopyFileW((source + name).c_str(), (to + kStaged).c_str(), FALSE)) {
            ok = false;
            break;
        }
        staged.push_back(to + kStaged);
    }
    if (!ok) {
        for (const std::wstring& path : staged)
            DeleteFileW(path.c_str());
        for (auto it = newFolders.rbegin(); it != newFolders.rend(); ++it)
            RemoveDirectoryW(it->c_str());
        return result;
    }

    // Put in place: the old file aside, the new one in its place. A file in use can usually be
    // renamed; one that cannot waits for the restart under its staging name.
    std::vector<Step> steps;
    std::vector<std::wstring> waiting;
    for (const std::wstring& name : files) {
        Step step;
        step.target = target + name;
        const std::wstring newFile = step.target + kStaged;
        if (PathPresent(step.target)) {
            if (!MoveFileExW(step.target.c_str(), (step.target + kReplaced).c_str(), MOVEFILE_REPLACE_EXISTING)) {
                waiting.push_back(name);
                continue;
            }
            step.hadOld = true;
        }
        if (!MoveFileExW(newFile.c_str(), step.target.c_str(), 0)) {
            steps.push_back(step);
            TakeBack(steps);
            for (const std::wstring& path : files)
                DeleteFileW((target + path + kStaged).c_str());
            return result;
        }
        step.placed = true;
        steps.push_back(step);
    }
    for (const std::wstring& name : waiting) {
        const std::wstring to = target + name;
        if (!MoveFileExW((to + kStaged).c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
            TakeBack(steps);
            for (const std::wstring& path : files)
                DeleteFileW((target + path + kStaged).c_str());
            return result;
        }
        result.atRestart.push_back(to);
    }
    // The old files go; one still in use goes at the restart.
    for (const Step& step : steps)
        if (step.hadOld && !DeleteFileW((step.target + kReplaced).c_str()))
            MoveFileExW((step.target + kReplaced).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    result.done = true;
    return result;
}

bool DeleteFolderTreeBelow(const std::wstring& folder, const std::wstring& allowedRoot)
{
    wchar_t full[MAX_PATH];
    wchar_t root[MAX_PATH];
    const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    const DWORD r = GetFullPathNameW(allowedRoot.c_str(), MAX_PATH, root, nullptr);
    if (n == 0 || n >= MAX_PATH || r == 0 || r >= MAX_PATH)
        return false;
    std::wstring path = full;
    std::wstring base = root;
    if (base.empty() || base.back() != L'\\')
        base += L'\\';
    if (path.back() != L'\\')
        path += L'\\';
    if (path.size() <= base.size() || CompareStringOrdinal(path.c_str(), static_cast<int>(base.size()), base.c_str(),
                                                           static_cast<int>(base.size()), TRUE) != CSTR_EQUAL)
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryW(path.c_str()) != FALSE;
    bool ok = true;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring item = path + name;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                ok = DeleteFolderTreeBelow(item + L"\\", base) && ok;
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ok = RemoveDirectoryW(item.c_str()) && ok;
            } else {
                SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_NORMAL);
                ok = DeleteFileW(item.c_str()) && ok;
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return RemoveDirectoryW(path.c_str()) && ok;
}

bool IsLinkOnTheWay(const std::wstring& folder)
{
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return true;
    const std::wstring path = full;
    // Past the root ("C:\" or "\\server\share\"): each folder on the way in turn.
    size_t at = path.find(L'\\', path.compare(0, 2, L"\\\\") == 0 ? path.find(L'\\', path.find(L'\\', 2) + 1) : 0);
    while (at != std::wstring::npos && at + 1 < path.size()) {
        at = path.find(L'\\', at + 1);
        const std::wstring part = path.substr(0, at == std::wstring::npos ? path.size() : at);
        // The directory entry's own attributes: a link is reported as one, not as its target.
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW(part.c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        FindClose(find);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return true;
    }
    return false;
}

}  // namespace helper
