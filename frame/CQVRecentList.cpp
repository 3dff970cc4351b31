// Most-recently-used lists: entries, merging save, menu items.
#include "frame/CQVRecentList.h"

#include <shlwapi.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "platform/WideFormat.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"

namespace {

// Every frame's Save reads the section, merges and writes it back; the profile serialises single
// calls only, so two frames saving at once would otherwise each write over the other's merge.
std::mutex& SaveLock()
{
    static std::mutex lock;
    return lock;
}

// An entry fits the file's field and names a file or folder, never a device: choosing it, or
// only looking whether it exists, must not make the editor touch a device.
bool Fits(const std::wstring& path)
{
    return !path.empty() && path.size() <= CQVRecentList::kMaxPathLength && !IsDevicePath(path);
}

// What saves that could not take the file's lock changed in a section, newest first: those
// saves wrote their merge into this process's store only, and the next save under the lock
// merges these changes with the disk instead of writing that old merge over it. Process-wide,
// so a frame that closed meanwhile keeps its changes; guarded by SaveLock.
struct PendingChanges {
    bool any = false;      // a save could not take the lock since the last save under it
    bool cleared = false;  // the user cleared the list meanwhile: what the disk holds is gone
    int maximum = 0;       // the user's maximum at the last of those saves
    std::vector<CQVRecentList::Use> touched;
    std::vector<std::wstring> removed;
    std::wstring iniPath;
    CQVRecentList::Kind kind = CQVRecentList::Kind::Files;
};
std::map<std::wstring, PendingChanges>& AllPending()
{
    static std::map<std::wstring, PendingChanges> pending;
    return pending;
}
PendingChanges& PendingOf(const wchar_t* iniPath, const wchar_t* section, CQVRecentList::Kind kind)
{
    std::wstring key = std::wstring(section) + L"|" + iniPath;
    CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    PendingChanges& pending = AllPending()[key];
    pending.iniPath = iniPath;
    pending.kind = kind;
    return pending;
}

ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// "<16 hex digits> <path>"
std::wstring FormatTime(const CQVRecentList::Use& use)
{
    return FormatText(L"%016llX ", static_cast<unsigned long long>(use.time)) + use.path;
}

bool ParseTime(const std::wstring& value, CQVRecentList::Use& use)
{
    constexpr size_t kDigits = 16;
    if (value.size() <= kDigits + 1 || value[kDigits] != L' ')
        return false;
    ULONGLONG time = 0;
    for (size_t i = 0; i < kDigits; ++i) {
        const wchar_t c = value[i];
        int digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            return false;
        time = (time << 4) | static_cast<ULONGLONG>(digit);
    }
    use.time = time;
    use.path = value.substr(kDigits + 1);
    return true;
}

wchar_t AcceleratorOf(int position)
{
    return position < 9 ? static_cast<wchar_t>(L'1' + position) : static_cast<wchar_t>(L'A' + position - 9);
}

}  // namespace

std::wstring RecentFolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

CQVRecentList::CQVRecentList(Kind kind, int maximum) : m_kind(kind), m_maximum(std::max(1, maximum)) {}

void CQVRecentList::SetMaximum(int maximum)
{
    m_maximum = std::max(1, maximum);
    if (GetCount() > m_maximum)
        m_entries.erase(m_entries.begin(), m_entries.end() - m_maximum);
}

const wchar_t* CQVRecentList::Section() const
{
    return m_kind == Kind::Files ? L"MruFile" : L"MruFolder";
}

const wchar_t* CQVRecentList::TimeSection() const
{
    return m_kind == Kind::Files ? L"MruFileTime" : L"MruFolderTime";
}

std::wstring CQVRecentList::KeyName(int number) const
{
    return m_kind == Kind::Files ? FormatText(L"Item%02d.Path", number) : FormatText(L"Item%02d", number);
}

