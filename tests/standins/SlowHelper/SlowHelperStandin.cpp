// Stand-in helper that hangs: while a file "VemoHelper.hang" lies beside it, it waits for that
// file to go (up to 20 s), then ends without doing anything.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring hang(path, n < MAX_PATH ? n : 0);
    hang = hang.substr(0, hang.rfind(L'\\') + 1) + L"VemoHelper.hang";
    for (int i = 0; i < 400 && GetFileAttributesW(hang.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    return 0;
}
