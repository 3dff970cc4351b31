// The tag file model: reading a tag file, its groups, look-ups by name and scope, the cache and
// the narrowing of candidates.
#include "search/CQVTags.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include "base/Folders.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "settings/CQVKeywordTable.h"
#include "text/CQVTextFileLines.h"
#include "text/TextFileR.h"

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

CQVString ToString(std::wstring_view text)
{
    CQVString string;
    // A length of 0 means "up to the terminator" to CQVString: an empty run stays empty.
    if (!text.empty())
        string.Assign(text.data(), static_cast<int32_t>(text.size()));
    return string;
}

}  // namespace

// ---- CQVTagLine --------------------------------------------------------------------------------

std::wstring_view CQVTagLine::GetField(int32_t index) const
{
    size_t start = 0;
    for (int32_t k = 0; k < index; ++k) {
        const size_t tab = m_text.find(L'\t', start);
        if (tab == std::wstring_view::npos)
            return {};
        start = tab + 1;
    }
    const size_t end = m_text.find(L'\t', start);
    return m_text.substr(start, (end == std::wstring_view::npos ? m_text.size() : end) - start);
}

int32_t CQVTagLine::GetLineNumber() const
{
    int64_t number = 0;
    for (const wchar_t c : GetField(2)) {
        if (c < L'0' || c > L'9')
            break;
        number = std::min<int64_t>(number * 10 + (c - L'0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}

HRESULT CQVTagLine::GetScope(std::wstring_view& name) const
{
    const std::wstring_view field = GetField(4);
    size_t prefix = 0;
    if (field.size() > 6 && field.compare(0, 6, L"class:") == 0)
        prefix = 6;
    else if (field.size() > 7 && field.compare(0, 7, L"struct:") == 0)
        prefix = 7;
    else
        return E_NOTIMPL;
    size_t from = prefix;
    // The last ':' from the last-but-one character back to the prefix: "A::B" gives B.
    for (size_t i = field.size() - 1; i-- > prefix;) {
        if (field[i] == L':') {
            from = i + 1;
            break;
        }
    }
    name = field.substr(from);
    return S_OK;
}

bool CQVTagLine::IsName(const wchar_t* name, int32_t length) const
{
    if (!name || length < 0)
        return false;
    const size_t size = static_cast<size_t>(length);
    if (size > m_text.size() || (size < m_text.size() && m_text[size] != L'\t'))
        return false;
    return std::wmemchr(m_text.data(), L'\t', size) == nullptr && std::wmemcmp(m_text.data(), name, size) == 0;
}

QV_TAGS_GROUP CQVTagLine::GetGroup() const
{
    const std::wstring_view kind = GetField(3);
    const wchar_t first = kind.empty() ? L'\0' : kind[0];
    return first == L'f' ? QV_TAGS_GROUP_FUNCTION : first == L'm' ? QV_TAGS_GROUP_MEMBER : QV_TAGS_GROUP_OTHER;
}

// ---- CQVTagsItem -------------------------------------------------------------------------------

CQVTagsItem::CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength)
{
    if (folder && folderLength > 0)
        m_folder.Assign(folder, folderLength);
    if (line && lineLength > 0)
        m_line.Assign(line, lineLength);
}

CQVString CQVTagsItem::GetField(int32_t index) const
{
    return ToString(View().GetField(index));
}

std::wstring CQVTagsItem::GetFilePath() const
{
    std::wstring path(m_folder.GetString(), static_cast<size_t>(m_folder.GetLength()));
    path += L'\\';
    path += View().GetField(1);
    return path;
}

std::wstring CQVTagsItem::GetRelativePath() const
{
    std::wstring path;
    for (int32_t k = 0; k < m_depth; ++k)
        path += L"..\\";
    path += View().GetField(1);
    return path;
}

HRESULT CQVTagsItem::GetScope(std::wstring& name) const
{
    std::wstring_view scope;
    const HRESULT result = View().GetScope(scope);
    name.assign(scope);
    return result;
}

// ---- CQVTags -----------------------------------------------------------------------------------

namespace {

// A block holds this many units at most (2 MB); a line piece of the reader is far shorter, so a
// block wastes at most a tenth of itself on the line that no longer fits.
constexpr size_t kBlockUnits = size_t(1) << 20;
// What a block made past the expected size holds at least.
constexpr size_t kSpareUnits = size_t(1) << 16;

}  // namespace

void CQVTags::Clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_units = 0;
    m_count = 0;
}

void CQVTags::Append(const wchar_t* line, size_t length, size_t budget)
{
    const size_t need = length + 1;
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < need) {
        // Sized by what the rest of the file is expected to take, so that a small file takes no
        // more than it holds and a large one no more than a block's worth of spare room.
        const size_t left = budget > m_units ? budget - m_units : 0;
        Block block;
        block.size = left >= need ? std::min(left, kBlockUnits) : std::max(need, kSpareUnits);
        block.text.reset(new wchar_t[block.size]);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    std::wmemcpy(block.text.get() + block.used, line, length);
    block.text[block.used + length] = L'\0';
    block.used += need;
    m_units += need;
    ++m_count;
}

bool CQVTags::Load(const std::wstring& folder, uint64_t maxBytes)
{
    Clear();
    m_folder = folder;
    m_path = folder + L"\\tags";
    m_tooLarge = false;
    // The time first: a file rewritten while it is read is read again on the next request.
    SYSTEMTIME time{};
    if (!GetFileWriteTime(m_path, time, nullptr))
        return false;
    const uint64_t bytes = GetFileSizeByPath(m_path);
    if (bytes > maxBytes) {
        m_tooLarge = true;
        return false;
    }
    CQVTextFileLines reader;
    if (!reader.Open(m_path, maxBytes))
        return false;
    // Every decoded unit takes at least one byte of the file, and every line but the last ends
    // in one; the reader's pieces of an over-long line add a terminator each.
    const size_t budget = static_cast<size_t>(bytes + bytes / TextFileR::kLineBufferUnits + 2);
    try {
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
            Append(line.data(), line.size(), budget);
        }
    } catch (const std::bad_alloc&) {
        Clear();
        m_tooLarge = true;
        return false;
    }
    m_writeTime = time;
    return true;
}

void CQVTags::ForEachLine(const std::function<bool(const CQVTagLine&)>& visit) const
{
    for (const Block& block : m_blocks) {
        const wchar_t* p = block.text.get();
        const wchar_t* end = p + block.used;
        while (p < end) {
            const size_t length = std::wcslen(p);
            if (!visit(CQVTagLine(p, length)))
                return;
            p += length + 1;
        }
    }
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
        ForEachLine([&](const CQVTagLine& line) {
            const std::wstring_view file = line.GetField(1);
            if (CompareStringOrdinal(name, nameLength, file.data(), static_cast<int>(file.size()), TRUE) == CSTR_EQUAL)
                lines.push_back(line.GetLineNumber());
            return true;
        });
    }
    std::sort(lines.begin(), lines.end());
    return static_cast<int32_t>(lines.size());
}

