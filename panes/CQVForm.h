// CQVForm: the base of every pane form, a modeless child dialog inside its pane window that holds
// the pane's controls, a rebar with a flat tool bar, and the pane's logic. It gives all panes one
// look: popup menus drawn by the form with the tool bar's images beside their items, tool bar
// buttons drawn by the form, tool tips from the string table, and the chevron menu of a rebar band
// whose buttons do not fit.
//
// How a pane form is built (the clipboard pane is the smallest example):
// - derive from CQVForm, give the dialog template id to the constructor, and implement
//   FocusMainControl (and GetDropDownMenu for BTNS_WHOLEDROPDOWN buttons);
// - in WM_INITDIALOG call LoadToolbarImages with the tool bar resource whose commands the menus
//   show, and make the tool bar (CreatePaneToolBar) in a rebar (CreateReBar, InsertReBarBand);
// - show every popup menu through TrackPopupMenu, so that it is owner-drawn;
// - in the message map handle the form's own messages first, then VM_CHAIN_MSG_MAP(CQVForm), then
//   any extra handler, and last VM_REFLECT_NOTIFICATIONS() so that owner-drawn controls draw.
// Tool bar buttons are updated at idle time through CUpdateCmdUI<T>::UpdateToolBar (the form keeps
// its tool bars in its CUpdateCmdUI tool bar list and calls it from its idle handler).
//
// Thread: everything runs on the UI thread of the main frame that owns the pane; nothing is locked.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <map>
#include <string>
#include <vector>
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"

// The colours of a form, computed once when it is made (later changes of the system colours are
// not followed).
struct QV_FORM_COLORS {
    COLORREF separator;         // menu separators and the icon column's edge
    COLORREF highlight;
    COLORREF paleHighlight;     // hot buttons, unselected check boxes
    COLORREF mediumHighlight;   // check boxes of selected items
    COLORREF pressedHighlight;  // pressed buttons
    COLORREF grayText;
    COLORREF menuText;
    COLORREF selectedMenuText;
    COLORREF buttonText;
    COLORREF hotButtonText;
    COLORREF disabledIcon;      // silhouettes of disabled images
};

// The system colours a colour set is made from.
struct QV_FORM_SYSTEM_COLORS {
    COLORREF highlight, grayText, menuText, buttonText, buttonFace;
};

class CQVToolbar;

// One button of a pane's tool bar: its command and style. Its picture is the one at the same place
// in the tool bar's bitmap.
struct QV_PANE_BUTTON {
    int command;
    BYTE style;
};

class CQVForm : public DialogImplRoot, public CMessageFilter {
public:
    explicit CQVForm(UINT templateId);
    ~CQVForm() override;

    // Creates the modeless dialog as a child of the pane window.
    HWND Create(HWND parent) { return DialogImplRoot::Create(parent); }

