// The tag file model: reading a tag file, its groups, look-ups by name and scope, the cache and
// the narrowing of candidates.
#include "search/CQVTags.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include "base/Folders.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "settings/CQVKeywordTable.h"
#include "text/CQVTextFileLines.h"

namespace {

// The position of field `index` in a line, and its length; npos when the line lacks it.
size_t TagFieldStart(const std::wstring& line, int index, size_t& length)
{
    size_t start = 0;
    for (int k = 0; k < index; ++k) {
        const size_t tab = line.find(L'\t', start);
        if (tab == std::wstring::npos)
            return std::wstring::npos;
        start = tab + 1;
    }
    const size_t end = line.find(L'\t', start);
    length = (end == std::wstring::npos ? line.size() : end) - start;
    return start;
}

bool TagFieldStartsWith(const CQVString& text, const wchar_t* prefix, int32_t prefixLength)
{
    return text.GetLength() >= prefixLength && std::wcsncmp(text.GetString(), prefix, static_cast<size_t>(prefixLength)) == 0;
}

}  // namespace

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

std::wstring CQVTagsItem::GetRelativePath() const
{
    std::wstring path;
    for (int32_t k = 0; k < m_depth; ++k)
        path += L"..\\";
    const CQVString file = GetField(1);
    path.append(file.GetString(), static_cast<size_t>(file.GetLength()));
    return path;
}

HRESULT CQVTagsItem::GetScope(std::wstring& name) const
{
    const CQVString field = GetField(4);
    int32_t prefix = 0;
    if (field.GetLength() > 6 && TagFieldStartsWith(field, L"class:", 6))
        prefix = 6;
    else if (field.GetLength() > 7 && TagFieldStartsWith(field, L"struct:", 7))
        prefix = 7;
    else
        return E_NOTIMPL;
    const wchar_t* text = field.GetString();
    int32_t from = prefix;
    // The last ':' from the last-but-one character back to the prefix: "A::B" gives B.
    for (int32_t i = field.GetLength() - 2; i >= prefix; --i) {
        if (text[i] == L':') {
            from = i + 1;
            break;
        }
    }
    name.assign(text + from, static_cast<size_t>(field.GetLength() - from));
    return S_OK;
}

