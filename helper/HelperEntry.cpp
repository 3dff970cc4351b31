// VemoHelper.exe program entry. The command line is taken in its UTF-16 form, so that paths the
// system code page cannot spell still reach the file jobs whole.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include "helper/CQVProfile.h"
#include "helper/HelperCommands.h"
#include "platform/AppModule.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    g_appModule.Init(instance);
    int result = helper::RunCommandLine(commandLine, showCommand);
    helper::CQVProfile::DestroyInstance();
    g_appModule.Term();
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
