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

// A Vemo run as administrator that made the mutex first gives it its own access list. A Vemo of
// the same user without those rights must still take it (it may wait and let go, no more).
TEST(CQVSharedFileLock, AMutexMadeFirstWithOnlyWaitRightsIsStillTaken)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE userBuffer[256];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size));
    CloseHandle(token);
    const PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    BYTE aclBuffer[256];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
    ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, DELETE | WRITE_OWNER, user));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, user));
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    HANDLE first = CreateMutexW(&sa, FALSE, CQVSharedFileLock::MutexName(path).c_str());
    ASSERT_NE(first, nullptr);
    // The access list holds: a request for every right is refused.
    HANDLE full = CreateMutexW(nullptr, FALSE, CQVSharedFileLock::MutexName(path).c_str());
    EXPECT_EQ(full, nullptr);
    if (full)
        CloseHandle(full);

    {
        CQVSharedFileLock lock(path, 1000);
        EXPECT_TRUE(lock.Held());
        bool heldElsewhere = true;
        std::thread other([&] { heldElsewhere = CQVSharedFileLock(path, 100).Held(); });
        other.join();
        EXPECT_FALSE(heldElsewhere);
    }
    std::thread after([&] { EXPECT_TRUE(CQVSharedFileLock(path, 100).Held()); });
    after.join();
    CloseHandle(first);
}

// The holder sends to a window of the waiting thread before it lets go: the waiter answers while
// it waits and gets the lock, instead of both waiting out the limit.
TEST(CQVSharedFileLock, AWaiterAnswersMessagesSentToItsWindows)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        CQVSharedFileLock lock(path, 1000);
        SetEvent(taken);
        Sleep(100);  // the other thread is waiting now
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
    });
    WaitForSingleObject(taken, INFINITE);
    const ULONGLONG began = GetTickCount64();
    {
        CQVSharedFileLock lock(path, 8000);
        EXPECT_TRUE(lock.Held());
    }
    EXPECT_LT(GetTickCount64() - began, 4000u);
    holder.join();
    CloseHandle(taken);
    DestroyWindow(window);
}
