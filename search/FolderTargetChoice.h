// The target of the folder dialogs (find in folder, replace in folder): the proposal of a folder,
// the list of targets, and the folder chooser.
#pragma once
#include <windows.h>
#include <string>
#include "search/IQVFolderFindHost.h"

class CQVComboBox;

// The active document's folder, else the process's current directory (empty when neither).
std::wstring ProposeFolderTarget(IQVFolderFindHost& host);
// The box lists the two document targets, then the folder history; the answer is the target to
// show: the frame's current folder, else the newest folder of the history, else the proposal.
std::wstring FillFolderTargets(IQVFolderFindHost& host, CQVComboBox& box);
// The folder chooser over the dialog, starting at target, with the frame disabled meanwhile (its
// former state comes back); target becomes the chosen folder. False when nothing was chosen.
bool BrowseFolderTarget(IQVFindHost& host, HWND dialog, std::wstring& target);
