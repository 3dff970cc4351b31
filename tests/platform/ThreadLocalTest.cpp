// Per-thread storage: one object per thread, made on first use, the same for every later use on
// that thread, and deleted when the thread ends, also on threads started with _beginthreadex; a
// per-thread value that every thread starts without.
#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include <atomic>
#include <vector>
#include "platform/ThreadLocal.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_deleted{0};

struct Counted {
    Counted() { ++g_made; }
    ~Counted() { ++g_deleted; }
    int uses = 0;
};

platform::ThreadLocal<Counted> g_perThread;

unsigned __stdcall UseTwice(void* result)
{
    Counted* first = g_perThread.Get();
    Counted* second = g_perThread.Get();
    if (first)
        first->uses += 2;
    *static_cast<bool*>(result) = first && first == second && first->uses == 2;
    return 0;
}

TEST(ThreadLocalTest, EachThreadHasItsOwnObjectUntilItEnds)
{
    const int kThreads = 16;
    std::vector<HANDLE> threads;
    bool same[kThreads] = {};
    int before = g_made;
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UseTwice, &same[i], 0, nullptr)));
    for (HANDLE t : threads) {
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 60000));
        CloseHandle(t);
    }
    for (bool s : same)
        EXPECT_TRUE(s);
    EXPECT_EQ(before + kThreads, g_made.load()) << "one object per thread, made once";
    EXPECT_EQ(before + kThreads, g_deleted.load()) << "each deleted when its thread ended";
}

platform::ThreadValue<HWND> g_value;

unsigned __stdcall SetOwnValue(void* result)
{
    HWND own = reinterpret_cast<HWND>(static_cast<UINT_PTR>(GetCurrentThreadId()));
    bool startsEmpty = g_value.Get() == nullptr;
    g_value.Set(own);
    Sleep(10);   // the other threads set theirs meanwhile
    *static_cast<bool*>(result) = startsEmpty && g_value.Get() == own;
    return 0;
}

TEST(ThreadLocalTest, EachThreadKeepsItsOwnValue)
{
    g_value.Set(reinterpret_cast<HWND>(1));
    const int kThreads = 8;
    std::vector<HANDLE> threads;
    bool kept[kThreads] = {};
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SetOwnValue, &kept[i], 0, nullptr)));
    for (HANDLE t : threads) {
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 60000));
        CloseHandle(t);
    }
    for (bool k : kept)
        EXPECT_TRUE(k);
    EXPECT_EQ(reinterpret_cast<HWND>(1), g_value.Get());
}

}  // namespace
