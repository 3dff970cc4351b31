// CQVMacroFiles: which files the macro pane and the macro list show and run: key macros
// (".mac"), scripts (".js", ".vbs") and files whose type names a script engine.
#pragma once
#include <string>
#include <vector>

// Threads: one owner's UI thread; each pane and menu keeps its own.
class CQVMacroFiles {
public:
    // By the extension from the last "." (compared lowercased); no "." is no macro file. An
    // extension the registry gives a ScriptEngine is remembered; one it does not is asked
    // again next time.
    bool IsMacroFile(const std::wstring& path);
    // Names beginning with "." (and empty ones) are hidden.
    static bool IsShownName(const std::wstring& path);

private:
    std::vector<std::wstring> m_scriptExtensions;  // lowercased, dot included
};
