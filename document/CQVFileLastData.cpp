// CQVFileLastData: the per-file caret and view positions, their order of use, pruning and the
// ini form.
#include "document/CQVFileLastData.h"
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "document/IQVDocumentHost.h"
#include "platform/WideFormat.h"
#include "settings/CQVSharedFileLock.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

namespace {

const wchar_t kSection[] = L"FileLastData";

// A path as entries compare it: the letters A-Z in either case are one.
std::wstring FoldedPath(std::wstring path)
{
    for (wchar_t& c : path) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return path;
}

std::mutex g_fileLastDataLock;  // guards the pointer, not the store
CQVFileLastData* g_pFileLastData = nullptr;

// Past the end of the process's main routine the ini store may already have written its files:
// whatever this store still holds is written to disk here itself.
void SaveFileLastDataAtExit()
{
    std::wstring path;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(g_fileLastDataLock);
        if (g_pFileLastData) {
            path = g_pFileLastData->GetIniPath();
            changed = g_pFileLastData->IsChanged();
        }
    }
    CQVFileLastData::DestroyInstance();
    // The last write of the file: a failure (a write refused, or another Vemo holding the file
    // too long) is told, or the positions would be lost without a word.
    if (changed && !CQVProfile::GetInstance()->SaveFile(path.c_str()))
        CQVProfile::GetInstance()->ReportWriteFailure(path);
}

const CQVSingletonRegistrar g_fileLastDataRegistrar(QV_SINGLETON_FILE_LAST_DATA, &CQVFileLastData::DestroyInstance, &SaveFileLastDataAtExit);

std::wstring Key(size_t index, const wchar_t* name)
{
    return FormatText(L"Item%02zu.%ls", index, name);
}

int32_t ReadInt(CQVProfile* profile, const std::wstring& key, const std::wstring& path)
{
    std::wstring value;
    if (!profile->GetString(kSection, key.c_str(), path.c_str(), value))
        return 0;
    return ParseIniInt(value.c_str());
}

// A local time as 100-ns units; 0 for a time before 1900 or one that is no valid date.
int64_t TimeValue(const SYSTEMTIME& time)
{
    FILETIME ft;
    if (time.wYear < 1900 || !SystemTimeToFileTime(&time, &ft))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace

CQVFileLastData* CQVFileLastData::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_fileLastDataLock);
    if (!g_pFileLastData) {
        g_pFileLastData = new CQVFileLastData(GetDocumentHost()->GetSettingsFolder() + L"FileLastData.ini");
        g_pFileLastData->Load();
    }
    return g_pFileLastData;
}

void CQVFileLastData::DestroyInstance()
{
    CQVFileLastData* store;
    {
        std::lock_guard<std::mutex> guard(g_fileLastDataLock);
        store = std::exchange(g_pFileLastData, nullptr);
    }
    if (store) {
        store->Save();
        delete store;
    }
}

void CQVFileLastData::SaveInstance()
{
    // The pointer stays valid while saving: only the end of the main routine deletes the
    // store, after every UI thread has ended.
    CQVFileLastData* store;
    {
        std::lock_guard<std::mutex> guard(g_fileLastDataLock);
        store = g_pFileLastData;
    }
    if (store)
        store->Save();
}

CQVFileLastData::CQVFileLastData(const std::wstring& iniPath) : m_iniPath(iniPath)
{
    InitializeCriticalSection(&m_lock);
}

CQVFileLastData::~CQVFileLastData()
{
    DeleteCriticalSection(&m_lock);
}

void CQVFileLastData::Load()
{
    CQVProfile* profile = CQVProfile::GetInstance();
    std::vector<QV_FILE_LAST_DATA> entries;
    int32_t count = 0;
    std::wstring value;
    if (profile->GetString(kSection, L"Count", m_iniPath.c_str(), value))
        count = std::clamp(ParseIniInt(value.c_str()), 0, kMaxLoadCount);
    entries.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        QV_FILE_LAST_DATA e;
        profile->GetString(kSection, Key(i, L"Path").c_str(), m_iniPath.c_str(), e.path);
        e.docY = ReadInt(profile, Key(i, L"DocY"), m_iniPath);
        e.docX = ReadInt(profile, Key(i, L"DocX"), m_iniPath);
        e.viewY = ReadInt(profile, Key(i, L"ViewY"), m_iniPath);
        e.viewLine = ReadInt(profile, Key(i, L"ViewLine"), m_iniPath);
        profile->GetBinary(kSection, Key(i, L"AccessTime").c_str(), &e.accessTime, sizeof(e.accessTime),
                           m_iniPath.c_str());
        entries.push_back(std::move(e));
    }
    CSingleLock lock(&m_lock);
    m_entries = std::move(entries);
    m_changed = false;
    m_touched.clear();
}

size_t CQVFileLastData::IndexOf(const std::wstring& path) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (EqualsAsciiNoCase(m_entries[i].path, path))
            return i;
    return m_entries.size();
}

void CQVFileLastData::Update(const std::wstring& path, int32_t docY, int32_t docX, int32_t viewY, int32_t viewLine)
{
    CSingleLock lock(&m_lock);
    if (!m_entries.empty()) {
        const QV_FILE_LAST_DATA& front = m_entries.front();
        if (EqualsAsciiNoCase(front.path, path) && front.docX == docX && front.docY == docY &&
            front.viewY == viewY && front.viewLine == viewLine)
            return;
    }
    m_changed = true;
    ++m_version;
    m_touched.insert(FoldedPath(path));
    size_t at = IndexOf(path);
    if (at < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(at));
    QV_FILE_LAST_DATA e;
    e.path = path;
    e.docY = docY;
    e.docX = docX;
    e.viewY = viewY;
    e.viewLine = viewLine;
    GetLocalTime(&e.accessTime);
    e.accessTime.wMilliseconds = 0;
    m_entries.insert(m_entries.begin(), std::move(e));
}

