// Reading a file in windows: every byte once and in order whatever is kept from window to
// window, and a file that changes size while it is read.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "search/GrepFileWindow.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Moves through the file keeping `keep` bytes at each step; returns the file's bytes as read.
std::string ReadThrough(CQVGrepFileWindow& window, size_t keep)
{
    std::string seen(reinterpret_cast<const char*>(window.GetData()), window.GetSize());
    while (!window.IsLast()) {
        size_t fresh = 0;
        if (!window.Advance(window.GetSize() - keep, fresh))
            return "<failed>";
        EXPECT_EQ(fresh, keep);
        seen.append(reinterpret_cast<const char*>(window.GetData()) + fresh, window.GetSize() - fresh);
    }
    return seen;
}

TEST(GrepFileWindow, ReadsEveryByteOnceWhateverItKeeps)
{
    ScratchFolder folder;
    const size_t window = CQVGrepFileWindow::kMinBytes;
    const struct {
        size_t size, keep;
    } cases[] = {
        {0, 0},          {1, 0},          {window, 0},          {window + 1, 0},
        {3 * window, 0}, {3 * window, 1}, {3 * window + 5, 4093}, {5 * window / 2, window / 2},
    };
    CQVGrepFileWindow reader(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " keep " + std::to_string(c.keep));
        const std::string bytes = Pattern(c.size);
        ASSERT_TRUE(WriteBytes(folder / L"f.bin", bytes));
        ASSERT_TRUE(reader.Open(folder / L"f.bin"));
        EXPECT_LE(reader.GetSize(), window);
        EXPECT_EQ(reader.IsLast(), c.size <= window);
        EXPECT_TRUE(ReadThrough(reader, c.keep) == bytes);
        reader.Close();
    }
    EXPECT_FALSE(reader.Open(folder / L"missing.bin"));
}

// A file cut short while it is read fails rather than giving a short read; one that grows is read
// to the size it had when opened.
TEST(GrepFileWindow, AFileThatChangesSizeMeanwhile)
{
    ScratchFolder folder;
    const size_t window = CQVGrepFileWindow::kMinBytes;
    const std::wstring path = folder / L"f.bin";
    const std::string bytes = Pattern(3 * window);
    for (const LONGLONG newSize : {LONGLONG(window + 10), LONGLONG(5 * window)}) {
        SCOPED_TRACE(newSize);
        ASSERT_TRUE(WriteBytes(path, bytes));
        CQVGrepFileWindow reader(window);
        ASSERT_TRUE(reader.Open(path));
        HANDLE other = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = newSize;
        EXPECT_TRUE(SetFilePointerEx(other, at, nullptr, FILE_BEGIN) && SetEndOfFile(other));
        CloseHandle(other);
        const std::string seen = ReadThrough(reader, 0);
        EXPECT_TRUE(newSize < LONGLONG(bytes.size()) ? seen == "<failed>" : seen == bytes);
    }
}

}  // namespace
