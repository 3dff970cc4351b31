// The context menu's hand-over to the editor as command lines: which paths go, how they are
// quoted, and how a selection too long for one command line is cut into several starts.
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <shellapi.h>
#include "shellext/ShellExtLaunch.h"

namespace {

using shellext::BuildLaunchParameters;

// Folders of the tables end in "\" or are named "dir".
bool TableFolder(const std::wstring& path)
{
    return path.back() == L'\\' || path.find(L"dir") != std::wstring::npos;
}

// The arguments each start's parameters give by the usual rules.
std::vector<std::vector<std::wstring>> Arguments(const std::vector<std::wstring>& starts)
{
    std::vector<std::vector<std::wstring>> all;
    for (const std::wstring& parameters : starts) {
        int n = 0;
        LPWSTR* argv = CommandLineToArgvW((L"Vemo.exe " + parameters).c_str(), &n);
        all.emplace_back(argv + 1, argv + n);
        LocalFree(argv);
    }
    return all;
}

}  // namespace

TEST(ShellExtLaunch, EachSelectionBecomesItsArguments)
{
    struct Case {
        std::vector<std::wstring> paths;
        std::vector<std::vector<std::wstring>> arguments;
    } cases[] = {
        {{L"C:\\a.txt"}, {{L"C:\\a.txt"}}},
        {{L"C:\\My Files\\a b.txt", L"C:\\日本語\\メモ 1.txt"}, {{L"C:\\My Files\\a b.txt", L"C:\\日本語\\メモ 1.txt"}}},
        // Folders after a file are left out; a folder first is searched, alone.
        {{L"C:\\a.txt", L"C:\\dir", L"C:\\b.txt"}, {{L"C:\\a.txt", L"C:\\b.txt"}}},
        {{L"C:\\dir one", L"C:\\a.txt"}, {{L"-G", L"C:\\dir one"}}},
        // A drive root keeps its backslash and its closing quote.
        {{L"D:\\"}, {{L"-G", L"D:\\"}}},
        {{L"\\\\server\\share\\"}, {{L"-G", L"\\\\server\\share\\"}}},
        {{L"C:\\100% 済み\\%PATH%.txt", L"C:\\it's;x,y.txt"}, {{L"C:\\100% 済み\\%PATH%.txt", L"C:\\it's;x,y.txt"}}},
        {{L"C:\\a.txt", L"D:\\"}, {{L"C:\\a.txt"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.empty() ? L"(none)" : c.paths.front());
        EXPECT_EQ(Arguments(BuildLaunchParameters(c.paths, TableFolder)), c.arguments);
    }
}

TEST(ShellExtLaunch, ALongSelectionIsHandedOverInStartsThatKeepEveryFileInOrder)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < 2000; ++i)
        paths.push_back(L"C:\\Users\\山田 太郎\\Documents\\メモ\\file " + std::to_wstring(i) + L".txt");
    const std::vector<std::wstring> starts = BuildLaunchParameters(paths, TableFolder);
    ASSERT_GT(starts.size(), 1u);
    std::vector<std::wstring> all;
    for (const std::wstring& parameters : starts) {
        EXPECT_LE(parameters.size(), shellext::kMaxParameterChars);
        for (const std::vector<std::wstring>& arguments : Arguments({parameters}))
            all.insert(all.end(), arguments.begin(), arguments.end());
    }
    EXPECT_EQ(all, paths);

    // A path longer than one start's limit gets a start of its own.
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L".txt";
    EXPECT_EQ(Arguments(BuildLaunchParameters({L"C:\\a.txt", longPath, L"C:\\b.txt"}, TableFolder, 100)),
              (std::vector<std::vector<std::wstring>>{{L"C:\\a.txt"}, {longPath}, {L"C:\\b.txt"}}));
}

TEST(ShellExtLaunch, LongFullPathsOfAnyLength)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring out;
    // A short-name relative path comes back full; a name too long for 260 characters as well.
    ASSERT_TRUE(shellext::GetLongFullPath(std::wstring(temp) + L"x\\..\\y.txt", out));
    EXPECT_EQ(out, std::wstring(temp) + L"y.txt");
    const std::wstring deep = L"C:\\" + std::wstring(400, L'd') + L"\\f.txt";
    ASSERT_TRUE(shellext::GetLongFullPath(deep, out));
    EXPECT_EQ(out, deep);
    EXPECT_FALSE(shellext::GetLongFullPath(L"", out));
}
