// IQVSearchBarHost: what the search bar asks of the main frame it lives in: the frame's find
// condition and find history, its views, its dialogs and its popup menus. The main frame
// implements it; tests give the bar a double.
#pragma once
#include <windows.h>

#include <string>

class CQVEditorView;
class CQVHistoryData;
struct CQVFindCondition;

class IQVSearchBarHost {
public:
    // The frame's find condition (a copy) and storing one back.
    virtual void GetFindCondition(CQVFindCondition& condition) = 0;
    virtual void SetFindCondition(const CQVFindCondition& condition) = 0;
    // The find history the box's list shows.
    virtual CQVHistoryData& GetHistories() = 0;
    // The editor view window that last had the keyboard focus in the frame; null when none.
    virtual HWND GetLastActiveView() = 0;
    // The current view of the frame's active document window; null when there is none.
    virtual CQVEditorView* GetActiveChildView() = 0;
    // Shows a popup menu the way the frame shows its menus; the chosen command goes to the
    // frame as WM_COMMAND.
    virtual UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y) = 0;
    // The find-in-folder and the find dialogs, showing the frame's condition.
    virtual void ShowFindInFolder() = 0;
    virtual void ShowFindDialog() = 0;
    // The key text of the first shortcut bound to the command; empty when none.
    virtual std::wstring GetShortcutText(UINT command) = 0;
    // Opens a web address in the browser.
    virtual void OpenWebAddress(const std::wstring& url) = 0;

protected:
    ~IQVSearchBarHost() = default;
};
