// The input-context gate: a UI thread that holds it to its end keeps the next thread out until it
// has ended, clean-up of the system included; many UI threads starting and ending together all get
// through and leave the process heap sound.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>
#include <process.h>
#include <atomic>
#include <vector>
#include "platform/InputContextGate.h"

namespace {

// Set by the first thread's fiber-local clean-up, which the system runs as that thread ends, after
// its own code returned: a pause there leaves the gate open for the second thread unless the gate
// really stays held until the thread is gone.
std::atomic<bool> g_firstCleanedUp{false};
DWORD g_endSlot = FLS_OUT_OF_INDEXES;

void WINAPI SlowEndOfThread(void* value)
{
    if (value) {
        Sleep(300);
        g_firstCleanedUp = true;
    }
}

struct Handover {
    HANDLE firstHolds = nullptr;
    bool secondSawFirstEnded = false;
};

unsigned __stdcall FirstThread(void* param)
{
    auto* handover = static_cast<Handover*>(param);
    FlsSetValue(g_endSlot, handover);
    platform::MakeThreadInputContext();
    platform::HoldInputContextGateToThreadEnd();
    SetEvent(handover->firstHolds);
    return 0;
}

unsigned __stdcall SecondThread(void* param)
{
    auto* handover = static_cast<Handover*>(param);
    WaitForSingleObject(handover->firstHolds, 60000);
    platform::MakeThreadInputContext();
    handover->secondSawFirstEnded = g_firstCleanedUp;
    platform::HoldInputContextGateToThreadEnd();
    return 0;
}

HANDLE Start(unsigned(__stdcall* body)(void*), void* param)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, param, 0, nullptr));
}

void Join(const std::vector<HANDLE>& threads)
{
    for (HANDLE t : threads) {
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 60000));
        CloseHandle(t);
    }
}

TEST(InputContextGateTest, AThreadHoldingTheGateToItsEndKeepsTheNextOutUntilItHasEnded)
{
    g_endSlot = FlsAlloc(&SlowEndOfThread);
    ASSERT_NE(FLS_OUT_OF_INDEXES, g_endSlot);
    Handover handover;
    handover.firstHolds = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, handover.firstHolds);
    Join({Start(&FirstThread, &handover), Start(&SecondThread, &handover)});
    CloseHandle(handover.firstHolds);
    EXPECT_TRUE(handover.secondSawFirstEnded);
}

// A UI thread's life as far as the input method sees it: its context made, a window that takes
// the focus and asks for the context, then its end. All start at one signal, as frames do when
// many are opened at once, which without the gate corrupted the heap in about half the runs with
// the system's heap checks on.
unsigned __stdcall UiThread(void* go)
{
    WaitForSingleObject(static_cast<HANDLE>(go), 60000);
    platform::MakeThreadInputContext();
    HWND window = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetFocus(window);
        if (HIMC context = ImmGetContext(window))
            ImmReleaseContext(window, context);
        DestroyWindow(window);
    }
    platform::HoldInputContextGateToThreadEnd();
    return 0;
}

TEST(InputContextGateTest, ManyUiThreadsStartingAndEndingTogetherLeaveTheHeapSound)
{
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, go);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 63; ++i)
        threads.push_back(Start(&UiThread, go));
    SetEvent(go);
    Join(threads);
    CloseHandle(go);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

}  // namespace
