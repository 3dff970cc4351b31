// Tool macros: values read back by CommandLineToArgvW for hostile file names and texts, one
// pass only, values computed only when their macro occurs, no document, the folder variables
// and the command-line limit.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <string>
#include <vector>
#include "base/Folders.h"
#include "base/ToolMacros.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct FakeSource : IQVToolMacroSource {
    bool document = true;
    std::wstring path, selectedTab, line, word, doc, selection;
    std::wstring tempCopy = L"C:\\Temp\\無題1";
    int32_t column = 0, row = 0;
    int tempCopies = 0, docReads = 0, lineReads = 0, wordReads = 0, selReads = 0;

    bool loading = false;
    bool HasDocument() override { return document; }
    bool IsTextComplete() override { return !loading; }
    std::wstring GetPathName() override { return path; }
    std::wstring WriteTempCopy() override
    {
        ++tempCopies;
        return tempCopy;
    }
    std::wstring GetFolder() override { return path.empty() ? std::wstring() : GetFileFolder(path); }
    void GetCaret(int32_t* c, int32_t* l) override
    {
        *c = column;
        *l = row;
    }
    std::wstring GetSelectedTabPath() override { return selectedTab; }
    std::wstring GetLineText() override
    {
        ++lineReads;
        return line;
    }
    size_t GetLineTextLength() override { return line.size(); }
    std::wstring GetWordText() override
    {
        ++wordReads;
        return word;
    }
    size_t GetWordTextLength() override { return word.size(); }
    std::wstring GetDocText() override
    {
        ++docReads;
        return doc;
    }
    size_t GetDocTextLength() override { return doc.size(); }
    std::wstring GetSelText() override
    {
        ++selReads;
        return selection;
    }
    size_t GetSelTextLength() override { return selection.size(); }
};

// The arguments a program started with "tool.exe " + parameters gets.
std::vector<std::wstring> Arguments(const std::wstring& parameters)
{
    std::wstring line = L"tool.exe " + parameters;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i)
        args.push_back(argv[i]);
    LocalFree(argv);
    return args;
}

using Args = std::vector<std::wstring>;

TEST(ToolMacrosTest, CommandLineValuesReadBackExactly)
{
    const std::wstring hostile = L"C:\\my docs\\a&b^c%PATH%(1);x=y.txt";
    const std::wstring quoteText = L"say \"hi\" \\\" and end\\";
    const struct {
        std::wstring path;
        std::wstring selection;
        std::wstring parameters;
        Args args;
    } cases[] = {
        {hostile, L"", L"$(FilePath)", {hostile}},
        {hostile, L"", L"\"$(FilePath)\"", {hostile}},
        {hostile, L"", L"/select,\"$(FilePath)\"", {L"/select," + hostile}},
        {hostile, L"", L"--file=$(FilePath) -n$(CurLine)", {L"--file=" + hostile, L"-n8"}},
        {L"C:\\plain.txt", L"", L"$(FilePath) $(CurLine):$(CurColumn)", {L"C:\\plain.txt", L"8:3"}},
        // A name that holds a macro keeps it: values are not expanded again.
        {L"C:\\t\\$(FilePath).txt", L"", L"$(FilePath) $(FileName)", {L"C:\\t\\$(FilePath).txt", L"$(FilePath)"}},
        {L"C:\\a.txt", quoteText, L"$(SelText)", {quoteText}},
        {L"C:\\a.txt", quoteText, L"\"$(SelText)\" next", {quoteText, L"next"}},
        // A folder with its trailing backslash before the closing quote the user wrote.
        {L"C:\\a.txt", L"", L"\"$(FileDir)\" x", {L"C:\\", L"x"}},
        {L"C:\\a.txt", L"", L"$(FileDir)\"x y\"", {L"C:\\x y"}},
        {L"C:\\a.txt", L"", L"$(SelText) last", {L"last"}},
        // A value that must be quoted right after a backslash the user wrote, and a folder
        // ending in a backslash before a backslash and quote of the user's.
        {L"C:\\src\\my file.c", L"", L"$(FileDir)\\$(FileName).$(FileExt)", {L"C:\\src\\my file.c"}},
        {L"C:\\a.txt", L"\"y", L"\"pre\\$(SelText)\"", {L"pre\\\"y"}},
        {L"C:\\a.txt", L"", L"\"pre\\$(SelText)\" x", {L"pre\\", L"x"}},
        {L"C:\\a.txt", L"", L"\"$(FileDir)\\\" x\"", {L"C:\\\" x"}},
    };
    for (const auto& c : cases) {
        FakeSource source;
        source.path = c.path;
        source.selection = c.selection;
        source.column = 2;
        source.row = 7;
        std::wstring expanded = ExpandToolMacros(&source, c.parameters, true);
        EXPECT_EQ(Arguments(expanded), c.args) << std::string(expanded.begin(), expanded.end());
    }
}

