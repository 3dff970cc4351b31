// The page tree, the page's place and the etched lines of the two settings dialogs.
#include "options/PageTreeDialog.h"

#include <vector>

// Builds the page tree of a settings dialog, places the current page below the caption bar and
// paints the dialog's two etched lines. The tree is built in two passes, first inserting the items
// and then expanding the parents, because an item without children has nothing to expand yet.
// Positions are read from the live controls and mapped from screen to dialog coordinates, so they
// follow the dialog's layout.
void BuildPageTree(HWND tree, const QV_PAGE_TREE_ENTRY* entries, size_t count)
{
    ::SetWindowLongPtrW(tree, GWL_STYLE, ::GetWindowLongPtrW(tree, GWL_STYLE) | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT);
    std::vector<HTREEITEM> items(count);
    for (size_t i = 0; i < count; ++i) {
        TVINSERTSTRUCTW insert = {};
        // A parent has to come before its children in the table: the handle of a later entry is
        // still null here, and the child would land at the root.
        insert.hParent = entries[i].parent < 0 ? TVI_ROOT : items[static_cast<size_t>(entries[i].parent)];
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(entries[i].caption);
        insert.item.lParam = entries[i].number;
        items[i] = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].parent >= 0)
            ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(items[static_cast<size_t>(entries[i].parent)]));
    }
}

// The page must be a child of the dialog, since the position is in the dialog's client
// coordinates. Passing the caption as the window to insert after also puts the page right behind
// it in the z-order, which sets the tab order.
void PlacePageUnderCaption(HWND dialog, HWND page, int captionId)
{
    HWND caption = ::GetDlgItem(dialog, captionId);
    RECT rect;
    ::GetWindowRect(caption, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    ::SetWindowPos(page, caption, rect.left, rect.bottom, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void PaintPageDialogLines(HWND dialog, int treeId, int applyId)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(dialog, &paint);
    RECT tree, apply;
    ::GetWindowRect(::GetDlgItem(dialog, treeId), &tree);
    ::GetWindowRect(::GetDlgItem(dialog, applyId), &apply);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&tree), 2);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&apply), 2);
    for (int y : {tree.top, apply.top}) {
        // FillRect leaves out the bottom edge, so each band is one pixel high: for y = 40 the
        // shadow is row 34 and the highlight row 35.
        RECT shadow = {tree.left, y - 6, apply.right, y - 5};
        RECT light = {tree.left, y - 5, apply.right, y - 4};
        ::FillRect(dc, &shadow, ::GetSysColorBrush(COLOR_BTNSHADOW));
        ::FillRect(dc, &light, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    ::EndPaint(dialog, &paint);
}
