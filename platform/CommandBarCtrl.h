// CommandBarCtrl: the frame's menu bar, a window of its own that shows the top-level items of a
// menu as buttons and drops their popups down: mouse hot tracking, keyboard use (Alt, F10, the
// arrow keys, mnemonics), moving between the top-level popups while one is open, a chevron for
// the items the bar has no room for, and every popup of the program shown through it with its
// items converted to owner-drawn ones for the time it is open.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowImpl.h"

// What a converted popup item was before it became owner-drawn; the item data of the item while
// the popup is open. Only records the bar made are ever read (see IsOwnRecord).
struct CommandBarMenuItem {
    UINT id = 0;
    UINT type = 0;   // MFT_* bits of the item
    UINT state = 0;  // MFS_* bits of the item
    std::wstring text;
    int image = -1;  // index of the command's image in the bar's image list
    ULONG_PTR data = 0;
    bool popup = false;  // the item opens a sub-menu
    bool uncheckedBitmap = false;  // the item has a bitmap of its own for the unchecked state
};

// The popup request of WM_QV_CMDBAR_QUERY (lParam); size must be sizeof the record.
struct QV_CMDBAR_POPUP {
    int32_t size;
    HMENU menu;
    uint32_t flags;
    int32_t x;
    int32_t y;
    TPMPARAMS* exclude;
};

// One bar per frame; each thread's bars and popups are that thread's own (no state is shared
// between UI threads, so a popup open on one thread never holds up another).
class CommandBarCtrl : public WindowImpl<CommandBarCtrl> {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoCommandBar", CS_DBLCLKS, 0)

    CommandBarCtrl();
    ~CommandBarCtrl() override;

    // The bar as a child of parent; the commands of its menus go to commandTarget.
    HWND Create(HWND parent, HWND commandTarget, UINT id);
    // Shows the menu's top-level items (the bar never destroys the menu); null clears the bar.
    void SetMenu(HMENU menu);
    HMENU GetMenu() const { return m_hMenu; }
    // Images of commands for popup items: the image list (the bar owns it) and, for each image,
    // the command it shows.
    void SetImages(HIMAGELIST images, const std::vector<UINT>& commands);
    HIMAGELIST GetImageList() const { return m_images; }
    int GetImageIndex(UINT command) const;
    HFONT GetMenuFont() const { return m_font; }
    // Width the bar's window needs for all its items and its non-client parts; its height.
    int GetIdealWidth() const;
    int GetBarHeight() const { return m_itemHeight; }

    // Shows a popup menu owned by the bar: x is moved onto the nearest monitor's work area when
    // the point lies on none; its items are owner-drawn while it is open and given back their own
    // look before the call returns. Returns what TrackPopupMenuEx returns; 0 while this thread has
    // a popup open already.
    UINT DoTrackPopupMenu(HMENU menu, UINT flags, int x, int y, TPMPARAMS* exclude = nullptr);
    // Restores the converted items of the popup (before its owner rebuilds it); nothing when the
    // popup was not converted.
    void RevertOwnerDraw(HMENU popup);
    bool IsConverted(HMENU popup) const;
    // True when the item data is a record of this bar's open popups.
    bool IsOwnRecord(ULONG_PTR data) const;

    // The keyboard: called by the frame's message filter before anything else. True when the bar
    // took the message.
    BOOL PreTranslateMessage(MSG* msg);
    // Drops the menu of the item down as the keyboard does (its first item selected).
    void OpenMenu(int index, bool byKeyboard);
    // -1 when none.
    int GetHotItem() const { return m_hot; }
    int GetOpenItem() const { return m_open; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsKeyboardMode() const { return m_keyboardMode; }
    // The first enabled top-level item whose access key is the character, or -1.
    int FindMnemonic(wchar_t ch) const;
    bool GetItemRect(int index, RECT* rect) const;
    std::wstring GetItemText(int index) const;
    // Whether access keys are underlined now.
    bool ShowsKeyboardCues() const { return m_keyboardMode || m_cuesAlways; }

    VM_BEGIN_MSG_MAP(CommandBarCtrl)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        VM_MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(WM_MENUCHAR, OnMenuChar)
        VM_MESSAGE_HANDLER(WM_MENUSELECT, OnMenuSelect)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_GETWND_, OnGetWnd)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_GETMENU_, OnGetMenu)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_QUERY_, OnQuery)
    VM_END_MSG_MAP()

    // The numbers of the command-bar protocol (the program's message list names them too).
    static constexpr UINT WM_QV_CMDBAR_GETWND_ = WM_USER + 301;
    static constexpr UINT WM_QV_CMDBAR_GETMENU_ = WM_USER + 302;
    static constexpr UINT WM_QV_CMDBAR_QUERY_ = WM_USER + 303;
    static constexpr UINT WM_QV_TOOLBAR_RCLICK_ = WM_USER + 131;

    // Item states handed to DrawTopItem.
    enum : UINT { kItemHot = 1, kItemOpen = 2, kItemDisabled = 4 };

