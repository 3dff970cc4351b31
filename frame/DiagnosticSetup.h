// The program's answers to the crash report and the link opener: its version and system texts,
// its frame list, and opening a linked text file in a main frame.
#pragma once
#include <windows.h>
#include <string>
#include "base/CrashReport.h"

// Version texts of this program, the system's names, and the process-wide frame list.
QV_DIAGNOSTIC_SOURCES GetProgramDiagnosticSources();

// Asks the main frame window to open the file (an open request, as a second start sends one).
// When there is no frame or it opened nothing, notOpened tells the user and false is answered, so
// the caller shows the file's folder instead.
bool OpenTextFileInFrame(HWND frameWindow, const std::wstring& path,
                         void (*notOpened)(HWND owner, const std::wstring& path));

// Hands both to the crash report and the link opener; the program entry calls it once, right
// after the unhandled-exception filter is installed.
void SetUpDiagnostics();