void CQVFileLastData::Lookup(const std::wstring& path)
{
    CSingleLock lock(&m_lock);
    size_t at = IndexOf(path);
    if (at >= m_entries.size())
        return;
    // The file is in use again: its time is renewed, or a save would sort it back among the
    // old entries and prune it.
    QV_FILE_LAST_DATA e = std::move(m_entries[at]);
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(at));
    GetLocalTime(&e.accessTime);
    e.accessTime.wMilliseconds = 0;
    m_touched.insert(FoldedPath(e.path));
    m_entries.insert(m_entries.begin(), std::move(e));
    m_changed = true;
    ++m_version;
}

void CQVFileLastData::Prune(std::vector<QV_FILE_LAST_DATA>& entries, const SYSTEMTIME& now)
{
    if (entries.size() <= kKeepCount)
        return;
    const int64_t limit = TimeValue(now) - kKeepSeconds * 10000000;
    while (entries.size() > kKeepCount && TimeValue(entries.back().accessTime) <= limit)
        entries.pop_back();
}

void CQVFileLastData::Save()
{
    // Only the entries this store changed since its last save are merged: what the disk holds
    // is the rest, also what other running Vemos wrote.
    std::vector<QV_FILE_LAST_DATA> mine;
    uint64_t version;
    {
        CSingleLock lock(&m_lock);
        if (!m_changed)
            return;
        for (const QV_FILE_LAST_DATA& e : m_entries) {
            if (m_touched.count(FoldedPath(e.path)))
                mine.push_back(e);
        }
        version = m_version;
    }
    CQVProfile* profile = CQVProfile::GetInstance();
    // Other running Vemos record positions in the same file: under the file's lock, what is on
    // disk now is read again, and their entries are kept beside this store's. Of two entries for
    // one path, the one used last stays.
    bool saved = false;
    {
        CQVSharedFileLock fileLock(m_iniPath, CQVProfile::kFileLockWaitMs);
        if (fileLock.Held()) {
            profile->DiscardFile(m_iniPath.c_str());
            CQVFileLastData disk(m_iniPath);
            disk.Load();
            if (!profile->ReadFailed(m_iniPath.c_str())) {
                // This store's changes first: of entries used in the same second they stay ahead.
                std::vector<QV_FILE_LAST_DATA> entries = std::move(mine);
                std::unordered_map<std::wstring, size_t> at;
                at.reserve(entries.size() + disk.m_entries.size());
                for (size_t i = 0; i < entries.size(); ++i)
                    at.emplace(FoldedPath(entries[i].path), i);
                for (QV_FILE_LAST_DATA& theirs : disk.m_entries) {
                    const auto [it, added] = at.emplace(FoldedPath(theirs.path), entries.size());
                    if (added)
                        entries.push_back(std::move(theirs));
                    else if (TimeValue(theirs.accessTime) > TimeValue(entries[it->second].accessTime))
                        entries[it->second] = std::move(theirs);
                }
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const QV_FILE_LAST_DATA& a, const QV_FILE_LAST_DATA& b) {
                                     return TimeValue(a.accessTime) > TimeValue(b.accessTime);
                                 });
                SYSTEMTIME now;
                GetLocalTime(&now);
                Prune(entries, now);
                // The section is replaced whole: no key of an entry beyond the new count stays.
                profile->DeleteSection(kSection, m_iniPath.c_str());
                profile->WriteInt(kSection, L"Count", static_cast<int>(entries.size()), m_iniPath.c_str());
                for (size_t i = 0; i < entries.size(); ++i) {
                    const QV_FILE_LAST_DATA& e = entries[i];
                    profile->WriteString(kSection, Key(i, L"Path").c_str(), e.path.c_str(), m_iniPath.c_str());
                    profile->WriteInt(kSection, Key(i, L"DocY").c_str(), e.docY, m_iniPath.c_str());
                    profile->WriteInt(kSection, Key(i, L"DocX").c_str(), e.docX, m_iniPath.c_str());
                    profile->WriteInt(kSection, Key(i, L"ViewY").c_str(), e.viewY, m_iniPath.c_str());
                    profile->WriteInt(kSection, Key(i, L"ViewLine").c_str(), e.viewLine, m_iniPath.c_str());
                    profile->WriteBinary(kSection, Key(i, L"AccessTime").c_str(), &e.accessTime,
                                         sizeof(e.accessTime), m_iniPath.c_str());
                }
                saved = profile->SaveFile(m_iniPath.c_str());
                if (!saved)  // no later flush may write it without the lock
                    profile->DiscardFile(m_iniPath.c_str());
            }
        }
    }
    if (!saved) {
        profile->ReportWriteFailure(m_iniPath);
        return;
    }
    CSingleLock lock(&m_lock);
    if (m_version == version) {
        m_changed = false;
        m_touched.clear();
    }
}

std::vector<QV_FILE_LAST_DATA> CQVFileLastData::GetEntries() const
{
    CSingleLock lock(&m_lock);
    return m_entries;
}

bool CQVFileLastData::Find(const std::wstring& path, QV_FILE_LAST_DATA& entry) const
{
    CSingleLock lock(&m_lock);
    size_t at = IndexOf(path);
    if (at >= m_entries.size())
        return false;
    entry = m_entries[at];
    return true;
}

bool CQVFileLastData::IsChanged() const
{
    CSingleLock lock(&m_lock);
    return m_changed;
}