    // Images for the menus from the tool bar resource and the bitmap of the same id: each command
    // of the resource maps to its image. True when every command got an image.
    BOOL LoadToolbarImages(UINT resourceId);
    // TrackPopupMenuEx with the form as owner; every popup menu of a form goes through here so
    // that the form draws it. Answers what TrackPopupMenuEx answers.
    UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, TPMPARAMS* exclude = nullptr);

    // The menu shown for a tool bar button that is one whole drop-down, or null. The caller
    // destroys it.
    virtual HMENU GetDropDownMenu(UINT /*commandId*/) { return nullptr; }
    // Gives the keyboard focus to the pane's main control.
    virtual void FocusMainControl() = 0;

    // Every message passes (the form is a filter so that its owner's loop knows it).
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }

    // The tool tip of a command: what follows the first line break of its string resource (a
    // prompt, a line break and the tip); empty without one.
    static std::wstring LoadTipText(UINT commandId);
    // The shadow under a hot or selected image (the highlight, less saturated and half way to
    // white) and under a resting or pressed one (the button face, darker).
    static COLORREF HotShadowColor();
    static COLORREF RestShadowColor();
    static QV_FORM_COLORS ComputeColors(const QV_FORM_SYSTEM_COLORS& system, int bitsPerPixel);

    // Makes a pane's tool bar in the rebar: the buttons in order, pictured by the 16x16 bitmap of
    // the given id (light grey is transparent), in a band of its own that starts a new row and
    // offers the chevron. The tool bar owns the pictures. False when the bar could not be made.
    static bool CreatePaneToolBar(CQVToolbar& bar, HWND rebar, UINT bitmapId, const QV_PANE_BUTTON* buttons, int count);
    const QV_FORM_COLORS& GetColors() const { return m_colors; }
    // The image of a command in the menu images, or -1.
    int GetImageIndex(UINT commandId) const;
    HIMAGELIST GetImageList() const { return m_images; }
    SIZE GetImageSize() const { return m_imageSize; }
    SIZE GetCellSize() const { return m_cellSize; }
    // Set while the form tracks a popup menu, and after it until a tool bar button is drawn in
    // the look of a button whose menu is open.
    bool IsMenuOpen() const { return m_menuOpen; }

    VM_BEGIN_MSG_MAP(CQVForm)
        VM_NOTIFY_CODE_HANDLER(TTN_GETDISPINFOW, OnToolTipText)
        VM_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
        VM_MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        VM_NOTIFY_CODE_HANDLER(RBN_CHEVRONPUSHED, OnChevronPushed)
    VM_END_MSG_MAP()

protected:
    UINT GetTemplateId() const override { return m_templateId; }
    // Joins the UI thread's message loop as one of its message filters and, given one, its idle
    // handlers (from WM_INITDIALOG); LeaveMessageLoop takes both out again (from WM_DESTROY).
    void JoinMessageLoop(CIdleHandler* idle);
    void LeaveMessageLoop(CIdleHandler* idle);
    // The layout of a form with a tool bar over one control: the rebar across the top at its own
    // height, the control below it, 2 pixels from the rebar and from the other edges.
    static void LayOutUnderReBar(HWND rebar, HWND control, int width, int height);

    LRESULT OnToolTipText(int, NMHDR* header, BOOL&);
    LRESULT OnCustomDraw(int, NMHDR* header, BOOL& handled);
    LRESULT OnInitMenuPopup(UINT, WPARAM menu, LPARAM lParam, BOOL& handled);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnChevronPushed(int, NMHDR* header, BOOL& handled);

private:
    // Image size from a tool bar resource, unless images are loaded already.
    void SetImageSize(int width, int height);
    // The caption of a menu item by the id its owner-draw messages carry.
    std::wstring MenuText(UINT itemId) const;
    void MeasureMenuItem(MEASUREITEMSTRUCT& item) const;
    void DrawMenuItem(const DRAWITEMSTRUCT& item) const;
    void DrawCheckBox(HDC dc, RECT rect, bool selected, bool checked) const;
    // Tool bar buttons drawn by the form (CDDS_ITEMPREPAINT).
    void DrawToolBarButton(NMTBCUSTOMDRAW& draw);
    // The image as a one-colour silhouette.
    void DrawSilhouette(HDC dc, HIMAGELIST images, int index, int x, int y, COLORREF colour) const;

    const UINT m_templateId;
    HMENU m_trackedMenu = nullptr;  // the popup being tracked; menus are drawn only while set
    bool m_menuOpen = false;
    QV_FORM_COLORS m_colors;
    SIZE m_imageSize{16, 16};
    SIZE m_cellSize{22, 22};       // the image size plus 6 each way
    HIMAGELIST m_images = nullptr;  // owned
    bool m_images32 = false;
    std::map<UINT, int> m_imageMap;  // command id -> image index
    // Captions of items made owner-drawn, by the id their drawing messages carry: an owner-drawn
    // item's own text is not kept everywhere.
    std::map<UINT, std::wstring> m_menuTexts;
};
