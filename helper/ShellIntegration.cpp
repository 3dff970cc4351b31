// The shell integration pieces: their probes, and their registry keys, registrations and files.
#include "helper/ShellIntegration.h"

#include <shellapi.h>
#include <shlobj.h>
#include <cwctype>
#include "base/Folders.h"
#include "base/RegistryKey.h"
#include "base/ShellExtClasses.h"
#include "base/Utility.h"
#include "platform/ComPtr.h"

namespace helper {

namespace {

// Adds, removes and probes the places where Windows offers the editor: registry keys, a shell
// extension library and a Send To shortcut. GetIntegrationSetup collects the paths, SetIntegrated
// runs the add or remove function of one piece, and IsIntegrated reads the system back to judge
// the result. The folder menu points at classes that the library's registration writes, so the
// file menu piece has to be registered before it. The shortcut needs COM initialised on the
// calling thread. Machine-wide keys need administrator rights.
constexpr wchar_t kViewSourceParent[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor";
constexpr wchar_t kViewSourceKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
constexpr wchar_t kHtmlOpenWith[] = L".htm\\OpenWithList";
constexpr wchar_t kEditorShell[] = L"Applications\\Vemo.exe\\shell";
constexpr wchar_t kLibrary32[] = L"VemoShellExt.dll";
constexpr wchar_t kLibrary64[] = L"VemoShellExt64.dll";
// regsvr32 loads the library and runs its registration; it gets this long to end.
constexpr DWORD kRegsvr32WaitMs = 60000;

std::wstring EditorPath(const std::wstring& programFolder)
{
    // Joined without a separator: the program folder must end in a backslash.
    return programFolder + L"Vemo.exe";
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder of the same name does not count as the file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SetKeyValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value)
{
    RegistryKey k;
    // The callers here pass a null name, which in the registry stands for a key's default value.
    return k.Create(root, key) == ERROR_SUCCESS && k.SetString(name, value) == ERROR_SUCCESS;
}

// Deletes parent\child with everything below it; a missing one is no failure.
bool RemoveSubTree(HKEY root, const wchar_t* parent, const wchar_t* child, REGSAM view = 0)
{
    RegistryKey k;
    const LONG error = k.Open(root, parent, KEY_READ | KEY_WRITE | view);
    // Without the parent there can be no child, so the goal is met. Other errors, such as denied
    // access, are failures.
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    return error == ERROR_SUCCESS && k.DeleteTree(child) == ERROR_SUCCESS;
}

std::wstring LowerCase(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Runs regsvr32 silently on the library and waits for its end; true when it reported success.
bool RunRegsvr32(const std::wstring& regsvr32, bool unregister, const std::wstring& library)
{
    const std::wstring parameters = std::wstring(unregister ? L"/u /s " : L"/s ") + QuoteArgument(library);
    SHELLEXECUTEINFOW info = {sizeof info};
    // SEE_MASK_NOCLOSEPROCESS supplies the process handle to wait on, which must be closed here.
    // The other flag keeps the shell from showing its own error box.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = regsvr32.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess)
        return false;
    // Starts as a failure code, so a wait that times out returns false. The process is not ended
    // then and may still finish its work.
    DWORD code = ~0u;
    if (WaitForSingleObject(info.hProcess, kRegsvr32WaitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return code == 0;
}

// The library registered for a class: its in-process server in the machine's classes (which
// only an administrator can write: a user's own classes must not choose what the elevated
// helper loads) when that is a library of the build's name that exists, else the one in the
// program folder.
std::wstring RegisteredLibrary(const wchar_t* classText, REGSAM view, const wchar_t* name,
                               const std::wstring& programFolder)
{
    RegistryKey server;
    const std::wstring key = std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + classText + L"\\InprocServer32";
    if (server.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_QUERY_VALUE | view) == ERROR_SUCCESS) {
        const std::wstring path = server.ReadString(nullptr, MAX_PATH);
        // For "C:\Old\VemoShellExt64.dll" the last backslash is at 6 and the name starts at 7. A
        // value without a backslash is passed over, since it names no definite place.
        const size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos && EqualsAsciiNoCase(path.substr(slash + 1), name) && FileExists(path))
            return path;
    }
    return programFolder + name;
}

// Whether the machine's classes of the view name a library for the class (its regsvr32 wrote it).
bool IsClassServerRegistered(const wchar_t* classText, REGSAM view)
{
    RegistryKey server;
    const std::wstring key = std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + classText + L"\\InprocServer32";
    return server.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_QUERY_VALUE | view) == ERROR_SUCCESS &&
           !server.ReadString(nullptr, MAX_PATH).empty();
}

bool HandlerKeyExists(const wchar_t* parent, const wchar_t* handler)
{
    // HKEY_CLASSES_ROOT merges the machine's and the user's classes, so a handler in either is
    // found.
    return RegistryKeyExists(HKEY_CLASSES_ROOT, (std::wstring(parent) + L"\\" + handler).c_str());
}

}  // namespace

QV_INTEGRATION_SETUP GetIntegrationSetup()
{
    QV_INTEGRATION_SETUP setup;
    setup.programFolder = GetModuleFolder();
    wchar_t windows[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"WINDIR", windows, MAX_PATH);
    // On success the length excludes the NUL and stays below MAX_PATH. A larger number is the size
    // needed, with nothing usable in the buffer, and 0 means no variable; both fall back to the
    // usual folder.
    const std::wstring folder = n > 0 && n < MAX_PATH ? std::wstring(windows, n) : std::wstring(L"C:\\Windows");
    setup.regsvr32 = folder + L"\\System32\\regsvr32.exe";
    // SysWOW64 holds the 32-bit tools of a 64-bit Windows. Where it is missing regsvr32Wow stays
    // empty, and the 32-bit steps are skipped.
    if (FileExists(folder + L"\\SysWOW64\\regsvr32.exe"))
        setup.regsvr32Wow = folder + L"\\SysWOW64\\regsvr32.exe";
    setup.sendToFolder = GetSpecialFolder(CSIDL_SENDTO);
    // An empty folder stays empty instead of turning into "\", because later checks take empty to
    // mean that there is no Send To folder.
    if (!setup.sendToFolder.empty() && setup.sendToFolder.back() != L'\\')
        setup.sendToFolder += L'\\';
    return setup;
}

bool IsViewSourceEditor()
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegistryKey key;
        // The first key that opens decides, even when it names another editor; the user's key
        // counts only if the machine's cannot be opened. The search ignores case and finds the
        // name within a full path or a command line.
        if (key.Open(root, kViewSourceKey, KEY_QUERY_VALUE) == ERROR_SUCCESS)
            return LowerCase(key.ReadString(nullptr, MAX_PATH)).find(L"vemo.exe") != std::wstring::npos;
    }
    return false;
}

