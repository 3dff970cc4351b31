// The settings-folder rule and the path-cutting helpers.
#include "base/Folders.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwctype>

std::wstring GetModulePath(HMODULE module)
{
    std::wstring path;
    AskPath([&](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); }, path);
    return path;
}

std::wstring GetModuleFolder()
{
    // A path cut at the buffer's end would name another folder, and files beside the program
    // (the helper, the help file) would be looked for there.
    const std::wstring path = GetModulePath();
    size_t slash = path.rfind(L'\\');
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash)) + L'\\';
}

std::wstring GetSpecialFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
        return std::wstring();
    return buffer;
}

QV_SETTINGS_FOLDER_INPUT GetSettingsFolderInput()
{
    QV_SETTINGS_FOLDER_INPUT input;
    input.programFolder = GetModuleFolder();
    input.programFilesFolders.push_back(GetSpecialFolder(CSIDL_PROGRAM_FILES));
    input.programFilesFolders.push_back(GetSpecialFolder(CSIDL_PROGRAM_FILESX86));
    input.appDataFolder = GetSpecialFolder(CSIDL_APPDATA);
    wchar_t name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (GetUserNameW(name, &size))
        input.userName = name;
    return input;
}

bool IsInstalledProgramFolder(const QV_SETTINGS_FOLDER_INPUT& input)
{
    const std::wstring parent = GetParentFolder(input.programFolder);
    // Windows paths are case-insensitive: an install folder spelled 'c:\program files' is still
    // the installed program, and both Program Files folders count (a 64-bit program may be
    // installed under the 32-bit one).
    for (const auto& folder : input.programFilesFolders) {
        if (folder.empty() || parent.empty())
            continue;
        if (CompareStringOrdinal(parent.c_str(), static_cast<int>(parent.size()), folder.c_str(),
                                 static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

std::wstring ChooseSettingsFolder(const QV_SETTINGS_FOLDER_INPUT& input)
{
    if (IsInstalledProgramFolder(input))
        return input.appDataFolder + L"\\Vemo\\";
    if (PathFileExistsW((input.programFolder + L"Vemo.portable").c_str()))
        return input.programFolder + L"users\\portable\\";
    return input.programFolder + L"users\\" + input.userName + L"\\";
}

std::wstring GetSettingsFolder()
{
    // Decided once: a marker file made or removed later must not move the settings mid-run.
    // Never freed, so that exit hooks running after static destruction can still ask for it.
    static const std::wstring* const folder = new std::wstring(ChooseSettingsFolder(GetSettingsFolderInput()));
    return *folder;
}

std::wstring GetSettingsIniPath()
{
    return GetSettingsFolder() + L"Vemo.ini";
}

namespace {

bool IsDirectory(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Owns the helper's process handle so that every way out of the wait closes it.
struct ProcessHandle {
    HANDLE handle = nullptr;
    ~ProcessHandle()
    {
        if (handle)
            CloseHandle(handle);
    }
};

}  // namespace

QV_SETTINGS_FOLDER_STATE PrepareSettingsFolder(const std::wstring& programFolder,
                                               const std::wstring& settingsFolder, DWORD timeoutMs)
{
    if (settingsFolder.empty() || IsDirectory(settingsFolder))
        return QV_SETTINGS_FOLDER_STATE::Present;
    const std::wstring helper = programFolder + L"VemoHelper.exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No shell error box for a missing helper: the caller reports the missing folder itself.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = helper.c_str();
    info.lpParameters = L"CreateSetting";
    info.lpDirectory = programFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool started = ShellExecuteExW(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
    ProcessHandle process{info.hProcess};
    if (started && process.handle) {
        // The helper may show windows of its own, so this thread keeps dispatching: nothing that
        // sends to it (DDE, broadcasts) waits on us meanwhile. A helper that never ends must not
        // keep the editor from starting, hence the deadline.
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        for (;;) {
            DWORD step = 100;
            if (timeoutMs != INFINITE) {
                const ULONGLONG now = GetTickCount64();
                if (now >= deadline)
                    break;
                if (deadline - now < step)
                    step = static_cast<DWORD>(deadline - now);
            }
            DWORD wait = MsgWaitForMultipleObjects(1, &process.handle, FALSE, step, QS_ALLINPUT);
            if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED)
                break;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    return IsDirectory(settingsFolder) ? QV_SETTINGS_FOLDER_STATE::Created : QV_SETTINGS_FOLDER_STATE::Missing;
}

bool RunCreateSettingHelper(const std::wstring& programFolder, const std::wstring& settingsFolder)
{
    return PrepareSettingsFolder(programFolder, settingsFolder, INFINITE) != QV_SETTINGS_FOLDER_STATE::Missing;
}

std::wstring ReplaceFolderText(const std::wstring& path, const std::wstring& settingsFolder,
                               const std::wstring& programFolder)
{
    if (settingsFolder.empty())
        return path;
    std::wstring out;
    size_t from = 0;
    for (size_t at; (at = path.find(settingsFolder, from)) != std::wstring::npos;
         from = at + settingsFolder.size()) {
        out.append(path, from, at - from);
        out += programFolder;
    }
    out.append(path, from, std::wstring::npos);
    return out;
}

std::wstring GetDefaultSettingsPath(const std::wstring& path)
{
    return ReplaceFolderText(path, GetSettingsFolder(), GetModuleFolder());
}

std::wstring GetParentFolder(const std::wstring& path)
{
    std::wstring p = path;
    if (!p.empty() && p.back() == L'\\')
        p.pop_back();
    size_t slash = p.rfind(L'\\');
    if (slash == std::wstring::npos)
        return p;
    return p.substr(0, slash);
}

std::wstring TrimToParentFolder(const std::wstring& path)
{
    std::wstring p = GetParentFolder(path);
    if (!p.empty() && p.back() == L'.')
        p += L'\\';
    return p;
}

std::wstring FileNameOf(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring GetFileFolder(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    std::wstring folder = path.substr(0, slash);
    if (folder.size() == 2)
        folder += L'\\';
    return folder;
}

bool IsNetworkPath(const std::wstring& path)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return path.size() > 1 && separator(path[0]) && separator(path[1]);
}

std::wstring LowerFileNameCase(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring GetFileExt(const std::wstring& path)
{
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == L'\\')
            return std::wstring();
        if (path[i] == L'.')
            return LowerFileNameCase(path.substr(i + 1));
    }
    return std::wstring();
}
