// Every test program gets the process-wide small-object pool, as the main routine would make it,
// and settings writes that fail on purpose are not reported with a message box nobody closes.
#include <gtest/gtest.h>
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "settings/CQVProfile.h"

namespace {
class PoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_pSmallObjectPool = new CQVSmallObjectPool;
        CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
    }
    // The pool is left alive: pooled statics may still be released at process exit.
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PoolEnvironment);
}  // namespace
