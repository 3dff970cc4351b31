// The per-user half of the association ("AssociationLater"): on Windows that keeps a per-user
// default program, writing an extension's ProgID does not make the editor its default. After
// the elevated association job the editor starts this one with the user's own rights; it asks
// for the defaults in the system's way: on Vista and 7 directly (SetAppAsDefault), from
// Windows 8 on through the user, with the Open With dialog for up to three extensions that are
// not yet the editor's, or the Default Programs page of the editor for more. Nothing on
// Windows 2000, XP and Server 2003.
// The shell's interfaces are reached through QV_DEFAULT_PROGRAMS_SHELL, so that the flows can
// be run against stand-ins. Run on the helper's main thread (COM initialised, apartment).
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <functional>
#include <string>
#include <vector>

namespace helper {

struct QV_DEFAULT_PROGRAMS_SHELL {
    // The ApplicationAssociationRegistration object; a failure ends the flow.
    std::function<HRESULT(IApplicationAssociationRegistration**)> createRegistration;
    // The ApplicationAssociationRegistrationUI object.
    std::function<HRESULT(IApplicationAssociationRegistrationUI**)> createRegistrationUI;
    // The shell's Open With dialog (SHOpenWithDialog), modal; empty when the shell lacks it.
    std::function<HRESULT(HWND, const OPENASINFO&)> openWith;
    // The message that tells the user what to do on the Default Programs page.
    std::function<void(HWND owner)> showSteps;
};
// The system's objects and functions (shell32 looked up at run time).
QV_DEFAULT_PROGRAMS_SHELL GetSystemDefaultProgramsShell();

enum class QV_DEFAULTS_FLOW { None, Vista, Windows8 };
// Nothing on major version 5; the Windows 8 flow from 6.2 on; the Vista flow otherwise.
QV_DEFAULTS_FLOW ChooseDefaultsFlow(DWORD major, DWORD minor);

// The extensions of "Relation" in the settings folder's "Vemo.ini" that are plain names.
std::vector<std::wstring> ReadAssociatedExtensions(const std::wstring& settingsFolder);

// Runs the flow of this Windows version for the listed extensions.
void RunAssociationLater(HWND owner);
void RunAssociationLater(HWND owner, QV_DEFAULTS_FLOW flow, const std::vector<std::wstring>& extensions,
                         const QV_DEFAULT_PROGRAMS_SHELL& shell);
// Every extension is made the editor's default, whatever its default is now.
void SetDefaultProgramsVista(const std::vector<std::wstring>& extensions, const QV_DEFAULT_PROGRAMS_SHELL& shell);
// The extensions whose current default is not their ProgID (in any case) go to the user.
void SetDefaultProgramsWin8(HWND owner, const std::vector<std::wstring>& extensions,
                            const QV_DEFAULT_PROGRAMS_SHELL& shell);

}  // namespace helper
