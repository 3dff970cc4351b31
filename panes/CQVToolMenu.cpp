/*
 * Puts the external tools into the Tools menu and keeps their titles current in other popups. A
 * tool's command id is kFirstToolCommand plus its position in the list, and inserting, renaming
 * and finding the image all rely on that. The tool's own popup has its items rebuilt at each
 * opening and removed at closing, while other popups keep their items and only get new texts.
 */
#include "panes/CQVToolMenu.h"

#include <algorithm>

#include "panes/CQVExpImageListManager.h"

namespace {

void SetToolItemText(HMENU menu, UINT id, const std::wstring& title)
{
    // The title is the item's text as the user wrote it, "&" marking the item's key.
    std::wstring caption = title;
    // SetMenuItemInfoW takes a non-const text pointer, hence the copy. Only MIIM_STRING is set, so
    // the item's id and image stay as they are.
    MENUITEMINFOW info = {sizeof(info)};
    info.fMask = MIIM_STRING;
    info.dwTypeData = caption.data();
    SetMenuItemInfoW(menu, id, FALSE, &info);
}

}  // namespace

CQVToolMenu::CQVToolMenu(IQVMenuHost* host, CQVToolList* list)
    : CQVDynamicMenu(host, CQVToolList::kFirstToolCommand, CQVToolList::kLastToolCommand), m_list(list)
{
}

void CQVToolMenu::RemoveItems(HMENU menu)
{
    for (UINT id = CQVToolList::kFirstToolCommand; id <= CQVToolList::kLastToolCommand; ++id) {
        // AppendItems numbers the items without gaps, so the first id that is missing ends the
        // run.
        if (!DeleteMenu(menu, id, MF_BYCOMMAND))
            break;
    }
}

void CQVToolMenu::AppendItems(HMENU menu)
{
    // A snapshot: the count and the titles come from the same list even if the tools change
    // meanwhile.
    const auto items = List().GetItems();
    const size_t count = std::min(items->size(), CQVToolList::kMaxTools);
    for (size_t n = 0; n < count; ++n) {
        std::wstring caption = (*items)[n].Title;
        MENUITEMINFOW info = {sizeof(info)};
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
        info.hbmpItem = HBMMENU_CALLBACK;  // the owner draws the program's icon
        // The third tool, n = 2, gets 33413.
        info.wID = CQVToolList::kFirstToolCommand + static_cast<UINT>(n);
        info.dwTypeData = caption.data();
        // Before the anchor when the menu has it, else at the end.
        if (GetMenuState(menu, kAnchorId, MF_BYCOMMAND) != static_cast<UINT>(-1))
            InsertMenuItemW(menu, kAnchorId, FALSE, &info);
        else
            InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
    }
}

void CQVToolMenu::UpdateItemTexts(HMENU menu)
{
    const auto items = List().GetItems();
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        // Items that are not tool commands keep their text. For a tool command, 33412 gives n = 1,
        // the second tool; with only one tool in the list its text becomes empty.
        if (!OwnsId(id))
            continue;
        const size_t n = id - CQVToolList::kFirstToolCommand;
        SetToolItemText(menu, id, n < items->size() ? (*items)[n].Title : std::wstring());
    }
}

void CQVToolMenu::OnInitMenuPopup(HMENU popup)
{
    if (popup == GetPopup()) {
        // Items still there from an earlier opening go first, or each tool would appear twice
        // under the same id.
        RemoveItems(popup);
        AppendItems(popup);
    } else {
        UpdateItemTexts(popup);
    }
}

void CQVToolMenu::OnMenuClosing()
{
    RemoveItems(GetPopup());
}

int CQVToolMenu::ImageOf(UINT id)
{
    std::wstring path;
    // OwnsId has to come first: the subtraction is unsigned and would wrap round for an id below
    // the first tool command. The images are loaded only once a tool with a path is found.
    if (!OwnsId(id) || !List().GetToolPath(id - CQVToolList::kFirstToolCommand, path) || path.empty())
        return -1;
    EnsureImages();
    // A program that is not there gets the icon of its kind of file.
    return m_iconManager ? m_iconManager->GetIconIndex(path) : -1;
}

void CQVToolMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    DrawImage(dc, x, y, ImageOf(id));
}

void CQVToolMenu::DrawItemImageGrayed(HDC dc, int x, int y, UINT id, COLORREF colour)
{
    DrawImageGrayed(dc, x, y, ImageOf(id), colour);
}
