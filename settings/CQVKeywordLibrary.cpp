// CQVKeywordLibrary: named keyword sets of the settings folder, their tables made on first use.
#include "settings/CQVKeywordLibrary.h"

#include <cwchar>
#include <utility>

#include "base/Folders.h"
#include "base/Singletons.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

namespace {

// Reads the names of the keyword sets from the list file and builds a set's table only when
// FindSet is first asked for it. GetInstance makes the single library and runs Load under the
// global lock; FindSet then fills tables under the library's own lock. The library owns the
// tables, so a pointer from FindSet is good only as long as the library.
CQVKeywordLibrary* g_pKeywordLibrary = nullptr;
std::mutex g_keywordLibraryLock;  // guards g_pKeywordLibrary
const CQVSingletonRegistrar g_keywordLibraryRegistrar(QV_SINGLETON_KEYWORD_LIBRARY, &CQVKeywordLibrary::DestroyInstance);

// A damaged "Count" must not turn the load into billions of look-ups; the shipped list holds a few dozen.
constexpr int kMaxKeywordSets = 9999;

}  // namespace

CQVKeywordLibrary::CQVKeywordLibrary(CQVProfile* profile, const std::wstring& settingsFolder)
    : m_pProfile(profile), m_folder(settingsFolder)
{
}

CQVKeywordLibrary* CQVKeywordLibrary::GetInstance()
{
    std::lock_guard<std::mutex> hold(g_keywordLibraryLock);
    if (!g_pKeywordLibrary) {
        g_pKeywordLibrary = new CQVKeywordLibrary(CQVProfile::GetInstance(), GetSettingsFolder());
        // Loaded before the lock goes, so no other thread gets a library whose list is still
        // empty.
        g_pKeywordLibrary->Load();
    }
    return g_pKeywordLibrary;
}

void CQVKeywordLibrary::DestroyInstance()
{
    std::lock_guard<std::mutex> hold(g_keywordLibraryLock);
    delete std::exchange(g_pKeywordLibrary, nullptr);
}

std::wstring CQVKeywordLibrary::GetListPath() const { return m_folder + L"Keyword\\KeywordList.ini"; }

std::wstring CQVKeywordLibrary::GetWordFilePath(int32_t index) const
{
    return m_folder + L"Keyword\\" + NumberedKey(L"Keyword%02d.txt", index);
}

void CQVKeywordLibrary::Load()
{
    m_sets.clear();
    const std::wstring list = GetListPath();
    std::wstring value;
    if (!m_pProfile->GetString(L"Keyword", L"Count", list.c_str(), value)) return;
    const int count = std::min(ParseIniInt(value.c_str()), kMaxKeywordSets);
    for (int32_t i = 0; i < count; ++i) {
        std::wstring name;
        // A set without a name keeps its place, because its number also picks its "Data" key and
        // word file.
        if (!m_pProfile->GetString(L"Keyword", NumberedKey(L"Name%02d", i).c_str(), list.c_str(), name)) name.clear();
        m_sets.push_back({i, name, nullptr});
    }
}

CQVKeywordTable* CQVKeywordLibrary::FindSet(const std::wstring& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& set : m_sets) {
        if (set.name != name) continue;
        if (!set.table) {
            auto table = std::make_unique<CQVKeywordTable>();
            std::wstring value;
            const std::wstring list = GetListPath();
            // The case flag must stand before the words are read: without it "If" and "if" are one
            // word and the second is dropped, which setting the flag later could not undo.
            if (m_pProfile->GetString(L"Keyword", NumberedKey(L"Data%02d", set.index).c_str(), list.c_str(), value) &&
                ParseIniInt(value.c_str()) != 0)
                table->SetCaseSensitive(1);
            table->LoadWordFile(GetWordFilePath(set.index));
            // A word file that cannot be read leaves an empty table, which is kept and not tried
            // again.
            set.table = std::move(table);
        }
        return set.table.get();
    }
    return nullptr;
}
