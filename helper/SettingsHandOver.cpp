// The settings hand-over: finding the editors of a settings folder and asking them.
#include "helper/SettingsHandOver.h"

#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "helper/EditorFrames.h"

namespace helper {

namespace {

// Makes running editors let go of a settings folder's file and later read it again, through a
// registered window message. FindEditorsOfSettings walks the top-level windows with CollectFrame
// as its filter. Begin asks the frames found one after another and remembers those that agree in
// m_released; Finish tells just those to reload. Begin therefore belongs before the write and
// Finish after it.
UINT HandOverMessage()
{
    static const UINT message = RegisterWindowMessageW(QV_MSG_SETTINGS_HANDOVER);
    return message;
}

struct FrameSearch {
    std::wstring settingsFolder;
    QV_SETTINGS_FOLDER_INPUT input;
    std::vector<HWND> frames;
};

BOOL CALLBACK CollectFrame(HWND window, LPARAM param)
{
    auto& search = *reinterpret_cast<FrameSearch*>(param);
    wchar_t name[32] = {};
    if (!GetClassNameW(window, name, static_cast<int>(std::size(name))) || wcscmp(name, QV_MAIN_FRAME_CLASS) != 0)
        return TRUE;
    const std::wstring folder = ProgramFolderOf(window);
    if (!folder.empty()) {
        // Only the program folder differs from the helper's own input, so the shared rule gives
        // the folder that editor uses.
        QV_SETTINGS_FOLDER_INPUT input = search.input;
        input.programFolder = folder;
        if (!SamePath(ChooseSettingsFolder(input), search.settingsFolder))
            return TRUE;
    }
    search.frames.push_back(window);
    return TRUE;
}

bool Ask(HWND frame, WPARAM request, DWORD timeoutMs)
{
    DWORD_PTR answer = 0;
    // A timeout or a hung window returns 0, and other answers than done count as refusal. The
    // timeout applies to each frame: three silent editors at 10000 ms can take 30 seconds.
    return SendMessageTimeoutW(frame, HandOverMessage(), request, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs,
                               &answer) != 0 &&
           static_cast<LRESULT>(answer) == QV_HANDOVER_DONE;
}

}  // namespace

std::vector<HWND> FindEditorsOfSettings(const std::wstring& settingsFolder)
{
    FrameSearch search{settingsFolder, GetSettingsFolderInput(), {}};
    EnumWindows(CollectFrame, reinterpret_cast<LPARAM>(&search));
    return search.frames;
}

CQVSettingsHandOver::CQVSettingsHandOver(std::wstring settingsFolder, DWORD answerTimeoutMs)
    : m_settingsFolder(std::move(settingsFolder)), m_timeoutMs(answerTimeoutMs)
{
}

bool CQVSettingsHandOver::Begin()
{
    for (HWND frame : FindEditorsOfSettings(m_settingsFolder)) {
        if (!Ask(frame, QV_HANDOVER_RELEASE, m_timeoutMs)) {
            Finish();
            return false;
        }
        m_released.push_back(frame);
    }
    return true;
}

void CQVSettingsHandOver::Finish()
{
    for (HWND frame : m_released)
        Ask(frame, QV_HANDOVER_RELOAD, m_timeoutMs);
    // Emptied so that the destructor's call after an explicit Finish sends nothing.
    m_released.clear();
}

}  // namespace helper
