// The update's staged copy over the program folder, and the work folder's removal.
#include "helper/UpdateFiles.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "helper/UpdateArchive.h"
#include "helper/UpdateDownload.h"

namespace helper {
namespace {

constexpr wchar_t kStaged[] = L".vemo-new";
// An old file moved aside is named target + kReplaced + the install's own tag, so that the
// old copy of an earlier install still waiting for its removal is never taken for this one's.
constexpr wchar_t kReplaced[] = L".vemo-old-";
constexpr size_t kMaxTagLength = 16;

// A tag no earlier install of this folder used: the time in 100 ns steps, in hexadecimal.
std::wstring NewInstallTag()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring tag;
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += digits[(ticks >> shift) & 15];
    return tag;
}

bool IsInstallTag(const std::wstring& tag)
{
    if (tag.empty() || tag.size() > kMaxTagLength)
        return false;
    for (wchar_t c : tag)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    return true;
}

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

// Puts the old files back; the targets whose old copy (target + oldSuffix) could not be put back.
std::vector<std::wstring> TakeBack(std::vector<Step>& steps, const std::wstring& oldSuffix)
{
    std::vector<std::wstring> notRestored;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->placed && !it->hadOld)
            DeleteFileW(it->target.c_str());
        if (it->hadOld &&
            !MoveFileExW((it->target + oldSuffix).c_str(), it->target.c_str(), MOVEFILE_REPLACE_EXISTING))
            notRestored.push_back(it->target);
    }
    return notRestored;
}

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

constexpr char kJournalHeader[] = "VemoUpdateJournal 1";

