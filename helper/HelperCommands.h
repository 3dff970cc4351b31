// The helper's command line: a command word, a blank and an argument, each start doing one job.
#pragma once
#include <windows.h>
#include <string>

namespace helper {

enum class QV_HELPER_COMMAND {
    MainDialog,  // no word: the main dialog
    Unknown,     // a word that is none of the below: nothing happens
    AssociationConfig,
    AssociationLater,
    ApplicationConfig,
    CreateSetting,
    UpdateFromServer,
    UpdateFromLocal,
    FinishUpdate,  // an editor found an install cut short at its start and waits: put it right
    MoveFile,
};

struct QV_COMMAND_LINE {
    std::wstring word;      // the text before the first blank
    std::wstring argument;  // everything after it, blanks included, not trimmed
};

// Splits at the first blank; a line without a blank is all word.
QV_COMMAND_LINE SplitCommandLine(const wchar_t* commandLine);
// The word's command, compared exactly and case-sensitively; an empty word is the main dialog.
QV_HELPER_COMMAND FindCommandWord(const std::wstring& word);

// The window handle a command word's argument names: a signed decimal number at its start (the
// editor writes it so), null when there is none.
HWND ParseWindowArgument(const std::wstring& argument);

// Runs the job of the command line and returns the exit code: for "MoveFile" 0 only when the
// target holds the new text; for the main dialog the id of the button that closed it (0 when
// it could not be shown); 0 for every other word and for unknown words.
int RunCommandLine(const wchar_t* commandLine, int showCommand);

}  // namespace helper
