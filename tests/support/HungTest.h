// What a test does when a wait it cannot give up on did not end: the waited-for work still uses
// the test's locals, so the test cannot return and go on with the next one. The program names
// the test and the wait and stops at once, instead of hanging until the runner stops it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>

[[noreturn]] inline void StopHungTest(const std::string& what)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "(between tests)";
    std::fprintf(stderr, "[  HUNG    ] %s: %s; the program stops here\n", name.c_str(), what.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;)
        Sleep(INFINITE);
}

// Waits for the event up to timeoutMs, then stops the program naming the wait.
inline void WaitOrStop(HANDLE event, const char* what, DWORD timeoutMs = 600000)
{
    if (WaitForSingleObject(event, timeoutMs) != WAIT_OBJECT_0)
        StopHungTest(std::string(what) + " did not end within " + std::to_string(timeoutMs / 1000) + " s");
}
