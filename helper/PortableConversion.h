// Conversion between the per-user settings folder ("users\<user name>\" beside the program) and
// the portable one ("users\portable\", chosen by the marker file "Vemo.portable").
#pragma once
#include <windows.h>
#include <string>
#include "base/Folders.h"

namespace helper {

enum class QV_CONVERT_RESULT {
    ToPerUser,      // the portable folder is the user's now and the marker is gone
    ToPortable,     // the user's folder is the portable one now and the marker is there
    Installed,      // an installed copy keeps its settings in the application-data folder
    EditorRunning,  // an editor holds the settings open
    Failed,         // nothing changed; folder and error say what could not be done
};

struct QV_CONVERT_OUTCOME {
    QV_CONVERT_RESULT result;
    std::wstring folder;  // the folder or file that could not be changed
    DWORD error = ERROR_SUCCESS;
};

// Converts the settings of the program folder in input one way or the other, by whether the
// marker is there. The folder is renamed first and the marker changed only after that; when
// the marker cannot be changed the rename is undone, so the settings are never half converted.
// A missing folder is no failure: the editor makes a new one where the marker points.
QV_CONVERT_OUTCOME ConvertPortableSettings(const QV_SETTINGS_FOLDER_INPUT& input, bool editorRunning);

// Whether an editor runs: a top-level window of class "VemoMainFrame" exists.
bool IsEditorRunning();

}  // namespace helper
