// The per-user default-program flows and the system's shell interfaces they use.
#include "helper/AssociationDefaults.h"

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "helper/AssociationInfo.h"
#include "helper/RelationList.h"
#include "platform/ComPtr.h"
#include "resources/HelperIds.h"

namespace helper {

namespace {

// Up to this many extensions the user is asked one by one; for more, on one page.
constexpr size_t kMaxOpenWithDialogs = 3;

// An ordinal comparison does not depend on the user's locale, so "vemo.TXT" equals "Vemo.txt" on
// every system.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

// Each member is filled without creating a COM object yet; the flows do that when they call it.
// openWith stays empty when the lookup fails, which SetDefaultProgramsWin8 tests before calling
// it.
QV_DEFAULT_PROGRAMS_SHELL GetSystemDefaultProgramsShell()
{
    QV_DEFAULT_PROGRAMS_SHELL shell;
    shell.createRegistration = [](IApplicationAssociationRegistration** out) {
        return CoCreateInstance(CLSID_ApplicationAssociationRegistration, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IApplicationAssociationRegistration, reinterpret_cast<void**>(out));
    };
    shell.createRegistrationUI = [](IApplicationAssociationRegistrationUI** out) {
        return CoCreateInstance(CLSID_ApplicationAssociationRegistrationUI, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IApplicationAssociationRegistrationUI, reinterpret_cast<void**>(out));
    };
    // Looked up at run time: systems before Vista have no such function.
    using OpenWithFunction = HRESULT(WINAPI*)(HWND, const OPENASINFO*);
    // The module handle is not freed here, because the function pointer captured below is used
    // after this function has returned.
    if (HMODULE shell32 = LoadSystemLibrary(L"shell32.dll")) {
        if (auto function = reinterpret_cast<OpenWithFunction>(
                reinterpret_cast<void*>(GetProcAddress(shell32, "SHOpenWithDialog")))) {
            shell.openWith = [function](HWND owner, const OPENASINFO& info) { return function(owner, &info); };
        }
    }
    shell.showSteps = [](HWND owner) {
        MessageBoxFromResource(owner, IDS_DEFAULT_PROGRAMS_STEPS, IDS_HELPER_CONFIRM, MB_OK | MB_ICONINFORMATION);
    };
    return shell;
}

// For example, 6.1 gives Vista, while 6.2 and 10.0 both give Windows8.
QV_DEFAULTS_FLOW ChooseDefaultsFlow(DWORD major, DWORD minor)
{
    if (major == 5)
        return QV_DEFAULTS_FLOW::None;
    if (major > 6 || (major == 6 && minor > 1))
        return QV_DEFAULTS_FLOW::Windows8;
    return QV_DEFAULTS_FLOW::Vista;
}

std::vector<std::wstring> ReadAssociatedExtensions(const std::wstring& settingsFolder)
{
    std::vector<std::wstring> extensions;
    for (const std::wstring& extension : ReadRelationList(settingsFolder + L"Vemo.ini")) {
        // A name that fails is dropped and the rest still count; the flows put the names into key
        // names and ProgIDs without testing them again.
        if (IsPlainExtension(extension))
            extensions.push_back(extension);
    }
    return extensions;
}

// Gathers the real version, list and shell, then hands them to the overload below, which takes
// everything it needs as parameters.
void RunAssociationLater(HWND owner)
{
    const QV_OS_VERSION_RECORD version = GetOsVersionRecord();
    RunAssociationLater(owner, ChooseDefaultsFlow(version.info.dwMajorVersion, version.info.dwMinorVersion),
                        ReadAssociatedExtensions(ChooseSettingsFolder(GetSettingsFolderInput())),
                        GetSystemDefaultProgramsShell());
}

void RunAssociationLater(HWND owner, QV_DEFAULTS_FLOW flow, const std::vector<std::wstring>& extensions,
                         const QV_DEFAULT_PROGRAMS_SHELL& shell)
{
    switch (flow) {
    case QV_DEFAULTS_FLOW::None:
        break;
    case QV_DEFAULTS_FLOW::Vista:
        SetDefaultProgramsVista(extensions, shell);
        break;
    case QV_DEFAULTS_FLOW::Windows8:
        SetDefaultProgramsWin8(owner, extensions, shell);
        break;
    }
}

void SetDefaultProgramsVista(const std::vector<std::wstring>& extensions, const QV_DEFAULT_PROGRAMS_SHELL& shell)
{
    ComPtr<IApplicationAssociationRegistration> registration;
    // The order of the tests matters: an empty list creates no COM object, and calling an empty
    // std::function would throw.
    if (extensions.empty() || !shell.createRegistration || FAILED(shell.createRegistration(&registration)) ||
        !registration)
        return;
    // The application name must match the one RegisterCapabilities writes under
    // "RegisteredApplications", as the system finds the program by it. The result of a call is not
    // looked at, so one refused extension does not stop those after it.
    for (const std::wstring& extension : extensions)
        registration->SetAppAsDefault(kAssociationApplicationName, (L"." + extension).c_str(), AT_FILEEXTENSION);
}

// Works in two steps: first it collects the extensions that still belong to another program, then
// it picks the way of asking by their number. When none is left, the user sees nothing.
void SetDefaultProgramsWin8(HWND owner, const std::vector<std::wstring>& extensions,
                            const QV_DEFAULT_PROGRAMS_SHELL& shell)
{
    std::vector<std::wstring> pending;
    {
        // The inner block releases this object before a dialog or message is shown.
        ComPtr<IApplicationAssociationRegistration> registration;
        if (extensions.empty() || !shell.createRegistration || FAILED(shell.createRegistration(&registration)) ||
            !registration)
            return;
        for (const std::wstring& extension : extensions) {
            const std::wstring keyName = L"." + extension;
            LPWSTR current = nullptr;
            const HRESULT hr =
                registration->QueryCurrentDefault(keyName.c_str(), AT_FILEEXTENSION, AL_EFFECTIVE, &current);
            // A default that cannot be asked for counts as not the editor's yet.
            if (FAILED(hr) || !current || !EqualsIgnoringCase(current, MakeProgId(extension)))
                pending.push_back(keyName);
            // The string was allocated by the call and belongs to this loop; freeing null is
            // allowed, so the failed case needs no branch.
            CoTaskMemFree(current);
        }
    }
    if (pending.empty())
        return;
    // Only pending extensions count: with ten associated and three pending, three dialogs follow;
    // with four pending, the page opens instead.
    if (pending.size() <= kMaxOpenWithDialogs) {
        if (!shell.openWith)
            return;
        for (const std::wstring& keyName : pending) {
            // The structure only points into keyName, which lives in pending until the call
            // returns. Without OAIF_EXEC the dialog registers the choice and opens no file.
            OPENASINFO info{keyName.c_str(), nullptr, OAIF_REGISTER_EXT | OAIF_FORCE_REGISTRATION};
            shell.openWith(nullptr, info);
        }
        return;
    }
    // The message box is modal, so the steps are read and dismissed before the page opens. The
    // page is still tried when there is no message to show.
    if (shell.showSteps)
        shell.showSteps(owner);
    ComPtr<IApplicationAssociationRegistrationUI> ui;
    if (shell.createRegistrationUI && SUCCEEDED(shell.createRegistrationUI(&ui)) && ui)
        ui->LaunchAdvancedAssociationUI(kAssociationApplicationName);
}

}  // namespace helper
