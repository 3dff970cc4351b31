// Completion's dictionary files.
#include "automation/CQVInputSupportDic.h"

#include "base/Singletons.h"
#include "text/CQVTextFileLines.h"
#include "text/CharClass.h"

namespace {

// Splits dictionary files into words and keeps the resulting tables per store behind one
// process-wide object. A lookup that misses reads each listed file line by line into its own
// table, then publishes the finished list under the lock; a hit returns the shared list at once.
// Resets raise a counter that a lookup compares before publishing, which lets the slow reading run
// unlocked.
CQVInputSupportDic* g_dictionaries = nullptr;
std::mutex g_dictionariesLock;

void LeaveDictionariesAtExit() {}
const CQVSingletonRegistrar g_dictionariesRegistrar(QV_SINGLETON_INPUT_SUPPORT_DIC, &CQVInputSupportDic::DestroyInstance,
                                                    &LeaveDictionariesAtExit);

bool IsDictionaryBreak(wchar_t c)
{
    if (c == L'\t' || c == L' ')
        return true;
    // Apart from TAB and blank, a character outside the wide class never ends a word, so
    // punctuation among them stays inside it.
    if (GetCharClass(&c) != QV_CHARCLASS_WIDE)
        return false;
    const int j = GetJapaneseCharClass(&c);
    return j == QV_JCLASS_SPACE || j == QV_JCLASS_SYMBOL || j == QV_JCLASS_BOX;
}

bool CanBeginDictionaryWord(wchar_t c)
{
    const int cls = GetCharClass(&c);
    if (cls == QV_CHARCLASS_WORD)
        return true;
    if (cls != QV_CHARCLASS_WIDE)
        return false;
    const int j = GetJapaneseCharClass(&c);
    // A full-width digit is refused here yet is no break, so it can continue a word but not start
    // one.
    return j != QV_JCLASS_SPACE && j != QV_JCLASS_DIGIT && j != QV_JCLASS_SYMBOL && j != QV_JCLASS_BOX;
}

}  // namespace

CQVInputSupportDic* CQVInputSupportDic::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_dictionariesLock);
    if (!g_dictionaries)
        g_dictionaries = new CQVInputSupportDic;
    return g_dictionaries;
}

void CQVInputSupportDic::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_dictionariesLock);
    delete g_dictionaries;
    // A later GetInstance then creates a fresh object; word lists already handed out live on
    // through their shared pointers.
    g_dictionaries = nullptr;
}

void AddDictionaryLine(const wchar_t* text, int32_t length, CQVKeywordTable& table)
{
    int32_t i = 0;
    // For " ab c" the blank is skipped, "ab" is added from 1 to 3, i becomes 4 and the lone "c" is
    // dropped.
    while (i < length) {
        if (!CanBeginDictionaryWord(text[i])) {
            ++i;
            continue;
        }
        int32_t end = i + 1;
        while (end < length && !IsDictionaryBreak(text[end]))
            ++end;
        const int32_t n = end - i;
        if (n > 1) {
            const CQVKeywordSort* bucket = table.GetBucket(text[i]);
            if (!bucket || bucket->Find(text + i, n, nullptr) < 0)
                table.Add(text + i, n);
        }
        i = end + 1;
    }
}

std::unique_ptr<CQVKeywordTable> LoadDictionaryFile(const std::wstring& path)
{
    auto table = std::make_unique<CQVKeywordTable>();
    CQVTextFileLines lines;
    if (!lines.Open(path, CQVInputSupportDic::kMaxFileBytes))
        return table;
    std::wstring line;
    while (lines.Next(line))
        AddDictionaryLine(line.data(), static_cast<int32_t>(line.size()), *table);
    return table;
}

std::shared_ptr<const QV_COMPLETION_WORD_FILES> CQVInputSupportDic::GetDictionaries(
    const std::wstring& store, const std::vector<std::wstring>& files)
{
    // The generation is taken only now, so a reset between the caller's reading of its file list
    // and this call goes unnoticed.
    return GetDictionaries(store, files, GetGeneration());
}

std::shared_ptr<const QV_COMPLETION_WORD_FILES> CQVInputSupportDic::GetDictionaries(
    const std::wstring& store, const std::vector<std::wstring>& files, uint64_t generation)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_loaded.find(store);
        if (it != m_loaded.end())
            return it->second;
    }
    auto loaded = std::make_shared<QV_COMPLETION_WORD_FILES>();
    for (const std::wstring& path : files)
        loaded->push_back(QV_COMPLETION_WORD_FILE{path, LoadDictionaryFile(path)});
    std::lock_guard<std::mutex> guard(m_lock);
    // A reset came between: what was read may be the old files or an old list; it serves this
    // reader only.
    if (generation != m_generation)
        return loaded;
    // Two builders may read at once: the first list stored is the one every reader gets.
    auto inserted = m_loaded.emplace(store, std::move(loaded));
    return inserted.first->second;
}

uint64_t CQVInputSupportDic::GetGeneration()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_generation;
}

void CQVInputSupportDic::Reset(const std::wstring& store)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Raised under the lock that guards publishing: a load finishing earlier is erased below, one
    // finishing later sees the change. The counter is shared, so loads under way for other stores
    // are not kept either.
    ++m_generation;
    m_loaded.erase(store);
}

void CQVInputSupportDic::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Needed even while the map is empty, because a first load may be under way.
    ++m_generation;
    m_loaded.clear();
}
