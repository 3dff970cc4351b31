// CQVTabListMenu: the tabs of the frame in a context menu's "タブの一覧" (flat, in tab order) or
// "タブの一覧（ツリー表示）" (grouped by folder), for the frame to activate the chosen one.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "panes/CQVDynamicMenu.h"

struct QV_TAB_LIST_ENTRY {
    int TabIndex = -1;
    UINT CommandId = 0;
    std::wstring Path;  // empty for an untitled document
    HWND Window = nullptr;  // the tab's child frame when the menu was filled
};

// Threads: the UI thread of its frame.
class CQVTabListMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kFlatFirstId = 34300;
    static constexpr UINT kFlatLastId = 34399;
    static constexpr UINT kTreeFirstId = 34400;
    static constexpr UINT kTreeLastId = 34499;

    CQVTabListMenu(IQVMenuHost* host, bool tree);

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;
    // The listed tabs of the last fill; they stay after the menu closes for the chosen command.
    const std::vector<QV_TAB_LIST_ENTRY>& GetEntries() const { return m_entries; }
    // The tab index of a command id of the last fill, -1 when none.
    int FindTabIndex(UINT id) const;
    // The tab's window of a command id of the last fill, null when none; the caller checks that
    // it is still a tab (it may have closed since).
    HWND FindTabWindow(UINT id) const;

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;

private:
    void AppendItems(HMENU popup);
    static void AppendLeaf(void* context, HMENU menu, const std::wstring& path, const std::wstring& caption);

    const bool m_tree;
    int m_active = -1;
    std::vector<QV_TAB_LIST_ENTRY> m_entries;
};
