// CQVBookmarkList and CQVBookmarkStore: sorted line lists, their shift under text changes, the
// maps of file and untitled lists and the ini form.
#include "document/CQVBookmarkStore.h"
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

namespace {

// A damaged file cannot make a list read more items than this.
constexpr int32_t kMaxLoadCount = 100000;

std::mutex g_instanceLock;  // guards the pointer, not the store
CQVBookmarkStore* g_pInstance = nullptr;

// Past the end of the main routine the ini store may already have written its files.
void SaveAtExit()
{
    std::wstring path;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        if (!g_pInstance)
            return;
        path = g_pInstance->GetIniPath();
    }
    // Deleting the store runs SaveAll, so when bookmarks are kept the profile has the last lines
    // before SaveFile is called.
    CQVBookmarkStore::DestroyInstance();
    // The last write of the file: a failure is told, or the bookmarks would be lost without a word.
    if (!CQVProfile::GetInstance()->SaveFile(path.c_str()))
        CQVProfile::GetInstance()->ReportWriteFailure(path);
}

const CQVSingletonRegistrar g_registrar(QV_SINGLETON_BOOKMARK_STORE, &CQVBookmarkStore::DestroyInstance, &SaveAtExit);

// Two digits are a minimum: 5 gives Item05 and 123 gives Item123.
std::wstring ItemKey(int32_t index)
{
    return FormatText(L"Item%02d", static_cast<int>(index));
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool AllBlank(const wchar_t* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        if (!IsBlank(text[i]))
            return false;
    return true;
}

}  // namespace

// ---- CQVBookmarkList -------------------------------------------------------------------------

void CQVBookmarkList::Toggle(int32_t line)
{
    CSingleLock lock(m_lock);
    // lower_bound needs ascending lines; inserting at the place it returns keeps them so.
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), line);
    if (it != m_lines.end() && *it == line)
        m_lines.erase(it);
    else
        m_lines.insert(it, line);
}

bool CQVBookmarkList::Insert(int32_t line)
{
    CSingleLock lock(m_lock);
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), line);
    if (it != m_lines.end() && *it == line)
        return false;
    m_lines.insert(it, line);
    return true;
}

void CQVBookmarkList::Clear()
{
    CSingleLock lock(m_lock);
    m_lines.clear();
}

namespace {
// The part of the sorted list between two indexes (clamped to it); empty when none is left.
template <class Lines>
bool Range(Lines& lines, int32_t low, int32_t high, typename Lines::const_iterator& first,
           typename Lines::const_iterator& last)
{
    // Both bounds are inclusive and may lie outside the list: with five lines, -2 and 9 become 0
    // and 4. An empty list makes high -1, so the answer is false.
    low = std::max(low, 0);
    high = std::min(high, static_cast<int32_t>(lines.size()) - 1);
    if (low > high)
        return false;
    first = lines.begin() + low;
    last = lines.begin() + high + 1;
    return true;
}
}  // namespace

bool CQVBookmarkList::FindInsertPos(int32_t line, int32_t low, int32_t high, int32_t* index) const
{
    CSingleLock lock(m_lock);
    std::vector<int32_t>::const_iterator first, last;
    if (!Range(m_lines, low, high, first, last))
        return false;
    auto it = std::lower_bound(first, last, line);
    if (it == first)
        return false;
    if (index)
        *index = static_cast<int32_t>(it - m_lines.begin()) - 1;
    return true;
}

bool CQVBookmarkList::FindNext(int32_t line, int32_t low, int32_t high, int32_t* index) const
{
    CSingleLock lock(m_lock);
    std::vector<int32_t>::const_iterator first, last;
    if (!Range(m_lines, low, high, first, last))
        return false;
    auto it = std::upper_bound(first, last, line);
    if (it == last)
        return false;
    if (index)
        *index = static_cast<int32_t>(it - m_lines.begin());
    return true;
}