bool RegisterViewSourceEditor(const std::wstring& programFolder)
{
    // Both writes are made before the results are combined, so a refused machine key does not keep
    // the user's from being set.
    const bool machine = SetKeyValue(HKEY_LOCAL_MACHINE, kViewSourceKey, nullptr, EditorPath(programFolder));
    const bool user = SetKeyValue(HKEY_CURRENT_USER, kViewSourceKey, nullptr, EditorPath(programFolder));
    return machine && user;
}

bool UnregisterViewSourceEditor()
{
    const bool machine = RemoveSubTree(HKEY_LOCAL_MACHINE, kViewSourceParent, L"Editor Name");
    const bool user = RemoveSubTree(HKEY_CURRENT_USER, kViewSourceParent, L"Editor Name");
    return machine && user;
}

bool IsHtmlEditor()
{
    // Only the key's presence counts, not the command registered for it.
    return RegistryKeyExists(HKEY_CLASSES_ROOT, L".htm\\OpenWithList\\Vemo.exe");
}

bool RegisterHtmlEditor(const std::wstring& programFolder)
{
    RegistryKey openWith;
    if (openWith.Create(HKEY_CLASSES_ROOT, L".htm\\OpenWithList\\Vemo.exe") != ERROR_SUCCESS)
        return false;
    // The quotes around %1 keep a document path with blanks together as one argument.
    return SetKeyValue(HKEY_CLASSES_ROOT, L"Applications\\Vemo.exe\\shell\\edit\\command", nullptr,
                       QuoteArgument(EditorPath(programFolder)) + L" \"%1\"");
}

