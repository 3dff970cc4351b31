// The settings-folder rule in a scratch program folder, and the path-cutting helpers.
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <functional>

#include "base/Folders.h"
#include "tests/support/ScratchFolder.h"

// Checks how the settings folder is chosen, kept and created, how folder text is replaced, how
// paths are cut, and how a path buffer grows. The choice is tested as a function of its inputs,
// with real marker files in a scratch folder, while the process-wide GetSettingsFolder is checked
// only for giving one stable answer. Where a test has a table, one loop runs each row and prints
// its path or name on failure. Two tests use files in the test program's own folder: one may write
// a marker there, the other copies the helper from it.
TEST(Folders, SettingsFolderRule)
{
    // scratch\Programs stands in for Program Files, with the program in scratch\Programs\Vemo.
    ScratchFolder scratch;
    const std::wstring programFiles = scratch / L"Programs";
    const std::wstring other = scratch / L"Tools";
    // CreateDirectoryW makes one level and fails when the parent is absent, so each parent stands
    // before its children in this list.
    for (const auto& folder : {programFiles, programFiles + L"\\Vemo", programFiles + L"\\Vemo\\bin", other,
                               other + L"\\Vemo", other + L"\\Plain"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Tools\Plain gets no marker, so it is the folder that must fall back to a subfolder named
    // after the user.
    WriteBytes(programFiles + L"\\Vemo\\Vemo.portable", "");
    WriteBytes(programFiles + L"\\Vemo\\bin\\Vemo.portable", "");
    WriteBytes(other + L"\\Vemo\\Vemo.portable", "");

    std::wstring upper = programFiles;
    // CharUpperW changes the text in place, so it works on a copy and the other rows keep the real
    // letter case.
    CharUpperW(upper.data());
    const std::wstring appData = L"C:\\Users\\taro\\AppData\\Roaming";

    struct Case {
        std::wstring program;
        std::vector<std::wstring> programFilesFolders;
        std::wstring expected;
    } cases[] = {
        // Installed wins over the marker.
        {programFiles + L"\\Vemo\\", {programFiles, L"C:\\Program Files (x86)"}, appData + L"\\Vemo\\"},
        // The 32-bit Program Files folder counts too, and the letter case does not matter.
        {programFiles + L"\\Vemo\\", {L"C:\\Program Files", programFiles}, appData + L"\\Vemo\\"},
        {programFiles + L"\\Vemo\\", {upper, L""}, appData + L"\\Vemo\\"},
        // Two levels down is not installed: the marker there makes it portable.
        {programFiles + L"\\Vemo\\bin\\", {programFiles}, programFiles + L"\\Vemo\\bin\\users\\portable\\"},
        {other + L"\\Vemo\\", {programFiles}, other + L"\\Vemo\\users\\portable\\"},
        {other + L"\\Plain\\", {programFiles}, other + L"\\Plain\\users\\taro\\"},
        // Windows gave no Program Files folder: never installed.
        {other + L"\\Plain\\", {L"", L""}, other + L"\\Plain\\users\\taro\\"},
    };
    for (const auto& c : cases) {
        QV_SETTINGS_FOLDER_INPUT input{c.program, c.programFilesFolders, appData, L"taro"};
        EXPECT_EQ(ChooseSettingsFolder(input), c.expected) << c.program;
    }
}

TEST(Folders, SettingsFolderIsFixedForTheProcess)
{
    const std::wstring first = GetSettingsFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), L'\\');
    const std::wstring marker = GetModuleFolder() + L"Vemo.portable";
    // If the rule ran again, a new marker could turn this folder portable, so an equal second
    // answer shows that the first one is kept. The flag is true only when this test wrote the
    // marker; one that was there before is not deleted.
    const bool made = !PathFileExistsW(marker.c_str()) && WriteBytes(marker, "");
    EXPECT_EQ(GetSettingsFolder(), first);
    if (made)
        DeleteFileW(marker.c_str());
}

TEST(Folders, ModuleFolderEndsInBackslash)
{
    const std::wstring folder = GetModuleFolder();
    // Must be an ASSERT: it stops the test before size() - 2 could wrap round on a shorter string.
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_NE(folder[folder.size() - 2], L'\\');
}

TEST(Folders, DefaultSettingsPathReplacesEveryOccurrence)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\U\\Vemo\\Format\\Default\\Standard.ini", L"C:\\P\\Vemo\\Format\\Default\\Standard.ini"},
        {L"D:\\T\\users\\portable\\X", L"D:\\T\\users\\portable\\X"},  // does not contain the folder
        {L"C:\\U\\Vemo\\a;C:\\U\\Vemo\\b", L"C:\\P\\Vemo\\a;C:\\P\\Vemo\\b"},
        {L"c:\\u\\vemo\\x", L"c:\\u\\vemo\\x"},  // case-sensitive match
    };
    // Both folder texts end in a backslash, so the rest of the path joins on without a separator
    // being added or lost.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFolderText(c.path, L"C:\\U\\Vemo\\", L"C:\\P\\Vemo\\"), c.expected) << c.path;
    // Portable: the settings folder lies inside the program folder.
    EXPECT_EQ(ReplaceFolderText(L"D:\\T\\users\\portable\\X", L"D:\\T\\users\\portable\\", L"D:\\T\\"), L"D:\\T\\X");
}