std::vector<CQVRecentList::Use> CQVRecentList::ReadStored(const wchar_t* iniPath, bool fromDisk) const
{
    CQVProfile* profile = CQVProfile::GetInstance();
    QV_PROFILE_SECTION disk, diskTimes;
    if (fromDisk && CQVProfile::ReadDiskSections(iniPath, {{Section(), &disk}, {TimeSection(), &diskTimes}}) ==
                        CQVProfile::DiskSection::unreadable)
        fromDisk = false;
    auto read = [&](const wchar_t* section, const QV_PROFILE_SECTION& fromFile, int n, std::wstring& value) {
        if (!fromDisk)
            return profile->GetString(section, KeyName(n).c_str(), iniPath, value);
        auto it = fromFile.keys.find(KeyName(n));
        if (it == fromFile.keys.end())
            return false;
        value = it->second;
        return true;
    };
    std::vector<Use> stored;
    std::vector<Use> times;
    for (int n = 1; n <= KeyLimit(m_kind); ++n) {
        std::wstring value;
        // A value longer than the field would have been cut into another path, and a device is
        // no file: both are left out.
        if (read(Section(), disk, n, value) && Fits(value))
            stored.push_back({value, 0});
        Use time;
        if (read(TimeSection(), diskTimes, n, value) && ParseTime(value, time))
            times.push_back(std::move(time));
    }
    // A time still to come (a damaged file, another computer's clock) would keep its entry, and
    // every entry above it, ahead of all later uses: it counts as unknown.
    const ULONGLONG now = Now();
    ULONGLONG below = 0;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        auto time = std::find_if(times.begin(), times.end(), [&](const Use& t) { return SamePath(t.path, it->path); });
        it->time = std::max(below, time != times.end() && time->time <= now ? time->time : 0);
        below = it->time;
    }
    return stored;
}

BOOL CQVRecentList::Load(const wchar_t* iniPath)
{
    m_entries.clear();
    m_touched.clear();
    m_removed.clear();
    m_replaceOnSave = false;
    std::vector<Use> stored = ReadStored(iniPath);
    if (static_cast<int>(stored.size()) > m_maximum)
        stored.resize(m_maximum);
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        Append(it->path);
    return TRUE;
}

