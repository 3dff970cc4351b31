// CQVHistoryListMenu: the recently used files that still exist, in a context menu's
// "最近使ったファイル（ツリー表示）", sorted by path and grouped by folder; the frame asks it for
// the path of the chosen command.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "panes/CQVDynamicMenu.h"

class CQVFileLastData;

// Threads: the UI thread of its frame; the store of last positions gives copies.
class CQVHistoryListMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kFirstId = 35200;
    static constexpr UINT kLastId = 35700;  // every folder item's id; no file's

    // store: where the recent files come from; null means the process's store.
    explicit CQVHistoryListMenu(IQVMenuHost* host, CQVFileLastData* store = nullptr);

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;
    // The path of a command id of the last fill; empty when none.
    std::wstring GetPathOfCommand(UINT id) const;

    struct Entry {
        UINT id;
        std::wstring path;
    };
    const std::vector<Entry>& GetEntries() const { return m_entries; }

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;

private:
    void AppendItems(HMENU popup);
    static void AppendLeaf(void* context, HMENU menu, const std::wstring& path, const std::wstring& caption);

    CQVFileLastData* m_store;
    std::vector<Entry> m_entries;
};
