// Making tag files: the real ctags on a small C++ and JavaScript project, and a misbehaving
// stand-in for crashes, hangs, garbage and error exits. The old tag file survives every failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Folders.h"
#include "search/CQVCtagsRun.h"
#include "search/CQVTags.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring CtagsFolder(const ScratchFolder& dir) { return dir.Path().substr(0, dir.Path().size() - 1); }

void CtagsWrite(const std::wstring& path, const std::string& text)
{
    ASSERT_TRUE(WriteFileBytes(path, text.data(), text.size()));
}

std::string CtagsRead(const std::wstring& path) { return ReadFileBytes(path); }

bool CtagsExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring FaultCtags() { return GetModuleFolder() + L"standins\\CtagsFault\\ctags.exe"; }

// Sets VEMO_CTAGS_FAULT for the children started while it lives.
class FaultScope {
public:
    explicit FaultScope(const wchar_t* fault) { SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", fault); }
    ~FaultScope() { SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", nullptr); }
};

bool ProcessRuns(DWORD id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

DWORD WaitForPidFile(const std::wstring& path)
{
    for (int i = 0; i < 1000; ++i) {
        const std::string text = CtagsRead(path);
        if (!text.empty())
            return static_cast<DWORD>(std::stoul(text));
        Sleep(20);
    }
    return 0;
}

// The small project: a class with a method in C++, a header, and JavaScript in a sub-folder.
void MakeProject(const std::wstring& folder)
{
    CtagsWrite(folder + L"\\widget.h", "class Widget {\npublic:\n    int Size() const;\n    void Resize(int n);\n};\n");
    CtagsWrite(folder + L"\\widget.cpp",
          "#include \"widget.h\"\n\nint Widget::Size() const\n{\n    return 1;\n}\n\nvoid Widget::Resize(int n)\n{\n}\n");
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\web").c_str(), nullptr));
    CtagsWrite(folder + L"\\web\\app.js", "function startApp() {\n  return 1;\n}\n\nclass Panel {\n  show() {}\n}\n");
}

}  // namespace

TEST(CQVCtagsRun, QuotedArgumentsReadBackUnchanged)
{
    const std::vector<std::wstring> arguments = {L"plain", L"two words", L"", L"quote\"inside", L"C:\\ends\\",
                                                 L"C:\\a b\\", L"back\\\\\"slash", L"%PATH%^&|<>", L"タグ"};
    const std::wstring line = CQVCtagsRun::BuildCommandLine(L"C:\\Program Files\\ctags\\ctags.exe", arguments);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
    EXPECT_STREQ(parsed[0], L"C:\\Program Files\\ctags\\ctags.exe");
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(parsed[i + 1], arguments[i]) << i;
    LocalFree(parsed);
}

TEST(CQVCtagsRun, ArgumentsIgnoreTheFoldersOptionFiles)
{
    const std::vector<std::wstring> flat = CQVCtagsRun::BuildArguments(false);
    const std::vector<std::wstring> tree = CQVCtagsRun::BuildArguments(true);
    EXPECT_EQ(flat, (std::vector<std::wstring>{L"--quiet", L"--options=NONE", L"--excmd=number", L"--c-kinds=+p", L"-f",
                                               L"tags.new", L".\\*"}));
    EXPECT_EQ(tree, (std::vector<std::wstring>{L"--quiet", L"--options=NONE", L"--excmd=number", L"--c-kinds=+p", L"-f",
                                               L"tags.new", L"-R", L".\\*"}));
}

// The real ctags makes the tag file of the project; the tag model then finds a method of the
// class and the JavaScript function in the sub-folder.
TEST(CQVCtagsRun, RealCtagsTagsAProject)
{
    ScratchFolder dir;
    const std::wstring folder = CtagsFolder(dir);
    MakeProject(folder);
    // An option file of the folder would send the output elsewhere; it is not read.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\.ctags.d").c_str(), nullptr));
    CtagsWrite(folder + L"\\.ctags.d\\evil.ctags", "-f\nstolen\n");
    // Nor is a file whose name reads as an option.
    CtagsWrite(folder + L"\\evil.ctags", "-f\nstolen\n");
    CtagsWrite(folder + L"\\--options=evil.ctags", "");

    CQVCtagsRun flat(CQVCtagsRun::GetDefaultExecutable(), folder, false);
    QV_CTAGS_RESULT result = flat.Run();
    ASSERT_EQ(result.outcome, QV_CTAGS_OUTCOME::kCreated) << result.exitCode << " " << result.error;
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_FALSE(CtagsExists(folder + L"\\tags.new"));
    EXPECT_FALSE(CtagsExists(folder + L"\\stolen"));
    CQVTags tags;
    ASSERT_TRUE(tags.Load(folder));
    GapBufferObj<CQVTagsItem> found;
    ASSERT_TRUE(tags.FindByName(L"Resize", 6, found, 1));
    // The definition in widget.cpp (line 8) and the prototype in widget.h (line 4).
    ASSERT_EQ(found.GetSize(), 2u);
    bool definition = false, prototype = false;
    for (uint32_t i = 0; i < found.GetSize(); ++i) {
        const std::wstring kind = found[i]->GetKind().GetString();
        std::wstring scope;
        EXPECT_EQ(found[i]->GetScope(scope), S_OK);
        EXPECT_EQ(scope, L"Widget");
        if (kind == L"f") {
            definition = true;
            EXPECT_EQ(found[i]->GetFilePath(), folder + L"\\widget.cpp");
            EXPECT_EQ(found[i]->GetLineNumber(), 8);
        } else if (kind == L"p") {
            prototype = true;
            EXPECT_EQ(found[i]->GetLineNumber(), 4);
        }
    }
    EXPECT_TRUE(definition && prototype);
    GapBufferObj<CQVTagsItem> js;
    EXPECT_FALSE(tags.FindByName(L"startApp", 8, js, 1));  // not without the sub-folders

    CQVCtagsRun tree(CQVCtagsRun::GetDefaultExecutable(), folder + L"\\", true);
    result = tree.Run();
    ASSERT_EQ(result.outcome, QV_CTAGS_OUTCOME::kCreated);
    ASSERT_TRUE(tags.Load(folder));
    ASSERT_TRUE(tags.FindByName(L"startApp", 8, js, 1));
    EXPECT_EQ(js[0]->GetFilePath(), folder + L"\\web\\app.js");
    EXPECT_EQ(js[0]->GetLineNumber(), 1);
}

// Every failure leaves the tag file as it was and no "tags.new"; output on the error stream
// alone is no failure, the exit code decides.
TEST(CQVCtagsRun, FailuresKeepTheOldTagFile)
{
    struct Case {
        const wchar_t* fault;
        QV_CTAGS_OUTCOME outcome;
        const wchar_t* output;  // a part of the message; null: not looked at
    } cases[] = {
        {L"crash", QV_CTAGS_OUTCOME::kFailed, nullptr},
        {L"fail", QV_CTAGS_OUTCOME::kFailed, L"Unknown option: --bogus"},
        {L"warn", QV_CTAGS_OUTCOME::kCreated, L"Warning: cannot open input file"},
        {L"garbage", QV_CTAGS_OUTCOME::kCreated, nullptr},
    };
    const std::string old = "old\tx.c\t1;\"\tf\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.fault).c_str());
        ScratchFolder dir;
        const std::wstring folder = CtagsFolder(dir);
        CtagsWrite(folder + L"\\tags", old);
        FaultScope fault(c.fault);
        CQVCtagsRun run(FaultCtags(), folder, false);
        const QV_CTAGS_RESULT result = run.Run();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(CtagsExists(folder + L"\\tags.new"));
        if (c.outcome == QV_CTAGS_OUTCOME::kFailed) {
            EXPECT_NE(result.exitCode, 0u);
            EXPECT_EQ(CtagsRead(folder + L"\\tags"), old);
        } else {
            EXPECT_EQ(result.exitCode, 0u);
            EXPECT_NE(CtagsRead(folder + L"\\tags"), old);
        }
        if (c.output) {
            EXPECT_NE(result.output.find(c.output), std::wstring::npos) << result.output.size();
        }
    }
    // Garbage past the cap is read to the end (ctags never blocks) but not kept.
    ScratchFolder dir;
    FaultScope fault(L"garbage");
    CQVCtagsRun run(FaultCtags(), CtagsFolder(dir), false);
    const QV_CTAGS_RESULT result = run.Run();
    EXPECT_TRUE(result.outputCut);
    EXPECT_LE(result.output.size(), CQVCtagsRun::kMaxOutputBytes);
}

TEST(CQVCtagsRun, StartsTheProgramItselfWithoutAnInterpreter)
{
    ScratchFolder dir;
    const std::wstring folder = CtagsFolder(dir) + L"\\a b%PATH%";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    FaultScope fault(L"args");
    CQVCtagsRun run(FaultCtags(), folder, true);
    EXPECT_EQ(run.Run().outcome, QV_CTAGS_OUTCOME::kCreated);
    const std::string args = CtagsRead(folder + L"\\args.txt");
    EXPECT_EQ(args.find("cmd.exe"), std::string::npos) << args;
    EXPECT_NE(args.find("--options=NONE"), std::string::npos) << args;
    EXPECT_NE(args.find(" -R .\\*"), std::string::npos) << args;

    // A missing program: a failure with its reason, and no tag file.
    CQVCtagsRun missing(CtagsFolder(dir) + L"\\none\\ctags.exe", folder, false);
    const QV_CTAGS_RESULT result = missing.Run();
    EXPECT_EQ(result.outcome, QV_CTAGS_OUTCOME::kFailed);
    EXPECT_NE(result.error, 0u);
    EXPECT_EQ(result.program, CtagsFolder(dir) + L"\\none\\ctags.exe");
    // A "tags.new" that is a folder cannot be cleared: the run does not start.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\tags.new").c_str(), nullptr));
    CQVCtagsRun blocked(FaultCtags(), folder, false);
    EXPECT_EQ(blocked.Run().outcome, QV_CTAGS_OUTCOME::kFailed);
}

// A stop while ctags hangs ends ctags and the process it started, and nothing else: another
// process of the same program, not ours, keeps running.
TEST(CQVCtagsRun, StopEndsOnlyOurOwnRun)
{
    ScratchFolder dir;
    const std::wstring folder = CtagsFolder(dir);
    const std::string old = "old\tx.c\t1;\"\tf\r\n";
    CtagsWrite(folder + L"\\tags", old);

    // The bystander: the same program, started by the test outside any run.
    const std::wstring pidFile = CtagsFolder(dir) + L"\\bystander.pid";
    SetEnvironmentVariableW(L"VEMO_CTAGS_PID_FILE", pidFile.c_str());
    PROCESS_INFORMATION bystander{};
    {
        FaultScope sleep(L"sleep");
        std::wstring command = L"\"" + FaultCtags() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(FaultCtags().c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                   nullptr, folder.c_str(), &startup, &bystander));
    }
    SetEnvironmentVariableW(L"VEMO_CTAGS_PID_FILE", nullptr);
    ASSERT_NE(WaitForPidFile(pidFile), 0u);

