// What the options and format settings dialogs share around their pages: the fixed page tree,
// the place of a page under the caption bar, and the two etched lines of the dialog.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>

struct QV_PAGE_TREE_ENTRY {
    const wchar_t* caption;
    int number;  // 0: an item without a page
    int parent;  // index of the parent entry, -1 for a root item
};

// Adds full-row selection to the tree, inserts the entries in order (each item's data its page
// number) and expands every parent.
void BuildPageTree(HWND tree, const QV_PAGE_TREE_ENTRY* entries, size_t count);
template <size_t N>
void BuildPageTree(HWND tree, const QV_PAGE_TREE_ENTRY (&entries)[N])
{
    BuildPageTree(tree, entries, N);
}

// Moves the page to the caption bar's left edge, under its bottom edge, at its own size.
void PlacePageUnderCaption(HWND dialog, HWND page, int captionId);

// WM_PAINT of the dialog: an etched line six pixels above the tree and one six pixels above the
// apply button, each from the tree's left edge to the button's right edge.
void PaintPageDialogLines(HWND dialog, int treeId, int applyId);
