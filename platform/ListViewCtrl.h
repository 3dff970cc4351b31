// ListViewCtrl: a typed wrapper of the system list view.
#pragma once
#include "platform/Window.h"
#include <commctrl.h>
#include <string>

// Turns typed calls into list view messages and hands back the control's own answers. The class
// adds no fields: items, columns and selection live in the control, which is why even the changing
// methods are const. Structures start zeroed and their masks name the fields that count. In report
// view a column has to exist before items show; InsertItem then makes the row and SetItemText
// fills its further cells.
class ListViewCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return WC_LISTVIEWW; }

    HWND Create(HWND hWndParent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS)
    {
        return Window::Create(WC_LISTVIEWW, hWndParent, nullptr, nullptr, style, 0, id);
    }

    DWORD SetExtendedListViewStyle(DWORD exStyle, DWORD mask = 0) const
    {
        // A mask of 0 replaces the whole extended style; otherwise only the bits in mask change.
        // The previous style comes back.
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, exStyle);
    }
    // The new column's index, or -1.
    int InsertColumn(int index, LPCWSTR text, int width, int format = LVCFMT_LEFT) const
    {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        col.fmt = format;
        col.cx = width;
        // The cast only satisfies the structure's type: the control copies the text and does not
        // write to it.
        col.pszText = const_cast<LPWSTR>(text ? text : L"");
        col.iSubItem = index;
        return (int)SendMessage(LVM_INSERTCOLUMNW, index, (LPARAM)&col);
    }
    BOOL DeleteColumn(int index) const { return (BOOL)SendMessage(LVM_DELETECOLUMN, index); }
    int GetColumnWidth(int index) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, index); }
    BOOL SetColumnWidth(int index, int width) const
    {
        // The width travels in the low word, so LVSCW_AUTOSIZE (-1) is sent as 0xFFFF.
        return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
    }

    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // The new item's index, or -1.
    int InsertItem(int index, LPCWSTR text, int image = -1, LPARAM param = 0) const
    {
        LVITEMW item{};
        // Without LVIF_IMAGE the control ignores iImage, so the default -1 means no image is
        // given, not I_IMAGECALLBACK.
        item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
        item.iItem = index;
        item.pszText = const_cast<LPWSTR>(text ? text : L"");
        item.iImage = image;
        item.lParam = param;
        return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
    // Later items move up by one, so a loop that deletes several should run from the end.
    BOOL DeleteItem(int index) const { return (BOOL)SendMessage(LVM_DELETEITEM, index); }
    BOOL DeleteAllItems() const { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL GetItem(LVITEMW* item) const { return (BOOL)SendMessage(LVM_GETITEMW, 0, (LPARAM)item); }
    BOOL SetItem(LVITEMW* item) const { return (BOOL)SendMessage(LVM_SETITEMW, 0, (LPARAM)item); }
    std::wstring GetItemText(int index, int subItem = 0) const;
    BOOL SetItemText(int index, int subItem, LPCWSTR text) const
    {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<LPWSTR>(text ? text : L"");
        // The row goes in the message's index argument; iItem is not used for this message.
        return (BOOL)SendMessage(LVM_SETITEMTEXTW, index, (LPARAM)&item);
    }
    // 0 when the item does not exist.
    LPARAM GetItemData(int index) const
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        // An existing item whose data is 0 gives the same answer as a missing one.
        return GetItem(&item) ? item.lParam : 0;
    }
    BOOL SetItemData(int index, LPARAM data) const
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        item.lParam = data;
        return SetItem(&item);
    }
    UINT GetItemState(int index, UINT mask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, index, mask); }
    // index -1 changes every item.
    BOOL SetItemState(int index, UINT state, UINT mask) const
    {
        LVITEMW item{};
        item.state = state;
        // Only the bits in mask change: state 0 with mask LVIS_SELECTED deselects and leaves the
        // focus alone.
        item.stateMask = mask;
        return (BOOL)SendMessage(LVM_SETITEMSTATE, index, (LPARAM)&item);
    }
    // The search begins after start, so passing the last result back in walks through all matches;
    // -1 begins at the top.
    int GetNextItem(int start, UINT flags) const { return (int)SendMessage(LVM_GETNEXTITEM, start, flags); }
    // The first selected item, or -1.
    int GetSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    // Selects and focuses one item, clearing every other selection.
    BOOL SelectItem(int index) const
    {
        // Clearing comes first because selecting one item leaves the others selected in a
        // multiple-selection list. The index must name a real item, as -1 would address every item
        // in the next call too.
        SetItemState(-1, 0, LVIS_SELECTED);
        return SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)
            && EnsureVisible(index);
    }
    BOOL EnsureVisible(int index, BOOL partialOk = FALSE) const
    {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, index, partialOk);
    }
    // The item under a client point, or -1.
    int HitTest(POINT pt, UINT* flags = nullptr) const
    {
        LVHITTESTINFO info{};
        info.pt = pt;
        int r = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
        // Filled on a miss as well, where it tells on which side of the items the point lies.
        if (flags)
            *flags = info.flags;
        return r;
    }
    // The first item whose data is param after start (-1 from the top), or -1.
    int FindItemByData(LPARAM param, int start = -1) const
    {
        LVFINDINFOW find{};
        find.flags = LVFI_PARAM;
        find.lParam = param;
        // With item data 5, 7, 5, a search for 5 finds 0, and searching again from 0 finds 2.
        return (int)SendMessage(LVM_FINDITEMW, start, (LPARAM)&find);
    }
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM param) const
    {
        // The compare function receives the data of two items, not their indexes, then param; the
        // data must therefore identify the row. Indexes held from before the sort may name other
        // items.
        return (BOOL)SendMessage(LVM_SORTITEMS, param, (LPARAM)compare);
    }
    HIMAGELIST SetImageList(HIMAGELIST images, int kind = LVSIL_SMALL) const
    {
        // Returns the previous list, which is not destroyed. Unless the control has
        // LVS_SHAREIMAGELISTS, which Create's default style lacks, it destroys its current lists
        // when it is destroyed, so no other owner may do so.
        return (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, kind, (LPARAM)images);
    }
};
