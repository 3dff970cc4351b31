#include "settings/CQVHistoryData.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "base/Folders.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/CQVSharedFileLock.h"

namespace {

const wchar_t* const kHistorySections[QV_HISTORY_KIND_COUNT] = {
    L"HistoryFind", L"HistoryReplace", L"HistoryFileExt", L"HistoryFolder", L"HistoryTags", L"HistoryGrepClose"};
const int kHistorySaveBits[QV_HISTORY_KIND_COUNT] = {0x80000, 0x100000, 0x200000, 0x400000, 0, 0};
const wchar_t* const kDefaultFileFilters[] = {L"*.*", L"*.txt;*.ini", L"*.htm;*.html;*.xml",
                                              L"*.c;*.cc;*.cpp;*.h;*.hpp;*.hrh;*.inl"};

// Leading decimal digits; 0 when there are none.
size_t LeadingCount(const std::wstring& text)
{
    size_t n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        n = std::min<size_t>(n * 10 + static_cast<size_t>(c - L'0'), 1000000);
    }
    return n;
}

std::wstring ItemKey(size_t i) { return FormatText(L"Item%02d", static_cast<int>(i)); }

// What saves that could not take the settings file's lock added to each history, oldest first:
// those saves keep their merge out of the store (a flush would write it over what other running
// Vemos saved meanwhile), and the next save under the lock puts these entries on top of what the
// disk holds then. Process-wide, so entries of a frame that closed meanwhile stay; guarded by
// PendingLock, for every settings file by its path.
struct PendingHistories {
    std::wstring iniPath;
    std::vector<std::wstring> added[QV_HISTORY_KIND_COUNT];
    // The current text of each history at the last of those saves, when one was read.
    bool hasCurrent[QV_HISTORY_KIND_COUNT] = {};
    std::wstring current[QV_HISTORY_KIND_COUNT];
};
std::mutex& PendingLock()
{
    static std::mutex lock;
    return lock;
}
std::map<std::wstring, PendingHistories>& AllPending()
{
    static std::map<std::wstring, PendingHistories> pending;
    return pending;
}
std::wstring PendingKey(std::wstring path)
{
    if (!path.empty())
        CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

}  // namespace

CQVHistoryData::CQVHistoryData(std::wstring iniPath) : m_iniPath(std::move(iniPath))
{
    if (m_iniPath.empty())
        m_iniPath = GetSettingsIniPath();
}

CQVHistoryData::~CQVHistoryData() = default;

const wchar_t* CQVHistoryData::SectionName(int kind) { return ValidKind(kind) ? kHistorySections[kind] : L""; }

int CQVHistoryData::SaveBit(int kind) { return ValidKind(kind) ? kHistorySaveBits[kind] : 0; }

std::vector<std::wstring> CQVHistoryData::ReadItems(int kind, bool fromDisk) const
{
    std::vector<std::wstring> items;
    QV_PROFILE_SECTION section;
    const CQVProfile::DiskSection disk =
        fromDisk ? CQVProfile::ReadDiskSection(kHistorySections[kind], m_iniPath.c_str(), section)
                 : CQVProfile::DiskSection::unreadable;
    if (disk == CQVProfile::DiskSection::missing)
        return items;
    if (disk == CQVProfile::DiskSection::unreadable &&
        !CQVProfile::GetInstance()->GetSection(kHistorySections[kind], m_iniPath.c_str(), section))
        return items;
    const auto count = section.keys.find(L"Count");
    if (count == section.keys.end())
        return items;
    // A damaged count cannot make the history longer than it may grow, and the entries end
    // at the first missing key.
    const size_t n = std::min(LeadingCount(count->second), kMaxItems);
    for (size_t i = 0; i < n; ++i) {
        const auto item = section.keys.find(ItemKey(i));
        if (item == section.keys.end())
            break;
        items.push_back(item->second);
    }
    return items;
}