TEST(ToolMacrosTest, PathFieldsTakeValuesAsTheyAre)
{
    const struct {
        std::wstring path;
        std::wstring text;
        std::wstring expanded;
    } cases[] = {
        {L"C:\\src\\main.cpp", L"$(FileName).$(FileExt)", L"main.cpp"},
        {L"C:\\src\\Makefile", L"$(FileName).$(FileExt)", L"Makefile."},
        {L"C:\\src\\a b.txt", L"$(FileDir)\\out", L"C:\\src\\out"},
        {L"C:\\src\\a.txt", L"$(filepath)|$(FilePath", L"$(filepath)|$(FilePath"},
        {L"C:\\src\\a.txt", L"$(AppDir)x", GetModuleFolder() + L"x"},
    };
    for (const auto& c : cases) {
        FakeSource source;
        source.path = c.path;
        EXPECT_EQ(ExpandToolMacros(&source, c.text, false), c.expanded);
    }
}

TEST(ToolMacrosTest, ValuesAreComputedOnlyForMacrosThatOccur)
{
    FakeSource source;  // a document without a file
    EXPECT_EQ(ExpandToolMacros(&source, L"[$(FileName)][$(FileDir)][$(CurLine)]", false), L"[][][1]");
    EXPECT_EQ(source.tempCopies, 0);
    EXPECT_EQ(source.docReads, 0);
    // With "$(FilePath)" the temporary copy names the file for the others, not its folder.
    EXPECT_EQ(ExpandToolMacros(&source, L"$(FileName)|$(FilePath)|$(FileDir)|$(FilePath)", false),
              L"無題1|C:\\Temp\\無題1||C:\\Temp\\無題1");
    EXPECT_EQ(source.tempCopies, 1);

    source.selectedTab = L"D:\\x\\y.txt";
    source.doc = L"$(SelText)";
    source.selection = L"sel";
    EXPECT_EQ(ExpandToolMacros(&source, L"$(SelFileDir) $(SelFilePath) $(DocText)", false),
              L"D:\\x D:\\x\\y.txt $(SelText)");

    // Without a document the file macros go and the others stay as written.
    source.document = false;
    EXPECT_EQ(ExpandToolMacros(&source, L"$(AppDir)a $(FilePath)$(SelFileDir)$(CurColumn) $(SelText)", false),
              L"$(AppDir)a  $(SelText)");
    EXPECT_EQ(ExpandToolMacros(nullptr, L"$(FileExt)$(LineText)", true), L"$(LineText)");
}

TEST(ToolMacrosTest, EnvironmentFoldersOnlyInTheirFixedSpellings)
{
    wchar_t root[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH), 0u);
    EXPECT_EQ(ExpandEnvironmentFolders(L"%SystemRoot%\\a;%SYSTEMROOT%"),
              std::wstring(root) + L"\\a;" + root);
    EXPECT_EQ(ExpandEnvironmentFolders(L"%systemroot% %TEMP% %WINDIR"), L"%systemroot% %TEMP% %WINDIR");
}

