// ComboBoxCtrl: a typed wrapper of the system combo box.
#pragma once
#include "platform/Window.h"
#include <string>

class ComboBoxCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return L"ComboBox"; }

    HWND Create(HWND hWndParent, UINT id, const RECT* rect,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN
                              | CBS_AUTOHSCROLL)
    {
        return Window::Create(L"ComboBox", hWndParent, rect, nullptr, style, 0, id);
    }

    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    // The new item's index, or CB_ERR / CB_ERRSPACE.
    int AddString(LPCWSTR text) const { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)(text ? text : L"")); }
    int InsertString(int index, LPCWSTR text) const
    {
        return (int)SendMessage(CB_INSERTSTRING, index, (LPARAM)(text ? text : L""));
    }
    int DeleteString(int index) const { return (int)SendMessage(CB_DELETESTRING, index); }
    void ResetContent() const { SendMessage(CB_RESETCONTENT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int index) const { return (int)SendMessage(CB_SETCURSEL, index); }
    // Empty for an index out of range.
    std::wstring GetLBText(int index) const;
    LPARAM GetItemData(int index) const { return (LPARAM)SendMessage(CB_GETITEMDATA, index); }
    int SetItemData(int index, LPARAM data) const { return (int)SendMessage(CB_SETITEMDATA, index, data); }
    // The first item after start (-1 from the top) whose whole text matches, ignoring case.
    int FindStringExact(LPCWSTR text, int start = -1) const
    {
        return (int)SendMessage(CB_FINDSTRINGEXACT, start, (LPARAM)(text ? text : L""));
    }
    // The index of the first item whose data equals data, or -1.
    int FindItemData(LPARAM data) const
    {
        int n = GetCount();
        for (int i = 0; i < n; ++i)
            if (GetItemData(i) == data)
                return i;
        return -1;
    }
    BOOL LimitText(int maxChars) const { return (BOOL)SendMessage(CB_LIMITTEXT, maxChars); }
    void ShowDropDown(BOOL show = TRUE) const { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    int SetDroppedWidth(int width) const { return (int)SendMessage(CB_SETDROPPEDWIDTH, width); }
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    BOOL SetEditSel(int start, int end) const { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
};
