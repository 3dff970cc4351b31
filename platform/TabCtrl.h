// TabCtrl: a typed wrapper of the system tab control.
#pragma once
#include "platform/Window.h"
#include <commctrl.h>
#include <string>

// Turns the tab control's messages into typed calls on zero-based item indexes. Items, selection
// and image list live in the control, and this class adds no fields. Text, image and data travel
// in a TCITEMW whose mask names the members that count, so each helper sets just the bits it needs
// before going through GetItem or SetItem.
class TabCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return WC_TABCONTROLW; }

    HWND Create(HWND hWndParent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS)
    {
        return Window::Create(WC_TABCONTROLW, hWndParent, nullptr, nullptr, style, 0, id);
    }

    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
    // The new item's index, or -1.
    int InsertItem(int index, LPCWSTR text, int image = -1, LPARAM param = 0) const
    {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(text ? text : L"");
        // -1 gives the tab no image.
        item.iImage = image;
        item.lParam = param;
        return (int)SendMessage(TCM_INSERTITEMW, index, (LPARAM)&item);
    }
    // Later items move down by one, so indexes kept by a caller go stale.
    BOOL DeleteItem(int index) const { return (BOOL)SendMessage(TCM_DELETEITEM, index); }
    BOOL DeleteAllItems() const { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    // Answers the previously selected index, or -1. The control sends no TCN_SELCHANGING or
    // TCN_SELCHANGE for this, so the caller must switch pages itself.
    int SetCurSel(int index) const { return (int)SendMessage(TCM_SETCURSEL, index); }
    // The caller fills mask first, and for text also pszText and cchTextMax.
    BOOL GetItem(int index, TCITEMW* item) const { return (BOOL)SendMessage(TCM_GETITEMW, index, (LPARAM)item); }
    BOOL SetItem(int index, TCITEMW* item) const { return (BOOL)SendMessage(TCM_SETITEMW, index, (LPARAM)item); }
    std::wstring GetItemText(int index) const;
    BOOL SetItemText(int index, LPCWSTR text) const
    {
        TCITEMW item{};
        // With only the text bit set, the item's image and data stay as they are.
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(text ? text : L"");
        return SetItem(index, &item);
    }
    // 0 when the item does not exist.
    LPARAM GetItemData(int index) const
    {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        return GetItem(index, &item) ? item.lParam : 0;
    }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return (BOOL)SendMessage(TCM_GETITEMRECT, index, (LPARAM)rect);
    }
    // larger TRUE: display area to window rectangle; FALSE: the other way.
    void AdjustRect(BOOL larger, RECT* rect) const { SendMessage(TCM_ADJUSTRECT, larger, (LPARAM)rect); }
    // The item under a client point, or -1.
    int HitTest(POINT pt, UINT* flags = nullptr) const
    {
        // The control writes the flags back into info, so they can be read only after the send.
        TCHITTESTINFO info{pt, 0};
        int r = (int)SendMessage(TCM_HITTEST, 0, (LPARAM)&info);
        if (flags)
            *flags = info.flags;
        return r;
    }
    // Answers the previous list, or null. The control does not destroy its image list, so that
    // remains the caller's task.
    HIMAGELIST SetImageList(HIMAGELIST images) const
    {
        return (HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)images);
    }
    int GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
};
