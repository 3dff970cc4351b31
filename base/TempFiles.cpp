// The list of the program's temporary files ("TempFiles.txt" in the settings folder) and the
// removal of those a killed run left behind.
//
// The list is a text of lines "+<run><TAB><path>" (about to be made, or made) and
// "-<run><TAB><path>" (released), appended as they happen and rewritten only by
// RemoveLeftoverTempFiles. A run is "<process id>:<start time>"; lines of older builds give the
// process id alone. Several instances of the program may share the list: a named mutex
// serialises the appends and the rewrite.
#include "base/TempFiles.h"

#include <windows.h>

#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/CustomFileIO.h"
#include "base/Folders.h"
#include "base/Utility.h"

namespace {

constexpr wchar_t kListName[] = L"TempFiles.txt";
// The list holds a few lines per save and is emptied at every start; a larger one is damaged.
constexpr size_t kMaxListBytes = 4u << 20;
constexpr DWORD kLockWaitMs = 10000;
constexpr int kListOpenAttempts = 60;  // 50 ms apart: a list held for up to 3 s

std::mutex g_folderLock;
std::wstring* g_folder = nullptr;  // set for tests; never destroyed (used at any time)

std::wstring ListPath()
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    return (g_folder ? *g_folder : GetSettingsFolder()) + kListName;
}

// Holds the list for one read-modify-write across the program's processes. The mutex is opened
// once and kept for the process's life: a folder replace lists a file or two per changed file.
class ListLock {
public:
    ListLock() : m_mutex(Mutex())
    {
        if (m_mutex) {
            const DWORD wait = WaitForSingleObject(m_mutex, kLockWaitMs);
            m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        }
    }
    ~ListLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    static HANDLE Mutex()
    {
        static const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"VemoTempFileList");
        return mutex;
    }
    HANDLE m_mutex;
    bool m_held = false;
};

// One run of the program: a process id and when that process started.
struct Run {
    DWORD process = 0;
    uint64_t started = 0;  // 0: not known (a line of an older build)
};

const Run& ThisRun()
{
    static const Run run{GetCurrentProcessId(), GetProcessStartTime(GetCurrentProcessId())};
    return run;
}

std::wstring RunText(const Run& run)
{
    std::wstring text = std::to_wstring(run.process);
    if (run.started)
        text += L":" + std::to_wstring(run.started);
    return text;
}

void AppendLine(wchar_t mark, const std::wstring& path)
{
    const std::string line = WideToUtf8(std::wstring(1, mark) + RunText(ThisRun()) + L"\t" + path + L"\r\n");
    ListLock lock;
    // Another program (a virus scanner, a backup) may hold the list for a moment. A line that
    // goes missing matters: without its release line a copy kept for the user would be taken
    // for a leftover at the next start.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kListOpenAttempts; ++attempt) {
        file = CreateFileW(ListPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION))
            break;
        Sleep(50);
    }
    if (file == INVALID_HANDLE_VALUE)
        return;  // without a list the file is simply not cleaned up after a crash
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The system's temporary names: up to three characters of prefix, a hexadecimal number of up
// to four digits, ".tmp". A damaged or edited list must not make the program remove anything
// else.
bool IsTempFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (name.size() < 6 || _wcsicmp(name.c_str() + name.size() - 4, L".tmp") != 0)
        return false;
    const std::wstring stem = name.substr(0, name.size() - 4);
    size_t digits = 0;
    while (digits < stem.size() && digits < 4 && std::iswxdigit(stem[stem.size() - 1 - digits]))
        ++digits;
    return digits > 0 && stem.size() - digits <= 3;
}

