// Raw file access: whole-file reading, buffered writing and the failures both must report.
#include <gtest/gtest.h>

#include "document/FileR.h"
#include "document/FileW.h"
#include "tests/document/TempFile.h"

// Windows refuses to map a file of zero length, so the empty file is a case of its own: it must
// open with size 0 and still give a non-null view.
TEST(FileR, EmptyFileHasAValidEmptyView)
{
    TempFile f;
    f.Put({});
    FileR r;
    ASSERT_TRUE(r.Open(f.Path()));
    EXPECT_EQ(r.GetSize(), 0u);
    EXPECT_NE(r.GetView(), nullptr);
}

TEST(FileR, MissingFileFailsWithItsError)
{
    TempFile f;
    FileR r;
    // Nothing was put at the path, so the open has no file to find.
    EXPECT_FALSE(r.Open(f.Path()));
    EXPECT_EQ(r.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(r.IsOpen());
}

TEST(FileR, OpensAFileAnotherWriterHoldsAndSurvivesItsTruncation)
{
    TempFile f;
    f.Put({'a', 'b', 'c', 'd'});
    // The writer shares reading and writing; the reader must in turn allow writing, or its open
    // would clash with this handle. The handle's position is still 0, so the later cut removes all
    // four bytes.
    HANDLE writer = CreateFileW(f.Path(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    FileR r;
    ASSERT_TRUE(r.Open(f.Path()));
    ASSERT_EQ(r.GetSize(), 4u);
    // Another program cuts the file while it is open here: the bytes already read stay readable.
    EXPECT_TRUE(SetEndOfFile(writer));
    CloseHandle(writer);
    EXPECT_EQ(Bytes(r.GetView(), r.GetView() + 4), (Bytes{'a', 'b', 'c', 'd'}));
}

TEST(FileR, RefusesAFileTooLargeToHold)
{
    TempFile f;
    HANDLE h = CreateFileW(f.Path(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ret = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);  // keeps the test file cheap
    LARGE_INTEGER size;
    // One byte past the limit is the smallest size that must be refused.
    size.QuadPart = static_cast<LONGLONG>(FileR::kMaxSize) + 1;
    bool extended = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    // This handle shares nothing. Left open, it would make the reader fail with a sharing error
    // instead of the size error.
    CloseHandle(h);
    if (!extended)
        GTEST_SKIP() << "no room for a 4 GB file here";
    FileR r;
    EXPECT_FALSE(r.Open(f.Path()));
    EXPECT_EQ(r.GetError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(r.IsOpen());
}

TEST(FileW, WriteOfExactlyTheFreeSpaceGoesOutAtOnce)
{
    TempFile f;
    FileW w(16);
    ASSERT_TRUE(w.Open(f.Path()));
    w.PutByte('x');
    Bytes fifteen(15, 'y');
    w.Write(fifteen.data(), fifteen.size());
    // 1 + 15 bytes fill the buffer of 16 exactly, and the file has them before Close.
    EXPECT_EQ(w.GetFill(), 0);
    EXPECT_EQ(f.Get().size(), 16u);
    Bytes big(40, 'z');  // larger than the buffer: passes through in buffer-sized writes
    w.Write(big.data(), big.size());
    // 40 = 16 + 16 + 8: two full buffers go out and 8 bytes wait for Close, which brings the file
    // to 16 + 40 = 56.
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
    // No Close comes before this, so Open itself must write out "abc" before it changes files.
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
    // Bytes kept here could end up in a file opened later.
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
    // 40 bytes overflow the buffer of 16, so the failure shows during Write, before Close.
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
    // A failed open leaves no file and no failed write, so Close still succeeds.
    EXPECT_TRUE(w.Close());
}
