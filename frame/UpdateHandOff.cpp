// UpdateHandOff: the started update helpers, kept by their process handles.
#include "frame/UpdateHandOff.h"

#include <shellapi.h>

#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<HANDLE> g_helpers;  // process handles, guarded by g_lock

// Closes the handles of helpers that have ended; g_lock is held.
void ForgetEnded()
{
    for (auto it = g_helpers.begin(); it != g_helpers.end();) {
        // A timeout of 0 only polls. Any result other than WAIT_TIMEOUT, a failed wait included,
        // drops the handle.
        if (WaitForSingleObject(*it, 0) == WAIT_TIMEOUT) {
            ++it;
            continue;
        }
        CloseHandle(*it);
        it = g_helpers.erase(it);
    }
}

}  // namespace

DWORD UpdateHandOff::Start(const std::wstring& helper, const std::wstring& parameters, const wchar_t* verb)
{
    SHELLEXECUTEINFOW info{sizeof info};
    // With this flag the shell hands back a process handle, which this code must close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = helper.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess)
        return 0;
    const DWORD id = GetProcessId(info.hProcess);
    if (!id) {
        CloseHandle(info.hProcess);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    ForgetEnded();
    // The list now owns the handle. While it is open, Windows does not give the process id to
    // another process, so IsExpected can compare ids.
    g_helpers.push_back(info.hProcess);
    return id;
}

bool UpdateHandOff::IsExpected(WPARAM job)
{
    // WPARAM has 64 bits in a 64-bit build; without the range test 0x1000004D2 would be cut to
    // 0x4D2 and could match a helper.
    if (job == 0 || job > MAXDWORD)
        return false;
    std::lock_guard<std::mutex> lock(g_lock);
    ForgetEnded();
    for (HANDLE helper : g_helpers)
        if (GetProcessId(helper) == static_cast<DWORD>(job))
            return true;
    return false;
}
