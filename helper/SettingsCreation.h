// Settings creation ("CreateSetting"): on its first start the editor finds no user settings
// folder and lets the helper make it from the defaults that ship beside the program.
#pragma once
#include <windows.h>
#include <string>

namespace helper {

// Makes settingsFolder (with a trailing backslash) and fills it from programFolder: the folders
// "Format", "keyword", "Macro", "resources" and "Temp" with their contents, then every "*.ini"
// and "*.dat" file, each where the program folder has it. An existing folder is left alone,
// even an empty one. The copy is made beside the folder and renamed into place only when whole,
// so a failed copy (the shell reports its own errors) leaves no half-filled folder that the
// editor would take for a made one. True when the folder exists afterwards.
bool CreateSettingFolder(const std::wstring& settingsFolder, const std::wstring& programFolder);
// The same for this program's settings folder and program folder.
bool CreateSettingFolder();

enum class QV_SETTINGS_CREATION {
    Made,          // made now from the defaults
    AlreadyThere,  // there already, and left as it was
    Failed,        // not there afterwards
};
// CreateSettingFolder, saying which of the three it was.
QV_SETTINGS_CREATION MakeSettingFolder(const std::wstring& settingsFolder, const std::wstring& programFolder);
// What the user is told of it, naming the folder.
std::wstring SettingsCreationText(QV_SETTINGS_CREATION outcome, const std::wstring& settingsFolder);
// The main dialog's button: this program's settings folder made, and the user told how it went
// in a message over owner.
void CreateSettingFolderAndTell(HWND owner);

}  // namespace helper