void CQVHistoryData::Load(int kind)
{
    if (!ValidKind(kind) || m_kinds[kind].loaded)
        return;
    Kind& k = m_kinds[kind];
    for (std::wstring& item : ReadItems(kind))
        k.items.push_back(std::move(item));
    k.fileHadItems = !k.items.empty();
    if (kind == QV_HISTORY_FILEEXT && k.items.empty())
        k.items.assign(std::begin(kDefaultFileFilters), std::end(kDefaultFileFilters));
    if (!CQVProfile::GetInstance()->GetString(kHistorySections[kind], L"Current", m_iniPath.c_str(), k.current))
        k.current.clear();
    k.loaded = true;
}

namespace {

// Folders are compared as the file system compares names: "C:\\Foo" and "c:\\foo" are one
// folder. Search and replacement texts and file filters keep their letter case apart.
bool IsFolderKind(int kind)
{
    return kind == QV_HISTORY_FOLDER || kind == QV_HISTORY_TAGS || kind == QV_HISTORY_GREPCLOSE;
}

bool SameEntry(int kind, const std::wstring& a, const std::wstring& b)
{
    if (!IsFolderKind(kind) || a.size() != b.size())
        return a == b;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Puts the text first in items, as a history takes a new entry; an entry equal to it goes, so
// the newest spelling of a folder stays.
void PutFirst(int kind, std::vector<std::wstring>& items, const std::wstring& text)
{
    if (!items.empty() && items.front() == text)
        return;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const std::wstring& item) { return SameEntry(kind, item, text); }),
                items.end());
    items.insert(items.begin(), text);
    if (items.size() > CQVHistoryData::kMaxItems)
        items.resize(CQVHistoryData::kMaxItems);
}

}  // namespace

void CQVHistoryData::AddItem(int kind, const std::wstring& text)
{
    if (!ValidKind(kind))
        return;
    Load(kind);
    Kind& k = m_kinds[kind];
    PutFirst(kind, k.items, text);
    // Only the newest matter: older ones would fall off the end of the list anyway.
    k.added.erase(std::remove_if(k.added.begin(), k.added.end(),
                                 [&](const std::wstring& item) { return SameEntry(kind, item, text); }),
                  k.added.end());
    k.added.push_back(text);
    if (k.added.size() > kMaxItems)
        k.added.erase(k.added.begin());
}

void CQVHistoryData::SetCurrent(int kind, const std::wstring& text)
{
    if (!ValidKind(kind))
        return;
    Load(kind);
    m_kinds[kind].current = text;
}

void CQVHistoryData::Clear(int kind)
{
    if (!ValidKind(kind))
        return;
    Kind& k = m_kinds[kind];
    k.loaded = true;
    k.cleared = true;
    k.items.clear();
    k.added.clear();
    k.current.clear();
    if (kind == QV_HISTORY_FILEEXT)
        k.items.push_back(L"*.*");
}

void CQVHistoryData::Save() { Save(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag)); }

void CQVHistoryData::Save(int historyFlag)
{
    // Other running Vemos keep the same histories: under the file's lock each history on disk
    // is read again, merged and the file written at once. Without the lock the merge with this
    // process's copy is shown but not stored; its new entries wait for the next save under it.
    CQVSharedFileLock fileLock(m_iniPath, CQVProfile::kFileLockWaitMs);
    std::lock_guard<std::mutex> pendingGuard(PendingLock());
    PendingHistories& pending = AllPending()[PendingKey(m_iniPath)];
    pending.iniPath = m_iniPath;
    const bool held = fileLock.Held();
    // Changes of this process that have not reached the disk yet are written first, so that the
    // disk holds them and whatever other processes wrote.
    const bool fromDisk = held && CQVProfile::GetInstance()->SaveFile(m_iniPath.c_str());
    bool wrote = false;
    for (int kind = 0; kind < QV_HISTORY_KIND_COUNT; ++kind) {
        Kind& k = m_kinds[kind];
        if (!k.loaded || (SaveBit(kind) && !(historyFlag & SaveBit(kind))))
            continue;
        // Another frame that closed first wrote its entries, newer than what this frame read:
        // this frame's own new entries go on top of them, so that the frame closing last does
        // not wipe out what the other one gathered. A file that held nothing when the kind was
        // read and holds nothing now leaves this frame's list as it is (the default filters).
        std::vector<std::wstring>& waiting = pending.added[kind];
        if (!k.cleared) {
            std::vector<std::wstring> merged = ReadItems(kind, fromDisk);
            if (!merged.empty() || k.fileHadItems || !waiting.empty()) {
                for (const std::wstring& text : waiting)
                    PutFirst(kind, merged, text);
                for (const std::wstring& text : k.added)
                    PutFirst(kind, merged, text);
                k.items = std::move(merged);
            }
            if (!held) {
                for (const std::wstring& text : k.added) {
                    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                                 [&](const std::wstring& item) { return SameEntry(kind, item, text); }),
                                  waiting.end());
                    waiting.push_back(text);
                }
                if (waiting.size() > kMaxItems)
                    waiting.erase(waiting.begin(), waiting.end() - kMaxItems);
            }
            k.added.clear();
        }
        // A history the user cleared gets nothing back that was added before the clear.
        if (held || k.cleared)
            waiting.clear();
        pending.hasCurrent[kind] = !held;
        pending.current[kind] = held ? std::wstring() : k.current;
        if (held || k.cleared || m_storeWithoutLock) {
            SaveHistory(kind, true, historyFlag);
            wrote = true;
        }
    }
    // A failed write stays in the store for the next flush, which tells the user.
    if (wrote && held)
        CQVProfile::GetInstance()->SaveFile(m_iniPath.c_str());
}

