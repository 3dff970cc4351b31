/*
 * Keeps a list of recorded sets of open files, each with its time, name and flags, in memory and
 * in an ini file that other running instances write too. Load fills m_items from that file and
 * keeps a copy in m_base, and LoadLastSession fills a store that is still empty from LastOpen.ini.
 * Changes are made to m_items under m_cs, with listeners told once the lock is free. Save reads
 * the file again under its file lock, merges in what differs between m_base and m_items, and
 * writes the result. Ids live in memory only, so items are matched by id inside the store and by
 * time and files against the disk.
 */
#include "panes/CQVTabHistory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/CQVSharedFileLock.h"

namespace {

// While this bit of historyFlag is clear, Save leaves the history file alone and writes only
// UseTabHistory=0.
constexpr int kTabHistorySaveBit = 0x40000;

// Atomic because ReadItems and AddCurrentTabs take their ids before they hold m_cs.
std::atomic<uint32_t> g_tabHistoryNextId{1};
CQVTabHistory* g_tabHistory = nullptr;
INIT_ONCE g_tabHistoryOnce = INIT_ONCE_STATIC_INIT;

const CQVSingletonRegistrar g_tabHistoryRegistrar(QV_SINGLETON_TAB_HISTORY, &CQVTabHistory::DestroyInstance);

uint32_t NewTabHistoryId() { return g_tabHistoryNextId.fetch_add(1); }

// Two digits are a minimum: 5 gives Item05 and 123 gives Item123. The same names serve as section
// names in the history file and as keys in LastOpen.ini.
std::wstring TabHistorySection(size_t i) { return FormatText(L"Item%02d", static_cast<int>(i)); }

// Leading decimal digits, bounded; 0 when there are none.
size_t TabHistoryCount(const std::wstring* text, size_t cap)
{
    size_t n = 0;
    if (!text)
        return 0;
    for (wchar_t c : *text) {
        if (c < L'0' || c > L'9')
            break;
        // Capping at every digit, not once at the end, keeps a long run of digits from
        // overflowing. With a cap of 100, "250" goes 2, 25, 100, and further digits leave it at
        // 100.
        n = std::min(n * 10 + static_cast<size_t>(c - L'0'), cap);
    }
    return n;
}

// A missing key and a text that is not a number both give 0.
int TabHistoryInt(const std::map<std::wstring, std::wstring>& keys, const wchar_t* key)
{
    const auto found = keys.find(key);
    return found == keys.end() ? 0 : _wtoi(found->second.c_str());
}

// The same recording (the same moment and files), whatever was renamed or marked since.
bool SameRecord(const QV_TAB_HISTORY_ITEM& a, const QV_TAB_HISTORY_ITEM& b)
{
    // SYSTEMTIME is eight WORDs without padding, so comparing bytes compares the fields. The files
    // must also stand in the same order.
    return memcmp(&a.Datetime, &b.Datetime, sizeof a.Datetime) == 0 && a.Files == b.Files;
}

// Ids are left out on purpose: an item read again from disk gets a new id although nothing in it
// has changed.
bool SameContent(const QV_TAB_HISTORY_ITEM& a, const QV_TAB_HISTORY_ITEM& b)
{
    return SameRecord(a, b) && a.Name == b.Name && a.Flags == b.Flags;
}

SYSTEMTIME LocalNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

}  // namespace

CQVTabHistory* CQVTabHistory::GetInstance()
{
    // Two frames may ask first at the same moment; one store is made and read.
    InitOnceExecuteOnce(
        &g_tabHistoryOnce,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            auto* store = new CQVTabHistory(GetSettingsFolder());
            // Load must come first, since LoadLastSession adds its item only to an empty store.
            // The global pointer is set last, so HasInstance reports the store only after both
            // have run.
            store->Load();
            store->LoadLastSession();
            g_tabHistory = store;
            return TRUE;
        },
        nullptr, nullptr);
    return g_tabHistory;
}

