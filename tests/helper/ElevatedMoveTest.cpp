// The elevated file move: its argument, which sources and targets it takes, and that a target
// is either wholly replaced or left byte for byte as it was.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <winioctl.h>
#include <cstdio>
#include <functional>
#include <string>
#include "helper/ElevatedMove.h"
#include "tests/helper/HelperTestSupport.h"
#include "tests/support/UnderlyingLinks.h"

namespace {

using helper::MoveFileByCopy;
using helper::QV_MOVE_PATHS;
using helper::QV_MOVE_RESULT;

TEST(MoveFileArgument, SplitsTwoQuotedPaths)
{
    // A quoted path ends at its closing quote, an unquoted source at the first blank, and an
    // unquoted target takes the rest, blanks included. The blank between the two is required, and
    // a missing quote or an empty path on either side refuses the whole argument.
    const struct {
        const wchar_t* argument;
        bool ok;
        const wchar_t* source;
        const wchar_t* target;
    } cases[] = {
        {L"\"C:\\s\\auc1.tmp\" \"D:\\t.txt\"", true, L"C:\\s\\auc1.tmp", L"D:\\t.txt"},
        {L"\"C:\\users\\ta ro\\Temp\\auc1.tmp\" \"D:\\my docs\\t.txt\"", true, L"C:\\users\\ta ro\\Temp\\auc1.tmp",
         L"D:\\my docs\\t.txt"},
        {L"C:\\s.tmp D:\\t u.txt", true, L"C:\\s.tmp", L"D:\\t u.txt"},
        {L"\"C:\\s.tmp\"\"D:\\t.txt\"", false, L"", L""},
        {L"\"C:\\s.tmp\"", false, L"", L""},
        {L"\"C:\\s.tmp", false, L"", L""},
        {L"C:\\s.tmp", false, L"", L""},
        {L"", false, L"", L""},
        {L"\"\" \"D:\\t.txt\"", false, L"", L""},
        {L"\"C:\\s.tmp\" ", false, L"", L""},
    };
    for (const auto& c : cases) {
        QV_MOVE_PATHS paths;
        EXPECT_EQ(helper::ParseMoveFileArgument(c.argument, paths), c.ok) << c.argument;
        // After a refusal the contents of paths are not checked, so callers must go by the return
        // value alone.
        if (c.ok) {
            EXPECT_EQ(paths.source, c.source);
            EXPECT_EQ(paths.target, c.target);
        }
    }
}

// Gives each test its own settings folder with a Temp below it, where sources must lie, and a
// separate target folder whose files can be counted.
class ElevatedMoveTest : public ::testing::Test {
protected:
    ElevatedMoveTest()
    {
        // The trailing backslash is needed: names are appended straight to this string, and
        // MoveFileByCopy gets it in this form.
        settings = folder / L"settings\\";
        CreateDirectoryW(settings.c_str(), nullptr);
        CreateDirectoryW((settings + L"Temp").c_str(), nullptr);
        CreateDirectoryW((folder / L"target").c_str(), nullptr);
    }
    // A temporary file as the editor makes it.
    std::wstring EditorTemp(const std::string& bytes)
    {
        wchar_t temp[MAX_PATH];
        // With 0 as the number the call picks a free name and creates the file. It uses just the
        // first three characters of the prefix, so the name starts with "auc" and a hexadecimal
        // number follows.
        EXPECT_TRUE(GetTempFileNameW((settings + L"Temp").c_str(), L"auc_", 0, temp));
        EXPECT_TRUE(WriteBytes(temp, bytes));
        return temp;
    }
    // The names in a folder, to see that nothing was left behind.
    static size_t CountFiles(const std::wstring& folder)
    {
        // Hidden files count too; folders do not, which also drops "." and "..". A folder that
        // cannot be listed counts as 0.
        size_t n = 0;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return 0;
        // FindFirstFileW has already delivered the first entry, so it is looked at before the next
        // one is fetched.
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ++n;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return n;
    }

