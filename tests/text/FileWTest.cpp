// FileW: buffered writing and the write failures it must report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/text/TempFile.h"
#include "text/FileW.h"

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

// An encoder that puts its bytes straight into the buffer never gets more room than the buffer
// has: a larger wish is cut to the capacity, and what waits goes out first when the room is short.
TEST(FileW, ReservedRoomNeverPassesTheBuffer)
{
    TempFile f;
    FileW w(16);
    ASSERT_TRUE(w.Open(f.Path()));
    w.Write("abcdefghij", 10);
    size_t room = 8;  // more than the 6 bytes left
    uint8_t* p = w.Reserve(room);
    EXPECT_EQ(room, 8u);
    EXPECT_EQ(w.GetFill(), 0);  // the 10 bytes went out
    std::fill(p, p + room, 'k');
    w.Commit(room);
    room = 100;
    p = w.Reserve(room);
    EXPECT_EQ(room, 16u);
    std::fill(p, p + room, 'l');
    w.Commit(room);  // a full buffer goes out at once
    EXPECT_EQ(w.GetFill(), 0);
    EXPECT_TRUE(w.Close());
    const std::string expected = "abcdefghij" + std::string(8, 'k') + std::string(16, 'l');
    EXPECT_EQ(f.Get(), Bytes(expected.begin(), expected.end()));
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

// A check of a text against a file's bytes: any byte that differs, one missing or one too many,
// wherever it falls in the buffer, makes the two differ.
TEST(FileW, ACompareFindsEveryDifference)
{
    std::string expected(20, 'a');  // 40 bytes
    expected += "bcd";
    expected.append(17, 'e');
    std::string changedLate = expected;
    changedLate[38] = 'x';
    const struct {
        const char* what;
        std::string written;
        bool same;
    } cases[] = {
        {"equal", expected, true},
        {"changed in the first buffer", "x" + expected.substr(1), false},
        {"changed after a flush", changedLate, false},
        {"short", expected.substr(0, 39), false},
        {"long", expected + "e", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        FileW w(16);
        w.OpenCompare(reinterpret_cast<const uint8_t*>(expected.data()), expected.size());
        w.Write(c.written.data(), c.written.size());
        EXPECT_TRUE(w.Close()) << c.what;
        EXPECT_EQ(w.IsSameAsExpected(), c.same) << c.what;
    }
}

TEST(FileW, AFailedWriteMakesCloseFail)
{
    TempFile f;
    FileW w(16);
    ASSERT_TRUE(w.Open(f.Path()));
    WholeFileLock lock(f.Path());
    if (!lock.BlocksWrites() && !w.Open(kWineFullDevice))
        GTEST_SKIP() << "no way to make a write fail on this system";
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