bool CQVTabHistory::HasInstance() { return g_tabHistory != nullptr; }

void CQVTabHistory::DestroyInstance()
{
    // The pointer is cleared before the save, so HasInstance already answers false while the store
    // is being written and deleted.
    CQVTabHistory* store = std::exchange(g_tabHistory, nullptr);
    if (!store)
        return;
    store->Save();
    delete store;
    // A used INIT_ONCE would not run its callback again, and a later GetInstance would return
    // null. The fresh one lets it build a new store.
    INIT_ONCE fresh = INIT_ONCE_STATIC_INIT;
    g_tabHistoryOnce = fresh;
}

// The folder is put directly in front of file names such as LastOpen.ini, so it must end with a
// path separator.
CQVTabHistory::CQVTabHistory(std::wstring settingsFolder) : m_folder(std::move(settingsFolder))
{
    InitializeCriticalSection(&m_cs);
}

CQVTabHistory::~CQVTabHistory()
{
    DeleteCriticalSection(&m_cs);
}

void CQVTabHistory::Load()
{
    int startup = -1;
    // The file is read before m_cs is taken, so no other thread waits for the disk.
    std::vector<QV_TAB_HISTORY_ITEM> items = ReadItems(startup, nullptr);
    CSingleLock lock(&m_cs);
    m_items = std::move(items);
    // The copy carries the same ids as m_items, which is how MergeItems later tells a changed item
    // from a removed one.
    m_base = m_items;
    m_startupIndex = startup;
}

std::vector<QV_TAB_HISTORY_ITEM> CQVTabHistory::ReadItems(int& startup, size_t* sections) const
{
    CQVProfile* profile = CQVProfile::GetInstance();
    const std::wstring path = GetFilePath();
    std::vector<QV_TAB_HISTORY_ITEM> items;
    startup = -1;
    std::wstring countText;
    const bool hasCount = profile->GetString(L"Items", L"Count", path.c_str(), countText);
    const size_t count = TabHistoryCount(hasCount ? &countText : nullptr, kMaxReadItems);
    // This is the count the file claims, not the number of items read. With Count 5 and only three
    // sections present it is 5, so that Save also clears leftovers beyond the gap.
    if (sections)
        *sections = count;
    for (size_t i = 0; i < count; ++i) {
        QV_PROFILE_SECTION section;
        // A count beyond the sections present ends the history there.
        if (!profile->GetSection(TabHistorySection(i).c_str(), path.c_str(), section))
            break;
        QV_TAB_HISTORY_ITEM item;
        item.Id = NewTabHistoryId();
        profile->GetBinary(TabHistorySection(i).c_str(), L"Datetime", &item.Datetime, sizeof item.Datetime, path.c_str());
        for (std::wstring_view file : section.list)
            item.Files.emplace_back(file);
        item.Flags = TabHistoryInt(section.keys, L"Flags");
        const auto name = section.keys.find(L"Name");
        if (name != section.keys.end())
            item.Name = name->second;
        // The size before push_back is this item's index. If several items carry the flag, the
        // last one wins.
        if (item.Flags & QV_TAB_HISTORY_STARTUP)
            startup = static_cast<int>(items.size());
        items.push_back(std::move(item));
    }
    return items;
}

