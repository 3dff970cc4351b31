// FileW: buffered writing and the write failures it must report.
#include <gtest/gtest.h>

#include "document/FileW.h"
#include "tests/document/TempFile.h"

TEST(FileW, WriteOfExactlyTheFreeSpaceGoesOutAtOnce)
{
    TempFile f;
    FileW w(16);
    ASSERT_TRUE(w.Open(f.Path()));
    w.PutByte('x');
    Bytes fifteen(15, 'y');
    w.Write(fifteen.data(), fifteen.size());
    EXPECT_EQ(w.GetFill(), 0);
    EXPECT_EQ(f.Get().size(), 16u);
    Bytes big(40, 'z');  // larger than the buffer: passes through in buffer-sized writes
    w.Write(big.data(), big.size());
    EXPECT_EQ(w.GetFill(), 8);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(f.Get().size(), 56u);
}

TEST(FileW, SecondOpenWritesThePendingBytesOfTheFirstFile)
{
    TempFile a, b;
    FileW w;
    ASSERT_TRUE(w.Open(a.Path()));
    w.Write("abc", 3);
    ASSERT_TRUE(w.Open(b.Path()));
    w.PutByte('d');
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(a.Get(), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(b.Get(), (Bytes{'d'}));
}

TEST(FileW, WithoutAFileWritesAreIgnored)
{
    FileW w;
    w.Write("abc", 3);
    w.PutByte('d');
    EXPECT_EQ(w.GetFill(), 0);
    EXPECT_TRUE(w.Close());
}

TEST(FileW, AFailedWriteMakesCloseFail)
{
    // A device that is always full: every write reaches it and fails for want of room.
    const wchar_t* kFullDevice = L"Z:\\dev\\full";
    FileW w(16);
    if (!w.Open(kFullDevice))
        GTEST_SKIP() << "no always-full device on this system";
    Bytes data(40, 'x');
    w.Write(data.data(), data.size());
    EXPECT_TRUE(w.HasFailed());
    EXPECT_FALSE(w.Close());
    EXPECT_NE(w.GetError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(FileW, CreateFailsForAFolder)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    FileW w;
    EXPECT_FALSE(w.Open(dir));
    EXPECT_TRUE(w.Close());
}
