// CQVFolderSwitch: the folder and sub-folder controls of the folder dialogs.
#include "widgets/CQVFolderSwitch.h"

#include <shlwapi.h>

#include "base/Folders.h"
#include "settings/CQVHistoryData.h"
#include "widgets/CQVFolderDialog.h"

// Keeps the folder text and the sub-folder flag in step with a dialog's two controls. Exchange is
// the one path between members and controls; Browse and GoToParent read the controls through it,
// change m_folder and write it back, so typed text counts as the starting point. The first
// Exchange with save false attaches the combo box. FillHistory does nothing while no combo box is
// attached, and a folder it picks shows only after another Exchange with save false.
bool CQVFolderSwitch::Exchange(HWND dialog, bool save)
{
    HWND combo = ::GetDlgItem(dialog, kFolderCombo);
    if (!save && combo && !m_combo.m_hWnd)
        m_combo.Attach(dialog, kFolderCombo);
    bool ok = combo != nullptr;
    if (ok && save) {
        const int length = ::GetWindowTextLengthW(combo);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const int got = ::GetWindowTextW(combo, text.data(), length + 1);
        // A read shorter than announced counts as a failure and leaves m_folder as it was; empty
        // text passes, with 0 equal to 0.
        ok = got == length;
        if (ok) {
            text.resize(static_cast<size_t>(got));
            m_folder = text;
        }
    } else if (ok) {
        ok = ::SetWindowTextW(combo, m_folder.c_str()) != FALSE;
    }
    if (!ok) {
        ::MessageBeep(static_cast<UINT>(-1));
        if (combo)
            ::SetFocus(combo);
        return false;
    }
    if (save) {
        m_subFolder = ::IsDlgButtonChecked(dialog, kSubFolderBox) == BST_CHECKED ? 1 : 0;
    } else {
        // A stored 2 shows as clear but stays 2 until the next save, while 3 or -1 becomes 0 here.
        if (m_subFolder > 2 || m_subFolder < 0)
            m_subFolder = 0;
        ::CheckDlgButton(dialog, kSubFolderBox, m_subFolder == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return true;
}

void CQVFolderSwitch::FillHistory(CQVHistoryData* history, int kind)
{
    if (!history || !m_combo.m_hWnd)
        return;
    history->Load(kind);
    const auto& items = history->Items(kind);
    for (const std::wstring& item : items)
        ::SendMessageW(m_combo.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (m_folder.empty())
        m_folder = history->Current(kind);
    if (m_folder.empty() && !items.empty())
        m_folder = items.front();
}

void CQVFolderSwitch::TakeSelection(HWND dialog)
{
    Exchange(dialog, true);
    HWND combo = ::GetDlgItem(dialog, kFolderCombo);
    // During a selection notice the edit can still hold the earlier text, so the entry is read
    // from the list and replaces what Exchange just stored.
    const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return;
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length == CB_ERR)
        return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    m_folder = text;
}

bool CQVFolderSwitch::HasFolder() const
{
    return !m_folder.empty() && ::PathIsDirectoryW(m_folder.c_str());
}

void CQVFolderSwitch::Browse(HWND dialog)
{
    Exchange(dialog, true);
    CQVFolderDialog chooser;
    chooser.SetInitialFolder(m_folder);
    HWND owner = ::GetActiveWindow();
    if (chooser.DoModal(owner ? owner : dialog) == IDOK)
        m_folder = chooser.GetFolderPath();
    Exchange(dialog, false);
}

void CQVFolderSwitch::GoToParent(HWND dialog)
{
    Exchange(dialog, true);
    m_folder = GetParentFolder(m_folder);
    Exchange(dialog, false);
}
