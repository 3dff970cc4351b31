// LastOpen.ini: the last open files of a frame, written on close and opened again on start.
#include "frame/CQVLastOpenFiles.h"

#include <shlwapi.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "frame/CQVRecentList.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"

namespace {

// Stores the open documents of main frames in one ini section that several running instances
// share, and opens them again later. Each item carries an owner: process id, process start time,
// time of writing and frame. Save locks the file, reads it afresh, merges this frame's files with
// those of the current session and writes the section back. NoteInstancesRunningAtStart has to run
// before ThisProcess, which copies the noted list into the writer that the merge consults. Restore
// works on a list already read and reaches the windows only through its target.
const wchar_t kSection[] = L"FileOpenState";

std::wstring Numbered(const wchar_t* stem, int n)
{
    // Two digits are a minimum, not a limit: 3 gives Item03 and 100 gives Item100.
    return FormatText(L"%ls%02d", stem, n);
}

// The missing value stands in for an absent or empty key only; text that is not a number reads as
// 0.
int ReadInt(CQVProfile* profile, const wchar_t* key, int missing, const wchar_t* iniPath)
{
    std::wstring value;
    if (!profile->GetString(kSection, key, iniPath, value) || value.empty())
        return missing;
    return _wtoi(value.c_str());
}

CQVProfile* Store(CQVProfile* profile) { return profile ? profile : CQVProfile::GetInstance(); }

// "pid started written frame", decimal ("pid started written" from builds that did not record the
// frame). Anything else reads as an unknown owner.
std::wstring OwnerText(const QV_SESSION_OWNER& owner)
{
    return FormatText(L"%lu %llu %llu %llu", static_cast<unsigned long>(owner.pid),
                      static_cast<unsigned long long>(owner.started), static_cast<unsigned long long>(owner.written),
                      static_cast<unsigned long long>(owner.frame));
}

// Reads up to four numbers, each ended by one space or the end of the text. With "1234 500 600"
// the third number ends at the terminator, so the fourth round breaks and the frame stays 0. A
// process id of 0 or one beyond 32 bits gives an empty owner.
QV_SESSION_OWNER ParseOwner(const std::wstring& text)
{
    unsigned long long numbers[4] = {};
    const wchar_t* at = text.c_str();
    for (size_t i = 0; i < 4; ++i) {
        unsigned long long& n = numbers[i];
        wchar_t* end = nullptr;
        if (i == 3 && !*at)
            break;  // no frame recorded
        // wcstoull would accept leading blanks and a sign, so the first character has to be a
        // digit.
        if (*at < L'0' || *at > L'9')
            return {};
        // wcstoull reports overflow through errno and does not clear it on success, so an older
        // error would otherwise reject a good number.
        errno = 0;
        n = wcstoull(at, &end, 10);
        if (errno || end == at || (*end != L' ' && *end != L'\0'))
            return {};
        at = *end ? end + 1 : end;
    }
    if (*at || numbers[0] == 0 || numbers[0] > 0xFFFFFFFFull)
        return {};
    return {static_cast<DWORD>(numbers[0]), numbers[1], numbers[2], numbers[3]};
}

// Windows reuses process ids, so the start time has to match too. The frame and the time of
// writing are left out: items of different frames in one process have the same owner here.
bool SameOwner(const QV_SESSION_OWNER& a, const QV_SESSION_OWNER& b)
{
    return a.pid == b.pid && a.started == b.started;
}

// Joins the two halves into one number, so start times and times of writing can be compared
// directly.
ULONGLONG FromFileTime(const FILETIME& time)
{
    return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

bool ProcessStarted(HANDLE process, ULONGLONG& started)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return false;
    started = FromFileTime(created);
    return true;
}

bool IsProcessRunning(const QV_SESSION_OWNER& owner)
{
    if (!owner.pid)
        return false;
    // SYNCHRONIZE is needed for the wait below. A process that cannot be opened counts as not
    // running.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner.pid);
    if (!process)
        return false;
    ULONGLONG started = 0;
    // An ended process can still be opened while someone holds a handle to it, so the zero wait
    // has to time out to show it is alive. The start time rules out a later process with the same
    // id.
    const bool running = ProcessStarted(process, started) && started == owner.started &&
                         WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Tabs of one frame; a count beyond this is a damaged file, not a session.
constexpr int kMaxItems = 10000;

// Written once by the start-up thread before any UI thread exists; only read after that.
std::vector<QV_SESSION_OWNER> g_runningAtStart;

}  // namespace

void QV_SESSION_WRITER::NoteInstancesRunningAtStart()
{
    g_runningAtStart.clear();
    const DWORD me = GetCurrentProcessId();
    // Passing the previous frame as the starting point makes each search continue behind it in the
    // window order.
    for (HWND frame = FindWindowExW(nullptr, nullptr, QV_MAIN_FRAME_CLASS, nullptr); frame;
         frame = FindWindowExW(nullptr, frame, QV_MAIN_FRAME_CLASS, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(frame, &pid);
        if (!pid || pid == me)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process)
            continue;
        QV_SESSION_OWNER owner{pid, 0, 0};
        // A process with several main frames is noted once.
        if (ProcessStarted(process, owner.started) &&
            std::none_of(g_runningAtStart.begin(), g_runningAtStart.end(),
                         [&owner](const QV_SESSION_OWNER& o) { return SameOwner(o, owner); }))
            g_runningAtStart.push_back(owner);
        CloseHandle(process);
    }
}

// Leaves me.frame unset. Until the caller fills it in, MergeSession cannot tell this frame's
// earlier items from those of the process's other frames.
QV_SESSION_WRITER QV_SESSION_WRITER::ThisProcess()
{
    QV_SESSION_WRITER writer;
    writer.me.pid = GetCurrentProcessId();
    ProcessStarted(GetCurrentProcess(), writer.me.started);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    writer.now = FromFileTime(now);
    writer.isRunning = &IsProcessRunning;
    writer.runningAtStart = g_runningAtStart;
    return writer;
}

void CQVLastOpenFiles::Write(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& files, CQVProfile* store)
{
    CQVProfile* profile = Store(store);
    // Deleted first so that a shorter list leaves no old keys: going from five items to three
    // would otherwise keep Item03 and Item04. An empty list therefore leaves no section at all.
    profile->DeleteSection(kSection, iniPath);
    if (files.items.empty())
        return;
    for (size_t i = 0; i < files.items.size(); ++i) {
        const int n = static_cast<int>(i);
        profile->WriteString(kSection, Numbered(L"Item", n).c_str(), files.items[i].path.c_str(), iniPath);
        if (files.items[i].hasPlacement)
            profile->WriteBinary(kSection, Numbered(L"Placement", n).c_str(), &files.items[i].placement,
                                 sizeof(WINDOWPLACEMENT), iniPath);
        if (files.items[i].owner.pid)
            profile->WriteString(kSection, Numbered(L"Owner", n).c_str(), OwnerText(files.items[i].owner).c_str(), iniPath);
    }
    profile->WriteInt(kSection, L"Count", static_cast<int>(files.items.size()), iniPath);
    profile->WriteInt(kSection, L"Active", files.active, iniPath);
    profile->WriteInt(kSection, L"Maximize", files.maximize > 0 ? 1 : 0, iniPath);
}

QV_LAST_OPEN_FILES CQVLastOpenFiles::Read(const wchar_t* iniPath, CQVProfile* store)
{
    CQVProfile* profile = Store(store);
    QV_LAST_OPEN_FILES files;
    // Only the upper end is capped; a negative count simply gives no rounds below.
    const int count = std::min(ReadInt(profile, L"Count", 0, iniPath), kMaxItems);
    const int active = ReadInt(profile, L"Active", -1, iniPath);
    for (int i = 0; i < count; ++i) {
        QV_LAST_OPEN_ITEM item;
        // A bad entry is skipped without ending the loop, so the result can be shorter than Count.
        if (!profile->GetString(kSection, Numbered(L"Item", i).c_str(), iniPath, item.path) ||
            item.path.empty() || PathIsRelativeW(item.path.c_str()) || IsDevicePath(item.path))
            continue;
        item.hasPlacement = profile->GetBinary(kSection, Numbered(L"Placement", i).c_str(), &item.placement,
                                               sizeof(WINDOWPLACEMENT), iniPath);
        item.placement.length = sizeof(WINDOWPLACEMENT);  // SetWindowPlacement refuses any other
        std::wstring owner;
        if (profile->GetString(kSection, Numbered(L"Owner", i).c_str(), iniPath, owner))
            item.owner = ParseOwner(owner);
        // The stored index counts skipped entries too, so it is translated: if Item00 is skipped
        // and Active is 2, the result is 1.
        if (i == active)
            files.active = static_cast<int>(files.items.size());
        files.items.push_back(std::move(item));
    }
    files.maximize = ReadInt(profile, L"Maximize", -1, iniPath);
    return files;
}

// Keeps the stored items that belong to the current session, in their order, then adds this
// frame's files. Items left by earlier sessions fall away. It works on copies and touches neither
// the file nor the store.
QV_LAST_OPEN_FILES CQVLastOpenFiles::MergeSession(const QV_LAST_OPEN_FILES& stored, const QV_LAST_OPEN_FILES& mine,
                                                  const QV_SESSION_WRITER& writer)
{
    QV_LAST_OPEN_FILES merged;
    merged.maximize = stored.maximize;
    for (size_t i = 0; i < stored.items.size(); ++i) {
        QV_LAST_OPEN_ITEM item = stored.items[i];
        const bool ownItem = SameOwner(item.owner, writer.me);
        const bool ranAtMyStart =
            std::any_of(writer.runningAtStart.begin(), writer.runningAtStart.end(),
                        [&item](const QV_SESSION_OWNER& o) { return SameOwner(o, item.owner); });
        // An item belongs to the session when its owner is known and is this process, ran when
        // this process started, wrote at or after that start, or is still running. The time test
        // also keeps files of an instance that started and ended in between. The process lookup
        // comes last, so it is made only when the cheaper tests fail.
        const bool thisSession = item.owner.pid &&
                                 (ownItem || ranAtMyStart || item.owner.written >= writer.me.started ||
                                  (writer.isRunning && writer.isRunning(item.owner)));
        if (!thisSession)
            continue;
        // What this frame wrote when the user cancelled an earlier close of it: it is written
        // again below as the frame is now, without the files closed since.
        if (ownItem && writer.me.frame && item.owner.frame == writer.me.frame)
            continue;
        // A fresh time keeps items of this process's other frames valid for instances started
        // since: written at 100 they would fail against a start at 150, rewritten at 200 they
        // pass.
        if (ownItem)
            item.owner.written = writer.now;
        // Dropped items shift the positions, so the active index is taken from the merged list as
        // it grows.
        if (static_cast<int>(i) == stored.active)
            merged.active = static_cast<int>(merged.items.size());
        merged.items.push_back(std::move(item));
    }
    auto indexOf = [&merged](const std::wstring& path) {
        for (size_t i = 0; i < merged.items.size(); ++i)
            if (SamePath(merged.items[i].path, path))
                return static_cast<int>(i);
        return -1;
    };
    QV_SESSION_OWNER stamp = writer.me;
    stamp.written = writer.now;
    int myActive = -1;
    for (size_t i = 0; i < mine.items.size(); ++i) {
        int at = indexOf(mine.items[i].path);
        // A file already listed keeps its position and stored placement, so a path appears once
        // even if two frames showed it. When the list is full, a new file is left out and at stays
        // -1.
        if (at < 0 && static_cast<int>(merged.items.size()) < kMaxItems) {
            at = static_cast<int>(merged.items.size());
            merged.items.push_back(mine.items[i]);
        }
        // The file is this frame's now, whoever showed it before.
        if (at >= 0)
            merged.items[at].owner = stamp;
        if (static_cast<int>(i) == mine.active)
            myActive = at;
    }
    // This frame's active file and maximize state replace the stored ones together. With A and B
    // kept and this frame holding B and C, C active, the list becomes A, B, C with index 2.
    // Without an active file here, the stored values stand.
    if (myActive >= 0) {
        merged.active = myActive;
        merged.maximize = mine.maximize;
    }
    return merged;
}

CQVLastOpenFiles::SaveResult CQVLastOpenFiles::Save(const wchar_t* iniPath, const QV_LAST_OPEN_FILES& mine,
                                                    const QV_SESSION_WRITER& writer, CQVProfile* store, DWORD waitMs)
{
    CQVProfile* profile = Store(store);
    // Declared before the first read and alive until return, so reading, merging and writing
    // happen under one lock. Otherwise two instances closing together could each write a list
    // without the other's files.
    CQVSharedFileLock lock(iniPath, waitMs);
    // What this process read earlier may be older than what other instances wrote since. A
    // merge that could not be written is dropped too: a later flush would write it without the
    // lock, over what others wrote meanwhile.
    profile->DiscardFile(iniPath);
    if (!lock.Held())
        return SaveResult::busy;
    profile->LoadFile(iniPath);
    // A file that is there but cannot be read is not an empty list: writing would drop every
    // other instance's files.
    if (profile->ReadFailed(iniPath))
        return SaveResult::writeFailed;
    // Read copies the whole section out before Write deletes it.
    Write(iniPath, MergeSession(Read(iniPath, profile), mine, writer), profile);
    if (profile->SaveFile(iniPath))
        return SaveResult::saved;
    profile->DiscardFile(iniPath);
    return SaveResult::writeFailed;
}

// Opens and places the documents in list order, and settles activation only after the last one, so
// opening later files cannot take the focus from the active one.
void CQVLastOpenFiles::Restore(const QV_LAST_OPEN_FILES& files, ILastOpenTarget& target)
{
    HWND lastPlaced = nullptr;
    bool earlierMaximized = false;
    for (const QV_LAST_OPEN_ITEM& item : files.items) {
        target.OpenPath(item.path);
        if (!item.hasPlacement)
            continue;
        // A copy, since showCmd may change: normal, maximized, normal is applied as normal,
        // maximized, maximized.
        WINDOWPLACEMENT placement = item.placement;
        // MDI children are maximized all together; a normal one after a maximized one would
        // bring every child back to normal.
        if (earlierMaximized)
            placement.showCmd = SW_SHOWMAXIMIZED;
        else
            earlierMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
        // Looked up by path after opening; a file that got no window is passed over and does not
        // become lastPlaced.
        if (HWND child = target.FindChild(item.path)) {
            target.PlaceChild(child, placement);
            lastPlaced = child;
        }
    }
    if (lastPlaced && !target.IsClosingChildren())
        target.ReactToActivation(lastPlaced);

    // The index is checked because the list may have no active file. If that file has no window,
    // the first tab is used instead, and with no tabs nothing is activated.
    if (files.active >= 0 && files.active < static_cast<int>(files.items.size())) {
        if (HWND child = target.FindChild(files.items[files.active].path))
            target.ActivateAndFocus(child);
        else if (HWND first = target.FirstTab())
            target.ActivateMaximized(first);
    } else if (files.maximize != 0) {
        // Reached without a usable active file; a maximize value of -1, which Read gives for a
        // missing key, maximizes just as 1 does.
        target.MaximizeActiveChild();
    }
}
