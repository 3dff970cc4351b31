// "ctags.exe" for Wine: runs the system's ctags (a Unix program) with this program's arguments in
// its current folder, and hands back what it wrote and its exit code as if it were ctags itself.
// Wine starts a Unix program from a Windows path but gives the starter no process handle, no
// standard handles and no exit code, so the Unix side writes them into a scratch folder: the
// output, the error output and, last and whole, the exit code. This program counts in a file while
// it waits; a Unix watchdog ends ctags when the counting stops (this program was ended, by its
// job or otherwise), so a stop reaches the real ctags too.
// Like the C runtime of a Windows ctags, an argument with '*' or '?' is expanded against the
// current folder, keeping the folder part of the pattern in front of each name. VEMO_UNIX_CTAGS
// names another Unix program to run (default /usr/bin/ctags).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using UnixNameFn = char*(__cdecl*)(const wchar_t*);
using DosNameFn = wchar_t*(__cdecl*)(const char*);

std::string UnixName(const std::wstring& path)
{
    static auto fn = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn)
        return std::string();
    char* name = fn(path.c_str());
    if (!name)
        return std::string();
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring DosName(const char* path)
{
    static auto fn = reinterpret_cast<DosNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!fn)
        return std::wstring();
    wchar_t* name = fn(path);
    if (!name)
        return std::wstring();
    std::wstring result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring Widen(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::wstring Quote(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

void WriteWhole(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadWhole(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void Pass(const std::string& bytes, DWORD which)
{
    HANDLE out = GetStdHandle(which);
    DWORD written = 0;
    for (size_t at = 0; at < bytes.size() && out && out != INVALID_HANDLE_VALUE; at += written) {
        if (!WriteFile(out, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || !written)
            break;
    }
}

void Expand(const std::wstring& argument, std::vector<std::wstring>& out)
{
    if (argument.find_first_of(L"*?") == std::wstring::npos) {
        out.push_back(argument);
        return;
    }
    // The folder part stays in front of each name found, as the runtime keeps it; the Unix
    // program reads it with '/'.
    const size_t slash = argument.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : argument.substr(0, slash + 1);
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(argument.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                found.push_back(folder + name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    std::sort(found.begin(), found.end());
    if (found.empty())
        out.push_back(argument);
    out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t folder[MAX_PATH * 4];
    if (!GetCurrentDirectoryW(MAX_PATH * 4, folder))
        return 126;
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        Expand(argv[i], arguments);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring scratch = std::wstring(temp) + L"vemo-ctags-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount64());
    if (!CreateDirectoryW(scratch.c_str(), nullptr))
        return 126;
    const std::string unixFolder = UnixName(folder), unixScratch = UnixName(scratch);
    const std::wstring shell = DosName("/bin/sh");
    const std::wstring alive = scratch + L"\\alive";
    unsigned long long beat = 0;
    auto heartbeat = [&] { WriteWhole(alive, std::to_string(++beat)); };
    heartbeat();
    if (unixFolder.empty() || unixScratch.empty() || shell.empty()) {
        std::fputs("ctags bridge: this program runs only under Wine\n", stderr);
        DeleteFileW(alive.c_str());
        RemoveDirectoryW(scratch.c_str());
        return 126;
    }
    wchar_t program[MAX_PATH] = L"/usr/bin/ctags";
    GetEnvironmentVariableW(L"VEMO_UNIX_CTAGS", program, MAX_PATH);

    // The watchdog ends ctags (and what it started) once this program has stopped counting in
    // "alive" for a few seconds, and clears the scratch folder.
    // (it was ended, by its job or otherwise).
    const std::wstring script =
        L"t=$2; cd \"$1\" || { echo 127 >\"$t/rc\"; exit; }; shift 2; "
        L"setsid \"$@\" </dev/null >\"$t/out\" 2>\"$t/err\" & c=$!; last=; same=0; gone=; "
        L"while kill -0 $c 2>/dev/null; do now=$(cat \"$t/alive\" 2>/dev/null); "
        L"if [ \"$now\" = \"$last\" ]; then same=$((same+1)); else same=0; last=$now; fi; "
        L"if [ $same -ge 40 ]; then kill -- -$c 2>/dev/null || kill $c; gone=1; break; fi; sleep 0.05; done; "
        L"wait $c; rc=$?; if [ -n \"$gone\" ]; then rm -rf \"$t\"; "
        L"else echo $rc >\"$t/rc.part\"; mv \"$t/rc.part\" \"$t/rc\"; fi";
    std::wstring command = Quote(shell) + L" -c " + Quote(script) + L" sh " + Quote(Widen(unixFolder)) + L" " +
                           Quote(Widen(unixScratch)) + L" " + Quote(program);
    for (const std::wstring& argument : arguments)
        command += L" " + Quote(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process)) {
        std::fprintf(stderr, "ctags bridge: cannot start %ls (error %lu)\n", shell.c_str(), GetLastError());
        DeleteFileW(alive.c_str());
        RemoveDirectoryW(scratch.c_str());
        return 126;
    }
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);

    const std::wstring rcFile = scratch + L"\\rc";
    for (int turn = 0; GetFileAttributesW(rcFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++turn) {
        Sleep(20);
        if (turn % 5 == 0)
            heartbeat();
    }
    const std::string rc = ReadWhole(rcFile);
    Pass(ReadWhole(scratch + L"\\out"), STD_OUTPUT_HANDLE);
    Pass(ReadWhole(scratch + L"\\err"), STD_ERROR_HANDLE);
    for (const wchar_t* name : {L"\\rc", L"\\out", L"\\err", L"\\alive"})
        DeleteFileW((scratch + name).c_str());
    RemoveDirectoryW(scratch.c_str());
    int code = 0;
    for (char c : rc) {
        if (c < '0' || c > '9')
            break;
        code = code * 10 + (c - '0');
    }
    return rc.empty() ? 126 : code;
}
