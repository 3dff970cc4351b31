// The external tool list and "Tool.ini": what each kind of file loads as, the round trip, a
// write that fails, and readers on another thread while the list is replaced.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Folders.h"
#include "base/ToolMacros.h"
#include "settings/CQVProfile.h"
#include "settings/CQVToolList.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::vector<std::wstring> g_toolWriteFailures;

// A document as the frame would describe it; the caret is at line 3, column 5.
struct ToolTestSource : IQVToolMacroSource {
    std::wstring path, text;
    bool HasDocument() override { return true; }
    std::wstring GetPathName() override { return path; }
    std::wstring WriteTempCopy() override { return path; }
    std::wstring GetFolder() override { return GetFileFolder(path); }
    void GetCaret(int32_t* column, int32_t* line) override
    {
        *column = 4;
        *line = 2;
    }
    std::wstring GetSelectedTabPath() override { return path; }
    std::wstring GetLineText() override { return text; }
    size_t GetLineTextLength() override { return text.size(); }
    std::wstring GetWordText() override { return text; }
    size_t GetWordTextLength() override { return text.size(); }
    std::wstring GetDocText() override { return text; }
    size_t GetDocTextLength() override { return text.size(); }
    std::wstring GetSelText() override { return text; }
    size_t GetSelTextLength() override { return text.size(); }
};

// Runs tool 0 of a one-tool list and answers the arguments the stand-in was started with, one a
// line; "(refused)" when the list would not start it.
std::wstring RecordedToolArguments(const CQVToolItem& tool, IQVToolMacroSource* source, const std::wstring& out)
{
    DeleteFileW(out.c_str());
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    list.Replace({tool});
    std::wstring failure;
    const HRESULT hr = list.Execute(source, 0, failure);
    if (hr == E_FAIL && !failure.empty())
        return L"(refused)";
    if (hr != S_OK)
        return L"(not started)";
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(20)) {
        HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        std::wstring text(4096, L'\0');
        DWORD read = 0;
        ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
        CloseHandle(file);
        text.resize(read / sizeof(wchar_t));
        return text;
    }
    return L"(no record)";
}

QV_TOOL_ITEMS NumberedTools(size_t count)
{
    QV_TOOL_ITEMS items;
    for (size_t i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        items.push_back({L"ツール" + n, L"C:\\bin\\t" + n + L".exe", L"\"$(FilePath)\" -n " + n, L"$(FileDir)"});
    }
    return items;
}

}  // namespace

TEST(CQVToolList, EachKindOfFileLoads)
{
    const QV_TOOL_ITEMS defaults = CQVToolList::Defaults();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].Title, L"エクスプローラ");
    EXPECT_EQ(defaults[1].Title, L"Internet Explorer");
    struct Case {
        const char* file;  // null: no file
        QV_TOOL_ITEMS expected;
    };
    const Case cases[] = {
        {nullptr, defaults},
        {"[Other]\r\nCount=1\r\n", defaults},
        {"[Tool]\r\nCount=-1\r\nItem00-Title=a\r\n", defaults},
        {"[Tool]\r\nCount=0\r\nItem00-Title=a\r\n", {}},
        // Missing keys read as empty.
        {"[Tool]\r\nCount=2\r\nItem00-Title=a\r\nItem00-ToolPath=p\r\nItem01-CommandLine=c\r\n",
         {{L"a", L"p", L"", L""}, {L"", L"", L"c", L""}}},
        // A Count no list reaches is read up to the last command.
        {"[Tool]\r\nCount=2147483647\r\n", QV_TOOL_ITEMS(CQVToolList::kMaxTools)},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::wstring path = dir / L"Tool.ini";
        if (c.file) {
            ASSERT_TRUE(WriteBytes(path, c.file));
        }
        CQVToolList list(path);
        EXPECT_EQ(*list.GetItems(), c.expected) << (c.file ? c.file : "(no file)");
    }
}

// Damaged copies of a real file load as some list of at most one tool per command, and a list that
// then starts a tool starts what its fields say.
TEST(CQVToolList, DamagedFilesLoadAsAList)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Tool.ini";
    {
        CQVToolList list(path);
        ASSERT_TRUE(list.Replace(NumberedTools(5)));
        CQVProfile::GetInstance()->CloseFile(path.c_str());
    }
    const std::string real = ReadBytes(path);
    std::mt19937 random(67);
    for (int i = 0; i < 300; ++i) {
        const std::string bytes = MutatedBytes(real, random);
        ASSERT_TRUE(WriteBytes(path, bytes));
        CQVToolList list(path);
        const auto items = list.GetItems();
        EXPECT_LE(items->size(), CQVToolList::kMaxTools) << i;
        std::wstring text;
        for (size_t n = 0; n < items->size(); ++n)
            EXPECT_TRUE(list.GetTitle(n, text) && list.GetToolPath(n, text)) << i;
        CQVProfile::GetInstance()->CloseFile(path.c_str());
    }
}