bool CQVTags::FindByName(const wchar_t* name, int32_t length, GapBuffer<CQVTagsItem*>& list, int32_t depth) const
{
    const int32_t folderLength = static_cast<int32_t>(std::min<size_t>(m_folder.size(), INT32_MAX));
    ForEachLine([&](const CQVTagLine& line) {
        if (list.GetSize() >= kMaxCandidates)
            return false;
        if (line.IsName(name, length)) {
            const std::wstring_view text = line.GetText();
            auto* copy = new CQVTagsItem(m_folder.c_str(), folderLength, text.data(), static_cast<int32_t>(text.size()));
            copy->SetDepth(depth);
            list.Append(copy);
        }
        return true;
    });
    return list.GetSize() > 0;
}

bool CQVTags::CollectScopeWords(const std::wstring& scope, int32_t group, CQVKeywordTable& table) const
{
    if (scope.empty())
        return false;
    bool known = false;
    ForEachLine([&](const CQVTagLine& line) {
        std::wstring_view name;
        if (line.GetScope(name) != S_OK || name != scope)
            return true;
        known = true;
        const std::wstring_view word = line.GetField(0);
        if (line.GetGroup() == group && !word.empty())
            table.Add(word.data(), static_cast<int32_t>(word.size()));
        return true;
    });
    return known && table.GetCount() > 0;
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
            // Let go of the old text before the new one is read, so that the two are held at
            // once only while a reader still holds the old one.
            std::lock_guard<std::mutex> guard(m_lock);
            const auto it = m_cache.find(key);
            if (it != m_cache.end() && it->second == cached)
                m_cache.erase(it);
            cached.reset();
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
