// FileR: whole-file reading, its errors, and files that change under it.
#include <gtest/gtest.h>

#include "tests/text/TempFile.h"
#include "text/FileR.h"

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
    EXPECT_FALSE(r.Open(f.Path()));
    EXPECT_EQ(r.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(r.IsOpen());
}

TEST(FileR, OpensAFileAnotherWriterHoldsAndSurvivesItsTruncation)
{
    // A small file is copied, a larger one mapped (the temporary folder lies on a local disk).
    for (const size_t size : {size_t(4), size_t(FileR::kCopyUpTo) + 1}) {
        SCOPED_TRACE(size);
        TempFile f;
        Bytes bytes(size, 'x');
        bytes[0] = 'a', bytes[1] = 'b', bytes[2] = 'c', bytes[3] = 'd';
        f.Put(bytes);
        HANDLE writer = CreateFileW(f.Path(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        FileR r;
        ASSERT_TRUE(r.Open(f.Path()));
        ASSERT_EQ(r.GetSize(), size);
        // Another program tries to cut the file while it is open here: the system refuses that for a
        // mapped file, and a private copy does not care; either way the bytes stay readable.
        EXPECT_EQ(r.IsMapped(), size > FileR::kCopyUpTo);
        bool cut = SetEndOfFile(writer);
        EXPECT_TRUE(!cut || !r.IsMapped());
        CloseHandle(writer);
        EXPECT_EQ(Bytes(r.GetView(), r.GetView() + 4), (Bytes{'a', 'b', 'c', 'd'}));
        EXPECT_EQ(r.GetView()[size - 1], size > 4 ? 'x' : 'd');
    }
}

TEST(FileR, RefusesAFileTooLargeToHold)
{
    TempFile f;
    HANDLE h = CreateFileW(f.Path(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ret = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);  // keeps the test file cheap
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(FileR::kMaxSize) + 1;
    bool extended = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!extended)
        GTEST_SKIP() << "no room for a 4 GB file here";
    FileR r;
    EXPECT_FALSE(r.Open(f.Path()));
    EXPECT_EQ(r.GetError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(r.IsOpen());
}