TEST(ToolMacrosTest, CommandLinesOverTheSystemLimitAreRefused)
{
    FakeSource source;
    source.path = L"C:\\a.txt";
    QV_TOOL_COMMAND command;
    std::wstring refusal;
    source.doc = std::wstring(32700, L'x');
    EXPECT_TRUE(PrepareToolCommand(&source, L"%WINDIR%\\notepad.exe", L"$(DocText)", L"$(FileDir)", command, refusal));
    EXPECT_EQ(command.folder, L"C:\\");
    EXPECT_NE(command.program.find(L"notepad.exe"), std::wstring::npos);
    EXPECT_EQ(command.program.find(L"%"), std::wstring::npos);
    EXPECT_TRUE(refusal.empty());

    source.doc = std::wstring(32767, L'x');
    EXPECT_FALSE(PrepareToolCommand(&source, L"tool.exe", L"$(DocText)", L"", command, refusal));
    EXPECT_NE(refusal.find(L"長すぎる"), std::wstring::npos);
}

// A document too long for any command line is refused by its length alone: its text is not
// copied (a large file would be copied whole only to be thrown away), and the refusal counts
// it once for each place it would have gone.
TEST(ToolMacrosTest, ADocumentTooLongForACommandLineIsNotCopied)
{
    FakeSource source;
    source.path = L"C:\a.txt";
    source.doc = std::wstring(40000, L'x');
    QV_TOOL_COMMAND command;
    std::wstring refusal;
    EXPECT_FALSE(PrepareToolCommand(&source, L"tool.exe", L"$(DocText) $(DocText)", L"", command, refusal));
    EXPECT_EQ(source.docReads, 0);
    EXPECT_NE(refusal.find(L"(800"), std::wstring::npos);  // both copies counted
}

// The same for every text value, up to the exact bound: one that alone reaches the limit is
// left out, one character less (the longest that could still fit) is taken.
TEST(ToolMacrosTest, ATextTooLongForACommandLineIsNotCopied)
{
    const struct {
        const wchar_t* macro;
        std::wstring FakeSource::*field;
        int FakeSource::*reads;
    } cases[] = {
        {L"$(DocText)", &FakeSource::doc, &FakeSource::docReads},
        {L"$(SelText)", &FakeSource::selection, &FakeSource::selReads},
        {L"$(WordText)", &FakeSource::word, &FakeSource::wordReads},
        {L"$(LineText)", &FakeSource::line, &FakeSource::lineReads},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.macro, c.macro + wcslen(c.macro)));
        const std::wstring twice = std::wstring(c.macro) + L" " + c.macro;
        for (const size_t length : {size_t{40000}, kMaxToolCommandLine}) {
            FakeSource source;
            source.path = L"C:\\a.txt";
            source.*(c.field) = std::wstring(length, L'x');
            QV_TOOL_COMMAND command;
            std::wstring refusal;
            EXPECT_FALSE(PrepareToolCommand(&source, L"tool.exe", twice, L"", command, refusal));
            EXPECT_EQ(source.*(c.reads), 0);
            // Both places counted: the quoted program, the blank after it, the blank between the two.
            EXPECT_NE(refusal.find(L"(" + std::to_wstring(12 + 2 * length) + L" "), std::wstring::npos) << length;
        }
        FakeSource source;
        source.path = L"C:\\a.txt";
        source.*(c.field) = std::wstring(kMaxToolCommandLine - 1, L'x');
        QV_TOOL_COMMAND command;
        std::wstring refusal;
        EXPECT_FALSE(PrepareToolCommand(&source, L"tool.exe", c.macro, L"", command, refusal));
        EXPECT_EQ(source.*(c.reads), 1);
    }
}

// A value too long for a working folder is not dropped from it: the tool would start in
// another folder than the one asked for.
TEST(ToolMacrosTest, AWorkingFolderWithATooLongValueIsRefused)
{
    FakeSource source;
    source.path = L"C:\\a.txt";
    source.doc = std::wstring(40000, L'x');
    QV_TOOL_COMMAND command;
    std::wstring refusal;
    EXPECT_FALSE(PrepareToolCommand(&source, L"tool.exe", L"", L"C:\\base\\$(DocText)", command, refusal));
    EXPECT_EQ(source.docReads, 0);
    EXPECT_NE(refusal.find(L"作業フォルダー"), std::wstring::npos);
}

