// CQVToolMenu: the external tools as items of the Tools menu, inserted before "外部ツールの設定"
// each time the menu opens and removed when it closes, so that every opening shows the current
// list; in other popups (right-click menus) the tool commands get their tools' titles.
#pragma once
#include <windows.h>

#include <string>

#include "panes/CQVDynamicMenu.h"
#include "settings/CQVToolList.h"

// Threads: the UI thread of its frame; it reads the process's tool list through snapshots.
class CQVToolMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kAnchorId = 33462;

    // list: the tools shown (the process's list by default).
    explicit CQVToolMenu(IQVMenuHost* host, CQVToolList* list = nullptr);

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;
    void DrawItemImageGrayed(HDC dc, int x, int y, UINT id, COLORREF colour) override;

    // Deletes the tool items 33411, 33412, ... until one is missing.
    static void RemoveItems(HMENU menu);
    // Inserts one item per tool before the anchor (at the end without one).
    void AppendItems(HMENU menu);
    // Every tool command of the menu gets its tool's title; empty when there is no such tool.
    void UpdateItemTexts(HMENU menu);

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;

private:
    CQVToolList& List() { return m_list ? *m_list : CQVToolList::GetInstance(); }
    // The image of the tool's program in the icon list; -1 when the id has no tool with a path.
    int ImageOf(UINT id);

    CQVToolList* m_list;
};
