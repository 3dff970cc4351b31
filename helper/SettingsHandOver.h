// The hand-over of "Vemo.ini" between a running editor and the helper. The editor caches the
// file and writes its whole copy back later; the helper rewrites the file's association list.
// Before the helper writes, every editor that uses the same settings folder is asked to write
// out its copy and to stop writing the file (QV_MSG_SETTINGS_HANDOVER in base/ProgramMessages.h);
// afterwards the editors that let go are told to read it again. When one of them does not let
// go (it does not answer, or cannot), the helper writes nothing.
// Used on the helper's main thread; the editors answer on their own threads.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace helper {

class CQVSettingsHandOver {
public:
    // settingsFolder: the folder (with a trailing backslash) of the "Vemo.ini" to be written.
    explicit CQVSettingsHandOver(std::wstring settingsFolder, DWORD answerTimeoutMs = 10000);
    ~CQVSettingsHandOver() { Finish(); }
    CQVSettingsHandOver(const CQVSettingsHandOver&) = delete;
    CQVSettingsHandOver& operator=(const CQVSettingsHandOver&) = delete;

    // Asks every editor of the settings folder to let go of the file. True when none runs or
    // all did; false when one did not, after the others were told to go on as before.
    bool Begin();
    // Tells the editors that let go to read the file again (once; the destructor calls it).
    void Finish();

private:
    std::wstring m_settingsFolder;
    DWORD m_timeoutMs;
    std::vector<HWND> m_released;
};

// The main frames ("VemoMainFrame" top-level windows) of the editors whose settings folder is
// settingsFolder: each frame's program folder decides its settings folder by the editor's own
// rule. A frame whose program cannot be found out counts as one of them.
std::vector<HWND> FindEditorsOfSettings(const std::wstring& settingsFolder);

}  // namespace helper