    ScratchFolder folder;
    std::wstring settings;
};

TEST_F(ElevatedMoveTest, MovesTheEditorsTemporaryFileOverTheTarget)
{
    // The texts of 10240 and 10241 bytes lie on both sides of a block's end: the second leaves a
    // single byte for another block. The empty text must still replace the old one.
    const struct {
        const char* what;
        std::string bytes;
        bool existing;
        DWORD attributes;
    } cases[] = {
        {"over a file", "new text", true, FILE_ATTRIBUTE_NORMAL},
        {"a new name", "new text", false, 0},
        {"empty text", "", true, FILE_ATTRIBUTE_NORMAL},
        {"one block", std::string(10240, 'a'), true, FILE_ATTRIBUTE_NORMAL},
        {"two blocks", std::string(10241, 'b'), true, FILE_ATTRIBUTE_NORMAL},
        {"a hidden file stays hidden", "new text", true, FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring target = folder / L"target\\t.txt";
        // Takes away what the case before left, or "a new name" would find a target already there.
        DeleteFileW(target.c_str());
        if (c.existing) {
            ASSERT_TRUE(WriteBytes(target, "old text"));
            SetFileAttributesW(target.c_str(), c.attributes);
        }
        const std::wstring source = EditorTemp(c.bytes);
        EXPECT_EQ(MoveFileByCopy(source, target, settings), QV_MOVE_RESULT::Moved);
        EXPECT_EQ(ReadBytes(target), c.bytes);
        // The source is gone after a successful move, though the work is done by copying.
        EXPECT_EQ(GetFileAttributesW(source.c_str()), INVALID_FILE_ATTRIBUTES);
        if (c.existing) {
            // Just the hidden bit is compared, because the system may set others, such as the
            // archive bit, on a written file.
            EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, c.attributes & FILE_ATTRIBUTE_HIDDEN);
        }
        // One file means that no temporary copy was left beside the target.
        EXPECT_EQ(CountFiles(folder / L"target"), 1u);
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(ElevatedMoveTest, RefusesSourcesAndTargetsItMustNotTouch)
{
    ASSERT_TRUE(WriteBytes(folder / L"target\\t.txt", "old text"));
    // Each of these decoys breaks one rule: this one has the right prefix in the wrong folder, the
    // next the right folder without the prefix, and the third lies one level too high.
    ASSERT_TRUE(WriteBytes(folder / L"auc1.tmp", "elsewhere"));
    ASSERT_TRUE(WriteBytes(settings + L"Temp\\other.tmp", "no prefix"));
    ASSERT_TRUE(WriteBytes(settings + L"auc2.tmp", "beside Temp"));
    // Its name and place fit the rules for a source, so it gets past them and fails at the
    // opening: Failed, not SourceRefused.
    CreateDirectoryW((settings + L"Temp\\aucdir.tmp").c_str(), nullptr);
    // Shared by all the target cases. Each refusal must leave it in place, and the one case that
    // moves it has to stay last.
    const std::wstring good = EditorTemp("new text");
    // The climbing source begins with the Temp path as text but resolves to the existing auc2.tmp
    // beside it, so comparing the start of the unresolved path would let it through.
    const struct {
        const char* what;
        std::wstring source;
        std::wstring target;
        QV_MOVE_RESULT result;
    } cases[] = {
        {"source outside the settings", folder / L"auc1.tmp", folder / L"target\\t.txt", QV_MOVE_RESULT::SourceRefused},
        {"source without the prefix", settings + L"Temp\\other.tmp", folder / L"target\\t.txt",
         QV_MOVE_RESULT::SourceRefused},
        {"source beside Temp", settings + L"auc2.tmp", folder / L"target\\t.txt", QV_MOVE_RESULT::SourceRefused},
        {"source climbing out of Temp", settings + L"Temp\\..\\auc2.tmp", folder / L"target\\t.txt",
         QV_MOVE_RESULT::SourceRefused},
        {"source that is a folder", settings + L"Temp\\aucdir.tmp", folder / L"target\\t.txt",
         QV_MOVE_RESULT::Failed},  // it cannot be opened as a file
        {"source that is gone", settings + L"Temp\\aucFFFF.tmp", folder / L"target\\t.txt", QV_MOVE_RESULT::Failed},
        {"target that is a folder", good, folder / L"target", QV_MOVE_RESULT::TargetRefused},
        {"target in a missing folder", good, folder / L"missing\\t.txt", QV_MOVE_RESULT::TargetRefused},
        {"target stream", good, folder / L"target\\t.txt:hidden", QV_MOVE_RESULT::TargetRefused},
        {"target device", good, L"C:\\NUL", QV_MOVE_RESULT::TargetRefused},
        {"target the source itself", good, good, QV_MOVE_RESULT::TargetRefused},
        {"target relative", good, L"t.txt", QV_MOVE_RESULT::Moved},  // made full against the current folder
    };
    // The current folder belongs to the whole process. It is set so that "t.txt" means
    // target\t.txt, and put back after the loop, since a folder that is current cannot be removed.
    // The loop uses EXPECT, not ASSERT, so that a failure cannot skip the way back.
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW((folder / L"target").c_str());
    for (const auto& c : cases) {
        EXPECT_EQ(MoveFileByCopy(c.source, c.target, settings), c.result) << c.what;
        if (c.result != QV_MOVE_RESULT::Moved) {
            EXPECT_EQ(ReadBytes(folder / L"target\\t.txt"), "old text") << c.what;
        }
    }
    SetCurrentDirectoryW(current);
    // The relative target was made full against the current folder: the new text arrived in this
    // very file.
    EXPECT_EQ(ReadBytes(folder / L"target\\t.txt"), "new text");
    EXPECT_EQ(ReadBytes(folder / L"auc1.tmp"), "elsewhere");
}

// Makes folder a junction to target (any user may make one). False where the file system
// cannot.
bool MakeJunction(const std::wstring& folder, const std::wstring& target)
{
    // The folder must not exist yet, as this function makes it; an existing one gives false and is
    // left alone.
    if (!CreateDirectoryW(folder.c_str(), nullptr))
        return false;
    // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
    // itself rather than what it may point to.
    HANDLE h = CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The system follows this name, which has to be in the kernel's own form; the plain target is
    // stored as well, for display.
    const std::wstring substitute = L"\\??\\" + target;
    // Laid out like the system's reparse buffer for mount points: 8 bytes of header, four 16-bit
    // offsets and lengths, then both names. The names need the target twice plus 6 characters, so
    // a target may have at most 261.
    struct {
        ULONG tag;
        USHORT length;
        USHORT reserved;
        USHORT substituteOffset, substituteLength, printOffset, printLength;
        wchar_t names[MAX_PATH * 2 + 8];
    } data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substituteLength = USHORT(substitute.size() * 2);
    // Offsets and lengths are in bytes. The 2 skips the zero after the first name, which is there
    // because the struct starts zeroed.
    data.printOffset = USHORT(data.substituteLength + 2);
    data.printLength = USHORT(target.size() * 2);
    memcpy(data.names, substitute.c_str(), data.substituteLength);
    memcpy(reinterpret_cast<char*>(data.names) + data.printOffset, target.c_str(), data.printLength);
    // Counts what follows the 8-byte header: the four fields, the first name with its zero, the
    // second with its zero. For "C:\v" that is 8 + 18 + 8 + 2 = 36, and the call below passes 44
    // bytes.
    data.length = USHORT(8 + data.printOffset + data.printLength + 2);
    DWORD got = 0;
    const bool made = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &data, 8 + data.length, nullptr, 0, &got, nullptr);
    // Closed first, because the handle shares nothing and would keep the folder from being removed
    // or used.
    CloseHandle(h);
    // A failed attempt takes its empty folder away again, so the name is free for the link
    // underneath that the test tries next.
    if (!made)
        RemoveDirectoryW(folder.c_str());
    return made;
}

// A link counts only when it is there afterwards: some systems report success and make nothing.
bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target, bool folder)
{
    // The unprivileged flag lets an ordinary user make the link where the system's developer mode
    // is on.
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        return false;
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Links planted where the helper takes its sources, by a user without privilege, must not make
// the elevated helper copy and delete a file elsewhere: a Temp folder that is a junction or a
// symbolic link, and a temporary file that is a symbolic link. Where the system's own calls
// make no link, a link of the file system underneath stands in (under Wine, a Unix link); where
// neither can be made, that case is reported as not made.
TEST_F(ElevatedMoveTest, LinksInTheTempFolderAreRefused)
{
    const std::wstring target = folder / L"target\\t.txt";
    const std::wstring victims = folder / L"victims";
    const std::wstring temp = settings + L"Temp";
    ASSERT_TRUE(CreateDirectoryW(victims.c_str(), nullptr));
    const UnderlyingLinks underlying;
    // The first two cases put a link in place of Temp itself, so the source path leads into
    // victims; the third keeps Temp plain and links the file alone. The results tell the two
    // apart.
    const struct {
        const char* what;
        std::function<bool()> plant;  // false when it could not be made
        std::wstring link, pointee;   // for a link underneath
        QV_MOVE_RESULT result;
    } cases[] = {
        {"Temp a junction", [&] { return MakeJunction(temp, victims); }, temp, victims,
         QV_MOVE_RESULT::TempFolderRefused},
        {"Temp a symbolic link", [&] { return MakeSymbolicLink(temp, victims, true); }, temp, victims,
         QV_MOVE_RESULT::TempFolderRefused},
        {"the file a symbolic link",
         [&] { return MakeSymbolicLink(temp + L"\\aucL1.tmp", victims + L"\\aucL1.tmp", false); },
         temp + L"\\aucL1.tmp", victims + L"\\aucL1.tmp", QV_MOVE_RESULT::SourceRefused},
    };
    std::string notMade, underneath;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(target, "old text"));
        ASSERT_TRUE(WriteBytes(victims + L"\\aucL1.tmp", "someone else's"));
        // The link takes Temp's own name, so the plain folder goes first. This works just because
        // the folder is empty, which the end of each round sees to.
        if (c.link == temp)
            RemoveDirectoryW(temp.c_str());
        // The system's call is tried first. linkUnderneath remembers that the other kind was made,
        // as that one needs its own removal.
        bool planted = c.plant(), linkUnderneath = false;
        if (!planted) {
            planted = linkUnderneath = underlying.Make(c.link, c.pointee);
            if (planted)
                underneath += std::string(underneath.empty() ? "" : ", ") + c.what;
        }
        if (planted) {
            // The path has the right folder and prefix in all the cases, so nothing but the link
            // can be the reason for refusing it.
            EXPECT_EQ(MoveFileByCopy(temp + L"\\aucL1.tmp", target, settings), c.result);
            EXPECT_EQ(ReadBytes(target), "old text");
            // The file behind the link must be neither copied to the target nor deleted as a moved
            // source.
            EXPECT_EQ(ReadBytes(victims + L"\\aucL1.tmp"), "someone else's");
        } else {
            notMade += std::string(notMade.empty() ? "" : ", ") + c.what;
        }
        // Back to a plain Temp folder: a link goes without what it points to.
        if (linkUnderneath) {
            ASSERT_TRUE(underlying.Remove(c.link));
        }
        // While Temp is still a link, this reaches through it and deletes the file in victims,
        // which is why each round writes that file anew. For the third case it removes the link
        // alone.
        DeleteFileW((temp + L"\\aucL1.tmp").c_str());
        RemoveDirectoryW(temp.c_str());
        CreateDirectoryW(temp.c_str(), nullptr);
    }
    if (!underneath.empty())
        std::printf("[ NOTE     ] made as links of the file system underneath: %s\n", underneath.c_str());
    if (!notMade.empty())
        std::printf("[ NOTE     ] this file system could not make: %s\n", notMade.c_str());
}

