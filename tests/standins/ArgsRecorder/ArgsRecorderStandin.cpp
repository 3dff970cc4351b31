// Writes each argument after the program's name on a line of its own (UTF-16, LF) into the file
// named by VEMO_STANDIN_ARGS_OUT; the file appears whole, under a temporary name first. When that
// file is there already (an earlier start), the next free one of "<name>.1", "<name>.2" ... is
// written, so that a test sees every start in order.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t out[MAX_PATH * 2] = {};
    const DWORD n = GetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2)
        return 2;
    std::wstring text;
    for (int i = 1; i < argc; ++i)
        text += std::wstring(argv[i]) + L"\n";
    const std::wstring temporary = std::wstring(out) + L".part" + std::to_wstring(GetCurrentProcessId());
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (!ok)
        return 4;
    for (int i = 0; i < 1000; ++i) {
        const std::wstring name = i ? std::wstring(out) + L"." + std::to_wstring(i) : std::wstring(out);
        if (MoveFileW(temporary.c_str(), name.c_str()))
            return 0;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return 4;
    }
    return 4;
}
