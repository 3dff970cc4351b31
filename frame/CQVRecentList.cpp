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
    std::vector<std::wstring> touched;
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

std::wstring CQVRecentList::KeyName(int number) const
{
    return m_kind == Kind::Files ? FormatText(L"Item%02d.Path", number) : FormatText(L"Item%02d", number);
}

std::vector<std::wstring> CQVRecentList::ReadStored(const wchar_t* iniPath, bool fromDisk) const
{
    std::vector<std::wstring> stored;
    CQVProfile* profile = CQVProfile::GetInstance();
    QV_PROFILE_SECTION disk;
    if (fromDisk && CQVProfile::ReadDiskSection(Section(), iniPath, disk) == CQVProfile::DiskSection::unreadable)
        fromDisk = false;
    for (int n = 1; n <= KeyLimit(m_kind); ++n) {
        std::wstring value;
        bool found;
        if (fromDisk) {
            auto it = disk.keys.find(KeyName(n));
            found = it != disk.keys.end();
            if (found)
                value = it->second;
        } else {
            found = profile->GetString(Section(), KeyName(n).c_str(), iniPath, value);
        }
        // A value longer than the field would have been cut into another path, and a device is
        // no file: both are left out.
        if (found && Fits(value))
            stored.push_back(value);
    }
    return stored;
}

BOOL CQVRecentList::Load(const wchar_t* iniPath)
{
    m_entries.clear();
    m_touched.clear();
    m_removed.clear();
    m_replaceOnSave = false;
    std::vector<std::wstring> stored = ReadStored(iniPath);
    if (static_cast<int>(stored.size()) > m_maximum)
        stored.resize(m_maximum);
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        Append(*it);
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
    std::vector<std::wstring> merged;  // newest first
    PendingChanges& pending = PendingOf(iniPath, Section(), m_kind);
    auto sameAs = [](const std::wstring& path) { return [&path](const std::wstring& other) { return SamePath(other, path); }; };
    if (m_replaceOnSave) {
        merged.assign(m_entries.rbegin(), m_entries.rend());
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
            if (std::any_of(m_touched.begin(), m_touched.end(), sameAs(*it)))
                merged.push_back(*it);
        }
        std::vector<std::wstring> removed = m_removed;
        // What this process's earlier saves changed without the lock comes next; the disk does
        // not hold it yet.
        for (const std::wstring& path : pending.touched) {
            if (std::none_of(merged.begin(), merged.end(), sameAs(path)) &&
                std::none_of(removed.begin(), removed.end(), sameAs(path)))
                merged.push_back(path);
        }
        for (const std::wstring& path : pending.removed) {
            if (std::none_of(merged.begin(), merged.end(), sameAs(path)))
                removed.push_back(path);
        }
        // Under the lock the list is read from the disk. Other changes of this process that have
        // not reached it yet are written first, so that the disk holds them and whatever other
        // processes wrote; but not the old merge of a save that could not take the lock, which
        // would go over the other processes' changes: the disk is read as it is then.
        const bool fromDisk = fileLock.Held() && (pending.any || CQVProfile::GetInstance()->SaveFile(iniPath));
        for (const std::wstring& path : pending.cleared ? std::vector<std::wstring>() : ReadStored(iniPath, fromDisk)) {
            if (std::none_of(merged.begin(), merged.end(), sameAs(path)) &&
                std::none_of(removed.begin(), removed.end(), sameAs(path)))
                merged.push_back(path);
        }
        if (fileLock.Held()) {
            pending = PendingChanges();
        } else {
            std::vector<std::wstring> touched;
            for (const std::wstring& path : merged) {
                if (std::any_of(m_touched.begin(), m_touched.end(), sameAs(path)) ||
                    std::any_of(pending.touched.begin(), pending.touched.end(), sameAs(path)))
                    touched.push_back(path);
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
        for (size_t i = 0; i < merged.size(); ++i)
            profile->WriteString(Section(), KeyName(static_cast<int>(i) + 1).c_str(), merged[i].c_str(), iniPath);
        // A failed write stays in the store for the next flush, which tells the user.
        if (fileLock.Held())
            profile->SaveFile(iniPath);
    }

    m_entries.assign(merged.rbegin(), merged.rend());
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
    if (std::none_of(m_touched.begin(), m_touched.end(), same))
        m_touched.push_back(path);
}

void CQVRecentList::NoteRemoved(const std::wstring& path)
{
    auto same = [&](const std::wstring& other) { return SamePath(other, path); };
    m_touched.erase(std::remove_if(m_touched.begin(), m_touched.end(), same), m_touched.end());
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
