// CQVFileLastData: the per-file caret and view positions, their order of use, pruning and the
// ini form.
#include "document/CQVFileLastData.h"
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <string_view>
#include <utility>
#include "base/CustomFileIO.h"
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

// Past the end of the process's main routine whatever this store still holds is written here
// (a failed write is told by the save itself, or the positions would be lost without a word).
void SaveFileLastDataAtExit()
{
    CQVFileLastData::DestroyInstance();
}

const CQVSingletonRegistrar g_fileLastDataRegistrar(QV_SINGLETON_FILE_LAST_DATA, &CQVFileLastData::DestroyInstance, &SaveFileLastDataAtExit);

std::wstring Key(size_t index, const wchar_t* name)
{
    return FormatText(L"Item%02zu.%ls", index, name);
}

int32_t ReadInt(const QV_PROFILE_SECTION& section, const std::wstring& key)
{
    auto it = section.keys.find(key);
    return it == section.keys.end() ? 0 : ParseIniInt(it->second.c_str());
}

// A local time as 100-ns units; 0 for a time before 1900 or one that is no valid date.
int64_t TimeValue(const SYSTEMTIME& time)
{
    FILETIME ft;
    if (time.wYear < 1900 || !SystemTimeToFileTime(&time, &ft))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The entries of the file's section, read from the disk (not from the settings cache). False
// when the file exists but cannot be read.
bool ReadEntries(const std::wstring& iniPath, std::vector<QV_FILE_LAST_DATA>& entries)
{
    entries.clear();
    QV_PROFILE_SECTION section;
    switch (CQVProfile::ReadDiskSection(kSection, iniPath.c_str(), section)) {
    case CQVProfile::DiskSection::unreadable:
        return false;
    case CQVProfile::DiskSection::missing:
        return true;
    case CQVProfile::DiskSection::found:
        break;
    }
    const int32_t count = std::clamp(ReadInt(section, L"Count"), 0, CQVFileLastData::kMaxLoadCount);
    entries.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        QV_FILE_LAST_DATA e;
        if (auto it = section.keys.find(Key(i, L"Path")); it != section.keys.end())
            e.path = std::move(it->second);
        e.docY = ReadInt(section, Key(i, L"DocY"));
        e.docX = ReadInt(section, Key(i, L"DocX"));
        e.viewY = ReadInt(section, Key(i, L"ViewY"));
        e.viewLine = ReadInt(section, Key(i, L"ViewLine"));
        if (auto it = section.keys.find(Key(i, L"AccessTime")); it != section.keys.end()) {
            // Hex pairs, each read like a two-digit number up to its first non-hex character;
            // bytes past the value stay 0.
            auto* out = reinterpret_cast<unsigned char*>(&e.accessTime);
            const std::wstring& value = it->second;
            for (size_t b = 0; b < sizeof e.accessTime && b * 2 + 1 < value.size(); ++b) {
                const int hi = HexDigitValue(value[b * 2]);
                const int lo = HexDigitValue(value[b * 2 + 1]);
                out[b] = static_cast<unsigned char>(hi < 0 ? 0 : lo < 0 ? hi : hi * 16 + lo);
            }
        }
        entries.push_back(std::move(e));
    }
    return true;
}