// A three-way merge that starts from the disk's items and lays this store's changes over them. Say
// base is A, B; mine is A renamed and a new C; disk is A, B, D. The renamed A replaces the disk's
// A, B is erased, D stays and C is appended, which gives A, D, C.
std::vector<QV_TAB_HISTORY_ITEM> CQVTabHistory::MergeItems(const std::vector<QV_TAB_HISTORY_ITEM>& disk,
                                                         const std::vector<QV_TAB_HISTORY_ITEM>& base,
                                                         const std::vector<QV_TAB_HISTORY_ITEM>& mine)
{
    std::vector<QV_TAB_HISTORY_ITEM> merged = disk;
    // Searches merged as it stands at the call. The erase and push_back below invalidate
    // iterators, so each item is looked up afresh.
    const auto onDisk = [&merged](const QV_TAB_HISTORY_ITEM& item) {
        return std::find_if(merged.begin(), merged.end(),
                            [&item](const QV_TAB_HISTORY_ITEM& d) { return SameRecord(d, item); });
    };
    const auto mineById = [&mine](uint32_t id) {
        return std::find_if(mine.begin(), mine.end(), [id](const QV_TAB_HISTORY_ITEM& m) { return m.Id == id; });
    };
    // What this store read: removed here, changed here, or as the disk has it now.
    for (const QV_TAB_HISTORY_ITEM& read : base) {
        // The store's own items are found by id, which survives a rename. The disk's items have
        // just been given new ids, so they are found by time and files as they were when read.
        const auto now = mineById(read.Id);
        const auto there = onDisk(read);
        if (now == mine.end()) {
            if (there != merged.end())
                merged.erase(there);
        } else if (!SameContent(*now, read)) {
            // A change made here wins over the disk's version, and puts the item back at the end
            // if another instance has removed it.
            if (there != merged.end())
                *there = *now;
            else
                merged.push_back(*now);
        } else if (there != merged.end()) {
            // The disk's name and flags stay, so another instance's rename is kept. An unchanged
            // item that the disk no longer has matches no branch and stays removed.
            there->Id = read.Id;  // holders of the id still find it
        }
    }
    // Recorded here: after the others' items, once (a save that was not taken in is made again).
    for (const QV_TAB_HISTORY_ITEM& item : mine) {
        // An id found in base was settled by the loop above; adding it here could bring back an
        // item.
        if (std::any_of(base.begin(), base.end(), [&item](const QV_TAB_HISTORY_ITEM& b) { return b.Id == item.Id; }))
            continue;
        const auto there = onDisk(item);
        if (there != merged.end())
            *there = item;
        else
            merged.push_back(item);
    }
    return merged;
}

QV_TAB_HISTORY_ITEM CQVTabHistory::ReadLastOpen() const
{
    QV_TAB_HISTORY_ITEM item;
    const std::wstring path = m_folder + L"LastOpen.ini";
    QV_PROFILE_SECTION section;
    if (CQVProfile::GetInstance()->GetSection(L"FileOpenState", path.c_str(), section)) {
        const auto count = section.keys.find(L"Count");
        const size_t n = TabHistoryCount(count == section.keys.end() ? nullptr : &count->second, kMaxLastOpenFiles);
        for (size_t i = 0; i < n; ++i) {
            // Files are stored under Item00, Item01 and so on; the first missing key ends the list
            // even if Count is higher.
            const auto file = section.keys.find(TabHistorySection(i));
            if (file == section.keys.end())
                break;
            item.Files.push_back(file->second);
        }
    }
    // Share mode 0 makes the open fail while another handle is using the file for reading or
    // writing. The time then falls back to the present moment.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME written{}, local{};
    // The last write time is converted to local time to match LocalNow. When the whole chain
    // succeeds Datetime is already filled, so the branch is empty; a failure at any step leads to
    // the else.
    if (file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &written) &&
        FileTimeToLocalFileTime(&written, &local) && FileTimeToSystemTime(&local, &item.Datetime)) {
    } else {
        item.Datetime = LocalNow();
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return item;
}

void CQVTabHistory::LoadLastSession()
{
    {
        CSingleLock lock(&m_cs);
        if (!m_items.empty())
            return;
    }
    QV_TAB_HISTORY_ITEM item = ReadLastOpen();
    if (item.Files.empty())
        return;
    item.Id = NewTabHistoryId();
    CSingleLock lock(&m_cs);
    // Checked again because the lock was free while LastOpen.ini was read, and another thread may
    // have added items. The new item is not put in m_base, so the next Save treats it as recorded
    // here and writes it.
    if (m_items.empty())
        m_items.push_back(std::move(item));
}

