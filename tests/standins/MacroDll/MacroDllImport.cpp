// The library the importing macro-file library needs.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI VemoMacroImportAnswer() { return 42; }
