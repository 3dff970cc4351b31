// The singleton registry: deletion order at the end of the main routine, exit hooks in
// reverse start-up order, and a store created again after DestroySingletons still flushed.
#include <gtest/gtest.h>
#include "base/Singletons.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StandIn.h"
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
bool g_profileAlive;

void DestroyTabHistory() { g_calls.push_back("tab history"); }
void DestroySettings() { g_calls.push_back("settings"); }
void DestroyMainFrameList() { g_calls.push_back("frame list"); }
void DestroyToolList() { g_calls.push_back("tool list"); }
void DestroyProfile()
{
    if (g_profileAlive)
        g_calls.push_back("profile flushed and deleted");
    g_profileAlive = false;
}

TEST(Singletons, DeletedInFixedOrderThenExitHooksInReverseRegistrationOrder)
{
    // Registered in scrambled order: the positions are fixed by id, not by registration.
    const QV_SINGLETON ids[] = {QV_SINGLETON_TOOL_LIST, QV_SINGLETON_PROFILE, QV_SINGLETON_MAIN_FRAME_LIST,
                                QV_SINGLETON_SETTINGS, QV_SINGLETON_TAB_HISTORY};
    ASSERT_TRUE(RegisterSingleton(QV_SINGLETON_TOOL_LIST, &DestroyToolList));
    ASSERT_TRUE(RegisterSingleton(QV_SINGLETON_PROFILE, &DestroyProfile));
    ASSERT_TRUE(RegisterSingleton(QV_SINGLETON_MAIN_FRAME_LIST, &DestroyMainFrameList));
    const CQVSingletonRegistrar settings(QV_SINGLETON_SETTINGS, &DestroySettings);
    ASSERT_TRUE(RegisterSingleton(QV_SINGLETON_TAB_HISTORY, &DestroyTabHistory));
    EXPECT_FALSE(RegisterSingleton(QV_SINGLETON_COUNT, &DestroyToolList));
    EXPECT_FALSE(RegisterSingleton(QV_SINGLETON(-1), &DestroyToolList));

    g_profileAlive = true;
    g_calls.clear();
    DestroySingletons();
    // The tool list has only an exit hook.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tab history", "settings", "profile flushed and deleted", "frame list"}));

    // Code that runs after DestroySingletons makes the ini store again; process exit still
    // flushes it.
    g_profileAlive = true;
    g_calls.clear();
    RunSingletonExitHooks();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tool list", "tab history", "profile flushed and deleted", "settings",
                                                 "frame list"}));

    for (QV_SINGLETON id : ids)
        RegisterSingleton(id, nullptr);
    g_calls.clear();
    DestroySingletons();
    RunSingletonExitHooks();
    EXPECT_TRUE(g_calls.empty());
}

void NoteDestroy() { g_calls.push_back("destroy"); }
void NoteExit() { g_calls.push_back("exit hook"); }

TEST(Singletons, SeparateExitHookRunsOnlyAtExit)
{
    RegisterSingleton(QV_SINGLETON_GDI_CACHE, &NoteDestroy, &NoteExit);
    g_calls.clear();
    DestroySingletons();
    RunSingletonExitHooks();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy", "exit hook"}));
    RegisterSingleton(QV_SINGLETON_GDI_CACHE, nullptr);
}

}  // namespace

TEST(Singletons, ExitHooksCanStillConvertText)
{
    // The code-page tables and the combining-mark cache are made on first use, after the exit
    // hooks were installed; a hook that converts text at exit must still find them whole.
    ScratchFolder dir;
    const std::wstring out = dir / L"converted.bin";
    EXPECT_EQ(RunStandIn(L"ExitConversionStandin.exe", L"\"" + out + L"\""), 0u);
    EXPECT_EQ(ReadBytes(out), "\xC3\xBD\xC4\x8A\xBF\x8E\x9A""combining");
}