void CQVBookmarkList::OnTextChanged(CQVDocument* document, const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd,
                                    const QV_TEXT_POS& newEnd)
{
    const int32_t s = start.line, o = oldEnd.line, n = newEnd.line;
    if (s == o && o == n)
        return;
    // Bookmarks on lines greater than this move down. With o the one on the old end line stays;
    // with o - 1 it moves as well.
    int32_t threshold = o;
    // Text inserted at a line's edge (or into a blank line) carries the line's bookmark along
    // with the text that moves down; text inserted inside a line leaves it where it is.
    if (n > o && start.line == oldEnd.line && start.column == oldEnd.column && document) {
        const int32_t startLength = document->GetLineLength(s);
        const int32_t endLength = document->GetLineLength(n);
        const wchar_t* endText = document->GetLineText(n);
        const int32_t before = std::clamp(newEnd.column, 0, endLength);
        if (AllBlank(document->GetLineText(s), startLength) || (endText && AllBlank(endText, before)) ||
            start.column == 0 || newEnd.column == endLength)
            threshold = o - 1;
    }
    CSingleLock lock(m_lock);
    // Lines strictly between the start and the old end were deleted whole.
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [&](int32_t l) { return s < l && l < o; }),
                  m_lines.end());
    if (n > o) {
        for (int32_t& l : m_lines)
            if (l > threshold)
                l += n - o;
    } else if (n < o) {
        // Comparing with n is enough because the lines between s and o are gone already. With s 2,
        // o 6 and n 4, bookmark 6 becomes 4 and 9 becomes 7.
        for (int32_t& l : m_lines)
            if (l > n)
                l -= o - n;
    }
}

// The copy is made under the lock, so the caller can walk it without holding the lock.
std::vector<int32_t> CQVBookmarkList::GetLines() const
{
    CSingleLock lock(m_lock);
    return m_lines;
}

// Stores the lines as given, without sorting them; the binary searches rely on ascending order.
void CQVBookmarkList::SetLines(std::vector<int32_t> lines)
{
    CSingleLock lock(m_lock);
    m_lines = std::move(lines);
}

int32_t CQVBookmarkList::GetCount() const
{
    CSingleLock lock(m_lock);
    return static_cast<int32_t>(m_lines.size());
}

// An index outside the list gives -1, which covers one that went stale after the lock was let go.
int32_t CQVBookmarkList::GetAt(int32_t index) const
{
    CSingleLock lock(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_lines.size() ? m_lines[static_cast<size_t>(index)] : -1;
}

bool CQVBookmarkList::Contains(int32_t line) const
{
    CSingleLock lock(m_lock);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

// ---- CQVBookmarkStore ------------------------------------------------------------------------

CQVBookmarkStore::CQVBookmarkStore(const std::wstring& iniPath) : m_iniPath(iniPath)
{
    InitializeCriticalSection(&m_lock);
}

CQVBookmarkStore::~CQVBookmarkStore()
{
    // SaveAll reads the lists and enters m_lock, so it runs before both are torn down. It also
    // uses the document host and the profile, which must still exist at this point.
    SaveAll();
    m_files.clear();
    m_untitled.clear();
    DeleteCriticalSection(&m_lock);
}

CQVBookmarkStore* CQVBookmarkStore::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_pInstance)
        g_pInstance = new CQVBookmarkStore(GetDocumentHost()->GetSettingsFolder() + L"Bookmark.ini");
    return g_pInstance;
}

CQVBookmarkStore* CQVBookmarkStore::FindInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    return g_pInstance;
}

void CQVBookmarkStore::DestroyInstance()
{
    CQVBookmarkStore* store;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        store = std::exchange(g_pInstance, nullptr);
    }
    // Deleted after the guard is released, so the profile writes in the destructor do not hold up
    // callers waiting for g_instanceLock.
    delete store;
}

void CQVBookmarkStore::SaveInstance()
{
    // Only the end of the main routine deletes the store, after every UI thread has ended.
    CQVBookmarkStore* store;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        store = g_pInstance;
    }
    if (store)
        store->SaveAll();
}

bool CQVBookmarkStore::KeepsFile()
{
    return (GetDocumentHost()->GetFileFlag() & QV_FILE_KEEP_BOOKMARKS) != 0;
}

// The ini section is read only when the list is first made, and only if the keep flag is set then;
// turning the flag on later does not load a list that already exists.
CQVBookmarkList* CQVBookmarkStore::GetList(const std::wstring& path)
{
    CSingleLock lock(&m_lock);
    std::unique_ptr<CQVBookmarkList>& list = m_files[path];
    if (!list) {
        // Each list shares the store's critical section. Windows lets the owning thread enter it
        // again, so store methods can call list methods while holding it.
        list = std::make_unique<CQVBookmarkList>(&m_lock);
        if (KeepsFile())
            LoadList(path, *list);
    }
    return list.get();
}