bool CQVTabHistory::AddCurrentTabs(const wchar_t* name, const std::vector<std::wstring>& paths, const SYSTEMTIME* now)
{
    QV_TAB_HISTORY_ITEM item;
    item.Datetime = now ? *now : LocalNow();
    // Empty paths and repeats are dropped, and the first occurrence keeps its place. The
    // comparison is exact, so paths that differ in case count as different.
    for (const std::wstring& path : paths) {
        if (!path.empty() && std::find(item.Files.begin(), item.Files.end(), path) == item.Files.end())
            item.Files.push_back(path);
    }
    if (item.Files.empty())
        return false;
    item.Id = NewTabHistoryId();
    {
        CSingleLock lock(&m_cs);
        // Finds an earlier recording of the same files in the same order. Without a name any such
        // item matches; with a name only an unnamed one does. If a, b is stored as "Work", an
        // unnamed recording of a, b replaces it and keeps the name, while one named "Home" is
        // added beside it.
        const auto match = std::find_if(m_items.begin(), m_items.end(), [&](const QV_TAB_HISTORY_ITEM& old) {
            return (!name || old.Name.empty()) && old.Files == item.Files;
        });
        if (match != m_items.end()) {
            // Flags and name are taken over before the erase, so recording the same files again
            // does not lose a mark or a name. The id is not kept: callers holding the old one no
            // longer find an item.
            item.Flags = match->Flags;
            item.Name = match->Name;
            m_items.erase(match);
        }
        if (name)
            item.Name = name;
        m_items.push_back(std::move(item));
    }
    Notify();
    return true;
}

// Takes no lock itself. The caller must hold m_cs, and the index is good only for as long as it
// does.
size_t CQVTabHistory::IndexOf(uint32_t id) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].Id == id)
            return i;
    }
    return std::wstring::npos;
}

// An index of -1 removes the whole item, and a valid index removes one file from it. Any other
// index changes nothing, returns false and tells no listener.
bool CQVTabHistory::Remove(uint32_t id, int index)
{
    {
        CSingleLock lock(&m_cs);
        const size_t at = IndexOf(id);
        if (at == std::wstring::npos)
            return false;
        std::vector<std::wstring>& files = m_items[at].Files;
        if (index == -1)
            m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(at));
        else if (index >= 0 && static_cast<size_t>(index) < files.size())
            files.erase(files.begin() + index);
        else
            return false;
    }
    Notify();
    return true;
}

// Replaces the whole flag word; ToggleFlag changes single bits.
bool CQVTabHistory::SetFlags(uint32_t id, int32_t flags)
{
    {
        CSingleLock lock(&m_cs);
        const size_t at = IndexOf(id);
        if (at == std::wstring::npos)
            return false;
        m_items[at].Flags = flags;
    }
    Notify();
    return true;
}

bool CQVTabHistory::ToggleFlag(uint32_t id, int32_t flag)
{
    {
        CSingleLock lock(&m_cs);
        const size_t at = IndexOf(id);
        if (at == std::wstring::npos)
            return false;
        // If flag holds several bits, they are set only when none of them is set yet; otherwise
        // all of them are cleared.
        const bool set = (m_items[at].Flags & flag) == 0;
        // Only one item may be the startup item, so the mark is taken from all of them before the
        // chosen one gets it.
        if (set && flag == QV_TAB_HISTORY_STARTUP)
            for (QV_TAB_HISTORY_ITEM& item : m_items)
                item.Flags &= ~QV_TAB_HISTORY_STARTUP;
        m_items[at].Flags = set ? (m_items[at].Flags | flag) : (m_items[at].Flags & ~flag);
    }
    Notify();
    return true;
}

// An empty name makes the item unnamed again, so that a named recording of the same files can
// replace it.
bool CQVTabHistory::SetName(uint32_t id, const std::wstring& name)
{
    {
        CSingleLock lock(&m_cs);
        const size_t at = IndexOf(id);
        if (at == std::wstring::npos)
            return false;
        m_items[at].Name = name;
    }
    Notify();
    return true;
}

