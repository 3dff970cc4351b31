/*
 * Rebuilds one popup from a copy of the tab history store each time it opens, and turns a chosen
 * command back into files for the host to open. AppendItems gives out the command ids and records
 * in four maps what each id stands for; DrawItemImage and OnCommand only look ids up there. The
 * maps are emptied at the next fill and not when the menu closes, because Windows sends WM_COMMAND
 * after the popup has closed.
 */
#include "panes/CQVTabHistoryMenu.h"

#include <commctrl.h>

#include "base/WindowHelpers.h"

#include "panes/CQVExpImageListManager.h"
#include "panes/CQVTabHistory.h"
#include "panes/IQVMenuHost.h"
#include "platform/WideFormat.h"
#include "resources/PaneIds.h"

namespace {

const wchar_t kTabHistoryOpenAllText[] = L"まとめて開く";
const wchar_t kTabHistoryRestoreText[] = L"タブの状態を復元する";

}  // namespace

// Shared by every instance in the process, unlike the maps and the images.
int CQVTabHistoryMenu::s_anchorPosition = 0;

CQVTabHistoryMenu::CQVTabHistoryMenu(IQVMenuHost* host, CQVTabHistory* store)
    : CQVDynamicMenu(host, kFirstId, kLastId), m_store(store)
{
}

CQVTabHistoryMenu::~CQVTabHistoryMenu()
{
    if (m_marks)
        ImageList_Destroy(m_marks);
}

CQVTabHistory* CQVTabHistoryMenu::Store() const { return m_store ? m_store : CQVTabHistory::GetInstance(); }

std::wstring CQVTabHistoryMenu::Caption(const std::wstring& name, const SYSTEMTIME& time)
{
    if (!name.empty())
        return name;
    SYSTEMTIME shown = time;
    if (time.wYear < 1900) {
        // The time value 0, in local time as every other caption.
        const SYSTEMTIME epoch{1970, 1, 4, 1, 0, 0, 0, 0};
        // At UTC+9 this gives 1970/01/01 09:00:00. If the conversion fails, the UTC value is shown
        // instead.
        if (!SystemTimeToTzSpecificLocalTime(nullptr, &epoch, &shown))
            shown = epoch;
    }
    return FormatText(L"%04d/%02d/%02d %02d:%02d:%02d", shown.wYear, shown.wMonth, shown.wDay, shown.wHour,
                      shown.wMinute, shown.wSecond);
}

void CQVTabHistoryMenu::OnInitMenuPopup(HMENU popup)
{
    if (popup != m_popup)
        return;
    EnsureImages();
    // Made once and kept for later fills. While this is null, DrawItemImage gives marked items the
    // folder icon, and the next opening tries again.
    if (!m_marks)
        m_marks = CreateImageListFromBitmap(IDB_TAB_HISTORY_MARKS);
    // The ids are given out afresh for each fill, so the maps must be emptied with them; an old
    // entry would answer for an id that now belongs to something else.
    ResetIds();
    RemoveFromAnchor(popup, kAnchorId, s_anchorPosition);
    m_itemFlags.clear();
    m_files.clear();
    m_openAll.clear();
    m_restore.clear();
    AppendItems(popup);
}

void CQVTabHistoryMenu::OnMenuClosing() { RemoveFromAnchor(m_popup, kAnchorId, s_anchorPosition); }

void CQVTabHistoryMenu::AppendItems(HMENU popup)
{
    const std::vector<QV_TAB_HISTORY_ITEM> items = Store()->GetItems();
    if (items.empty()) {
        AppendDisabled(popup, EmptyText());
        return;
    }
    // Walking backwards puts the newest item first, so when the ids run out it is the oldest items
    // that are left off.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        // An item takes its own id, open-all and restore: all three or none.
        const UINT id = TakeId(popup, 2);
        if (!id)
            break;
        HMENU submenu = CreatePopupMenu();
        AppendItem(popup, id, Caption(item->Name, item->Datetime), submenu);
        m_itemFlags[id] = item->Flags;
        const UINT openAll = TakeId(submenu);
        m_openAll[openAll] = item->Files;
        AppendItem(submenu, openAll, kTabHistoryOpenAllText);
        const UINT restore = TakeId(submenu);
        m_restore[restore] = item->Files;
        AppendItem(submenu, restore, kTabHistoryRestoreText);
        AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
        for (const std::wstring& file : item->Files) {
            const UINT fileId = TakeId(submenu);
            // Out of ids: the remaining files get no entry of their own, but open-all and restore
            // still hold the item's whole file list.
            if (!fileId)
                break;
            m_files[fileId] = file;
            AppendItem(submenu, fileId, file);
        }
    }
}

void CQVTabHistoryMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    if (!m_iconManager)
        return;
    if (const auto item = m_itemFlags.find(id); item != m_itemFlags.end()) {
        // A marked item shows its mark as the pane does: start-up over protected.
        if (item->second != 0 && m_marks)
            ImageList_Draw(m_marks, (item->second & QV_TAB_HISTORY_STARTUP) ? 1 : 0, dc, x, y, ILD_TRANSPARENT);
        else
            DrawImage(dc, x, y, m_folderIcon);
        return;
    }
    // Open-all and restore ids are in neither map, so they get no image.
    const auto file = m_files.find(id);
    if (file != m_files.end())
        DrawImage(dc, x, y, m_iconManager->GetIconIndex(file->second));
}

bool CQVTabHistoryMenu::OnCommand(UINT id, HWND sender)
{
    // A command from a menu has no sender window; one from a control does and is left to others.
    if (sender || !m_host)
        return false;
    if (const auto file = m_files.find(id); file != m_files.end()) {
        m_host->OpenFromMenu(file->second);
        return true;
    }
    if (const auto all = m_openAll.find(id); all != m_openAll.end()) {
        for (const std::wstring& path : all->second)
            m_host->RequestOpenFromMenu(path);
        return true;
    }
    if (const auto restore = m_restore.find(id); restore != m_restore.end()) {
        // A copy, so the list being opened does not depend on m_restore while the host closes its
        // tabs. The tabs go first; otherwise the files just opened would be closed too.
        const std::vector<std::wstring> files = restore->second;
        m_host->CloseAllTabsFromMenu();
        for (const std::wstring& path : files)
            m_host->RequestOpenFromMenu(path);
        return true;
    }
    return false;
}
