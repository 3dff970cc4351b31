// The list of the program's temporary files ("TempFiles.txt" in the settings folder) and the
// removal of those a killed run left behind.
//
// The list is a text of lines "+<process id><TAB><path>" (made) and "-<process id><TAB><path>"
// (released), appended as they happen and rewritten only by RemoveLeftoverTempFiles. Several
// instances of the program may share it: a named mutex serialises the appends and the rewrite.
#include "base/TempFiles.h"

#include <windows.h>

#include <cwctype>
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

// Holds the list for one read-modify-write across the program's processes.
class ListLock {
public:
    ListLock() : m_mutex(CreateMutexW(nullptr, FALSE, L"VemoTempFileList"))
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
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

void AppendLine(wchar_t mark, DWORD process, const std::wstring& path)
{
    const std::string line = WideToUtf8(std::wstring(1, mark) + std::to_wstring(process) + L"\t" + path + L"\r\n");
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

// Whether the run that made a file may still be going. Any live process with that id counts,
// whatever program it is: a reused id only puts the clean-up off, while taking a file away
// from a run still saving would lose its text. When it cannot be told, the answer is yes.
bool IsRunning(DWORD id)
{
    if (id == GetCurrentProcessId())
        return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

}  // namespace

bool CreateProgramTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring& path)
{
    // The system takes folders of at most MAX_PATH - 14 characters and writes into a buffer of
    // MAX_PATH; a longer folder is refused here instead of being handed over.
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), prefix, 0, name))
        return false;
    path = name;
    AppendLine(L'+', GetCurrentProcessId(), path);
    SetLastError(ERROR_SUCCESS);
    return true;
}

void ReleaseProgramTempFile(const std::wstring& path)
{
    if (!path.empty())
        AppendLine(L'-', GetCurrentProcessId(), path);
}

void RemoveLeftoverTempFiles()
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
    // The files still listed, with the process that made them, in the order they were made.
    std::map<std::wstring, DWORD> made;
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
        const DWORD process = DWORD(wcstoul(line.c_str() + 1, nullptr, 10));
        const std::wstring path = line.substr(tab + 1);
        if (line[0] == L'-') {
            made.erase(path);
        } else if (made.emplace(path, process).second) {
            order.push_back(path);
        } else {
            made[path] = process;
        }
    }
    std::string kept;
    for (const std::wstring& path : order) {
        const auto it = made.find(path);
        if (it == made.end())
            continue;
        bool stays = IsRunning(it->second);
        if (!stays && IsTempFileName(path) && !DeleteFileW(path.c_str())) {
            const DWORD error = GetLastError();
            stays = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        if (stays)
            kept += WideToUtf8(L"+" + std::to_wstring(it->second) + L"\t" + path + L"\r\n");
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

bool IsRunMaybeGoing(unsigned long processId) { return IsRunning(processId); }

void SetTempFileListFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (!g_folder)
        g_folder = new std::wstring;
    *g_folder = folder;
}
