// The crash report and the diagnostic log, seen from outside: a stand-in program crashes in
// chosen ways and the files it leaves are read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "base/CrashReport.h"
#include "tests/support/FileBytes.h"

namespace {

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

// A fresh copy of a stand-in in its own folder, so each case finds only its own files. The
// copy is portable: its settings folder, where "log.txt" goes, is "users\\portable\\" beside it.
std::wstring PrepareStandin(const wchar_t* name, const wchar_t* program = L"CrashStandin.exe")
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"VemoCrash_" + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"users").c_str(), nullptr);
    CreateDirectoryW((folder + L"users\\portable").c_str(), nullptr);
    CloseHandle(CreateFileW((folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (const wchar_t* file : {L"FatalError.txt", L"recovered.txt", L"users\\portable\\log.txt"})
        DeleteFileW((folder + file).c_str());
    std::wstring exe = folder + program;
    EXPECT_TRUE(CopyFileW((ProgramFolder() + L"standins\\" + program).c_str(), exe.c_str(), FALSE));
    return folder;
}

std::wstring LogPath(const std::wstring& folder) { return folder + L"users\\portable\\log.txt"; }

DWORD RunStandin(const std::wstring& folder, const std::wstring& arguments)
{
    std::wstring line = L"\"" + folder + L"CrashStandin.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return 0xFFFFFFFF;
    DWORD exitCode = 0xFFFFFFFE;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &exitCode);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return exitCode;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(GetExceptionName, NamesKnownCodesOnly)
{
    struct Case {
        DWORD code;
        const wchar_t* name;
    } cases[] = {
        {0xC0000005, L"ACCESS_VIOLATION"},  {0x80000003, L"BREAKPOINT"},
        {0xC0000094, L"INT_DIVIDE_BY_ZERO"}, {0xC00000FD, L"STACK_OVERFLOW"},
        {0xE06D7363, L"Microsoft C++ Exception"}, {0x80000001, L"GUARD_PAGE"},
        {0, L""}, {0xC0000007, L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetExceptionName(c.code), c.name) << std::hex << c.code;
}

TEST(FatalErrorLog, FaultingProgramWritesTheReportAndRecovers)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* arguments;
        const char* heading;
        const char* exceptionLine;
        DWORD exitCode;        // the process ends with the fault's code
        const char* access;    // the access violation's kind and address; empty for other faults
    } cases[] = {
        {L"fault", L"fault test0", "Vemo ver 9.8.7a Fatal Error Log", "ExceptionCode=ACCESS_VIOLATION", 0xC0000005,
         "Access=write 0x00000000"},
        {L"special", L"fault beta2", "Vemo ver 9.8.7a beta2 Fatal Error Log", "ExceptionCode=ACCESS_VIOLATION",
         0xC0000005, "Access=write 0x00000000"},
        // The recovery hook faults again: the report keeps the first fault only.
        {L"twofaults", L"twofaults", "Vemo ver 9.8.7a Fatal Error Log", "ExceptionCode=INT_DIVIDE_BY_ZERO",
         0xC0000094, ""},
        {L"throw", L"throw", "Vemo ver 9.8.7a Fatal Error Log", "ExceptionCode=Microsoft C++ Exception", 3, ""},
        // The report never waits for the frame list: not while another thread holds its lock,
        // nor when the faulting thread itself does.
        {L"otherholdslist", L"otherholdslist", "Vemo ver 9.8.7a Fatal Error Log", "ExceptionCode=ACCESS_VIOLATION",
         0xC0000005, "Access=write 0x00000000"},
        {L"faultholdinglist", L"faultholdinglist", "Vemo ver 9.8.7a Fatal Error Log",
         "ExceptionCode=ACCESS_VIOLATION", 0xC0000005, "Access=write 0x00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        std::wstring folder = PrepareStandin(c.name);
        DWORD exitCode = RunStandin(folder, c.arguments);
        EXPECT_EQ(exitCode, c.exitCode) << std::hex << exitCode;   // 99: it hung and was stopped
        EXPECT_TRUE(Exists(folder + L"recovered.txt"));
        EXPECT_EQ(ReadFileBytes(folder + L"recovered.txt"), "x");   // hooks ran once

        std::vector<std::string> lines = Lines(ReadFileBytes(folder + L"FatalError.txt"));
        ASSERT_GE(lines.size(), 17u);
        const std::string rule(71, '=');
        EXPECT_EQ(lines[0], rule);
        EXPECT_EQ(lines[1], c.heading);
        EXPECT_EQ(lines[2], rule);
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(lines[4], "[General]");
        EXPECT_EQ(lines[5], "Code=unicode");
        EXPECT_EQ(lines[6], "Type=Exception");
        EXPECT_EQ(lines[7].rfind("Date=", 0), 0u);
        EXPECT_EQ(lines[7].size(), 15u);   // Date=YYYY/MM/DD
        EXPECT_EQ(lines[8].rfind("Time=", 0), 0u);
        EXPECT_EQ(lines[8].size(), 17u);   // Time=hh:mm:ss.mmm
        EXPECT_EQ(lines[9], "");
        EXPECT_EQ(lines[10], "[Environment]");
        EXPECT_EQ(lines[11], c.exceptionLine);
        EXPECT_EQ(lines[12], "OS=TestOS 1.0");
        EXPECT_EQ(lines[13], "IE=11.0");
        EXPECT_EQ(lines[14], "");
        EXPECT_EQ(lines[15], "[Resources]");
        EXPECT_EQ(lines[16].rfind("GDI Objects=", 0), 0u);
        int headings = 0;
        for (const std::string& line : lines)
            headings += line.find("Fatal Error Log") != std::string::npos;
        EXPECT_EQ(headings, 1);

        // A structured fault names the module and the offset in it where it happened, which is
        // the same in every run; a C++ exception has no address of its own.
        const std::string prefix = "Address=CrashStandin.exe+0x";
        const bool structured = c.exitCode != 3;
        const auto section = std::find(lines.begin(), lines.end(), "[Fault]");
        ASSERT_EQ(section != lines.end(), structured);
        if (!structured)
            continue;
        ASSERT_LT(section + 1, lines.end());
        const std::string& address = section[1];
        ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
        const unsigned long long offset = std::stoull(address.substr(prefix.size()), nullptr, 16);
        EXPECT_GT(offset, 0u);
        EXPECT_LT(offset, 64ull << 20) << "an offset within the program's image";
        if (*c.access) {
            ASSERT_LT(section + 2, lines.end());
            EXPECT_EQ(section[2], c.access);
        }
    }
}

TEST(DiagnosticLog, FirstLineOfARunStartsAFreshLog)
{
    std::wstring folder = PrepareStandin(L"log");
    ASSERT_EQ(RunStandin(folder, L"first"), 100u);   // no mode: the log stays untouched
    EXPECT_FALSE(Exists(LogPath(folder)));

    ASSERT_EQ(RunStandin(folder, L"log one"), 0u);
    ASSERT_EQ(RunStandin(folder, L"log two"), 0u);
    std::string text = ReadFileBytes(LogPath(folder));
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::vector<std::string> lines = Lines(text.substr(3));
    ASSERT_EQ(lines.size(), 2u);   // the second run replaced the first run's lines
    EXPECT_EQ(lines[0].substr(24), "\xE4\xBE\x8B\xE5\xA4\x96\xE7\x99\xBA\xE7\x94\x9F <<< two >>>");   // 例外発生
    EXPECT_EQ(lines[1].substr(24), "Code:0x0005");

    // "YYYY/MM/DD hh:mm:ss.mmm " in Japan Standard Time.
    const std::string& stamp = lines[0];
    EXPECT_EQ(stamp[4], '/');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[19], '.');
    EXPECT_EQ(stamp[23], ' ');
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    int hour = std::stoi(stamp.substr(11, 2));
    int expected = (utc.wHour + 9) % 24;
    EXPECT_TRUE(hour == expected || hour == (expected + 23) % 24) << stamp;
}

TEST(CQVExceptionDlg, ShowsCopiesAndLogsTheReport)
{
    std::wstring folder = PrepareStandin(L"dialog", L"ExceptionDialogStandin.exe");
    std::wstring exe = folder + L"ExceptionDialogStandin.exe";

    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    DWORD exitCode = 0xFFFF;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &exitCode);
    else
        TerminateProcess(pi.hProcess, 0xFFFF);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(exitCode, 0u) << "failed checks: 0x" << std::hex << exitCode;

    // The "例外発生" line, the code line and one line per parameter.
    std::string text = ReadFileBytes(LogPath(folder));
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::vector<std::string> lines = Lines(text.substr(3));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(24), "\xE4\xBE\x8B\xE5\xA4\x96\xE7\x99\xBA\xE7\x94\x9F <<< CQVDocument::DoOpen >>>");
    EXPECT_EQ(lines[1].substr(24, 28), "Code:0xC0000005 Flag:0x0000 ");
    EXPECT_EQ(lines[2].substr(24), "Prm[0]:0x0001");
    EXPECT_EQ(lines[3].substr(24), "Prm[1]:0x1234");
}