// While the document is still being read a tool that would get its text, or a part of it, is
// refused: it would run on the part read so far. Its file's name is there from the start.
TEST(ToolMacrosTest, ADocumentStillLoadingGivesNoText)
{
    const struct {
        const wchar_t* parameters;
        const wchar_t* folder;
        bool runs;
    } cases[] = {
        {L"$(DocText)", L"", false},
        {L"-n $(LineText)", L"", false},
        {L"$(SelText)", L"", false},
        {L"x", L"C:\\$(WordText)", false},
        {L"$(FilePath) $(CurLine)", L"$(FileDir)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.parameters, c.parameters + wcslen(c.parameters)));
        FakeSource source;
        source.path = L"C:\\a.txt";
        source.loading = true;
        source.doc = source.line = source.selection = source.word = L"part";
        QV_TOOL_COMMAND command;
        std::wstring refusal;
        EXPECT_EQ(PrepareToolCommand(&source, L"tool.exe", c.parameters, c.folder, command, refusal), c.runs);
        EXPECT_EQ(source.docReads + source.lineReads + source.selReads + source.wordReads, 0);
        EXPECT_EQ(refusal.find(L"読み込") != std::wstring::npos, !c.runs);
    }
}

// A batch file or the command prompt reads its command line by its own rules, where the
// backslash before a quote escapes nothing: a document's text holding a quote would end the
// quoting and run what follows ("a\" & calc & \"b"); "%...%" is expanded first and can bring a
// quote of its own (the last character of %CMDCMDLINE%); a line break ends the command. Such a
// value is refused for them.
TEST(ToolMacrosTest, TextWithAQuoteIsNotHandedToACommandShell)
{
    const struct {
        const wchar_t* program;
        const wchar_t* selection;
        bool runs;
    } cases[] = {
        {L"C:\\tools\\run.bat", L"a\" & calc & \"b", false},
        {L"C:\\tools\\RUN.CMD", L"say \"hi\"", false},
        {L"%WINDIR%\\system32\\cmd.exe", L"\"", false},
        {L"cmd", L"x\"y", false},
        {L"C:\\tools\\run.bat", L"%CMDCMDLINE:~-1%&calc", false},
        {L"C:\\tools\\run.bat", L"one\r\ntwo", false},
        {L"C:\\tools\\run.bat", L"a & b ^ (c) | <d>", true},
        // Where delayed expansion is on, "!name!" is expanded after the quotes were read, and a
        // batch file or a command the prompt runs may turn it on for itself (setlocal, cmd /V:ON):
        // no quoting keeps a "!" from the prompt.
        {L"cmd.exe", L"!TEMP!", false},
        {L"C:\\tools\\run.bat", L"x!PATH:~0,1!", false},
        {L"C:\\tools\\run.bat", L"wow!", false},
        {L"C:\\tools\\run.lnk", L"wow!", false},
        {L"C:\\tools\\grep.exe", L"!TEMP!", true},
        {L"C:\\tools\\grep.exe", L"a\" & calc & \"b", true},
        // Reaching a batch file by another name.
        {L"C:\\tools\\run.bat.", L"a\" & calc & \"b", false},
        {L"C:\\tools\\run.bat . ", L"a\" & calc & \"b", false},
        {L"C:\\tools\\run.lnk", L"a\" & calc & \"b", false},
        {L"cmd.exe.", L"x\"y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.program, c.program + wcslen(c.program)));
        FakeSource source;
        source.path = L"C:\\a.txt";
        source.selection = c.selection;
        QV_TOOL_COMMAND command;
        std::wstring refusal;
        EXPECT_EQ(PrepareToolCommand(&source, c.program, L"/c \"$(SelText)\" $(SelText)", L"", command, refusal), c.runs);
        EXPECT_EQ(refusal.empty(), c.runs);
    }
}

// A file macro with no file to name (the temporary copy of an untitled document could not be
// written) refuses the tool and says why, rather than starting it on an empty name.
TEST(ToolMacrosTest, AFileThatCouldNotBeMadeRefusesTheTool)
{
    const struct {
        const wchar_t* commandLine;
        const wchar_t* workPath;
        bool runs;
    } cases[] = {
        {L"$(FilePath)", L"", false},
        {L"$(SelFilePath)", L"", false},
        {L"x", L"$(SelFileDir)", false},
        {L"$(CurLine)", L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.commandLine, c.commandLine + wcslen(c.commandLine)));
        FakeSource source;
        source.tempCopy.clear();  // no temporary copy could be made
        QV_TOOL_COMMAND command;
        std::wstring refusal;
        EXPECT_EQ(PrepareToolCommand(&source, L"C:\\tools\\grep.exe", c.commandLine, c.workPath, command, refusal), c.runs);
        EXPECT_EQ(refusal.empty(), c.runs);
    }
}

// A name without an extension is judged by what the search finds for it; a batch file runs
// through a prompt started here with delayed expansion off, with the user's parameters as given.
TEST(ToolMacrosTest, ABatchFileIsJudgedAsTheSystemFindsIt)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"run.bat", "@echo %1\r\n"));
    ASSERT_TRUE(WriteBytes(folder / L"tool.exe", ""));
    const std::wstring dir = folder.Path();
    const struct {
        std::wstring program;
        const wchar_t* selection;
        bool runs;
    } cases[] = {
        {dir + L"run", L"a\" & calc & \"b", false},
        {dir + L"run", L"done!", false},
        {dir + L"tool", L"a\" & calc & \"b", true},
        {L"run", L"a\" & calc & \"b", false},  // found in the working folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.program.begin(), c.program.end()));
        FakeSource source;
        source.path = L"C:\\a.txt";
        source.selection = c.selection;
        QV_TOOL_COMMAND command;
        std::wstring refusal;
        EXPECT_EQ(PrepareToolCommand(&source, c.program, L"$(SelText)", dir, command, refusal), c.runs);
    }

    FakeSource source;
    source.path = L"C:\\docs\\完了 (1).txt";
    QV_TOOL_COMMAND command;
    std::wstring refusal;
    ASSERT_TRUE(PrepareToolCommand(&source, dir + L"run.bat", L"$(FilePath) x", L"", command, refusal));
    EXPECT_EQ(_wcsicmp(PathFindFileNameW(command.program.c_str()), L"cmd.exe"), 0);
    const std::wstring head = L"/D /V:OFF /S /C \"\"" + dir + L"run.bat\" ";
    EXPECT_EQ(command.parameters.compare(0, head.size(), head), 0);
    EXPECT_NE(command.parameters.find(L"\"C:\\docs\\完了 (1).txt\""), std::wstring::npos);
    EXPECT_EQ(command.parameters.substr(command.parameters.size() - 3), L" x\"");
    ASSERT_TRUE(PrepareToolCommand(&source, L"cmd", L"/c echo $(FilePath)", L"", command, refusal));
    EXPECT_EQ(command.parameters.rfind(L"/V:OFF /c ", 0), 0u);
    // A file's name is handed to the prompt only without a "!": the batch file may expand it.
    source.path = L"C:\\docs\\完了!.txt";
    EXPECT_FALSE(PrepareToolCommand(&source, dir + L"run.bat", L"$(FilePath)", L"", command, refusal));
    EXPECT_FALSE(PrepareToolCommand(&source, L"cmd", L"/c echo $(FilePath)", L"", command, refusal));
    EXPECT_FALSE(PrepareToolCommand(&source, L"cmd", L"/v:on /c echo $(FilePath)", L"", command, refusal));
    EXPECT_TRUE(PrepareToolCommand(&source, dir + L"tool.exe", L"$(FilePath)", L"", command, refusal));
}

}  // namespace
