// A "ctags.exe" that misbehaves as VEMO_CTAGS_FAULT says, in its current folder:
//   crash    writes half a "tags.new", then dies of an access violation
//   hang     starts a copy of itself ("sleep") that writes its process id into "child.pid",
//            writes its own into "parent.pid" and a part of "tags.new", then waits for ever
//   sleep    writes its process id into the file named by VEMO_CTAGS_PID_FILE, waits for ever
//   garbage  writes 300 KB of bytes that are no text on its output, a "tags.new", exit code 0
//   warn     a good "tags.new", a warning on its error output, exit code 0
//   fail     a message on its error output and a "tags.new", exit code 2
//   args     writes its command line into "args.txt" and a one-line "tags.new", exit code 0
//   flood    writes lines on its output from four threads, without pause, for 30 seconds, then
//            waits for ever
//   slow     a good "tags.new" after two seconds, exit code 0
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void WriteFileText(const wchar_t* name, const std::string& text)
{
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

const char kTags[] = "!_TAG_FILE_FORMAT\t2\t//\nmain\tmain.c\t3;\"\tf\n";

std::string Fault()
{
    char value[32] = {};
    GetEnvironmentVariableA("VEMO_CTAGS_FAULT", value, sizeof value);
    return value;
}

}  // namespace

int wmain()
{
    const std::string fault = Fault();
    if (fault == "crash") {
        WriteFileText(L"tags.new", "!_TAG_FILE_FORMAT\t2\t//\nhal");
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (fault == "sleep") {
        wchar_t pidFile[MAX_PATH] = {};
        GetEnvironmentVariableW(L"VEMO_CTAGS_PID_FILE", pidFile, MAX_PATH);
        WriteFileText(pidFile, std::to_string(GetCurrentProcessId()));
        Sleep(INFINITE);
        return 0;
    }
    if (fault == "hang") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", L"sleep");
        wchar_t pidFile[MAX_PATH];
        GetFullPathNameW(L"child.pid", MAX_PATH, pidFile, nullptr);
        SetEnvironmentVariableW(L"VEMO_CTAGS_PID_FILE", pidFile);
        std::wstring command = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        WriteFileText(L"tags.new", "!_TAG_FILE_FORMAT\t2\t//\npart");
        WriteFileText(L"parent.pid", std::to_string(GetCurrentProcessId()));
        Sleep(INFINITE);
        return 0;
    }
    if (fault == "garbage") {
        std::string noise(300 * 1024, '\0');
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        fwrite(noise.data(), 1, noise.size(), stdout);
        fflush(stdout);
        WriteFileText(L"tags.new", kTags);
        return 0;
    }
    if (fault == "warn") {
        WriteFileText(L"tags.new", kTags);
        std::fputs("ctags: Warning: cannot open input file \"x.c\"\n", stderr);
        return 0;
    }
    if (fault == "fail") {
        WriteFileText(L"tags.new", kTags);
        std::fputs("ctags: Unknown option: --bogus\n", stderr);
        return 2;
    }
    if (fault == "args") {
        const wchar_t* line = GetCommandLineW();
        const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes.data(), n, nullptr, nullptr);
        WriteFileText(L"args.txt", bytes);
        WriteFileText(L"tags.new", kTags);
        return 0;
    }
    if (fault == "flood") {
        auto writer = [](void*) -> DWORD {
            std::string lines;
            for (int i = 0; i < 2000; ++i)
                lines += "ctags: Warning: the same warning once more\n";
            HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
            DWORD written = 0;
            const ULONGLONG end = GetTickCount64() + 30000;
            while (GetTickCount64() < end &&
                   WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr)) {
            }
            return 0;
        };
        for (int i = 0; i < 4; ++i)
            CloseHandle(CreateThread(nullptr, 0, writer, nullptr, 0, nullptr));
        Sleep(INFINITE);
        return 0;
    }
    if (fault == "slow") {
        Sleep(2000);
        WriteFileText(L"tags.new", kTags);
        return 0;
    }
    std::fputs("unknown fault\n", stderr);
    return 3;
}
