// What the folder dialogs (find in folder, replace in folder) share: the search-text and
// file-type lists, the target (the proposal of a folder, the list of targets, the folder
// chooser, the exclusion list) and what the frame keeps of them when a dialog is hidden.
#pragma once
#include <windows.h>
#include <string>
#include "search/IQVFolderFindHost.h"

class CQVComboBox;
class CQVFindCondition;

// The find history becomes the text box's list.
void FillFindTexts(IQVFolderFindHost& host, CQVComboBox& box);
// The file-filter history becomes the types box's list; the answer is the types to show: the
// frame's current types, else the newest of the history.
std::wstring FillFileTypes(IQVFolderFindHost& host, CQVComboBox& box);
// On hiding: the frame keeps the target and types as its current folder and types, and the
// dialog's place, which the two folder dialogs share.
void KeepFolderChoice(IQVFolderFindHost& host, HWND dialog, const std::wstring& target, const std::wstring& types);
// The one-line input of the exclusion list over the active window; true when it was changed.
bool EditExcludeList(HWND dialog, CQVFindCondition& condition);

// A change of a dialog's target: its controls read, the change, its controls written, its
// buttons brought up to date.
template <class Dialog, class Change>
void ChangeFolderTarget(Dialog& dialog, Change change)
{
    dialog.DoDataExchange(TRUE);
    change();
    dialog.DoDataExchange(FALSE);
    dialog.UpdateButtons();
}

// The active document's folder; for an untitled document the folder used last (the frame's
// current folder, else the newest of the history), else the user's documents folder.
std::wstring ProposeFolderTarget(IQVFolderFindHost& host);
// The box lists the two document targets, then the folder history; the answer is the target to
// show: the frame's current folder, else the newest folder of the history, else the proposal.
std::wstring FillFolderTargets(IQVFolderFindHost& host, CQVComboBox& box);
// The folder chooser over the dialog, starting at target, with the frame disabled meanwhile (its
// former state comes back); target becomes the chosen folder. False when nothing was chosen.
bool BrowseFolderTarget(IQVFindHost& host, HWND dialog, std::wstring& target);
