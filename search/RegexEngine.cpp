// The engine choice byte and the end of the engines.
#include "search/RegexEngine.h"
#include <atomic>
#include <mutex>
#include "base/Singletons.h"
#include "search/CQVRegex.h"

namespace {

std::mutex g_choiceGuard;
std::atomic<uint8_t*> g_pChoice{nullptr};

void DeleteChoice()
{
    std::lock_guard<std::mutex> guard(g_choiceGuard);
    delete g_pChoice.exchange(nullptr);
}

}  // namespace

uint8_t* UseBregonig()
{
    if (uint8_t* flag = g_pChoice.load(std::memory_order_acquire))
        return flag;
    std::lock_guard<std::mutex> guard(g_choiceGuard);
    if (!g_pChoice.load()) {
        static const CQVSingletonRegistrar registrar(QV_SINGLETON_REGEX_ENGINE_CHOICE, &DeleteChoice);
        auto* flag = new uint8_t(0);
        DetectBregonig(flag);
        g_pChoice.store(flag, std::memory_order_release);
    }
    return g_pChoice.load();
}

void DetectBregonig(uint8_t* flag)
{
    *flag = 0;
}

size_t GetRegexRuleCount(const uint8_t* flag)
{
    return flag && *flag == 0 ? CQVRegex::GetInstance()->GetRuleCount() : 0;
}

void DestroyRegexEngine()
{
    CQVRegex::DestroyInstance();
    DeleteChoice();
}