void CQVTabHistory::Clear()
{
    {
        CSingleLock lock(&m_cs);
        // m_base stays as it is: to the next merge, each item in it then counts as removed here.
        m_items.clear();
    }
    DeleteSavedItems(GetFilePath());
    Notify();
}

void CQVTabHistory::DeleteSavedItems(const std::wstring& path)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring countText;
    const bool hasCount = profile->GetString(L"Items", L"Count", path.c_str(), countText);
    // The count has to be read before the Items section goes, as it is what tells which item
    // sections exist.
    const size_t count = TabHistoryCount(hasCount ? &countText : nullptr, kMaxReadItems);
    for (size_t i = 0; i < count; ++i)
        profile->DeleteSection(TabHistorySection(i).c_str(), path.c_str());
    profile->DeleteSection(L"Items", path.c_str());
}

// Works on the file alone and leaves m_items and m_base as they are. It returns true only when the
// removals were written.
bool CQVTabHistory::ClearFile()
{
    CQVProfile* profile = CQVProfile::GetInstance();
    const std::wstring path = GetFilePath();
    // A file that is there but cannot be read (held open unshared, damaged) is not taken for
    // one without items: the items to remove are not known, and the file keeps them.
    profile->LoadFile(path.c_str());
    if (profile->ReadFailed(path.c_str()))
        return false;
    DeleteSavedItems(path);
    if (profile->SaveFile(path.c_str()))
        return true;
    // The removals are dropped rather than written later by a flush: the file keeps the
    // history the store still shows.
    profile->DiscardFile(path.c_str());
    return false;
}

// Drops unflagged items from the front until keep are left. Flagged items are never dropped, so
// more than keep can remain. With keep 2 and A, B flagged, C, D, first A and then C go, leaving B
// and D.
void CQVTabHistory::Trim(std::vector<QV_TAB_HISTORY_ITEM>& items, size_t keep)
{
    auto it = items.begin();
    while (items.size() > keep) {
        // The search goes on from the last erased place, since everything before it is flagged.
        it = std::find_if(it, items.end(), [](const QV_TAB_HISTORY_ITEM& item) { return item.Flags == 0; });
        if (it == items.end())
            break;
        it = items.erase(it);
    }
}

bool CQVTabHistory::Save() { return Save(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag)); }