protected:
    // Painting of the top-level items and of converted popup items; the defaults draw a plain
    // look. The rectangle is in client coordinates.
    virtual void DrawBackground(HDC dc, const RECT& client);
    virtual void DrawTopItem(HDC dc, const RECT& rect, const std::wstring& text, UINT state);
    virtual void MeasureMenuItem(MEASUREITEMSTRUCT& measure, const CommandBarMenuItem& item);
    virtual void DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item);
    // A popup is about to show (already with the program's items): the owner's chance to fill and
    // enable its items. The default hands WM_INITMENUPOPUP to the command target.
    virtual void OnPopupOpening(HMENU popup, UINT position, BOOL systemMenu);
    // The popups closed (after they were converted back).
    virtual void OnPopupsClosed() {}
    // A command chosen in a popup; the default sends it to the command target.
    virtual void OnMenuCommand(WPARAM wParam, LPARAM lParam);
    // The system settings: menu font, keyboard cues, flat menus.
    virtual void ReadSystemSettings();
    // Width of the parts that a subclass keeps outside the client area, left and right together
    // (a maximised window's buttons).
    virtual int GetNonClientWidth() const { return 0; }
    // Text drawn with its access key underlined or not as the cues say.
    UINT CueFlags() const { return ShowsKeyboardCues() ? 0 : DT_HIDEPREFIX; }
    HWND GetCommandTarget() const { return m_target; }

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMenuChar(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMenuSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnGetWnd(UINT, WPARAM, LPARAM, BOOL&) { return reinterpret_cast<LRESULT>(m_hWnd); }
    LRESULT OnGetMenu(UINT, WPARAM, LPARAM, BOOL&) { return reinterpret_cast<LRESULT>(m_hMenu); }
    LRESULT OnQuery(UINT, WPARAM, LPARAM lParam, BOOL&);

private:
    struct TopItem {
        std::wstring text;
        HMENU popup = nullptr;
        UINT id = 0;
        bool disabled = false;
        RECT rect{};
    };
    struct ConvertedPopup {
        HMENU menu = nullptr;
        std::vector<std::unique_ptr<CommandBarMenuItem>> items;
    };

    void LayOutItems();
    // The item under the client point; kChevron for the chevron; -1 for none.
    int HitTest(POINT client) const;
    void SetHot(int index);
    void EnterKeyboardMode(int hot);
    void LeaveKeyboardMode();
    // Runs the drop-down loop: one popup after another while the user moves between them.
    void TrackDropDowns(int index, bool byKeyboard);
    void ShowChevronMenu(bool byKeyboard);
    void ConvertPopup(HMENU popup);
    void RevertAll();
    bool RouteMenuMessage(const MSG& msg);
    // An access key typed in an open popup that several of its items share: the selection steps
    // to the next of them and none runs. False (the key left to the system) when fewer than two
    // items have it.
    bool StepToSharedAccessKey(wchar_t ch);
    // The enabled top-level items, and the items of a popup, whose access key is the character.
    std::vector<int> TopItemsWithKey(wchar_t ch) const;
    std::vector<int> PopupItemsWithKey(HMENU popup, wchar_t ch) const;
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);

    static constexpr int kChevron = -2;

    HWND m_target = nullptr;
    HMENU m_hMenu = nullptr;
    std::vector<TopItem> m_items;
    int m_visible = 0;          // items that fit; the others live behind the chevron
    RECT m_chevron{};           // empty when all items fit
    HFONT m_font = nullptr;
    int m_itemHeight = 22;
    bool m_cuesAlways = false;
    HIMAGELIST m_images = nullptr;
    std::vector<UINT> m_imageCommands;

    int m_hot = -1;             // item under the pointer or chosen by the keyboard
    int m_open = -1;            // item whose popup is open
    bool m_keyboardMode = false;
    bool m_altDown = false;     // Alt went down and no other key, button or wheel since
    bool m_tracking = false;    // a popup of this bar is open
    bool m_trackingLeave = false;
    // While the drop-down loop runs: which popup is open, what is selected in it, and where the
    // loop goes next.
    HMENU m_dropMenu = nullptr;
    HMENU m_selectedMenu = nullptr;
    bool m_selectedIsPopup = false;
    bool m_selectedDisabled = false;
    int m_next = -1;
    bool m_nextByKeyboard = false;
    POINT m_lastMouse{-1, -1};
    HHOOK m_hook = nullptr;
    std::vector<ConvertedPopup> m_converted;
};
