// CQVTabHistoryMenu: fills the menu bar's "タブ履歴" popup with the saved sets of tabs, newest
// first; each is a submenu to open all its files, to restore it in place of the current tabs,
// or to open one file, shown with the protected or start-up mark that the tab history pane shows.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "panes/CQVDynamicMenu.h"

class CQVTabHistory;

// Threads: the UI thread of its frame. The store is read as a copy when the popup opens; the
// tables keep their own copies of the files, so another frame may change the store meanwhile.
class CQVTabHistoryMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kAnchorId = 36052;
    static constexpr UINT kFirstId = 8192;
    static constexpr UINT kLastId = 12287;

    // store: the tab history to show; null means the process's store.
    explicit CQVTabHistoryMenu(IQVMenuHost* host, CQVTabHistory* store = nullptr);
    ~CQVTabHistoryMenu() override;

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;

    // The caption of an item: its name, else its time as "%Y/%m/%d %H:%M:%S" (a year before
    // 1900 shows the time value 0).
    static std::wstring Caption(const std::wstring& name, const SYSTEMTIME& time);

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;
    bool OnCommand(UINT id, HWND sender) override;

private:
    CQVTabHistory* Store() const;
    void AppendItems(HMENU popup);

    CQVTabHistory* m_store;
    HIMAGELIST m_marks = nullptr;  // owned, made on the first fill: the protected and the start-up mark
    std::map<UINT, int> m_itemFlags;  // item submenu to the item's Flags
    std::map<UINT, std::wstring> m_files;
    std::map<UINT, std::vector<std::wstring>> m_openAll;
    std::map<UINT, std::vector<std::wstring>> m_restore;
    static int s_anchorPosition;
};
