// VemoShellExt.dll (VemoShellExt64.dll in the 64-bit build): the exports of the in-process COM
// server that Explorer and regsvr32 call.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>
#include "shellext/CQVShellExt.h"
#include "shellext/ShellExtRegistration.h"
#include "shellext/ShellExtLaunch.h"

// Passes the COM entry points on to the shell extension. Loading stores the module handle, which
// DllRegisterServer later needs for the library's path, and the shared lock count decides whether
// the library may go.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        shellext::SetShellExtModule(instance);
        // Thread starts and ends need no work here, so Windows is told not to report them.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return shellext::GetShellExtLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** out)
{
    return shellext::GetShellExtClassObject(classId, iid, out);
}

STDAPI DllRegisterServer()
{
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(shellext::GetShellExtModule(), path.data(), static_cast<DWORD>(path.size()));
    // A result as large as the buffer means the path was cut, and a cut path must not be
    // registered.
    if (n == 0 || n >= path.size())
        return SELFREG_E_CLASS;
    path.resize(n);
    return shellext::RegisterShellExt(path);
}

STDAPI DllUnregisterServer()
{
    return shellext::UnregisterShellExt();
}
