// CQVColorListBox: the owner-drawn list of a format's colour items: per line an optional check box,
// the item's name in its own bold, italic and underline style, and up to two colour boxes. Clicks
// toggle the styles or ask the parent for a colour; changes are posted to the parent.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "base/ProgramMessages.h"
#include "platform/MessageMap.h"
#include "platform/WindowImpl.h"

// One line's item; the owner reads and writes the list directly to load and store a format.
struct QV_COLOR_ITEM {
    int32_t check = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t ownerValue = 0;  // the owner's; never read or written here after AddItem
    COLORREF textColor = 0xFFFFFF;
    COLORREF backColor = 0x000000;
    int32_t flags = 0;       // QV_COLOR_ITEM_* bits; other bits are the owner's
};

enum : int32_t {
    QV_COLOR_ITEM_CHECK = 0x01,      // has a check box
    QV_COLOR_ITEM_TEXT = 0x02,       // has a text-colour box
    QV_COLOR_ITEM_BACK = 0x04,       // has a background-colour box
    QV_COLOR_ITEM_BOLD = 0x10,       // the user may toggle bold
    QV_COLOR_ITEM_ITALIC = 0x20,     // italic
    QV_COLOR_ITEM_UNDERLINE = 0x40,  // underline
};

// Posted to the parent (never sent): WM_QV_LISTBOX_COLOR_CLICK with wParam 2 (text-colour box) or
// 4 (background-colour box); WM_QV_LISTBOX_ITEM_CHANGED (0, 0) after bold, italic, underline or a
// colour of an item was set. The list box must not sort; the parent reflects its owner-draw
// messages and sets the item height.
//
// Thread: the UI thread of the owning dialog only.
class CQVColorListBox : public WindowImpl<CQVColorListBox> {
public:
    // Which part of a line a point falls on.
    enum class Part { None, Check, TextBox, BackBox };

    // Appends an item (unchecked, plain, white on black) and its text.
    void AddItem(const wchar_t* text, int32_t flags);
    void SetItemCheck(int index, int32_t value);
    void SetItemBold(int index, int32_t value);
    void SetItemItalic(int index, int32_t value);
    void SetItemUnderline(int index, int32_t value);
    void SetItemTextColor(int index, COLORREF value);
    void SetItemBackColor(int index, COLORREF value);
    // The list box's font with the item's bold, italic and underline.
    LOGFONTW GetItemFont(int index) const;

    // The boxes of a line whose rectangle is line (height h): check box, text-colour box and
    // background-colour box, each already shrunk.
    static RECT CheckBoxRect(const RECT& line);
    static RECT TextBoxRect(const RECT& line);
    static RECT BackBoxRect(const RECT& line);
    // The part of an item with these flags that the point hits, in the order clicks test them.
    static Part HitPart(const RECT& line, POINT point, int32_t flags);

    std::vector<QV_COLOR_ITEM> m_items;  // one per line, in list order

    VM_BEGIN_MSG_MAP(CQVColorListBox)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_COMPAREITEM, OnCompareItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DELETEITEM, OnDeleteItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    void DrawItem(const DRAWITEMSTRUCT& item);

private:
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnRButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCompareItem(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    // The item under a client point (below the count), or -1; its line rectangle in line.
    int ItemAt(LPARAM point, RECT* line) const;
    bool IsOnName(int index, const RECT& line, POINT point) const;
    int SelectedIndex() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    std::wstring ItemText(int index) const;
    // Sets a field of a line, repaints the line, and tells the parent when asked to.
    void Change(int index, int32_t QV_COLOR_ITEM::*field, int32_t value, bool tell);
    void ChangeColour(int index, COLORREF QV_COLOR_ITEM::*field, COLORREF value);
    void RepaintLine(int index) const;
};
