// A file met under several of its names is taken on once, whichever thread meets which name.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "search/FileIdentityClaims.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UnderlyingLinks.h"

TEST(FileIdentityClaims, OneNameOfAFileIsTakenWhileThreadsClaimThemAll)
{
    ScratchFolder folder;
    const UnderlyingLinks underlying;
    const std::wstring file = folder / L"file.txt";
    ASSERT_TRUE(WriteBytes(file, "text"));
    std::vector<std::wstring> names = {file};
    for (const wchar_t* name : {L"second.txt", L"third.txt", L"fourth.txt"}) {
        const std::wstring other = folder / name;
        ASSERT_TRUE(CreateHardLinkW(other.c_str(), file.c_str(), nullptr) || underlying.Make(other, file, false));
        names.push_back(other);
    }
    ASSERT_TRUE(WriteBytes(folder / L"alone.txt", "text"));

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        FileIdentityClaims claims;
        std::atomic<int> taken{0}, aloneTaken{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (const std::wstring& name : names) {
            threads.emplace_back([&, name] {
                while (!go)
                    std::this_thread::yield();
                taken += claims.Claim(name) ? 1 : 0;
                // A file with one name is never remembered: every walk that meets it takes it.
                aloneTaken += claims.Claim(folder / L"alone.txt") ? 1 : 0;
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(taken.load(), 1);
        EXPECT_EQ(aloneTaken.load(), static_cast<int>(names.size()));
    }
}