TEST(Folders, PathCutting)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* trimmed;
        const wchar_t* folder;
        const wchar_t* ext;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\a\\b\\", L"C:\\a", L"C:\\a", L"C:\\a\\b", L"", L""},
        {L"C:\\a", L"C:", L"C:", L"C:\\", L"", L"a"},
        {L"C:\\a\\", L"C:", L"C:", L"C:\\a", L"", L""},
        {L"C:\\a\\b.txt", L"C:\\a", L"C:\\a", L"C:\\a", L"txt", L"b.txt"},
        {L"C:\\x.txt", L"C:", L"C:", L"C:\\", L"txt", L"x.txt"},
        {L"x.txt", L"x.txt", L"x.txt", L"", L"txt", L"x.txt"},
        {L"", L"", L"", L"", L"", L""},
        {L"C:\\a.b\\File.TXT", L"C:\\a.b", L"C:\\a.b", L"C:\\a.b", L"txt", L"File.TXT"},
        {L"C:\\dir.d\\name", L"C:\\dir.d", L"C:\\dir.d", L"C:\\dir.d", L"", L"name"},
        {L"a.", L"a.", L"a.\\", L"", L"", L"a."},
        {L"C:\\x\\..\\y", L"C:\\x\\..", L"C:\\x\\..\\", L"C:\\x\\..", L"", L"y"},
        {L"\\\\server\\share\\f.Ini", L"\\\\server\\share", L"\\\\server\\share", L"\\\\server\\share", L"ini", L"f.Ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(TrimToParentFolder(c.path), c.trimmed) << c.path;
        EXPECT_EQ(GetFileFolder(c.path), c.folder) << c.path;
        // The extension comes back in lower case without its dot (File.TXT gives txt), and a dot
        // in a folder name does not count: C:\dir.d\name has none.
        EXPECT_EQ(GetFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }
    // A slash separates as a backslash does.
    EXPECT_EQ(FileNameOf(L"C:/a/b.txt"), L"b.txt");
    EXPECT_EQ(FileNameOf(L"C:\\a/b\\c.txt"), L"c.txt");
}

TEST(Folders, MissingSettingsFolderIsMadeByTheHelper)
{
    ScratchFolder program;
    // Neither users nor portable exists yet, so the helper has two levels to make.
    const std::wstring settings = program / L"users\\portable\\";
    WriteBytes(program / L"Vemo.portable", "");

    // No helper beside the program: a clear failure, no wait.
    EXPECT_FALSE(RunCreateSettingHelper(program.Path(), settings));

    const std::wstring helper = GetModuleFolder() + L"VemoHelper.exe";
    ASSERT_TRUE(CopyFileW(helper.c_str(), (program / L"VemoHelper.exe").c_str(), FALSE));
    EXPECT_TRUE(RunCreateSettingHelper(program.Path(), settings));
    EXPECT_TRUE(PathIsDirectoryW(settings.c_str()));

    // An existing folder starts nothing.
    DeleteFileW((program / L"VemoHelper.exe").c_str());
    // The helper is gone again, so true can only come from finding the folder already there. The
    // same call without folder and helper returned false above.
    EXPECT_TRUE(RunCreateSettingHelper(program.Path(), settings));
}

TEST(Folders, AskPathGrowsUntilThePathFits)
{
    // The two ways system calls answer a buffer that is too small: with the size they need
    // (GetFullPathNameW), or with the buffer's size and the path cut (GetModuleFileNameW).
    const auto needsSize = [](const std::wstring& path) {
        // The path is captured by value, so the returned callable does not depend on the reference
        // parameter after needsSize returns.
        return [path](wchar_t* buffer, DWORD size) -> DWORD {
            // Equality counts as too small because the terminator needs a slot: a path of 260
            // characters in a buffer of 260 gets the answer 261 and nothing is written.
            if (path.size() >= size)
                return static_cast<DWORD>(path.size() + 1);
            wmemcpy(buffer, path.c_str(), path.size() + 1);
            return static_cast<DWORD>(path.size());
        };
    };
    const auto cutsAtSize = [](const std::wstring& path) {
        return [path](wchar_t* buffer, DWORD size) -> DWORD {
            // Returns the buffer size when the path is cut, and also when it fills the buffer
            // exactly, so the caller cannot tell the two apart and has to ask again with more
            // room. No terminator is written, so only the returned count marks the end.
            const size_t n = path.size() < size ? path.size() : size;
            wmemcpy(buffer, path.c_str(), n);
            return static_cast<DWORD>(n);
        };
    };
    const std::wstring shortPath = L"C:\\Vemo\\Vemo.exe";
    const std::wstring deep = L"C:\\" + std::wstring(300, L'a') + L"\\Vemo.exe";
    // 3 + 32000 + 9 = 32012 characters, still below the Windows limit of about 32767; tooLong,
    // with 40003, is above it. The deep path has 312, just over the classic 260.
    const std::wstring deepest = L"C:\\" + std::wstring(32000, L'b') + L"\\Vemo.exe";
    const std::wstring tooLong = L"C:\\" + std::wstring(40000, L'c');
    struct Case {
        const wchar_t* name;
        // std::function gives the differently typed lambdas one type, so they fit in one table.
        std::function<DWORD(wchar_t*, DWORD)> ask;
        bool answered;
        std::wstring expected;
    } cases[] = {
        {L"short, size asked", needsSize(shortPath), true, shortPath},
        {L"short, cut", cutsAtSize(shortPath), true, shortPath},
        {L"over 260, size asked", needsSize(deep), true, deep},
        {L"over 260, cut", cutsAtSize(deep), true, deep},
        {L"near the longest, cut", cutsAtSize(deepest), true, deepest},
        {L"longer than any path, cut", cutsAtSize(tooLong), false, L""},
        {L"longer than any path, size asked", needsSize(tooLong), false, L""},
        {L"failure", [](wchar_t*, DWORD) -> DWORD { return 0; }, false, L""},
    };
    for (const Case& c : cases) {
        // A fresh string for each row: the failing rows expect it to be empty after the call, so
        // text left from an earlier row would spoil the check.
        std::wstring out;
        EXPECT_EQ(c.answered, AskPath(c.ask, out)) << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
    }
}
