// Routing of open requests between frames, the untitled counter and checks of names to open.
#include "frame/OpenRouting.h"

#include <shlwapi.h>

#include <atomic>
#include <cwctype>

#include "base/Utility.h"

// Decides where a file to open goes and turns given names into full paths. SortOpenNames resolves
// each name against a base folder, and DecideOpenRoute picks a route for a path from the answers
// of the frames it is handed. Requests wait in a queue, first in, first out, under that queue's
// own lock. Opening claims share one process-wide list under g_openingLock. Nothing here opens a
// file itself.
void CQVOpenQueue::Push(QV_OPEN_QUEUED_REQUEST request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(std::move(request));
}

bool CQVOpenQueue::Pop(QV_OPEN_QUEUED_REQUEST& request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_requests.empty())
        return false;
    request = std::move(m_requests.front());
    m_requests.pop_front();
    return true;
}

bool CQVOpenQueue::IsEmpty() const
{
    // The answer can be outdated once the lock is released, so Pop tests for an empty queue again
    // under its own lock.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.empty();
}

namespace {

struct QV_OPENING_PATH {
    std::wstring path;
    HWND frame;
    int count;  // nested opens of one frame
};

std::mutex g_openingLock;
std::vector<QV_OPENING_PATH> g_opening;

}  // namespace

CQVOpeningClaim::CQVOpeningClaim(const std::wstring& path, HWND frame) : m_path(path), m_frame(frame)
{
    if (path.empty())
        return;
    // One lock covers both the search and the insertion; otherwise two frames could each find the
    // path unclaimed and both add it.
    std::lock_guard<std::mutex> guard(g_openingLock);
    for (QV_OPENING_PATH& opening : g_opening) {
        if (!SamePath(opening.path, path))
            continue;
        if (opening.frame != frame) {
            m_heldBy = opening.frame;
            return;
        }
        ++opening.count;
        m_held = true;
        return;
    }
    g_opening.push_back({path, frame, 1});
    m_held = true;
}

CQVOpeningClaim::~CQVOpeningClaim()
{
    // A claim that failed or had an empty path was never counted, so it must leave the other
    // holder's entry alone.
    if (!m_held)
        return;
    std::lock_guard<std::mutex> guard(g_openingLock);
    for (auto it = g_opening.begin(); it != g_opening.end(); ++it) {
        if (it->frame == m_frame && SamePath(it->path, m_path)) {
            // A nested open takes the count from 1 to 2; the entry goes only when the outer claim
            // ends too.
            if (--it->count == 0)
                g_opening.erase(it);
            return;
        }
    }
}

int NextUntitledNumber()
{
    static std::atomic<int> next{1};
    return next.fetch_add(1);
}

// The disk is asked last, so a file that a frame still shows is routed there even after it was
// deleted.
QV_OPEN_DECISION DecideOpenRoute(const std::wstring& path, IOpenRouteFrames& frames)
{
    if (path.empty())
        return {QV_OPEN_ROUTE::NewUntitled};
    if (frames.ShownHere(path))
        return {QV_OPEN_ROUTE::ActivateHere};
    for (int i = 0; i < frames.OtherFrameCount(); ++i) {
        if (frames.ShownInOtherFrame(i, path))
            return {QV_OPEN_ROUTE::QueueToOther, i};
    }
    if (!frames.FileExists(path))
        return {QV_OPEN_ROUTE::NotFound};
    return {QV_OPEN_ROUTE::NewChild};
}

namespace {

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring WithSlash(std::wstring folder)
{
    if (!folder.empty() && !IsSlash(folder.back()))
        folder += L'\\';
    return folder;
}

// The name joined to the base where it depends on a current folder: a plain relative name to
// the base, "\dir\a.txt" to the base's root, "C:a.txt" to the base on drive C: or else C:'s root.
std::wstring JoinToBase(const std::wstring& name, const std::wstring& base)
{
    const bool hasDrive = name.size() >= 2 && name[1] == L':';
    if (hasDrive && name.size() > 2 && IsSlash(name[2]))
        return name;  // full path
    if (name.size() >= 2 && IsSlash(name[0]) && IsSlash(name[1]))
        return name;  // network path
    if (hasDrive) {
        // With base "C:\docs", "c:a.txt" becomes "C:\docs\a.txt"; with base "D:\docs" it becomes
        // "c:\a.txt".
        const bool sameDrive = base.size() >= 2 && base[1] == L':' && towupper(base[0]) == towupper(name[0]);
        return (sameDrive ? WithSlash(base) : name.substr(0, 2) + L"\\") + name.substr(2);
    }
    if (base.empty() || PathIsRelativeW(base.c_str()))
        return std::wstring();
    // ResolveOpenPath has returned on an empty name, so there is a first character to read.
    if (IsSlash(name[0])) {
        std::wstring root = base;
        PathStripToRootW(root.data());
        // PathStripToRootW shortens the text in place, but the string keeps its old length until
        // it is cut at the terminator.
        root.resize(wcslen(root.c_str()));
        return WithSlash(root) + name.substr(1);
    }
    return WithSlash(base) + name;
}

}  // namespace

std::wstring ResolveOpenPath(const std::wstring& name, const std::wstring& baseFolder)
{
    if (name.empty())
        return std::wstring();
    const std::wstring joined = JoinToBase(name, baseFolder);
    if (joined.empty())
        return std::wstring();
    // This call counts the terminator and the second does not: "C:\a.txt" needs 9 and writes 8, so
    // written >= needed means failure.
    const DWORD needed = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(joined.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return std::wstring();
    full.resize(written);
    // MAX_PATH includes the terminator, so 259 characters is the longest path accepted.
    return full.size() < MAX_PATH ? full : std::wstring();
}

QV_OPEN_NAMES SortOpenNames(const std::vector<std::wstring>& names, const std::wstring& baseFolder)
{
    QV_OPEN_NAMES sorted;
    for (const std::wstring& name : names) {
        if (name.empty())
            continue;
        std::wstring full = ResolveOpenPath(name, baseFolder);
        if (full.empty())
            sorted.unusable.push_back(name);
        else
            sorted.openable.push_back(std::move(full));
    }
    return sorted;
}
