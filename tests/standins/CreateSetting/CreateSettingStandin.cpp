// Stand-in helper: on "CreateSetting", creates the settings folder of the program folder it
// lies in, after a pause long enough that the caller really has to wait for it. While a file
// "VemoHelper.hang" lies beside it, it waits for that file to go (up to 20 s) before it goes on.
#include <windows.h>

#include <string>

#include "core/Folders.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || std::wstring(argv[1]) != L"CreateSetting")
        return 2;
    const std::wstring hang = GetModuleFolder() + L"VemoHelper.hang";
    if (GetFileAttributesW(hang.c_str()) != INVALID_FILE_ATTRIBUTES) {
        for (int i = 0; i < 400 && GetFileAttributesW(hang.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(50);
    } else {
        Sleep(300);
    }
    const std::wstring folder = ChooseSettingsFolder(GetSettingsFolderInput());
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    return 0;
}
