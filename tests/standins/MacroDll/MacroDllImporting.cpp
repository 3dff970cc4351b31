// A macro-file library whose entry points call into a library of its own.
#include <windows.h>

extern "C" __declspec(dllimport) int WINAPI VemoMacroImportAnswer();

extern "C" __declspec(dllexport) HRESULT WINAPI SaveMacro(HWND, const wchar_t*)
{
    return VemoMacroImportAnswer() == 42 ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI LoadMacro(HWND, const wchar_t*)
{
    return VemoMacroImportAnswer() == 42 ? S_OK : E_FAIL;
}
