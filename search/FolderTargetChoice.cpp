// What the folder dialogs share: the lists, the target, and what the frame keeps of them.
#include "search/FolderTargetChoice.h"
#include <shlobj.h>
#include <vector>
#include "base/Folders.h"
#include "resources/DocumentIds.h"
#include "search/CQVFindCondition.h"
#include "settings/CQVHistoryData.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVFolderDialog.h"
#include "widgets/CQVInputDlg.h"

void FillFindTexts(IQVFolderFindHost& host, CQVComboBox& box)
{
    CQVHistoryData& histories = host.GetHistories();
    // Load is called for a kind of history before its items or current value are read, here and in
    // the other functions of this file.
    histories.Load(QV_HISTORY_FIND);
    box.SyncItems(histories.Items(QV_HISTORY_FIND));
}

std::wstring FillFileTypes(IQVFolderFindHost& host, CQVComboBox& box)
{
    CQVHistoryData& histories = host.GetHistories();
    histories.Load(QV_HISTORY_FILEEXT);
    const std::vector<std::wstring>& types = histories.Items(QV_HISTORY_FILEEXT);
    box.SyncItems(types);
    std::wstring current = histories.Current(QV_HISTORY_FILEEXT);
    // The frame's own value wins; the front of the list stands in only when there is none. With an
    // empty history as well, the answer is an empty string.
    if (current.empty() && !types.empty())
        current = types.front();
    return current;
}

void KeepFolderChoice(IQVFolderFindHost& host, HWND dialog, const std::wstring& target, const std::wstring& types)
{
    CQVHistoryData& histories = host.GetHistories();
    histories.Load(QV_HISTORY_FOLDER);
    histories.Load(QV_HISTORY_FILEEXT);
    // The target may be one of the two document targets as well as a folder, which is why
    // ProposeFolderTarget passes over both when it reads this value back.
    histories.SetCurrent(QV_HISTORY_FOLDER, target);
    histories.SetCurrent(QV_HISTORY_FILEEXT, types);
    // Only the top-left corner is handed on, in screen coordinates; the size is not kept.
    RECT place;
    ::GetWindowRect(dialog, &place);
    host.RememberDialogPlace(QV_FIND_PAIR_FOLDER, POINT{place.left, place.top});
}

bool EditExcludeList(HWND dialog, CQVFindCondition& condition)
{
    CQVInputDlg input(IDS_QV_EXCLUDE_TITLE, IDS_QV_EXCLUDE_PROMPT, condition.Exclude);
    HWND owner = ::GetActiveWindow();
    if (input.DoModal(owner ? owner : dialog) != IDOK)
        return false;
    // Reached on OK alone: cancelling leaves the condition as it was, and OK with the text
    // untouched still answers true.
    condition.Exclude = input.m_text;
    return true;
}

std::wstring ProposeFolderTarget(IQVFolderFindHost& host)
{
    std::wstring folder = host.GetActiveDocumentFolder();
    if (!folder.empty())
        return folder;
    // An untitled document has no folder. The process's current folder is the program's own
    // (or wherever it was started from), never a place to search or replace in: the folder
    // used last is proposed, else the user's documents.
    CQVHistoryData& histories = host.GetHistories();
    histories.Load(QV_HISTORY_FOLDER);
    // The current value is tried before the history. With kQVTargetAllDocuments as current and a
    // history of "D:\src" and "D:\old", the loop passes over the first and returns "D:\src".
    std::vector<std::wstring> used = {histories.Current(QV_HISTORY_FOLDER)};
    const std::vector<std::wstring>& folders = histories.Items(QV_HISTORY_FOLDER);
    used.insert(used.end(), folders.begin(), folders.end());
    for (const std::wstring& last : used)
        if (!last.empty() && last != kQVTargetActiveDocument && last != kQVTargetAllDocuments)
            return last;
    return GetSpecialFolder(CSIDL_PERSONAL);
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
    // Reached with an empty target only when the history has no folder to offer either, so in
    // practice the active document's folder or the user's documents are proposed.
    if (target.empty())
        target = ProposeFolderTarget(host);
    return target;
}

bool BrowseFolderTarget(IQVFindHost& host, HWND dialog, std::wstring& target)
{
    HWND frame = host.GetFindHostWindow();
    // The frame may be disabled already, so its state is noted here and put back after the chooser
    // closes, rather than the frame being enabled outright. Without a frame both EnableWindow
    // calls are skipped.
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
