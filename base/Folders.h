// The program folder, the user settings folder and the small path-cutting functions the rest
// of the program uses on settings paths.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

// A path asked of a system function that writes at most size units and answers the length it
// wrote, or, when the buffer was too small, the size it needs or (as GetModuleFileNameW does) the
// buffer's own size. The buffer grows up to the longest path the system knows (32767 units); false
// when the function fails or the path is longer.
template <class Ask>
bool AskPath(Ask ask, std::wstring& out)
{
    constexpr size_t kLongest = 32768;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ask(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return false;
        if (n < buffer.size()) {
            buffer.resize(n);
            out = std::move(buffer);
            return true;
        }
        if (buffer.size() >= kLongest)
            return false;
        const size_t wanted = static_cast<size_t>(n) + 1 > buffer.size() * 2 ? static_cast<size_t>(n) + 1 : buffer.size() * 2;
        buffer.assign(wanted < kLongest ? wanted : kLongest, L'\0');
    }
}

// Full path of a module of this process (nullptr: the program), however long; empty on failure.
std::wstring GetModulePath(HMODULE module = nullptr);

// Folder of the running program, with a trailing backslash ('C:\Program Files\Vemo\').
std::wstring GetModuleFolder();

// The user settings folder with a trailing backslash, decided once per process. Not created here.
std::wstring GetSettingsFolder();
// "Vemo.ini" in the user settings folder: the program's own settings, recent lists and bar state.
std::wstring GetSettingsIniPath();

// What decides the settings folder, gathered so that the rule can be run on any folder.
struct QV_SETTINGS_FOLDER_INPUT {
    std::wstring programFolder;                    // with trailing backslash
    std::vector<std::wstring> programFilesFolders;  // both Program Files folders
    std::wstring appDataFolder;                    // the user's application-data folder
    std::wstring userName;                         // the Windows user name
};

// Whether the program counts as installed: its folder's parent is a Program Files folder, in
// any letter case.
bool IsInstalledProgramFolder(const QV_SETTINGS_FOLDER_INPUT& input);

// Installed (IsInstalledProgramFolder): the application-data folder plus "\Vemo\". Portable ("Vemo.portable" beside the program):
// "users\portable\" beside the program. Otherwise "users\<user name>\" beside the program.
std::wstring ChooseSettingsFolder(const QV_SETTINGS_FOLDER_INPUT& input);

// The inputs of this process: its own folder, the shell's folders and the user name.
QV_SETTINGS_FOLDER_INPUT GetSettingsFolderInput();

enum class QV_SETTINGS_FOLDER_STATE {
    Present,   // it existed; nothing was started
    Created,   // the helper made it
    Missing,   // no helper, a helper that failed, or one still running after the time-out
};
// Makes sure the settings folder exists before the settings are read: when settingsFolder is
// missing, runs programFolder's "VemoHelper.exe" "CreateSetting" (which creates and fills it by
// the same rule) and waits for it at most timeoutMs (INFINITE: until it ends), dispatching this
// thread's messages meanwhile. An empty settingsFolder counts as present.
QV_SETTINGS_FOLDER_STATE PrepareSettingsFolder(const std::wstring& programFolder,
                                               const std::wstring& settingsFolder, DWORD timeoutMs);
// PrepareSettingsFolder without a time limit; whether the folder exists afterwards.
bool RunCreateSettingHelper(const std::wstring& programFolder, const std::wstring& settingsFolder);

// The shipped default copy of a settings file: every occurrence of the settings folder in the
// path replaced by the program folder.
std::wstring GetDefaultSettingsPath(const std::wstring& path);
// The same replacement with the two folders given.
std::wstring ReplaceFolderText(const std::wstring& path, const std::wstring& settingsFolder,
                               const std::wstring& programFolder);

// A shell special folder (a CSIDL value); empty when Windows gives nothing.
std::wstring GetSpecialFolder(int csidl);

// A path that begins with two slashes or backslashes: a network share ("\\server\share\x"),
// or a device or long-path form, which callers treat the same way. Merely looking at such a
// path can connect to the host it names.
bool IsNetworkPath(const std::wstring& path);

// Lower case as Windows folds it, every script and not only A to Z: file names and the
// extension lists of the formats are folded alike, so that "ÄÖ" in a list matches "x.äö".
std::wstring LowerFileNameCase(std::wstring text);

// One trailing backslash dropped, then the last component: 'C:\a\b\' gives 'C:\a', 'C:\a' gives
// 'C:'. A path without backslash comes back unchanged.
std::wstring GetParentFolder(const std::wstring& path);
// GetParentFolder, with a backslash appended when the result ends in ".".
std::wstring TrimToParentFolder(const std::wstring& path);
// The text before the last backslash, 'C:' made 'C:\'; empty without a backslash.
std::wstring GetFileFolder(const std::wstring& path);
// The file name of a path: what follows its last backslash or slash (Windows takes both as
// separators), or the whole text when it has neither.
std::wstring FileNameOf(std::wstring_view path);
// The extension in lower case without its dot; empty when the last component has none.
std::wstring GetFileExt(const std::wstring& path);