bool UnregisterHtmlEditor()
{
    bool done = RemoveSubTree(HKEY_CLASSES_ROOT, kHtmlOpenWith, L"Vemo.exe");
    // The call stands to the left of && so that it runs even after an earlier step failed. The
    // later removals follow the same pattern.
    done = RemoveSubTree(HKEY_CLASSES_ROOT, kEditorShell, L"edit") && done;
    // Another verb of the editor's application key keeps it.
    RegistryKey shell;
    if (shell.Open(HKEY_CLASSES_ROOT, kEditorShell, KEY_READ) == ERROR_SUCCESS && shell.HasSubKeys())
        return done;
    // A key deleted while a handle is open lingers until the handle closes, so this one is closed
    // before the tree above it goes.
    shell.Close();
    return RemoveSubTree(HKEY_CLASSES_ROOT, L"Applications", L"Vemo.exe") && done;
}

bool IsShellExtRegistered()
{
    // One handler is enough to count as registered. Switching off therefore succeeds only when
    // both are gone, while switching on needs just one.
    return HandlerKeyExists(kFileMenuHandlers, kShellExtHandler64) || HandlerKeyExists(kFileMenuHandlers, kShellExtHandler);
}

bool RegisterShellExt(const QV_INTEGRATION_SETUP& setup)
{
    // The 64-bit library is required: if it is missing, regsvr32 fails and so does the result. The
    // 32-bit one is registered only when both it and its regsvr32 exist.
    bool done = RunRegsvr32(setup.regsvr32, false, setup.programFolder + kLibrary64);
    if (!setup.regsvr32Wow.empty() && FileExists(setup.programFolder + kLibrary32))
        done = RunRegsvr32(setup.regsvr32Wow, false, setup.programFolder + kLibrary32) && done;
    return done;
}

bool UnregisterShellExt(const QV_INTEGRATION_SETUP& setup)
{
    // Stays true when no handler is found, since there is nothing to take out.
    bool done = true;
    if (HandlerKeyExists(kFileMenuHandlers, kShellExtHandler64))
        done = RunRegsvr32(setup.regsvr32, true,
                           RegisteredLibrary(kShellExtClassText64, KEY_WOW64_64KEY, kLibrary64, setup.programFolder));
    // A process loads only libraries of its own bitness, so the 32-bit library needs the 32-bit
    // regsvr32, and its class is looked up in the 32-bit registry view.
    if (!setup.regsvr32Wow.empty() && HandlerKeyExists(kFileMenuHandlers, kShellExtHandler))
        done = RunRegsvr32(setup.regsvr32Wow, true,
                           RegisteredLibrary(kShellExtClassText, KEY_WOW64_32KEY, kLibrary32, setup.programFolder)) &&
               done;
    return done;
}

bool IsFolderMenuRegistered()
{
    return HandlerKeyExists(kFolderMenuHandlers, kFolderHandler64) || HandlerKeyExists(kFolderMenuHandlers, kFolderHandler);
}