CQVBookmarkList* CQVBookmarkStore::FindList(const std::wstring& path)
{
    CSingleLock lock(&m_lock);
    auto it = m_files.find(path);
    return it == m_files.end() ? nullptr : it->second.get();
}

CQVBookmarkList* CQVBookmarkStore::FindUntitledList(const std::wstring& name)
{
    CSingleLock lock(&m_lock);
    auto it = m_untitled.find(name);
    return it == m_untitled.end() ? nullptr : it->second.get();
}

CQVBookmarkList* CQVBookmarkStore::GetUntitledList(const std::wstring& name)
{
    CSingleLock lock(&m_lock);
    std::unique_ptr<CQVBookmarkList>& list = m_untitled[name];
    if (!list)
        list = std::make_unique<CQVBookmarkList>(&m_lock);
    return list.get();
}

void CQVBookmarkStore::RemoveUntitledList(const std::wstring& name)
{
    CSingleLock lock(&m_lock);
    m_untitled.erase(name);
}

int CQVBookmarkStore::MoveUntitledList(const std::wstring& untitledName, const std::wstring& newPath)
{
    CSingleLock lock(&m_lock);
    auto it = m_untitled.find(untitledName);
    if (it == m_untitled.end())
        return 1;
    // An existing list object is kept and only its lines are replaced, so pointers to it stay
    // valid; the untitled object then dies with the erase. Without one, the untitled object itself
    // moves over and keeps its address.
    std::unique_ptr<CQVBookmarkList>& target = m_files[newPath];
    if (target)
        target->SetLines(it->second->GetLines());
    else
        target = std::move(it->second);
    m_untitled.erase(it);
    return 0;
}

int CQVBookmarkStore::CopyList(const std::wstring& oldPath, const std::wstring& newPath)
{
    CSingleLock lock(&m_lock);
    auto it = m_files.find(oldPath);
    if (it == m_files.end())
        return 1;
    std::vector<int32_t> lines = it->second->GetLines();
    std::unique_ptr<CQVBookmarkList>& target = m_files[newPath];
    if (!target)
        target = std::make_unique<CQVBookmarkList>(&m_lock);
    target->SetLines(std::move(lines));
    return 0;
}

void CQVBookmarkStore::SaveAll()
{
    if (!KeepsFile())
        return;
    CSingleLock lock(&m_lock);
    // Empty lists are written too, as WriteList then removes the entries left from an earlier
    // save.
    for (const auto& [path, list] : m_files)
        WriteList(path, list->GetLines());
}

void CQVBookmarkStore::LoadList(const std::wstring& path, CQVBookmarkList& list)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring value;
    if (!profile->GetString(path.c_str(), L"Count", m_iniPath.c_str(), value))
        return;
    const int32_t count = std::clamp(ParseIniInt(value.c_str()), 0, kMaxLoadCount);
    std::vector<int32_t> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Emptied so that a missing item cannot take over the value of the one before.
        value.clear();
        profile->GetString(path.c_str(), ItemKey(i).c_str(), m_iniPath.c_str(), value);
        lines.push_back(ParseIniInt(value.c_str()));
    }
    list.SetLines(std::move(lines));
}

void CQVBookmarkStore::WriteList(const std::wstring& path, const std::vector<int32_t>& lines)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    const wchar_t* section = path.c_str();
    const wchar_t* file = m_iniPath.c_str();
    int32_t oldCount = 0;
    std::wstring value;
    // The old count has to be read before Count is overwritten below, as it tells which item keys
    // are left over.
    if (profile->GetString(section, L"Count", file, value))
        oldCount = std::clamp(ParseIniInt(value.c_str()), 0, kMaxLoadCount);
    const int32_t count = static_cast<int32_t>(lines.size());
    if (count)
        profile->WriteInt(section, L"Count", count, file);
    else
        profile->DeleteKey(section, L"Count", file);
    for (int32_t i = 0; i < count; ++i)
        profile->WriteInt(section, ItemKey(i).c_str(), lines[static_cast<size_t>(i)], file);
    // Going from five bookmarks to three writes Item00 to Item02 above and deletes Item03 and
    // Item04 here.
    for (int32_t i = count; i < oldCount; ++i)
        profile->DeleteKey(section, ItemKey(i).c_str(), file);
}
