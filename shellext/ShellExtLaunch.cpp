// Paths, arguments and starts of the context menu's commands.
#include "shellext/ShellExtLaunch.h"

#include <shellapi.h>
#include "base/Folders.h"
#include "base/Utility.h"

namespace shellext {

namespace {

// How long the starts of one command wait, all together, for each start to settle.
constexpr DWORD kSettleMs = 15000;

}  // namespace

// Makes the path absolute first, then asks for its long form. GetLongPathNameW fails for a path
// that does not exist, and then the full path is the result. When false is returned, out is
// unchanged.
bool GetLongFullPath(const std::wstring& path, std::wstring& out)
{
    std::wstring full;
    if (path.empty() ||
        !AskPath([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); },
                 full))
        return false;
    std::wstring longForm;
    out = AskPath([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full.c_str(), buffer, size); }, longForm)
              ? longForm
              : full;
    return true;
}

std::vector<std::wstring> BuildLaunchParameters(const std::vector<std::wstring>& paths,
                                                const std::function<bool(const std::wstring&)>& isFolder,
                                                size_t maxChars)
{
    std::vector<std::wstring> starts;
    if (paths.empty())
        return starts;
    // A folder in front gives one find and the rest of the selection is left out; behind a file,
    // folders are skipped.
    if (isFolder(paths.front())) {
        starts.push_back(L"-G " + QuoteArgument(paths.front()));
        return starts;
    }
    std::wstring current;
    for (const std::wstring& path : paths) {
        if (isFolder(path))
            continue;
        const std::wstring argument = QuoteArgument(path);
        // The 1 is the space between. With maxChars 20 and arguments of 8, two make 17 and a third
        // would make 26, so it opens a new start. One argument longer than maxChars still goes,
        // alone.
        if (!current.empty() && current.size() + 1 + argument.size() > maxChars) {
            starts.push_back(std::move(current));
            current.clear();
        }
        if (!current.empty())
            current += L' ';
        current += argument;
    }
    if (!current.empty())
        starts.push_back(std::move(current));
    return starts;
}

// Stops with false at the first failure; the starts before it keep running. An empty list is a
// success without a start.
bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& parameters)
{
    const ULONGLONG deadline = GetTickCount64() + kSettleMs;
    for (size_t i = 0; i < parameters.size(); ++i) {
        SHELLEXECUTEINFOW info = {sizeof info};
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpFile = program.c_str();
        info.lpParameters = parameters[i].c_str();
        info.nShow = SW_SHOW;
        if (!ShellExecuteExW(&info))
            return false;
        if (info.hProcess) {
            // The first start must be the editor before the next one looks for it, and a later
            // one must have handed its files over before the next one hands over its own.
            const ULONGLONG now = GetTickCount64();
            // Nothing follows the last start, so it is not waited for, and after the deadline the
            // others follow each other at once.
            if (i + 1 < parameters.size() && now < deadline) {
                const DWORD left = static_cast<DWORD>(deadline - now);
                // A process that ends before it waits for input makes this call return non-zero;
                // its end then counts as settled.
                if (WaitForInputIdle(info.hProcess, left) != 0)
                    WaitForSingleObject(info.hProcess, left);
            }
            CloseHandle(info.hProcess);
        }
    }
    return true;
}

std::wstring GetModuleFolderOf(HMODULE module)
{
    std::wstring path;
    if (!AskPath([&](wchar_t* buffer, DWORD size) {
            return GetModuleFileNameW(module, buffer, size);
        },
                 path))
        return std::wstring();
    const size_t slash = path.rfind(L'\\');
    // The backslash stays, so the caller can append a name: "C:\Apps\Vemo.exe" gives "C:\Apps\".
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace shellext