BOOL CQVRecentList::Save(const wchar_t* iniPath)
{
    // Other running Vemos keep the same list: under the file's lock the list on disk is read
    // again, merged and written at once. Without the lock the merge is shown but not stored;
    // its changes wait for the next save under the lock. The file's lock comes first: its wait answers messages
    // sent to this thread, and the process's lock is not held meanwhile.
    CQVSharedFileLock fileLock(iniPath, CQVProfile::kFileLockWaitMs);
    std::lock_guard<std::mutex> guard(SaveLock());
    std::vector<Use> merged;  // newest first
    PendingChanges& pending = PendingOf(iniPath, Section(), m_kind);
    auto sameAs = [](const std::wstring& path) { return [&path](const std::wstring& other) { return SamePath(other, path); }; };
    auto usedAs = [](const std::wstring& path) { return [&path](const Use& other) { return SamePath(other.path, path); }; };
    // A path met twice keeps its latest use.
    auto merge = [&](const Use& use) {
        auto it = std::find_if(merged.begin(), merged.end(), usedAs(use.path));
        if (it == merged.end())
            merged.push_back(use);
        else
            it->time = std::max(it->time, use.time);
    };
    auto touchedTime = [&](const std::wstring& path) {
        auto it = std::find_if(m_touched.begin(), m_touched.end(), usedAs(path));
        return it != m_touched.end() ? it->time : 0;
    };
    if (m_replaceOnSave) {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            merged.push_back({*it, touchedTime(*it)});
        // Nothing added before the clear may come back: the next save under the lock writes
        // only what was added after it.
        const std::wstring iniPathOf = pending.iniPath;
        pending = PendingChanges();
        pending.iniPath = iniPathOf;
        pending.kind = m_kind;
        if (!fileLock.Held()) {
            pending.any = true;
            pending.cleared = true;
            pending.maximum = m_maximum;
        }
    } else {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (std::any_of(m_touched.begin(), m_touched.end(), usedAs(*it)))
                merge({*it, touchedTime(*it)});
        }
        std::vector<std::wstring> removed = m_removed;
        // What this process's earlier saves changed without the lock comes next; the disk does
        // not hold it yet.
        for (const Use& use : pending.touched) {
            if (std::none_of(removed.begin(), removed.end(), sameAs(use.path)))
                merge(use);
        }
        for (const std::wstring& path : pending.removed) {
            if (std::none_of(merged.begin(), merged.end(), usedAs(path)))
                removed.push_back(path);
        }
        // Under the lock the list is read from the disk. Other changes of this process that have
        // not reached it yet are written first, so that the disk holds them and whatever other
        // processes wrote; but not the old merge of a save that could not take the lock, which
        // would go over the other processes' changes: the disk is read as it is then.
        const bool fromDisk = fileLock.Held() && (pending.any || CQVProfile::GetInstance()->SaveFile(iniPath));
        for (const Use& use : pending.cleared ? std::vector<Use>() : ReadStored(iniPath, fromDisk)) {
            if (std::none_of(removed.begin(), removed.end(), sameAs(use.path)))
                merge(use);
        }
        // Newest use first; on equal times this list's own changes, then the stored order.
        std::stable_sort(merged.begin(), merged.end(), [](const Use& a, const Use& b) { return a.time > b.time; });
        if (fileLock.Held()) {
            pending = PendingChanges();
        } else {
            std::vector<Use> touched;
            for (const Use& use : merged) {
                if (std::any_of(m_touched.begin(), m_touched.end(), usedAs(use.path)) ||
                    std::any_of(pending.touched.begin(), pending.touched.end(), usedAs(use.path)))
                    touched.push_back(use);
            }
            pending.any = true;
            pending.maximum = m_maximum;
            pending.touched = std::move(touched);
            pending.removed = std::move(removed);
        }
    }
    if (static_cast<int>(merged.size()) > m_maximum)
        merged.resize(m_maximum);

    // Without the lock the merge stays out of the store: a flush would write it over whatever
    // other processes save meanwhile. Its changes wait above for the next save under the lock
    // (a list cleared by the user is written whole all the same, and so is the last try, which
    // the process's last flush writes or reports).
    if (fileLock.Held() || m_replaceOnSave || m_storeWithoutLock) {
        CQVProfile* profile = CQVProfile::GetInstance();
        profile->DeleteSection(Section(), iniPath);
        profile->DeleteSection(TimeSection(), iniPath);
        for (size_t i = 0; i < merged.size(); ++i) {
            const std::wstring key = KeyName(static_cast<int>(i) + 1);
            profile->WriteString(Section(), key.c_str(), merged[i].path.c_str(), iniPath);
            profile->WriteString(TimeSection(), key.c_str(), FormatTime(merged[i]).c_str(), iniPath);
        }
        // A failed write stays in the store for the next flush, which tells the user.
        if (fileLock.Held())
            profile->SaveFile(iniPath);
    }

    m_entries.clear();
    for (auto it = merged.rbegin(); it != merged.rend(); ++it)
        m_entries.push_back(it->path);
    m_touched.clear();
    m_removed.clear();
    m_replaceOnSave = false;
    return TRUE;
}

void CQVRecentList::SavePendingChanges()
{
    struct Waiting {
        std::wstring iniPath;
        Kind kind;
        int maximum;
    };
    std::vector<Waiting> lists;
    {
        std::lock_guard<std::mutex> guard(SaveLock());
        for (const auto& [key, pending] : AllPending()) {
            if (pending.any)
                lists.push_back({pending.iniPath, pending.kind, pending.maximum > 0 ? pending.maximum : KeyLimit(pending.kind)});
        }
    }
    for (const Waiting& waiting : lists) {
        CQVRecentList list(waiting.kind, waiting.maximum);
        list.m_storeWithoutLock = true;
        list.Save(waiting.iniPath.c_str());
    }
}

void CQVRecentList::Append(const std::wstring& path)
{
    m_entries.push_back(path);
}

