// TreeViewCtrl: a typed wrapper of the system tree view.
#pragma once
#include "platform/Window.h"
#include <commctrl.h>
#include <string>

// Turns typed calls into tree view messages for the wrapped window and adds no state of its own,
// so item handles mean something to that control only. The walking methods go through GetNextItem
// with differing relation codes. The accessors for text, data and images fill a TVITEMW, whose
// mask names the fields in play, and pass it to GetItem or SetItem.
class TreeViewCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return WC_TREEVIEWW; }

    HWND Create(HWND hWndParent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES
                              | TVS_LINESATROOT | TVS_SHOWSELALWAYS)
    {
        return Window::Create(WC_TREEVIEWW, hWndParent, nullptr, nullptr, style, 0, id);
    }

    // Null when the item could not be inserted.
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                         int image = 0, int selectedImage = 0, LPARAM param = 0) const
    {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        // The cast only satisfies the structure: the control copies the label and does not write
        // to it. A null text becomes an empty label.
        ins.item.pszText = const_cast<LPWSTR>(text ? text : L"");
        ins.item.iImage = image;
        ins.item.iSelectedImage = selectedImage;
        ins.item.lParam = param;
        return (HTREEITEM)SendMessage(TVM_INSERTITEMW, 0, (LPARAM)&ins);
    }
    // The item's children go with it, so handles to them are dead afterwards too.
    BOOL DeleteItem(HTREEITEM item) const { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)item); }
    // TVI_ROOT in place of an item empties the whole tree.
    BOOL DeleteAllItems() const { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }

    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)item);
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // A null item clears the selection.
    BOOL SelectItem(HTREEITEM item) const { return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }
    BOOL Expand(HTREEITEM item, UINT code = TVE_EXPAND) const
    {
        return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)item);
    }
    BOOL EnsureVisible(HTREEITEM item) const { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)item); }

    // The caller sets hItem and the mask first; for text, also the buffer and its size in
    // characters.
    BOOL GetItem(TVITEMW* item) const { return (BOOL)SendMessage(TVM_GETITEMW, 0, (LPARAM)item); }
    BOOL SetItem(TVITEMW* item) const { return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)item); }
    std::wstring GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text) const
    {
        TVITEMW tv{};
        // With this mask alone, the item's images and data stay as they are.
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = const_cast<LPWSTR>(text ? text : L"");
        return SetItem(&tv);
    }
    // 0 when the item does not exist.
    LPARAM GetItemData(HTREEITEM item) const
    {
        TVITEMW tv{};
        tv.mask = TVIF_PARAM;
        tv.hItem = item;
        // A stored 0 looks the same as a failed read.
        return GetItem(&tv) ? tv.lParam : 0;
    }
    BOOL SetItemData(HTREEITEM item, LPARAM data) const
    {
        TVITEMW tv{};
        tv.mask = TVIF_PARAM;
        tv.hItem = item;
        tv.lParam = data;
        return SetItem(&tv);
    }
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) const
    {
        TVITEMW tv{};
        // Both images are set together; pass the same index twice for a picture that does not
        // change on selection.
        tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = item;
        tv.iImage = image;
        tv.iSelectedImage = selectedImage;
        return SetItem(&tv);
    }
    // The item under a client point, or null.
    HTREEITEM HitTest(POINT pt, UINT* flags = nullptr) const
    {
        TVHITTESTINFO info{};
        info.pt = pt;
        HTREEITEM h = (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)&info);
        // The flags are handed out on a miss as well, since they tell where beside the items the
        // point lies.
        if (flags)
            *flags = info.flags;
        return h;
    }
    HIMAGELIST SetImageList(HIMAGELIST images, int kind = TVSIL_NORMAL) const
    {
        // Returns the previous list, or null. The tree does not destroy a list given to it, so
        // that stays with the caller.
        return (HIMAGELIST)SendMessage(TVM_SETIMAGELIST, kind, (LPARAM)images);
    }
    // Null unless the window has TVS_EDITLABELS, which Create's default style leaves out.
    HWND EditLabel(HTREEITEM item) const { return (HWND)SendMessage(TVM_EDITLABELW, 0, (LPARAM)item); }
};