bool CQVTabHistory::Save(int historyFlag)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    const std::wstring vemoIni = m_folder + L"Vemo.ini";
    if (!(historyFlag & kTabHistorySaveBit)) {
        profile->WriteInt(L"Startup", L"UseTabHistory", 0, vemoIni.c_str());
        return true;
    }
    std::vector<QV_TAB_HISTORY_ITEM> mine, base;
    {
        // Both lists are copied in one hold of the lock so that they belong together; the slow
        // file work then runs without m_cs.
        CSingleLock lock(&m_cs);
        mine = m_items;
        base = m_base;
    }
    const std::wstring path = GetFilePath();
    // Other running instances write the file too: what is on disk now is read again under the
    // file's lock, and only what this store changed since it read the file is laid over it.
    // The user is told of a failure only after the lock is let go: a box waits for the user, and
    // another instance's save must not wait for that.
    std::optional<CQVSharedFileLock> fileLock(std::in_place, path, CQVProfile::kFileLockWaitMs);
    // Changes the profile still holds for this file are dropped, so that ReadItems below sees what
    // is on disk.
    profile->DiscardFile(path.c_str());
    size_t sections = 0;
    int ignored = -1;
    std::vector<QV_TAB_HISTORY_ITEM> disk;
    if (fileLock->Held())
        disk = ReadItems(ignored, &sections);
    // A file that is there but cannot be read is not an empty history: nothing is written.
    if (!fileLock->Held() || profile->ReadFailed(path.c_str())) {
        profile->DiscardFile(path.c_str());
        fileLock.reset();
        profile->ReportWriteFailure(path);
        return false;
    }
    std::vector<QV_TAB_HISTORY_ITEM> items = MergeItems(disk, base, mine);
    Trim(items, kKeepItems);
    // Clears sections beyond the new end. If the file claimed five items and three remain, Item03
    // and Item04 are deleted.
    for (size_t i = items.size(); i < sections; ++i)
        profile->DeleteSection(TabHistorySection(i).c_str(), path.c_str());
    profile->DeleteSection(L"Items", path.c_str());
    profile->WriteInt(L"Items", L"Count", static_cast<int>(items.size()), path.c_str());
    int startup = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::wstring section = TabHistorySection(i);
        const QV_TAB_HISTORY_ITEM& item = items[i];
        // Each item's section is written whole: no key of another item stays in it.
        profile->DeleteSection(section.c_str(), path.c_str());
        profile->WriteBinary(section.c_str(), L"Datetime", &item.Datetime, sizeof item.Datetime, path.c_str());
        profile->WriteList(section.c_str(), QV_PROFILE_LIST(item.Files), path.c_str());
        profile->WriteInt(section.c_str(), L"Flags", item.Flags, path.c_str());
        profile->WriteString(section.c_str(), L"Name", item.Name.c_str(), path.c_str());
        // UseTabHistory in Vemo.ini becomes 1 only if at least one item that survived the merge
        // and the trim has the startup mark.
        if (item.Flags & QV_TAB_HISTORY_STARTUP)
            startup = 1;
    }
    profile->WriteInt(L"Startup", L"UseTabHistory", startup, vemoIni.c_str());
    if (!profile->SaveFile(path.c_str())) {
        // Dropped, so that no later flush writes it without the lock over what others wrote.
        profile->DiscardFile(path.c_str());
        fileLock.reset();
        profile->ReportWriteFailure(path);
        return false;
    }
    // What is on disk now is what the next save compares with; the store shows it, unless a
    // frame changed the store meanwhile (the next save lays that change over the file).
    {
        CSingleLock lock(&m_cs);
        // Compares with the copy taken at the start, in order and including ids. If anything
        // differs, m_base also keeps its old state, and the next merge finds the items just
        // written by time and files instead of adding them twice.
        if (m_items.size() == mine.size() &&
            std::equal(m_items.begin(), m_items.end(), mine.begin(),
                       [](const QV_TAB_HISTORY_ITEM& a, const QV_TAB_HISTORY_ITEM& b) {
                           return a.Id == b.Id && SameContent(a, b);
                       })) {
            m_items = items;
            m_base = std::move(items);
        }
    }
    return true;
}

// Returns a copy, so the caller can walk it without the lock. An item may be gone by the time its
// id is used, which the methods taking an id report with false.
std::vector<QV_TAB_HISTORY_ITEM> CQVTabHistory::GetItems() const
{
    CSingleLock lock(&m_cs);
    return m_items;
}

// When the id is unknown, item is left untouched.
bool CQVTabHistory::FindItem(uint32_t id, QV_TAB_HISTORY_ITEM& item) const
{
    CSingleLock lock(&m_cs);
    const size_t at = IndexOf(id);
    if (at == std::wstring::npos)
        return false;
    item = m_items[at];
    return true;
}

size_t CQVTabHistory::GetCount() const
{
    CSingleLock lock(&m_cs);
    return m_items.size();
}

int CQVTabHistory::GetStartupIndex() const
{
    CSingleLock lock(&m_cs);
    return m_startupIndex;
}

void CQVTabHistory::AddListener(CQVTabHistoryNotify* listener) { m_listeners.Add(listener); }

void CQVTabHistory::RemoveListener(CQVTabHistoryNotify* listener) { m_listeners.Remove(listener); }

// The methods here call it after letting go of m_cs, so a slow listener does not keep other
// threads out of the store.
void CQVTabHistory::Notify()
{
    m_listeners.Tell([](CQVTabHistoryNotify* listener) { listener->OnTabHistoryChanged(); });
}
