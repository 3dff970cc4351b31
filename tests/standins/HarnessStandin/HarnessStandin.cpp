// A test program that ends the way its first argument (after GoogleTest's own) names, so that
// the test runner can be shown to tell a complete run from every other ending:
//   pass            two tests pass
//   fail            one of two tests fails
//   crash           the first test passes and prints, the second dereferences null
//   quit            the first test passes and prints, the second ends the process with code 0
//   hang            the first test passes and prints, the second never returns
//   block <dir>     the first test passes and prints, the second makes <dir>\running and never
//                   returns, so that it can be ended from outside mid-run
//   linger <dir>    the tests pass; a copy of this program is left running with the same
//                   output: it makes <dir>\alive, waits until <dir>\stop exists (at most five
//                   minutes), then deletes "alive" and ends
//   wait <dir>      no tests: the lingering copy itself
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

std::wstring g_mode;
std::wstring g_folder;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void StartLingeringCopy()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" wait \"" + g_folder + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // Inherits the handles: the copy writes to the same output as this program.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The copy is running once "alive" exists; 60 s for a loaded machine.
    for (int i = 0; i < 600 && !Exists(g_folder + L"\\alive"); ++i)
        Sleep(100);
    EXPECT_TRUE(Exists(g_folder + L"\\alive"));
}

}  // namespace

TEST(HarnessStandin, First)
{
    EXPECT_EQ(1 + 1, 2);
    if (g_mode == L"linger")
        StartLingeringCopy();
}

TEST(HarnessStandin, Second)
{
    if (g_mode == L"fail") {
        ADD_FAILURE() << "a failure on purpose";
    } else if (g_mode == L"crash") {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (g_mode == L"quit") {
        fflush(stdout);
        ExitProcess(0);
    } else if (g_mode == L"hang") {
        Sleep(INFINITE);
    } else if (g_mode == L"block") {
        const std::wstring running = g_folder + L"\\running";
        CloseHandle(CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        Sleep(INFINITE);
    }
}

int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    g_mode = argc > 1 ? argv[1] : L"";
    g_folder = argc > 2 ? argv[2] : L"";
    if (g_mode == L"wait") {
        std::wstring alive = g_folder + L"\\alive";
        CloseHandle(CreateFileW(alive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        for (int i = 0; i < 3000 && !Exists(g_folder + L"\\stop"); ++i)
            Sleep(100);
        DeleteFileW(alive.c_str());
        return 0;
    }
    return RUN_ALL_TESTS();
}
