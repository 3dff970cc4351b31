// CQVFrameOptionHost: what the options dialog asks of the main frames: their windows for the
// refresh, the histories its history page clears and the shortcuts of its keyboard page.
#pragma once
#include "options/CQVOptionPageBase.h"

// Thread: the UI thread of the frame that runs the options dialog; it touches only that frame's
// lists, and reaches the others through the process's shared stores and posted messages.
class CQVFrameOptionHost : public IQVOptionHost {
public:
    std::vector<HWND> FrameWindows() override;
    std::wstring ClearRecentFiles(HWND owner) override;
    std::wstring ClearRecentFolders(HWND owner) override;
    std::wstring ClearInputHistory(HWND owner, int kind) override;
    std::wstring ClearTabHistory() override;
    bool GetShortcuts(HWND owner, CQVAccelItems& items) override;
    void ApplyShortcuts(HWND owner, const CQVAccelItems& items) override;
};
