// The tag file model: reading a tag file, the lines of one source file, and the cache.
#include "search/CQVTags.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include "base/Folders.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "text/CQVTextFileLines.h"

CQVTagsItem::CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength)
{
    // A length of 0 means "up to the terminator" to CQVString: an empty run stays empty.
    if (folder && folderLength > 0)
        m_folder.Assign(folder, folderLength);
    if (line && lineLength > 0)
        m_line.Assign(line, lineLength);
}

CQVString CQVTagsItem::GetField(int32_t index) const
{
    const wchar_t* p = m_line.GetString();
    const wchar_t* end = p + m_line.GetLength();
    for (int32_t k = 0; k < index; ++k) {
        while (p < end && *p != L'\t')
            ++p;
        if (p == end)
            return CQVString();
        ++p;
    }
    const wchar_t* q = p;
    while (q < end && *q != L'\t')
        ++q;
    CQVString field;
    if (q > p)
        field.Assign(p, static_cast<int32_t>(q - p));
    return field;
}

std::wstring CQVTagsItem::GetFilePath() const
{
    const CQVString file = GetField(1);
    std::wstring path(m_folder.GetString(), static_cast<size_t>(m_folder.GetLength()));
    path += L'\\';
    path.append(file.GetString(), static_cast<size_t>(file.GetLength()));
    return path;
}

int32_t CQVTagsItem::GetLineNumber() const
{
    const CQVString address = GetField(2);
    const wchar_t* p = address.GetString();
    int64_t number = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
        number = std::min<int64_t>(number * 10 + (*p - L'0'), INT32_MAX);
    return static_cast<int32_t>(number);
}

// ---- CQVTags -----------------------------------------------------------------------------------

bool CQVTags::Load(const std::wstring& folder, uint64_t maxBytes)
{
    m_items.clear();
    m_folder = folder;
    m_path = folder + L"\\tags";
    // The time first: a file rewritten while it is read is read again on the next request.
    SYSTEMTIME time{};
    if (!GetFileWriteTime(m_path, time, nullptr))
        return false;
    CQVTextFileLines reader;
    if (!reader.Open(m_path, maxBytes))
        return false;
    const int32_t folderLength = static_cast<int32_t>(std::min<size_t>(folder.size(), INT32_MAX));
    std::wstring line;
    while (reader.Next(line)) {
        if (line.empty() || line[0] == L'!')
            continue;
        m_items.emplace_back(new CQVTagsItem(folder.c_str(), folderLength, line.c_str(),
                                             static_cast<int32_t>(line.size())));
    }
    m_writeTime = time;
    return true;
}

int32_t CQVTags::GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) const
{
    // Compared piece by piece, without building each item's path: the folder and a backslash,
    // then the item's file field.
    const size_t folderLength = m_folder.size();
    if (path.size() > folderLength && path[folderLength] == L'\\' &&
        CompareStringOrdinal(path.c_str(), static_cast<int>(folderLength), m_folder.c_str(),
                             static_cast<int>(folderLength), TRUE) == CSTR_EQUAL) {
        const wchar_t* name = path.c_str() + folderLength + 1;
        const int nameLength = static_cast<int>(path.size() - folderLength - 1);
        for (const auto& item : m_items) {
            const CQVString file = item->GetField(1);
            if (CompareStringOrdinal(name, nameLength, file.GetString(), file.GetLength(), TRUE) == CSTR_EQUAL)
                lines.push_back(item->GetLineNumber());
        }
    }
    std::sort(lines.begin(), lines.end());
    return static_cast<int32_t>(lines.size());
}

// ---- CQVTagsManager ----------------------------------------------------------------------------

namespace {

// Atomic, not locked: the exit hook may run after the program's other statics are gone.
std::atomic<CQVTagsManager*> g_tagsManager{nullptr};
const CQVSingletonRegistrar g_tagsManagerRegistrar(QV_SINGLETON_TAGS_MANAGER, &CQVTagsManager::DestroyInstance);

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

CQVTagsManager* CQVTagsManager::GetInstance()
{
    CQVTagsManager* manager = g_tagsManager.load();
    if (manager)
        return manager;
    // Two threads asking first may both make one: the one that comes second throws its own away.
    CQVTagsManager* made = new CQVTagsManager;
    if (g_tagsManager.compare_exchange_strong(manager, made))
        return made;
    delete made;
    return manager;
}

void CQVTagsManager::DestroyInstance()
{
    delete g_tagsManager.exchange(nullptr);
}

std::shared_ptr<const CQVTags> CQVTagsManager::GetTags(const std::wstring& path)
{
    std::wstring current = path;
    for (;;) {
        const std::wstring parent = GetParentFolder(current);
        // The drive (or the share) was the last folder.
        if (parent == current || parent.empty() || parent == L"\\")
            return nullptr;
        current = parent;
        const std::wstring key = LowerFileNameCase(current);
        std::shared_ptr<const CQVTags> cached;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto it = m_cache.find(key);
            if (it != m_cache.end())
                cached = it->second;
        }
        if (cached) {
            SYSTEMTIME time{};
            if (GetFileWriteTime(cached->GetFilePath(), time, nullptr) && SameTime(time, cached->GetWriteTime()))
                return cached;
        }
        // Read outside the lock: other folders' requests need not wait for this file.
        auto tags = std::make_shared<CQVTags>();
        const bool loaded = tags->Load(current);
        std::lock_guard<std::mutex> guard(m_lock);
        if (loaded) {
            m_cache[key] = tags;
            return tags;
        }
        m_cache.erase(key);
    }
}

bool CQVTagsManager::GetFileLines(const std::wstring& path, std::vector<int32_t>& lines)
{
    const std::shared_ptr<const CQVTags> tags = GetTags(path);
    if (!tags)
        return false;
    tags->GetFileLines(path, lines);
    return true;
}