int CQVRecentList::Find(const std::wstring& path) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (SamePath(m_entries[i], path))
            return i;
    }
    return -1;
}

void CQVRecentList::NoteTouched(const std::wstring& path)
{
    auto same = [&](const std::wstring& other) { return SamePath(other, path); };
    m_removed.erase(std::remove_if(m_removed.begin(), m_removed.end(), same), m_removed.end());
    auto touched = std::find_if(m_touched.begin(), m_touched.end(), [&](const Use& use) { return same(use.path); });
    if (touched == m_touched.end())
        m_touched.push_back({path, Now()});
    else
        touched->time = Now();
}

void CQVRecentList::NoteRemoved(const std::wstring& path)
{
    auto same = [&](const std::wstring& other) { return SamePath(other, path); };
    m_touched.erase(std::remove_if(m_touched.begin(), m_touched.end(), [&](const Use& use) { return same(use.path); }),
                    m_touched.end());
    if (std::none_of(m_removed.begin(), m_removed.end(), same))
        m_removed.push_back(path);
}

bool CQVRecentList::Add(const std::wstring& path)
{
    if (!Fits(path))
        return false;
    const int existing = Find(path);
    if (existing >= 0)
        m_entries.erase(m_entries.begin() + existing);
    // Entries dropped for room are not removals: another frame may still list them as newer.
    while (GetCount() >= m_maximum)
        m_entries.erase(m_entries.begin());
    Append(path);
    NoteTouched(path);
    return true;
}

bool CQVRecentList::Remove(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    NoteRemoved(m_entries[index]);
    m_entries.erase(m_entries.begin() + index);
    return true;
}

bool CQVRecentList::MoveToFront(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    std::wstring path = m_entries[index];
    m_entries.erase(m_entries.begin() + index);
    Append(path);
    NoteTouched(path);
    return true;
}

void CQVRecentList::Clear()
{
    m_entries.clear();
    m_touched.clear();
    m_removed.clear();
    m_replaceOnSave = true;
}

int CQVRecentList::IndexOfCommand(UINT command) const
{
    const UINT first = FirstCommand(m_kind);
    if (command < first || command >= first + static_cast<UINT>(CommandCount(m_kind)))
        return -1;
    const int index = GetCount() - 1 - static_cast<int>(command - first);
    return index >= 0 ? index : -1;
}

std::wstring CQVRecentList::FindLastClosed(const std::function<bool(const std::wstring&)>& isOpen) const
{
    const int oldest = std::max(0, GetCount() - 49);
    for (int i = GetCount() - 1; i >= oldest; --i) {
        if (PathFileExistsW(m_entries[i].c_str()) && !isOpen(m_entries[i]))
            return m_entries[i];
    }
    return std::wstring();
}

void CQVRecentList::SetMenu(HMENU menu)
{
    m_menu = menu;
    if (m_emptyText.empty())
        m_emptyText = LoadResourceString(IDS_RECENT_EMPTY);
}

void CQVRecentList::UpdateMenu()
{
    if (!m_menu)
        return;
    const UINT first = FirstCommand(m_kind);
    const UINT last = first + static_cast<UINT>(CommandCount(m_kind)) - 1;
    // The items stand together where the placeholder stood; remove them and insert anew there.
    int position = -1;
    for (int i = GetMenuItemCount(m_menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(m_menu, i);
        if (id >= first && id <= last) {
            DeleteMenu(m_menu, i, MF_BYPOSITION);
            position = i;
        }
    }
    if (position < 0)
        return;
    const int shown = std::min({GetCount(), m_maximum, CommandCount(m_kind)});
    if (shown == 0) {
        InsertMenuW(m_menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED, first, m_emptyText.c_str());
        return;
    }
    for (int k = 0; k < shown; ++k) {
        const std::wstring label = std::wstring(L"&") + AcceleratorOf(k) + L" " + EscapeMenuText(m_entries[GetCount() - 1 - k]);
        InsertMenuW(m_menu, position + k, MF_BYPOSITION | MF_STRING, first + k, label.c_str());
    }
}
