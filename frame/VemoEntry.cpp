// Vemo.exe program entry: process-wide set-up, the settings folder, the UI-thread manager, tear-down.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include "base/CrashReport.h"
#include "frame/DiagnosticSetup.h"
#include "frame/Startup.h"
#include "platform/AppModule.h"

// Brackets the whole run: the process-wide services are set up first, RunApplication does the work
// between set-up and tear-down, and its result becomes the exit code. A failed COM or GDI+ start
// does not end the program; it only leaves out the matching shutdown.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand)
{
    HRESULT com = CoInitialize(nullptr);
    InstallFatalExceptionFilter();
    SetUpDiagnostics();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_COOL_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    bool gdiplus = Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) == Gdiplus::Ok;
    g_appModule.Init(instance);

    int result = RunApplication(commandLine, showCommand);

    g_appModule.Term();
    RestoreExceptionFilter();
    if (gdiplus)
        Gdiplus::GdiplusShutdown(gdiplusToken);
    // S_FALSE also counts as success and needs its own CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