// The journal being written: one line a step, each flushed to the disk before the step is done.
// Owned by the update job's thread.
class JournalWriter {
public:
    explicit JournalWriter(std::wstring path) : m_path(std::move(path)) {}
    ~JournalWriter()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    bool Open()
    {
        m_file = CreateFileW(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_file != INVALID_HANDLE_VALUE && WriteLine(kJournalHeader);
    }
    // kind: 'O' the install's tag of its old copies (the first line after the header), 'F' folder
    // made, 'S' staged, 'A' old file moved aside, 'P' new file put in place, 'W' waits for the
    // restart, 'D' every file in place.
    bool Write(char kind, const std::wstring& name = std::wstring())
    {
        const std::string text = ToUtf8(name);
        if (!name.empty() && text.empty())
            return false;
        return WriteLine(std::string(1, kind) + (name.empty() ? "" : " " + text));
    }
    // The install is over: nothing is left to finish or take back.
    void Remove()
    {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        DeleteFileW(m_path.c_str());
    }

private:
    bool WriteLine(const std::string& line)
    {
        const std::string bytes = line + "\n";
        DWORD written = 0;
        return WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size() && FlushFileBuffers(m_file);
    }

    std::wstring m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

struct JournalLine {
    char kind;
    std::wstring name;
};

// Reads the journal; false when it is missing (*missing set), too long or not one we wrote.
bool ReadJournal(const std::wstring& path, std::vector<JournalLine>* lines, bool* missing)
{
    *missing = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size{};
    std::string bytes;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxJournalBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(file);
    if (!ok)
        return false;
    size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            break;  // a line cut by the kill: its step was never begun
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kJournalHeader)
                return false;
            first = false;
            continue;
        }
        if (line == "D") {
            lines->push_back({'D', std::wstring()});
            continue;
        }
        if (line.size() < 3 || line[1] != ' ' || std::string("OFSAPW").find(line[0]) == std::string::npos)
            return false;
        const std::string text = line.substr(2);
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                               nullptr, 0);
        if (length <= 0)
            return false;
        std::wstring name(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), name.data(),
                            length);
        if (line[0] == 'O') {
            if (!IsInstallTag(name))
                return false;
            lines->push_back({'O', name});
            continue;
        }
        // Only names inside the program folder are ever touched.
        if (!IsSafeEntryName(name) || (line[0] == 'F') != (name.back() == L'\\'))
            return false;
        lines->push_back({line[0], name});
    }
    return !first;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool SameNameLess(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

// The files the archive held, sorted by name as Windows compares file names, so that each
// file of the unpacked tree is looked up at a cost that does not grow with the tree.
class ExpectedFiles {
public:
    explicit ExpectedFiles(const std::vector<QV_UNPACKED_FILE>& expected)
    {
        m_files.reserve(expected.size());
        for (const QV_UNPACKED_FILE& file : expected)
            m_files.push_back(&file);
        // Of two entries of one name the last wins, as it did on the disk.
        std::stable_sort(m_files.begin(), m_files.end(),
                         [](const QV_UNPACKED_FILE* a, const QV_UNPACKED_FILE* b) { return SameNameLess(a->name, b->name); });
        std::vector<const QV_UNPACKED_FILE*> last;
        for (size_t i = 0; i < m_files.size(); ++i)
            if (i + 1 == m_files.size() || !SameName(m_files[i]->name, m_files[i + 1]->name))
                last.push_back(m_files[i]);
        m_files.swap(last);
    }
    // The index of the file `name`, or npos when the archive held none.
    size_t Find(const std::wstring& name) const
    {
        const auto it = std::lower_bound(m_files.begin(), m_files.end(), name,
                                         [](const QV_UNPACKED_FILE* file, const std::wstring& n) { return SameNameLess(file->name, n); });
        return it != m_files.end() && SameName((*it)->name, name) ? static_cast<size_t>(it - m_files.begin())
                                                                   : std::wstring::npos;
    }
    // The SHA-256 the archive gave the file `name`; empty when it held no such file.
    std::wstring Sha256(const std::wstring& name) const
    {
        const size_t at = Find(name);
        return at == std::wstring::npos ? std::wstring() : m_files[at]->sha256;
    }
    size_t Count() const { return m_files.size(); }

private:
    std::vector<const QV_UNPACKED_FILE*> m_files;  // borrowed from the caller's list
};

// Whether the listed files are just those the archive held.
bool SameFiles(const std::vector<std::wstring>& files, const ExpectedFiles& expected)
{
    std::vector<bool> seen(expected.Count());
    size_t found = 0;
    for (const std::wstring& name : files) {
        const size_t at = expected.Find(name);
        if (at == std::wstring::npos)
            return false;
        if (!seen[at]) {
            seen[at] = true;
            ++found;
        }
    }
    return found == expected.Count();
}

// Whether the staged copy holds the bytes the archive gave; read through a handle that lets
// nobody write or delete the file meanwhile.
bool StagedCopyIs(const std::wstring& path, const std::wstring& sha256)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool same = !sha256.empty() && FileSha256(file) == sha256;
    CloseHandle(file);
    return same;
}

}  // namespace

