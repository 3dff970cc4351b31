// Every test program gets the process-wide small-object pool, as the main routine would make it,
// and settings writes that fail on purpose are not reported with a message box nobody closes.
// A program started by the test runner takes the folder the runner made for this run
// (VEMO_TEST_TEMP) as its temporary folder, and hands it on to the programs its tests start: the
// files and folders tests name by process id, which repeat from run to run, then never meet what
// an earlier run left.
// The program's settings folder exists before the first test, as the editor's start makes it
// (PrepareSettingsFolder) before anything writes there: the runner starts each program from a
// program folder of its own, below which no settings folder is left from an earlier run, and a
// report to "log.txt" in a missing folder is dropped.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include "base/Folders.h"
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "settings/CQVProfile.h"

namespace {
// Set while the statics are made, before any test asks for the temporary folder.
[[maybe_unused]] const bool g_runTemp = [] {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VEMO_TEST_TEMP", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    // GetTempPath reads TMP first, then TEMP.
    return SetEnvironmentVariableW(L"TMP", folder) && SetEnvironmentVariableW(L"TEMP", folder);
}();

class PoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_pSmallObjectPool = new CQVSmallObjectPool;
        CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
        SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    }
    // The pool is left alive: pooled statics may still be released at process exit.
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PoolEnvironment);
}  // namespace
