// The engine choice byte, the choice itself and the end of the engines.
#include "search/RegexEngine.h"
#include <windows.h>
#include <atomic>
#include <memory>
#include <mutex>
#include "base/Singletons.h"
#include "base/Utility.h"
#include "platform/ThreadLocal.h"
#include "resources/SearchIds.h"
#include "search/CQVBregonig.h"
#include "search/CQVRegex.h"
#include "search/FindText.h"

namespace {

// Held while the choice byte is made or deleted. Callers that already find the pointer set never
// take it.
std::mutex g_choiceGuard;
std::atomic<uint8_t*> g_pChoice{nullptr};
std::mutex g_noticeGuard;
std::wstring g_notice;
// One mark per thread, so a search given up on a worker thread does not change what another thread
// reports.
platform::ThreadValue<int> t_givenUp;

void DeleteChoice()
{
    // The exchange leaves null behind, so a second run, from DestroyRegexEngine and then from the
    // registry, deletes nothing twice.
    std::lock_guard<std::mutex> guard(g_choiceGuard);
    delete g_pChoice.exchange(nullptr);
}

bool FileExists(const std::wstring& path)
{
    // As long as a path may be in a find-first-file search; a longer one counts as missing.
    if (path.size() >= MAX_PATH)
        return false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

uint8_t* UseBregonig()
{
    // Pairs with the release store below: a thread that sees the pointer also sees the detected
    // value behind it.
    if (uint8_t* flag = g_pChoice.load(std::memory_order_acquire))
        return flag;
    std::lock_guard<std::mutex> guard(g_choiceGuard);
    if (!g_pChoice.load()) {
        // Being static, it registers the deletion once, even when the byte is made again after
        // DestroyRegexEngine.
        static const CQVSingletonRegistrar registrar(QV_SINGLETON_REGEX_ENGINE_CHOICE, &DeleteChoice);
        auto* flag = new uint8_t(0);
        // Detection runs before the pointer is published, so no other thread can read the
        // provisional 0.
        DetectBregonig(flag);
        g_pChoice.store(flag, std::memory_order_release);
    }
    return g_pChoice.load();
}

void DetectBregonig(uint8_t* flag)
{
    *flag = SelectRegexEngine(CQVBregonig::GetDllPath());
}

uint8_t SelectRegexEngine(const std::wstring& dllPath)
{
    if (!FileExists(dllPath))
        return 0;
    auto adapter = std::make_unique<CQVBregonig>(dllPath);
    if (adapter->IsUsable()) {
        // Ownership passes to CQVBregonig here. On the refusing path below, the unique_ptr deletes
        // the adapter instead.
        CQVBregonig::Install(adapter.release());
        return 1;
    }
    // A library that cannot serve leaves every search to the built-in engine instead of none.
    std::wstring text = LoadResourceString(IDS_REGEX_LIBRARY_REFUSED);
    if (text.empty())
        text = L"%s を読み込めないか必要な機能がないため、内蔵の正規表現エンジンで検索します。";
    // Only the first placeholder is filled in, and a resource text without one is kept as it
    // stands.
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, dllPath);
    std::lock_guard<std::mutex> guard(g_noticeGuard);
    g_notice = std::move(text);
    return 0;
}

std::wstring TakeRegexEngineNotice()
{
    std::lock_guard<std::mutex> guard(g_noticeGuard);
    // The swap for an empty string happens under the guard, so two threads cannot both get the
    // same notice.
    return std::exchange(g_notice, std::wstring());
}

std::wstring GetRegexEngineVersion()
{
    return *UseBregonig() ? CQVBregonig::GetInstance()->GetVersion() : std::wstring();
}

void NoteRegexGivenUp()
{
    t_givenUp.Set(1);
}

bool TakeRegexGivenUp()
{
    const bool givenUp = t_givenUp.Get() != 0;
    t_givenUp.Set(0);
    return givenUp;
}

std::wstring DescribeFindMiss(const std::wstring& prefix, const std::wstring& text, int32_t regexp)
{
    UINT id = IDS_QV_FIND_NOT_FOUND;
    if (regexp && !IsValidRegexPattern(text.c_str()))
        id = IDS_QV_FIND_BAD_PATTERN;
    else if (TakeRegexGivenUp())
        id = IDS_QV_FIND_GIVEN_UP;
    return FillPlaceholders(LoadResourceString(id), {prefix, text});
}

size_t GetRegexRuleCount(const uint8_t* flag)
{
    if (!flag)
        return 0;
    return *flag ? CQVBregonig::GetInstance()->GetRuleCount() : CQVRegex::GetInstance()->GetRuleCount();
}

void DestroyRegexEngine()
{
    // Both engines are destroyed whatever the byte says, which spares a call to UseBregonig that
    // could make the choice anew.
    CQVRegex::DestroyInstance();
    CQVBregonig::DestroyInstance();
    DeleteChoice();
}