void AppendUtf8(std::string& out, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            c = L' ';  // a break would end the line early when the file is read back
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // half a pair, as the system's conversion writes it
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

void AppendNumber(std::string& out, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The lines of one entry without the "ItemNN." that begins each: kept beside the entry, they
// are what a save copies, whatever number the entry has then. In the order the settings store
// sorts the keys of an entry; byte blocks as hexadecimal pairs, paths in UTF-8.
std::string EntryLines(const QV_FILE_LAST_DATA& e)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(120 + e.path.size() * 3);
    out += "AccessTime=";
    const auto* time = reinterpret_cast<const unsigned char*>(&e.accessTime);
    for (size_t b = 0; b < sizeof e.accessTime; ++b) {
        out += hex[time[b] >> 4];
        out += hex[time[b] & 15];
    }
    out += "\r\nDocX=";
    AppendNumber(out, e.docX);
    out += "\r\nDocY=";
    AppendNumber(out, e.docY);
    out += "\r\nPath=";
    AppendUtf8(out, e.path);
    out += "\r\nViewLine=";
    AppendNumber(out, e.viewLine);
    out += "\r\nViewY=";
    AppendNumber(out, e.viewY);
    out += "\r\n";
    return out;
}

// The text of the file: the entries' lines in order, each with its "Item%02d." in front. Plain
// ASCII is written as it is; any other path makes it UTF-8 with a byte-order mark, which every
// reader of the settings files takes. A save costs one copy of the lines, nothing is laid out.
void FormatEntries(const std::vector<QV_FILE_LAST_DATA>& entries, const std::vector<std::string>& lines, std::string& out)
{
    bool ascii = true;
    size_t bytes = 64;
    for (size_t i = 0; i < entries.size(); ++i) {
        for (wchar_t c : entries[i].path)
            ascii = ascii && c < 0x80;
        bytes += lines[i].size() + 6 * 12;
    }
    out.clear();
    out.reserve(bytes);
    if (!ascii)
        out += "\xEF\xBB\xBF";
    out += "[FileLastData]\r\nCount=";
    AppendNumber(out, static_cast<long long>(entries.size()));
    out += "\r\n";
    char prefix[32] = "Item";
    for (size_t i = 0; i < entries.size(); ++i) {
        char* end = prefix + 4;
        if (i < 10)
            *end++ = '0';
        end = std::to_chars(end, prefix + sizeof prefix - 1, i).ptr;
        *end++ = '.';
        const std::string_view item(prefix, static_cast<size_t>(end - prefix));
        const std::string& text = lines[i];
        for (size_t at = 0; at < text.size();) {
            const size_t next = text.find('\n', at) + 1;
            out += item;
            out.append(text, at, next - at);
            at = next;
        }
    }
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

void CQVFileLastData::SaveInstance(bool onlyIfFileFree)
{
    // The pointer stays valid while saving: only the end of the main routine deletes the
    // store, after every UI thread has ended.
    CQVFileLastData* store;
    {
        std::lock_guard<std::mutex> guard(g_fileLastDataLock);
        store = g_pFileLastData;
    }
    if (store) {
        if (onlyIfFileFree)
            store->SaveIfFileFree();
        else
            store->Save();
    }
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
    // The store reads and writes its file itself from now on: whatever the settings cache holds
    // of it goes to the disk first and leaves the cache, so no later flush writes an old copy.
    CQVProfile::GetInstance()->CloseFile(m_iniPath.c_str());
    std::vector<QV_FILE_LAST_DATA> entries;
    const QV_FILE_STAMP before = QV_FILE_STAMP::Of(m_iniPath);
    const bool read = ReadEntries(m_iniPath, entries);
    const QV_FILE_STAMP after = QV_FILE_STAMP::Of(m_iniPath);
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const QV_FILE_LAST_DATA& e : entries)
        lines.push_back(EntryLines(e));
    CSingleLock lock(&m_lock);
    m_entries = std::move(entries);
    m_lines = std::move(lines);
    m_changed = false;
    m_touched.clear();
    // Written by another process while it was read: the next save reads it again.
    m_stamp = read && before == after ? before : QV_FILE_STAMP();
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
    if (at < m_entries.size()) {
        m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(at));
        m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(at));
    }
    QV_FILE_LAST_DATA e;
    e.path = path;
    e.docY = docY;
    e.docX = docX;
    e.viewY = viewY;
    e.viewLine = viewLine;
    GetLocalTime(&e.accessTime);
    e.accessTime.wMilliseconds = 0;
    m_lines.insert(m_lines.begin(), EntryLines(e));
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
    m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(at));
    GetLocalTime(&e.accessTime);
    e.accessTime.wMilliseconds = 0;
    m_touched.insert(FoldedPath(e.path));
    m_lines.insert(m_lines.begin(), EntryLines(e));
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