void CQVHistoryData::SavePendingChanges()
{
    struct Waiting {
        std::wstring iniPath;
        std::vector<std::pair<int, std::optional<std::wstring>>> kinds;  // with the current text, if kept
    };
    std::vector<Waiting> files;
    {
        std::lock_guard<std::mutex> guard(PendingLock());
        for (const auto& [key, pending] : AllPending()) {
            Waiting waiting{pending.iniPath, {}};
            for (int kind = 0; kind < QV_HISTORY_KIND_COUNT; ++kind) {
                if (pending.hasCurrent[kind])
                    waiting.kinds.emplace_back(kind, pending.current[kind]);
                else if (!pending.added[kind].empty())
                    waiting.kinds.emplace_back(kind, std::nullopt);
            }
            if (!waiting.kinds.empty())
                files.push_back(std::move(waiting));
        }
    }
    for (const Waiting& waiting : files) {
        CQVHistoryData histories(waiting.iniPath);
        histories.m_storeWithoutLock = true;
        for (const auto& [kind, current] : waiting.kinds) {
            histories.Load(kind);
            if (current)
                histories.SetCurrent(kind, *current);
        }
        histories.Save();
    }
}

void CQVHistoryData::SaveHistory(int kind, bool force)
{
    SaveHistory(kind, force, CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag));
}

void CQVHistoryData::SaveHistory(int kind, bool force, int historyFlag)
{
    if (!ValidKind(kind) || !m_kinds[kind].loaded)
        return;
    if (!force && SaveBit(kind) && !(historyFlag & SaveBit(kind)))
        return;
    const Kind& k = m_kinds[kind];
    CQVProfile* profile = CQVProfile::GetInstance();
    const wchar_t* section = kHistorySections[kind];
    profile->DeleteSection(section, m_iniPath.c_str());
    if (!k.items.empty()) {
        profile->WriteInt(section, L"Count", static_cast<int>(k.items.size()), m_iniPath.c_str());
        for (size_t i = 0; i < k.items.size(); ++i)
            profile->WriteString(section, ItemKey(i).c_str(), k.items[i].c_str(), m_iniPath.c_str());
    }
    if (!k.current.empty())
        profile->WriteString(section, L"Current", k.current.c_str(), m_iniPath.c_str());
}

const std::vector<std::wstring>& CQVHistoryData::Items(int kind) const
{
    static const std::vector<std::wstring> none;
    return ValidKind(kind) ? m_kinds[kind].items : none;
}

const std::wstring& CQVHistoryData::Current(int kind) const
{
    static const std::wstring none;
    return ValidKind(kind) ? m_kinds[kind].current : none;
}

bool CQVHistoryData::IsLoaded(int kind) const { return ValidKind(kind) && m_kinds[kind].loaded; }