bool CQVTagsItem::IsName(const wchar_t* name, int32_t length) const
{
    if (!name || length < 0)
        return false;
    const wchar_t* line = m_line.GetString();
    const int32_t lineLength = m_line.GetLength();
    if (length > lineLength || (length < lineLength && line[length] != L'\t'))
        return false;
    return std::wmemchr(line, L'\t', static_cast<size_t>(length)) == nullptr &&
           std::wmemcmp(line, name, static_cast<size_t>(length)) == 0;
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

const std::vector<const CQVTagsItem*>* QV_TAGS_GROUPS::Get(int32_t selector) const
{
    switch (selector) {
    case QV_TAGS_GROUP_FUNCTION: return &function;
    case QV_TAGS_GROUP_MEMBER: return &member;
    case QV_TAGS_GROUP_OTHER: return &other;
    case QV_TAGS_GROUP_SPARE: return &spare;
    default: return nullptr;
    }
}

void QV_TAGS_GROUPS::Add(const CQVTagsItem* item)
{
    const CQVString kind = item->GetKind();
    const wchar_t first = kind.GetLength() > 0 ? kind.GetString()[0] : L'\0';
    (first == L'f' ? function : first == L'm' ? member : other).push_back(item);
}

bool CQVTags::Load(const std::wstring& folder, uint64_t maxBytes)
{
    m_items.clear();
    m_groups = QV_TAGS_GROUPS();
    m_scopes.clear();
    m_folder = folder;
    m_path = folder + L"\\tags";
    m_tooLarge = false;
    // The time first: a file rewritten while it is read is read again on the next request.
    SYSTEMTIME time{};
    if (!GetFileWriteTime(m_path, time, nullptr))
        return false;
    if (GetFileSizeByPath(m_path) > maxBytes) {
        m_tooLarge = true;
        return false;
    }
    CQVTextFileLines reader;
    if (!reader.Open(m_path, maxBytes))
        return false;
    const int32_t folderLength = static_cast<int32_t>(std::min<size_t>(folder.size(), INT32_MAX));
    std::wstring line;
    while (reader.Next(line)) {
        if (line.empty() || line[0] == L'!')
            continue;
        // A ctags built for another system separates folders with '/': the file field is a
        // Windows path here.
        size_t fileLength = 0;
        const size_t file = TagFieldStart(line, 1, fileLength);
        if (file != std::wstring::npos) {
            std::replace(line.begin() + static_cast<std::ptrdiff_t>(file),
                         line.begin() + static_cast<std::ptrdiff_t>(file + fileLength), L'/', L'\\');
            // Names given to ctags as ".\name" are the folder's own files.
            size_t dots = 0;
            while (fileLength - dots > 2 && line.compare(file + dots, 2, L".\\") == 0)
                dots += 2;
            line.erase(file, dots);
        }
        m_items.emplace_back(new CQVTagsItem(folder.c_str(), folderLength, line.c_str(),
                                             static_cast<int32_t>(line.size())));
        const CQVTagsItem* item = m_items.back().get();
        m_groups.Add(item);
        std::wstring scope;
        if (item->GetScope(scope) == S_OK)
            m_scopes[scope].Add(item);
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

bool CQVTags::FindByName(const wchar_t* name, int32_t length, GapBuffer<CQVTagsItem*>& list, int32_t depth) const
{
    for (const auto& item : m_items) {
        if (!item->IsName(name, length))
            continue;
        auto* copy = new CQVTagsItem(*item);
        copy->SetDepth(depth);
        list.Append(copy);
    }
    return list.GetSize() > 0;
}

bool CQVTags::CollectScopeWords(const std::wstring& scope, int32_t group, CQVKeywordTable& table) const
{
    if (scope.empty())
        return false;
    const auto found = m_scopes.find(scope);
    if (found == m_scopes.end())
        return false;
    const std::vector<const CQVTagsItem*>* items = found->second.Get(group);
    if (items) {
        for (const CQVTagsItem* item : *items) {
            const CQVString name = item->GetField(0);
            if (name.GetLength() > 0)
                table.Add(name.GetString(), name.GetLength());
        }
    }
    return table.GetCount() > 0;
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

std::shared_ptr<const CQVTags> CQVTagsManager::GetTags(const std::wstring& path, std::wstring* tooLarge)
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
        // The nearest tag file is this one: a file further up would give other projects' tags.
        if (tags->IsTooLarge()) {
            if (tooLarge)
                *tooLarge = tags->GetFilePath();
            return nullptr;
        }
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

int32_t CQVTagsManager::FindTag(const std::wstring& path, const wchar_t* name, GapBuffer<CQVTagsItem*>& list,
                                std::wstring* tooLarge)
{
    std::wstring large;
    const std::shared_ptr<const CQVTags> tags = GetTags(path, &large);
    if (!large.empty()) {
        if (tooLarge)
            *tooLarge = large;
        return 2;
    }
    if (!tags)
        return 1;
    // Levels from the path up to the tag file's folder; the document's own name is one.
    const std::wstring limit = GetParentFolder(tags->GetFolder());
    std::wstring begin = path;
    std::wstring end = GetParentFolder(path);
    int32_t depth = 0;
    for (;;) {
        if (begin == end)
            break;
        begin = end;
        if (CompareStringOrdinal(begin.c_str(), static_cast<int>(begin.size()), limit.c_str(),
                                 static_cast<int>(limit.size()), TRUE) == CSTR_EQUAL)
            break;
        ++depth;
        end = GetParentFolder(begin);
    }
    if (name)
        tags->FindByName(name, static_cast<int32_t>(std::wcslen(name)), list, depth);
    return 0;
}

bool CQVTagsManager::CollectWords(const std::wstring& path, const std::wstring& scope, int32_t group,
                                  CQVKeywordTable& table)
{
    if (group == 0)
        return false;
    const std::shared_ptr<const CQVTags> tags = GetTags(path);
    return tags && tags->CollectScopeWords(scope, group, table);
}

// ---- Narrowing ---------------------------------------------------------------------------------

namespace {

bool TagKindIs(const CQVTagsItem* item, const wchar_t* kind)
{
    const CQVString have = item->GetKind();
    const int length = kind ? static_cast<int>(std::wcslen(kind)) : 0;
    return CompareStringOrdinal(have.GetString(), have.GetLength(), kind ? kind : L"", length, TRUE) == CSTR_EQUAL;
}

// 1: field 4 holds "class:" and the class from index 6 on; 0: it holds "class:" without it;
// -1: no "class:".
int TagClassMatch(const CQVTagsItem* item, const wchar_t* className)
{
    const CQVString extension = item->GetExtension();
    const std::wstring text(extension.GetString(), static_cast<size_t>(extension.GetLength()));
    if (text.find(L"class:") == std::wstring::npos)
        return -1;
    return className && text.size() >= 6 && text.find(className, 6) != std::wstring::npos ? 1 : 0;
}

}  // namespace

bool TagsHasKind(const GapBuffer<CQVTagsItem*>& list, const wchar_t* kind)
{
    for (uint32_t i = list.GetSize(); i-- > 0;)
        if (list[i] && TagKindIs(list[i], kind))
            return true;
    return false;
}

void TagsKeepKind(GapBufferObj<CQVTagsItem>& list, const wchar_t* kind)
{
    for (uint32_t i = list.GetSize(); i-- > 0;)
        if (!list[i] || !TagKindIs(list[i], kind))
            list.Erase(i, 1);
}

bool TagsHasClass(const GapBuffer<CQVTagsItem*>& list, const wchar_t* className)
{
    if (!className)
        return false;
    for (uint32_t i = list.GetSize(); i-- > 0;)
        if (list[i] && TagClassMatch(list[i], className) == 1)
            return true;
    return false;
}

void TagsKeepClass(GapBufferObj<CQVTagsItem>& list, const wchar_t* className)
{
    for (uint32_t i = list.GetSize(); i-- > 0;)
        if (list[i] && TagClassMatch(list[i], className) == 0)
            list.Erase(i, 1);
}