uint64_t StartTimeOf(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// "<process id>" or "<process id>:<start time>", as a line gives it.
Run ParseRun(const std::wstring& text)
{
    Run run;
    wchar_t* end = nullptr;
    run.process = DWORD(wcstoul(text.c_str(), &end, 10));
    if (end && *end == L':')
        run.started = wcstoull(end + 1, nullptr, 10);
    return run;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool CreateProgramTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring& path)
{
    // The names the system's GetTempFileName gives: folders of at most MAX_PATH - 14 characters;
    // a longer folder is refused here.
    if (folder.empty() || folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::wstring stem = folder;
    if (stem.back() != L'\\' && stem.back() != L'/')
        stem += L'\\';
    for (int i = 0; i < 3 && prefix && prefix[i]; ++i)
        stem += prefix[i];
    // The system would make the file first and let the caller list it after: a run killed in
    // between would leave a file nobody knows of. Here the name is listed first, then made only
    // if no file has it yet; a name taken meanwhile is released again.
    static LONG s_counter = 0;
    const DWORD seed = GetTickCount() + DWORD(InterlockedIncrement(&s_counter)) * 7919u + GetCurrentThreadId();
    for (DWORD attempt = 0; attempt < 0xFFFF; ++attempt) {
        const DWORD number = (seed + attempt) % 0xFFFF + 1;  // 1..FFFF: up to four digits
        std::wstring digits;
        for (DWORD n = number; n; n >>= 4)
            digits.insert(digits.begin(), L"0123456789ABCDEF"[n & 0xF]);
        const std::wstring candidate = stem + digits + L".tmp";
        if (PathExists(candidate))
            continue;
        AppendLine(L'+', candidate);
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            path = candidate;
            SetLastError(ERROR_SUCCESS);
            return true;
        }
        const DWORD error = GetLastError();
        AppendLine(L'-', candidate);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return false;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

void ReleaseProgramTempFile(const std::wstring& path)
{
    if (!path.empty())
        AppendLine(L'-', path);
}

void RemoveLeftoverTempFiles(const std::function<bool(const std::wstring& path)>& claimed)
{
    ListLock lock;
    const std::wstring list = ListPath();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(list, bytes, kMaxListBytes)) {
        // A list too large to be ours is dropped unread; a missing one needs nothing.
        if (GetFileAttributesW(list.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(list.c_str());
        return;
    }
    // The files still listed, with the run that made them, in the order they were made.
    std::map<std::wstring, Run> made;
    std::vector<std::wstring> order;
    const std::wstring text = Utf8ToWide(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find(L'\t');
        if (line.size() < 3 || tab == std::wstring::npos || (line[0] != L'+' && line[0] != L'-'))
            continue;
        const Run run = ParseRun(line.substr(1, tab - 1));
        const std::wstring path = line.substr(tab + 1);
        if (line[0] == L'-') {
            made.erase(path);
        } else if (made.emplace(path, run).second) {
            order.push_back(path);
        } else {
            made[path] = run;
        }
    }
    std::string kept;
    for (const std::wstring& path : order) {
        const auto it = made.find(path);
        if (it == made.end())
            continue;
        bool stays = IsRunMaybeGoing(it->second.process, it->second.started);
        if (!stays && claimed && claimed(path)) {
            made.erase(it);
            continue;
        }
        if (!stays && IsTempFileName(path) && !DeleteFileW(path.c_str())) {
            const DWORD error = GetLastError();
            stays = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        if (stays)
            kept += WideToUtf8(L"+" + RunText(it->second) + L"\t" + path + L"\r\n");
        made.erase(it);
    }
    if (kept.empty()) {
        DeleteFileW(list.c_str());
        return;
    }
    HANDLE file = CreateFileW(list.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, kept.data(), DWORD(kept.size()), &written, nullptr);
    CloseHandle(file);
}

uint64_t GetProcessStartTime(unsigned long processId)
{
    if (processId == GetCurrentProcessId())
        return StartTimeOf(GetCurrentProcess());
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return 0;
    const uint64_t started = StartTimeOf(process);
    CloseHandle(process);
    return started;
}

bool IsRunMaybeGoing(unsigned long processId, uint64_t started)
{
    if (processId == GetCurrentProcessId() && (started == 0 || started == ThisRun().started))
        return true;
    // Whether the process has ended is told by waiting on it: an exit code cannot tell, as a
    // process may end with the one that reads as still active. A process that may be looked at
    // but not waited on is told by its exit code after all.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
    const bool waitable = process != nullptr;
    if (!process)
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        // A run of this program by this user can always be asked; one whose start is known and
        // that cannot even be looked at (a service) is another program. Without the start, any
        // process with the id counts.
        return started == 0 && GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    bool going = waitable ? WaitForSingleObject(process, 0) != WAIT_OBJECT_0
                          : !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    // Any live process with the id counts when the start is not known, whatever program it is:
    // a reused id only puts the clean-up off, while taking a file away from a run still saving
    // would lose its text.
    if (going && started != 0)
        going = StartTimeOf(process) == started;
    CloseHandle(process);
    return going;
}

void SetTempFileListFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (!g_folder)
        g_folder = new std::wstring;
    *g_folder = folder;
}