TEST(CQVToolList, ReplaceWritesTheFileThatLoadsBack)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Tool.ini";
    CQVToolList list(path);
    ASSERT_TRUE(list.Replace(NumberedTools(5)));
    ASSERT_TRUE(list.Replace(NumberedTools(2)));
    EXPECT_EQ(*list.GetItems(), NumberedTools(2));
    // The file, read fresh from the disk, holds the two tools; the keys of the longer list stay.
    CQVProfile::GetInstance()->CloseFile(path.c_str());
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("Item04-Title"), std::string::npos);
    CQVToolList reloaded(path);
    EXPECT_EQ(*reloaded.GetItems(), NumberedTools(2));
    std::wstring text;
    EXPECT_TRUE(reloaded.GetTitle(1, text));
    EXPECT_EQ(text, L"ツール1");
    EXPECT_FALSE(reloaded.GetTitle(2, text));
    EXPECT_FALSE(reloaded.GetToolPath(2, text));
}

// Two running Vemos hold the same list. The other changes one tool and saves; this one then
// deletes or adds a tool, or leaves the list as it read it: each tool stays whole, never with a
// field of another, and a list left as read keeps the other's change.
TEST(CQVToolList, AListChangedByTwoVemosKeepsEachToolWhole)
{
    const CQVToolItem build{L"Build", L"make.exe", L"", L""}, lint{L"Lint", L"lint.exe", L"", L""},
        fast{L"Build", L"make.exe", L"-j8", L""}, test{L"Test", L"test.exe", L"", L""};
    struct Row {
        const char* name;
        QV_TOOL_ITEMS mine;
        QV_TOOL_ITEMS expected;
    } rows[] = {
        {"this Vemo deletes the tool the other changed", {lint}, {lint}},
        {"this Vemo adds a tool", {build, lint, test}, {build, lint, test}},
        {"this Vemo leaves the list as it read it", {build, lint}, {fast, lint}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder dir;
        const std::wstring path = dir / L"Tool.ini";
        ASSERT_TRUE(WriteBytes(path, "[Tool]\r\nCount=2\r\nItem00-Title=Build\r\nItem00-ToolPath=make.exe\r\n"
                                     "Item00-CommandLine=\r\nItem00-WorkPath=\r\nItem01-Title=Lint\r\n"
                                     "Item01-ToolPath=lint.exe\r\nItem01-CommandLine=\r\nItem01-WorkPath=\r\n"));
        CQVToolList list(path);
        ASSERT_EQ(*list.GetItems(), (QV_TOOL_ITEMS{build, lint}));
        CQVProfile other;
        other.LoadFile(path.c_str());
        other.WriteString(L"Tool", L"Item00-CommandLine", L"-j8", path.c_str());
        ASSERT_TRUE(other.SaveFile(path.c_str()));
        ASSERT_TRUE(list.Replace(row.mine));
        CQVProfile::GetInstance()->CloseFile(path.c_str());
        EXPECT_EQ(*CQVToolList(path).GetItems(), row.expected);
        CQVProfile::GetInstance()->CloseFile(path.c_str());
    }
}

TEST(CQVToolList, FolderVariablesAreExpandedInTheProgramPathOnly)
{
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    std::wstring path;
    ASSERT_TRUE(list.GetToolPath(0, path));
    EXPECT_EQ(path, std::wstring(windows) + L"\\explorer.exe");
}

TEST(CQVToolList, FailedWriteLeavesTheFileAndTellsTheUser)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Tool.ini";
    const std::string old = "[Tool]\r\nCount=1\r\nItem00-Title=old\r\n";
    ASSERT_TRUE(WriteBytes(path, old));
    CQVProfile::SetWriteFailureReporter([](const std::wstring& p) { g_toolWriteFailures.push_back(p); });
    g_toolWriteFailures.clear();
    CQVToolList list(path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(list.Replace(NumberedTools(3)));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(g_toolWriteFailures, std::vector<std::wstring>{path});
    // The change is kept for a later write.
    EXPECT_EQ(*list.GetItems(), NumberedTools(3));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(list.Replace(NumberedTools(3)));
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
}

TEST(CQVToolList, ReadersOnAnotherThreadSeeWholeListsWhileItIsReplaced)
{
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    const QV_TOOL_ITEMS a = NumberedTools(3), b = NumberedTools(7);
    ASSERT_TRUE(list.Replace(a));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const auto items = list.GetItems();
            if (*items != a && *items != b)
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
        list.Replace(i % 2 ? a : b);
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST(CQVToolList, WhenAToolCanRun)
{
    struct Case {
        CQVToolItem tool;
        bool hasDocument, hasSelectedTab, expected;
    };
    const Case cases[] = {
        {{L"t", L"", L"x", L""}, true, true, false},  // no program
        {{L"t", L"%WINDIR%\\notepad.exe", L"", L""}, false, false, true},
        {{L"t", L"p.exe", L"\"$(FilePath)\"", L""}, false, false, false},
        {{L"t", L"p.exe", L"\"$(FilePath)\"", L""}, true, false, true},
        {{L"t", L"$(FilePath)", L"", L""}, false, false, false},
        {{L"t", L"p.exe", L"", L"$(FilePath)"}, false, false, false},
        // $(FileDir) alone does not ask for a document: it expands to nothing without one.
        {{L"t", L"p.exe", L"$(FileDir)", L""}, false, false, true},
        {{L"t", L"p.exe", L"$(SelFileDir)", L""}, true, false, false},
        {{L"t", L"p.exe", L"", L"$(SelFilePath)"}, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CQVToolList::CanRun(c.tool, c.hasDocument, c.hasSelectedTab), c.expected)
            << c.tool.ToolPath << L" " << c.tool.CommandLine << L" " << c.tool.WorkPath;
    }
}

TEST(CQVToolList, DocumentTextsReachTheProgramAsSingleArguments)
{
    ScratchFolder dir;
    const std::wstring out = dir / L"args.txt";
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out.c_str());
    const std::wstring recorder = GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe";
    const wchar_t* const texts[] = {
        L"a\" -evil \"b", L"x & calc.exe", L"x | more", L"100%PATH%", L"^x^ <in >out", L"line1\r\nline2 & del",
        L"trailing\\", L"\\\"", L"  ", L"--switch", L"日本語 テキスト",
    };
    ToolTestSource source;
    source.path = L"C:\\a&b^c\\100% 済み (1)\\x y.txt";
    for (const wchar_t* text : texts) {
        source.text = text;
        // The user's quotes around a macro, the bare macro and a file path beside it.
        EXPECT_EQ(RecordedToolArguments({L"t", recorder, L"$(SelText) \"$(LineText)\" $(FilePath)", L""}, &source, out),
                  std::wstring(text) + L"\n" + text + L"\n" + source.path + L"\n")
            << text;
    }
    // Through the command prompt a text is one argument too, or the tool is refused when the
    // prompt would read part of it as a command.
    const std::wstring cmd = L"%WINDIR%\\system32\\cmd.exe";
    const std::wstring commandLine = L"/c " + recorder + L" $(SelText)";
    for (const wchar_t* text : {L"x & calc.exe", L"x | more", L"^x^ <in >out", L"a b"}) {
        source.text = text;
        EXPECT_EQ(RecordedToolArguments({L"t", cmd, commandLine, L""}, &source, out), std::wstring(text) + L"\n") << text;
    }
    // A command that begins with a quote loses that quote and the line's last one to the prompt,
    // also when the user wrapped the command in a pair of their own for it to drop.
    const std::wstring quoted = L"\"" + recorder + L"\"";
    const std::wstring startsWithQuote[] = {
        L"/c " + quoted + L" $(SelText)",
        L"/C " + quoted + L" \"$(SelText)\"",
        L"/d /s /c \"" + quoted + L" \"$(SelText)\"\"",
    };
    for (const std::wstring& line : startsWithQuote) {
        for (const std::wstring& text : {std::wstring(L"a b"), L"x & " + recorder + L" injected"}) {
            source.text = text;
            EXPECT_EQ(RecordedToolArguments({L"t", cmd, line, L""}, &source, out), text + L"\n") << line << L" " << text;
        }
    }
    // Behind a backslash and a quote of the user's the prompt and the program disagree on quotes.
    source.text = L"x & " + recorder + L" injected";
    EXPECT_EQ(RecordedToolArguments({L"t", cmd, L"/c " + recorder + L" \\\"$(SelText)", L""}, &source, out),
              L"(refused)");
    for (const wchar_t* text : {L"a\" & calc & \"b", L"100%PATH%", L"x\r\ncalc.exe", L"x\ncalc.exe"}) {
        source.text = text;
        EXPECT_EQ(RecordedToolArguments({L"t", cmd, commandLine, L""}, &source, out), L"(refused)") << text;
    }
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
}

TEST(CQVToolList, ToolsThatCannotRunSayWhy)
{
    ToolTestSource source;
    source.path = L"C:\\x.txt";
    source.text = std::wstring(40000, L'a');
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    list.Replace({{L"long", L"p.exe", L"$(DocText)", L""},
                  {L"missing", dir / L"none.exe", L"", L""},
                  {L"empty", L"$(FilePath)", L"", L""}});
    std::wstring failure;
    EXPECT_EQ(list.Execute(&source, 0, failure), E_FAIL);
    EXPECT_NE(failure.find(L"長すぎる"), std::wstring::npos);
    failure.clear();
    EXPECT_EQ(list.Execute(&source, 1, failure), E_FAIL);
    EXPECT_NE(failure.find(L"missing"), std::wstring::npos);
    // Without a document a path that is only a file macro expands to nothing: nothing starts.
    EXPECT_EQ(list.Execute(nullptr, 2, failure), S_FALSE);
    EXPECT_EQ(list.Execute(nullptr, 3, failure), E_OUTOFMEMORY);
}