// A target that cannot be replaced keeps every byte, and no file is left beside it.
TEST_F(ElevatedMoveTest, FailedReplacementLeavesTheTargetAsItWas)
{
    const std::wstring target = folder / L"target\\t.txt";
    enum Fault { kReadOnly, kHeld, kDiskFull };
    for (Fault fault : {kReadOnly, kHeld, kDiskFull}) {
        SCOPED_TRACE(static_cast<int>(fault));
        ASSERT_TRUE(WriteBytes(target, "old text"));
        const std::wstring source = EditorTemp("new text");
        HANDLE held = INVALID_HANDLE_VALUE;
        if (fault == kReadOnly) {
            // A read-only target is refused, not cleared of its attribute and overwritten.
            SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
            EXPECT_EQ(MoveFileByCopy(source, target, settings), QV_MOVE_RESULT::Failed);
        } else if (fault == kHeld) {
            // Another program has the file open and lets nobody delete or rename it.
            held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            EXPECT_EQ(MoveFileByCopy(source, target, settings), QV_MOVE_RESULT::Failed);
            CloseHandle(held);
        } else {
            // The disk fills up half-way through the copy.
            EXPECT_FALSE(helper::ReplaceThroughTemp(target, [](HANDLE out) {
                // Writes three bytes and then reports failure, so a partly filled temporary file
                // exists and has to be thrown away. ReplaceThroughTemp is called directly because
                // the test cannot fill a disk through MoveFileByCopy.
                DWORD put = 0;
                return WriteFile(out, "new", 3, &put, nullptr) && false;
            }));
        }
        EXPECT_EQ(ReadBytes(target), "old text");
        EXPECT_EQ(CountFiles(folder / L"target"), 1u);
        // The disk-full case never hands the source to the helper, so there is nothing to check
        // about it.
        if (fault != kDiskFull) {
            EXPECT_EQ(ReadBytes(source), "new text");  // the editor keeps it
        }
        // Clears the read-only mark, without which the next round could not write its "old text".
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(source.c_str());
    }
}

