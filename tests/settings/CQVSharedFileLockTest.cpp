// The cross-process lock of a settings file: one name for every spelling of a path, one holder
// at a time, and a bounded wait.
#include <gtest/gtest.h>

#include <thread>

#include "settings/CQVSharedFileLock.h"
#include "tests/support/ScratchFolder.h"

TEST(CQVSharedFileLock, EverySpellingOfAPathNamesOneMutex)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    std::wstring upper = path;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    const std::wstring name = CQVSharedFileLock::MutexName(path);
    EXPECT_EQ(CQVSharedFileLock::MutexName(upper), name);
    EXPECT_EQ(CQVSharedFileLock::MutexName(dir / L"sub\\..\\Vemo.ini"), name);
    EXPECT_NE(CQVSharedFileLock::MutexName(dir / L"LastOpen.ini"), name);
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos);
    EXPECT_LT(CQVSharedFileLock::MutexName(dir / std::wstring(30000, L'x')).size(), 64u);
}

TEST(CQVSharedFileLock, OneHolderAtATimeAndTheWaitEnds)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"LastOpen.ini";
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        CQVSharedFileLock lock(path);
        EXPECT_TRUE(lock.Held());
        SetEvent(taken);
        WaitForSingleObject(release, 10000);
    });
    ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
    {
        CQVSharedFileLock other(path, 100);
        EXPECT_FALSE(other.Held());
        CQVSharedFileLock otherFile(dir / L"Vemo.ini", 100);
        EXPECT_TRUE(otherFile.Held());
    }
    SetEvent(release);
    holder.join();
    {
        CQVSharedFileLock after(path, 100);
        EXPECT_TRUE(after.Held());
    }
    // A holder that ended without letting go does not keep the file from everyone else.
    std::thread vanished([&] {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, CQVSharedFileLock::MutexName(path).c_str());
        (void)mutex;  // left owned and open: its thread ends holding it
    });
    vanished.join();
    CQVSharedFileLock after(path, 100);
    EXPECT_TRUE(after.Held());
    CloseHandle(taken);
    CloseHandle(release);
}