QV_INSTALL_RESULT InstallFolderTree(const std::wstring& source, const std::wstring& target, QV_PLACE_HOOK hook,
                                    void* hookContext, const std::vector<QV_UNPACKED_FILE>* expected)
{
    QV_INSTALL_RESULT result;
    std::vector<std::wstring> files;
    if (!PathPresent(source)) {
        result.done = true;
        return result;
    }
    if (!ListTree(source, L"", &files))
        return result;
    for (const std::wstring& name : files)
        if (SameName(name, kInstallJournalName))
            return result;
    const std::unique_ptr<const ExpectedFiles> archived = expected ? std::make_unique<ExpectedFiles>(*expected) : nullptr;
    if (archived && !SameFiles(files, *archived)) {
        result.unlike = true;
        return result;
    }

    const std::wstring oldSuffix = kReplaced + NewInstallTag();
    result.oldSuffix = oldSuffix;
    JournalWriter journal(target + kInstallJournalName);
    if (!journal.Open() || !journal.Write('O', oldSuffix.substr(wcslen(kReplaced)))) {
        DeleteFileW((target + kInstallJournalName).c_str());
        return result;
    }
    // Stage: every new file beside its target. Nothing of the program changes yet.
    std::vector<std::wstring> staged;
    std::vector<std::wstring> newFolders;  // made here, deepest last
    bool ok = true;
    for (const std::wstring& name : files) {
        const std::wstring to = target + name;
        const std::wstring folder = to.substr(0, to.rfind(L'\\') + 1);
        for (size_t at = target.size(); ok && (at = folder.find(L'\\', at)) != std::wstring::npos; ++at) {
            const std::wstring made = folder.substr(0, at + 1);
            if (!PathPresent(made)) {
                ok = journal.Write('F', made.substr(target.size()));
                newFolders.push_back(made);
            }
        }
        const int made = ok ? SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) : ERROR_WRITE_FAULT;
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            ok = false;
            break;
        }
        if (!journal.Write('S', name) || !CopyFileW((source + name).c_str(), (to + kStaged).c_str(), FALSE)) {
            ok = false;
            break;
        }
        staged.push_back(to + kStaged);
        // The source lies where others may write: the copy counts only if it is what was unpacked.
        if (archived && !StagedCopyIs(to + kStaged, archived->Sha256(name))) {
            result.unlike = true;
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (const std::wstring& path : staged)
            DeleteFileW(path.c_str());
        for (auto it = newFolders.rbegin(); it != newFolders.rend(); ++it)
            RemoveDirectoryW(it->c_str());
        journal.Remove();
        return result;
    }

    // Put in place: the old file aside, the new one in its place. A file in use can usually be
    // renamed; one that cannot waits for the restart under its staging name.
    std::vector<Step> steps;
    std::vector<std::wstring> waiting;
    auto fail = [&] {
        result.notRestored = TakeBack(steps, oldSuffix);
        if (!result.notRestored.empty())
            return;  // the journal stays: the next start tries again and the user is told
        for (const std::wstring& path : files)
            DeleteFileW((target + path + kStaged).c_str());
        for (auto it = newFolders.rbegin(); it != newFolders.rend(); ++it)
            RemoveDirectoryW(it->c_str());
        journal.Remove();
    };
    for (const std::wstring& name : files) {
        Step step;
        step.target = target + name;
        const std::wstring newFile = step.target + kStaged;
        if (hook) {
            const QV_PLACE_STEP next = hook(step.target, hookContext);
            if (next == QV_PLACE_STEP::Stop)
                return result;
            if (next == QV_PLACE_STEP::Fail) {
                fail();
                return result;
            }
        }
        if (PathPresent(step.target)) {
            if (!journal.Write('A', name)) {
                fail();
                return result;
            }
            if (!MoveFileExW(step.target.c_str(), (step.target + oldSuffix).c_str(), MOVEFILE_REPLACE_EXISTING)) {
                waiting.push_back(name);
                continue;
            }
            step.hadOld = true;
        }
        if (!journal.Write('P', name) || !MoveFileExW(newFile.c_str(), step.target.c_str(), 0)) {
            steps.push_back(step);
            fail();
            return result;
        }
        step.placed = true;
        steps.push_back(step);
    }
    for (const std::wstring& name : waiting) {
        const std::wstring to = target + name;
        if (!journal.Write('W', name) ||
            !MoveFileExW((to + kStaged).c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
            fail();
            return result;
        }
        result.atRestart.push_back(to);
    }
    // From here on the install is whole: a cut-short clean-up is finished, never taken back.
    if (!journal.Write('D')) {
        fail();
        return result;
    }
    // The old files go; one still in use goes at the restart.
    for (const Step& step : steps)
        if (step.hadOld && !DeleteFileW((step.target + oldSuffix).c_str()))
            MoveFileExW((step.target + oldSuffix).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    journal.Remove();
    result.done = true;
    return result;
}

namespace {

// Puts the old copy file + oldSuffix back in place of file. A running program's file (the editor
// that waits for this take-back runs the new one) cannot be replaced, but it can be renamed: it
// is moved aside first and deleted, or at the next restart while it still runs.
bool PutOldFileBack(const std::wstring& file, const std::wstring& oldSuffix)
{
    const std::wstring old = file + oldSuffix;
    if (MoveFileExW(old.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    const std::wstring aside = file + kStaged + oldSuffix;
    if (!PathPresent(file) || !MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    if (!MoveFileExW(old.c_str(), file.c_str(), 0)) {
        MoveFileExW(aside.c_str(), file.c_str(), 0);
        return false;
    }
    if (!DeleteFileW(aside.c_str()))
        MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
}

}  // namespace

QV_RECOVERY_RESULT RecoverUnfinishedInstall(const std::wstring& target)
{
    QV_RECOVERY_RESULT result;
    const std::wstring path = target + kInstallJournalName;
    std::vector<JournalLine> lines;
    bool missing = false;
    if (!ReadJournal(path, &lines, &missing)) {
        result.what = missing ? QV_RECOVERY::Nothing : QV_RECOVERY::Failed;
        return result;
    }
    bool done = false;
    std::vector<std::wstring> movedAside;
    std::vector<std::wstring> waiting;
    std::wstring tag;
    for (const JournalLine& line : lines) {
        done = done || line.kind == 'D';
        // The tag comes before any old file is moved aside; one without it is not ours.
        if (line.kind == 'O' && tag.empty() && movedAside.empty())
            tag = line.name;
        else if (line.kind == 'O') {
            result.what = QV_RECOVERY::Failed;
            return result;
        }
        if (line.kind == 'A')
            movedAside.push_back(line.name);
        if (line.kind == 'W')
            waiting.push_back(line.name);
    }
    if (!movedAside.empty() && tag.empty()) {
        result.what = QV_RECOVERY::Failed;
        return result;
    }
    const std::wstring oldSuffix = kReplaced + tag;
    result.oldSuffix = oldSuffix;
    // Looked up by binary search: a journal of many files costs in proportion to its lines.
    std::sort(movedAside.begin(), movedAside.end(), SameNameLess);
    std::sort(waiting.begin(), waiting.end(), SameNameLess);
    auto listed = [](const std::vector<std::wstring>& names, const std::wstring& name) {
        return std::binary_search(names.begin(), names.end(), name, SameNameLess);
    };
    if (done) {
        // Every new file was in place: only the old copies and stray staged files are left.
        for (const JournalLine& line : lines) {
            const std::wstring file = target + line.name;
            if (line.kind == 'A' && PathPresent(file + oldSuffix) && !DeleteFileW((file + oldSuffix).c_str()))
                MoveFileExW((file + oldSuffix).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            if (line.kind == 'S' && !listed(waiting, line.name))
                DeleteFileW((file + kStaged).c_str());
        }
        result.what = QV_RECOVERY::Finished;
        if (!DeleteFileW(path.c_str())) {
            result.what = QV_RECOVERY::Failed;
            result.journalLeft = path;
        }
        return result;
    }
    // Taken back, last step first: an old file moved aside goes back in place of whatever stands
    // there; a new file that had no old one is removed once it was put in place.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::wstring file = target + it->name;
        if (it->kind == 'A' && PathPresent(file + oldSuffix) && !PutOldFileBack(file, oldSuffix))
            result.notRestored.push_back(file);
        if (it->kind == 'P' && !listed(movedAside, it->name) && !PathPresent(file + kStaged))
            DeleteFileW(file.c_str());
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->kind == 'S')
            DeleteFileW((target + it->name + kStaged).c_str());
        if (it->kind == 'F')
            RemoveDirectoryW((target + it->name).c_str());
    }
    if (!result.notRestored.empty()) {
        result.what = QV_RECOVERY::Failed;
        return result;
    }
    result.what = QV_RECOVERY::TakenBack;
    if (!DeleteFileW(path.c_str())) {
        result.what = QV_RECOVERY::Failed;
        result.journalLeft = path;
    }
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