// The program itself: exit code 0 only when the target holds the new text.
TEST(MoveFileCommand, ExitCodeTellsWhetherTheTargetHoldsTheText)
{
    HelperProgram program;
    ASSERT_TRUE(program.Ready());
    // With this empty file beside it the program takes users\portable as its settings folder, so
    // the Temp below that is where it accepts sources.
    ASSERT_TRUE(WriteBytes(program / L"Vemo.portable", ""));
    const std::wstring temp = program / L"users\\portable\\Temp";
    // Makes the missing folders in between as well, which CreateDirectoryW would not.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, temp.c_str(), nullptr), ERROR_SUCCESS);
    // The blank in the name checks that the quotes survive a real command line.
    const std::wstring target = program / L"ta rget.txt";
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_TRUE(WriteBytes(temp + L"\\auc12.tmp", "new"));
    ASSERT_TRUE(WriteBytes(program / L"auc13.tmp", "outside"));
    // The cases run in order on the same files. The exit code is 1 for an argument that does not
    // split, 2 for a refused source and 4 for a failed move. "The move" uses up auc12.tmp, so the
    // last case fails while the target keeps the text from the move before.
    const struct {
        const char* what;
        std::wstring arguments;
        int exitCode;
        const char* content;
    } cases[] = {
        {"no argument", L"MoveFile", 1, "old"},
        {"one path", L"MoveFile \"" + temp + L"\\auc12.tmp\"", 1, "old"},
        {"source outside", L"MoveFile \"" + (program / L"auc13.tmp") + L"\" \"" + target + L"\"", 2, "old"},
        {"the move", L"MoveFile \"" + temp + L"\\auc12.tmp\" \"" + target + L"\"", 0, "new"},
        {"again: the source is gone", L"MoveFile \"" + temp + L"\\auc12.tmp\" \"" + target + L"\"", 4, "new"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(program.Run(c.arguments), c.exitCode) << c.what;
        EXPECT_EQ(ReadBytes(target), c.content) << c.what;
    }
}

}  // namespace