bool RegisterFolderMenu()
{
    // A handler key naming a class whose library could not be registered would send Explorer
    // after a library that is not there.
    const std::wstring parent = std::wstring(kFolderMenuHandlers) + L"\\";
    // With neither class registered nothing is written and this returns true; SetIntegrated still
    // reports failure, because its probe finds no handler.
    bool done = true;
    if (IsClassServerRegistered(kShellExtClassText, KEY_WOW64_32KEY))
        done = SetKeyValue(HKEY_CLASSES_ROOT, (parent + kFolderHandler).c_str(), nullptr, kShellExtClassText);
    if (IsClassServerRegistered(kShellExtClassText64, KEY_WOW64_64KEY))
        done = SetKeyValue(HKEY_CLASSES_ROOT, (parent + kFolderHandler64).c_str(), nullptr, kShellExtClassText64) && done;
    return done;
}

bool UnregisterFolderMenu()
{
    // Both handlers are tried whatever happens to the first, so one failure leaves as little
    // behind as possible.
    const bool first = RemoveSubTree(HKEY_CLASSES_ROOT, kFolderMenuHandlers, kFolderHandler);
    return RemoveSubTree(HKEY_CLASSES_ROOT, kFolderMenuHandlers, kFolderHandler64) && first;
}

bool IsSendToRegistered(const std::wstring& sendToFolder)
{
    return !sendToFolder.empty() && FileExists(sendToFolder + L"Vemo.lnk");
}

bool CreateSendToShortcut(const std::wstring& programFolder, const std::wstring& sendToFolder)
{
    if (sendToFolder.empty())
        return false;
    ComPtr<IShellLinkW> link;
    // Each step runs only if the one before succeeded, so link is not used unless the object was
    // made.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))) ||
        FAILED(link->SetPath(EditorPath(programFolder).c_str())) || FAILED(link->SetShowCmd(SW_SHOW)))
        return false;
    ComPtr<IPersistFile> file;
    // The same object saves itself through its file interface. TRUE makes the saved path its
    // current file.
    return SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
           SUCCEEDED(file->Save((sendToFolder + L"Vemo.lnk").c_str(), TRUE));
}

bool DeleteSendToShortcut(const std::wstring& sendToFolder)
{
    const std::wstring link = sendToFolder + L"Vemo.lnk";
    // A shortcut that is already gone counts as deleted. Other errors, such as a file in use, do
    // not.
    return DeleteFileW(link.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool IsIntegrated(QV_INTEGRATION_PIECE piece, const QV_INTEGRATION_SETUP& setup)
{
    switch (piece) {
    case QV_INTEGRATION_PIECE::ViewSource:
        return IsViewSourceEditor();
    case QV_INTEGRATION_PIECE::HtmlEditor:
        return IsHtmlEditor();
    case QV_INTEGRATION_PIECE::FileMenu:
        return IsShellExtRegistered();
    case QV_INTEGRATION_PIECE::FolderMenu:
        return IsFolderMenuRegistered();
    case QV_INTEGRATION_PIECE::SendTo:
        return IsSendToRegistered(setup.sendToFolder);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool SetIntegrated(QV_INTEGRATION_PIECE piece, bool on, const QV_INTEGRATION_SETUP& setup)
{
    switch (piece) {
    case QV_INTEGRATION_PIECE::ViewSource:
        on ? RegisterViewSourceEditor(setup.programFolder) : UnregisterViewSourceEditor();
        break;
    case QV_INTEGRATION_PIECE::HtmlEditor:
        on ? RegisterHtmlEditor(setup.programFolder) : UnregisterHtmlEditor();
        break;
    case QV_INTEGRATION_PIECE::FileMenu:
        // Can block for up to two minutes: two libraries, each with a wait of 60 seconds.
        on ? RegisterShellExt(setup) : UnregisterShellExt(setup);
        break;
    case QV_INTEGRATION_PIECE::FolderMenu:
        on ? RegisterFolderMenu() : UnregisterFolderMenu();
        break;
    case QV_INTEGRATION_PIECE::SendTo:
        on ? CreateSendToShortcut(setup.programFolder, setup.sendToFolder) : DeleteSendToShortcut(setup.sendToFolder);
        break;
    }
    // The system as it is now decides, whatever each step said.
    return IsIntegrated(piece, setup) == on;
}

}  // namespace helper