    FaultScope hang(L"hang");
    CQVCtagsRun run(FaultCtags(), folder, false);
    QV_CTAGS_RESULT result;
    std::thread worker([&] { result = run.Run(); });
    const DWORD parent = WaitForPidFile(folder + L"\\parent.pid");
    const DWORD child = WaitForPidFile(folder + L"\\child.pid");
    ASSERT_NE(parent, 0u);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(ProcessRuns(parent));
    EXPECT_TRUE(ProcessRuns(child));
    run.Cancel();
    worker.join();
    EXPECT_EQ(result.outcome, QV_CTAGS_OUTCOME::kCancelled);
    for (int i = 0; i < 100 && (ProcessRuns(parent) || ProcessRuns(child)); ++i)
        Sleep(20);
    EXPECT_FALSE(ProcessRuns(parent));
    EXPECT_FALSE(ProcessRuns(child));
    EXPECT_EQ(WaitForSingleObject(bystander.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(CtagsRead(folder + L"\\tags"), old);
    EXPECT_FALSE(CtagsExists(folder + L"\\tags.new"));

    TerminateProcess(bystander.hProcess, 0);
    WaitForSingleObject(bystander.hProcess, 5000);
    CloseHandle(bystander.hProcess);
    CloseHandle(bystander.hThread);

    // A stop asked before the run: nothing is started.
    CQVCtagsRun early(FaultCtags(), folder, false);
    early.Cancel();
    EXPECT_EQ(early.Run().outcome, QV_CTAGS_OUTCOME::kCancelled);
}

// A ctags that writes without pause still stops at once.
TEST(CQVCtagsRun, StopEndsARunThatKeepsWriting)
{
    ScratchFolder dir;
    FaultScope flood(L"flood");
    CQVCtagsRun run(FaultCtags(), CtagsFolder(dir), false);
    QV_CTAGS_RESULT result;
    std::thread worker([&] { result = run.Run(); });
    Sleep(1000);
    const ULONGLONG stopped = GetTickCount64();
    run.Cancel();
    worker.join();
    EXPECT_LT(GetTickCount64() - stopped, 10000u);
    EXPECT_EQ(result.outcome, QV_CTAGS_OUTCOME::kCancelled);
}
