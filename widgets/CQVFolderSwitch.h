// CQVFolderSwitch: the folder combo box (1151) with its history and the sub-folder box (1051)
// that the dialogs asking for a folder share: their data exchange, the folder chooser ("&...",
// 1101) and the parent-folder button ("▲", 1102).
#pragma once
#include <windows.h>

#include <string>

#include "widgets/CQVComboBox.h"

class CQVHistoryData;

// UI thread of the owning dialog only.
class CQVFolderSwitch {
public:
    enum { kFolderCombo = 1151, kSubFolderBox = 1051, kBrowseButton = 1101, kParentButton = 1102 };

    std::wstring m_folder;
    int m_subFolder = 0;  // 0 clear, 1 ticked; a value above 2 shows as clear

    // Into the controls (save false) or out of them. The first exchange attaches the combo box
    // and its edit. When the text cannot be set or read: a beep, the focus on the combo box,
    // false, and the box is not exchanged.
    bool Exchange(HWND dialog, bool save);
    // The history's entries into the list, in order. An empty folder becomes the history's
    // current text, or else the list's first entry.
    void FillHistory(CQVHistoryData* history, int kind);
    // After a choice in the list: the chosen entry becomes the folder.
    void TakeSelection(HWND dialog);
    // Whether the folder text names an existing folder.
    bool HasFolder() const;
    // The folder chooser, starting at the folder; on OK its path becomes the folder.
    void Browse(HWND dialog);
    // The folder becomes its parent (one trailing backslash dropped first).
    void GoToParent(HWND dialog);
    CQVComboBox& GetCombo() { return m_combo; }

private:
    CQVComboBox m_combo;
};
