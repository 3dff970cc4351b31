// The elevated file move ("MoveFile"): the editor could not write a file, saved the text to a
// temporary file in the "Temp" folder of the settings folder and started the helper elevated
// to put it in place. Run elevated, the helper must not be a tool for moving any file anywhere:
// it takes only the editor's temporary files as sources, and only from a "Temp" folder that is
// a real folder under the settings folder (no link or junction on the folder or the file,
// checked on the handles it opens, so nothing can be swapped in between), only regular files or
// new names in an existing folder as targets, and replaces a target only with a whole copy.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

namespace helper {

// The process exit code of "MoveFile": 0 only when the target holds the new text.
enum class QV_MOVE_RESULT : int {
    Moved = 0,
    BadArgument = 1,    // not a source and a target
    SourceRefused = 2,  // not the editor's temporary file in the settings folder's "Temp" folder
    TargetRefused = 3,  // neither a regular file nor a new name in an existing folder
    Failed = 4,         // the copy or the replacement failed: the target is as it was
    TempFolderRefused = 5,  // the settings folder's "Temp" is no real folder there (a link, a junction)
};

struct QV_MOVE_PATHS {
    std::wstring source;
    std::wstring target;
};

// Splits the argument of "MoveFile": two paths, each in double quotes, one blank between them.
// A source written without quotes ends at the first blank. False when there is no separating
// blank or either path is empty.
bool ParseMoveFileArgument(const std::wstring& argument, QV_MOVE_PATHS& paths);

// Copies the source over the target and deletes the source. settingsFolder (with a trailing
// backslash) decides which temporary files are the editor's. The text goes into a new file
// beside the target, which then replaces the target keeping its hidden and system attributes;
// a read-only target, or one another program holds, stays as it was.
QV_MOVE_RESULT MoveFileByCopy(const std::wstring& source, const std::wstring& target,
                              const std::wstring& settingsFolder);

// The replacement on its own: write fills a new file beside target (given its handle), which
// then takes target's place. False, with target untouched and no file left behind, when the
// new file cannot be made, write fails or the replacement fails.
bool ReplaceThroughTemp(const std::wstring& target, const std::function<bool(HANDLE)>& write);

}  // namespace helper
