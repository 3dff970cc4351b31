// CQVSkinCommandBarCtrl: the look of the menu bar, of every popup shown through it and of the
// buttons of the frame's other tool bars: popup items with an icon column and command images,
// the bar's items in the skin's text colours with a highlight for the hot and the open one.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/CommandBarCtrl.h"

// Colours of popup items and tool-bar highlights, derived from the system colours.
struct QV_MENU_COLORS {
    COLORREF separator;
    COLORREF frame;
    COLORREF light;
    COLORREF lightSelected;
    COLORREF dark;
    COLORREF disabledImage;
    COLORREF grayText;
    COLORREF itemText;
    COLORREF itemTextSelected;
};

// The bar's text colours, from the skin.
struct QV_BAR_TEXT_COLORS {
    COLORREF text = RGB(0, 0, 0);
    COLORREF shadow = RGB(0, 0, 0);
    COLORREF hot = RGB(0, 0, 0);
    COLORREF selected = RGB(0, 0, 0);
    bool textShadow = false;
};

// UI thread of its frame only.
class CQVSkinCommandBarCtrl : public CommandBarCtrl {
public:
    // The colours for a screen of that many bits per pixel, from the system colours given.
    static QV_MENU_COLORS ComputeColors(int bitsPerPixel, COLORREF highlight, COLORREF buttonFace, COLORREF grayText,
                                        COLORREF menuText);
    const QV_MENU_COLORS& GetColors() const { return m_colors; }
    // Takes the skin's bar colours (the frame calls it after creation and whenever a skin is applied).
    void ApplySkinColors();
    void SetTextColors(const QV_BAR_TEXT_COLORS& colors) { m_text = colors; }
    const QV_BAR_TEXT_COLORS& GetTextColors() const { return m_text; }

    // The next popup opens from a button, pane, control or right click rather than from the bar.
    bool m_bDropDown = false;

    // NM_CUSTOMDRAW that reached the frame: the bar's own items are painted by the bar itself;
    // other tool bars' buttons are painted here (a rebar's notices are left alone). Sets handled
    // when it answered.
    LRESULT OnParentCustomDraw(NMHDR* header, BOOL& handled);
    // One button of another tool bar, in its item custom-draw stage.
    void DrawToolbarButton(const NMTBCUSTOMDRAW& draw);

    // The ordinary popup item painter (also the frame's dynamic items use steps shared with it).
    void DrawOrdinaryItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item);
    // A dynamic menu's item: the icon column, selection and text, its image from its own menu.
    void DrawDynamicItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item);

    // The tints of command images: of an unselected item (button face, darker) and of a selected
    // one (the highlight, paler).
    static COLORREF ShadowTint(COLORREF buttonFace);
    static COLORREF SelectedTint(COLORREF highlight);

protected:
    void ReadSystemSettings() override;
    void DrawTopItem(HDC dc, const RECT& rect, const std::wstring& text, UINT state) override;
    void MeasureMenuItem(MEASUREITEMSTRUCT& measure, const CommandBarMenuItem& item) override;
    void DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item) override;

    // Background, separator, check box and text of an item; false when the item is a separator
    // (nothing more to draw). cell is the image cell.
    bool DrawItemFrame(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item, RECT& cell);
    void DrawCheckBox(HDC dc, const RECT& cell, bool selected, bool glyph);
    void DrawItemText(HDC dc, const RECT& rect, const std::wstring& text, COLORREF colour);
    // The item's text in the colour of its state, right of the icon column.
    void DrawItemLabel(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item);
    void DrawImage(HDC dc, int image, int x, int y, bool silhouette, COLORREF colour);
    // The image of a dynamic menu's item, drawn by the menu that owns it; a greyed item's as a
    // silhouette in grayColour (when the menu draws one for it). Nothing by default.
    virtual void DrawDynamicImage(HDC, int /*x*/, int /*y*/, UINT /*id*/, bool /*grayed*/, COLORREF /*grayColour*/) {}

    QV_MENU_COLORS m_colors{};
    QV_BAR_TEXT_COLORS m_text;
};