void CQVFileLastData::MergeWithDisk(std::vector<QV_FILE_LAST_DATA>&& disk)
{
    // This store's changes first: of entries used in the same second they stay ahead. Of two
    // entries for one path, the one used last stays; an entry this store did not change is the
    // file's (another Vemo may have pruned it, or moved it on).
    std::vector<QV_FILE_LAST_DATA> entries;
    entries.reserve(m_touched.size() + disk.size());
    for (QV_FILE_LAST_DATA& e : m_entries) {
        if (m_touched.count(FoldedPath(e.path)))
            entries.push_back(std::move(e));
    }
    std::unordered_map<std::wstring, size_t> at;
    at.reserve(entries.size() + disk.size());
    for (size_t i = 0; i < entries.size(); ++i)
        at.emplace(FoldedPath(entries[i].path), i);
    for (QV_FILE_LAST_DATA& theirs : disk) {
        const auto [it, added] = at.emplace(FoldedPath(theirs.path), entries.size());
        if (added)
            entries.push_back(std::move(theirs));
        else if (TimeValue(theirs.accessTime) > TimeValue(entries[it->second].accessTime))
            entries[it->second] = std::move(theirs);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const QV_FILE_LAST_DATA& a, const QV_FILE_LAST_DATA& b) {
        return TimeValue(a.accessTime) > TimeValue(b.accessTime);
    });
    m_entries = std::move(entries);
    m_lines.clear();
    m_lines.reserve(m_entries.size());
    for (const QV_FILE_LAST_DATA& e : m_entries)
        m_lines.push_back(EntryLines(e));
}

bool CQVFileLastData::SaveUnderFileLock()
{
    // Another Vemo wrote the file since this store read or wrote it: its entries are read and
    // merged. Otherwise the file holds what this store held before its changes.
    std::vector<QV_FILE_LAST_DATA> disk;
    const QV_FILE_STAMP now = QV_FILE_STAMP::Of(m_iniPath);
    bool reread;
    {
        CSingleLock lock(&m_lock);
        reread = !(now == m_stamp);
    }
    // A file that exists but cannot be read is never replaced: what it holds would be lost.
    if (reread && !ReadEntries(m_iniPath, disk))
        return false;
    std::string& text = m_text;
    uint64_t version;
    {
        CSingleLock lock(&m_lock);
        if (reread) {
            MergeWithDisk(std::move(disk));
            m_stamp = now;
        }
        SYSTEMTIME clock;
        GetLocalTime(&clock);
        Prune(m_entries, clock);
        m_lines.resize(m_entries.size());
        FormatEntries(m_entries, m_lines, text);
        version = m_version;
    }
    if (!ReplaceFileContents(m_iniPath, text.data(), text.size()))
        return false;
    const QV_FILE_STAMP written = QV_FILE_STAMP::Of(m_iniPath);
    CSingleLock lock(&m_lock);
    m_stamp = written;
    if (m_version == version) {
        m_changed = false;
        m_touched.clear();
    }
    return true;
}

bool CQVFileLastData::Save()
{
    return SaveWaiting(CQVProfile::kFileLockWaitMs);
}

bool CQVFileLastData::SaveIfFileFree()
{
    return SaveWaiting(0);
}

bool CQVFileLastData::SaveWaiting(DWORD lockWaitMs)
{
    {
        CSingleLock lock(&m_lock);
        if (!m_changed)
            return true;
    }
    // Other running Vemos record positions in the same file: what they wrote is kept beside
    // this store's changes, under the file's lock.
    bool saved = false;
    {
        CQVSharedFileLock fileLock(m_iniPath, lockWaitMs);
        if (!fileLock.Held() && lockWaitMs == 0)
            return false;  // kept for a later save; nothing to tell
        saved = fileLock.Held() && SaveUnderFileLock();
    }
    // Told outside every lock: a message box runs a message loop.
    if (!saved)
        CQVProfile::GetInstance()->ReportWriteFailure(m_iniPath);
    else
        CQVProfile::GetInstance()->NoteWriteSucceeded(m_iniPath);
    return saved;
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
