// The target of the folder dialogs: the proposal, the list and the chooser.
#include "search/FolderTargetChoice.h"
#include "settings/CQVHistoryData.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVFolderDialog.h"

std::wstring ProposeFolderTarget(IQVFolderFindHost& host)
{
    std::wstring folder = host.GetActiveDocumentFolder();
    if (folder.empty()) {
        wchar_t current[MAX_PATH] = {};
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, current);
        if (n > 0 && n < MAX_PATH)
            folder.assign(current, n);
    }
    return folder;
}

std::wstring FillFolderTargets(IQVFolderFindHost& host, CQVComboBox& box)
{
    CQVHistoryData& histories = host.GetHistories();
    histories.Load(QV_HISTORY_FOLDER);
    std::vector<std::wstring> items = {kQVTargetActiveDocument, kQVTargetAllDocuments};
    const std::vector<std::wstring>& folders = histories.Items(QV_HISTORY_FOLDER);
    items.insert(items.end(), folders.begin(), folders.end());
    box.SyncItems(items);
    std::wstring target = histories.Current(QV_HISTORY_FOLDER);
    if (target.empty() && !folders.empty())
        target = folders.front();
    if (target.empty())
        target = ProposeFolderTarget(host);
    return target;
}

bool BrowseFolderTarget(IQVFindHost& host, HWND dialog, std::wstring& target)
{
    HWND frame = host.GetFindHostWindow();
    const bool enabled = frame && ::IsWindowEnabled(frame);
    if (frame)
        ::EnableWindow(frame, FALSE);
    CQVFolderDialog browser;
    browser.SetInitialFolder(target);
    HWND owner = ::GetActiveWindow();
    const bool chosen = browser.DoModal(owner ? owner : dialog) == IDOK;
    if (chosen)
        target = browser.GetFolderPath();
    if (frame)
        ::EnableWindow(frame, enabled);
    return chosen;
}
