// CQVCommandBarCtrl: the frame's menu bar. It shows the menu of the active document window (the
// MDI client's menu changes reach it), paints the items of the dynamic menus apart from the
// others, hands every command and opening popup on to the frame, and carries the minimise,
// restore and close buttons of a maximised document window at its right end, outside its client
// area.
#pragma once
#include <windows.h>

#include <functional>

#include "widgets/CQVSkinCommandBarCtrl.h"

// How the caption buttons look on this system: what their places depend on.
struct QV_CAPTION_BUTTON_LOOK {
    bool oldWindows = true;  // Windows of major version 5
    bool windows8 = true;    // Windows 6.2 or later
    bool noTheme = false;    // the bar window has no visual style
    bool skin = false;       // the skin's small caption-button pictures are drawn
    int width = 16;          // one button
    int height = 16;
    int offset = 2;          // between restore and close when the bar has no visual style
};

// UI thread of its frame only.
class CQVCommandBarCtrl : public CQVSkinCommandBarCtrl {
public:
    ~CQVCommandBarCtrl() override;

    // Takes the MDI client's menu changes and its children's maximise notices: the client keeps
    // no menu on the frame, the bar shows it.
    bool AttachMDIClient(HWND client);
    void DetachMDIClient();

    // Whether a command id belongs to one of the dynamic menus (favorites, tab history, macros,
    // tools, the two tab lists, the recent files by folder).
    static bool IsDynamicCommand(UINT id);
    // The frame's dynamic menus draw their items' images: (dc, x, y, command id, greyed, colour of a
    // greyed image) gives false when no menu owns the id.
    using DynamicImageDrawer = std::function<bool(HDC, int, int, UINT, bool, COLORREF)>;
    void SetDynamicImageDrawer(DynamicImageDrawer drawer) { m_drawDynamicImage = std::move(drawer); }

    // The maximised document window whose buttons the bar shows; null for none.
    HWND GetMaximizedChild() const { return m_hWndChildMaximized; }
    // A child was maximised; one that was not the maximised one changes nothing when restored or
    // destroyed.
    void OnChildMaximized(HWND child);
    void OnChildUnmaximized(HWND child);

    // The close, restore and minimise rectangles, in window coordinates of a bar window of that
    // size, for the look.
    static void CalcButtonRects(const QV_CAPTION_BUTTON_LOOK& look, int width, int height, RECT& close, RECT& restore,
                                RECT& minimize);
    // The same for this bar's look.
    void CalcButtonRects(int width, int height, RECT& close, RECT& restore, RECT& minimize) const;
    QV_CAPTION_BUTTON_LOOK GetButtonLook() const;
    // The button at a point in the bar's window coordinates: HTMINBUTTON, HTMAXBUTTON (restore),
    // HTCLOSE or 0.
    int HitTestButtons(POINT window) const;
    int GetHotButton() const { return m_nHotButton; }
    bool IsButtonPressed() const { return m_bButtonPressed; }
    // The widths of the non-client parts left and right of the items while a child is maximised.
    int GetLeftPart() const { return m_cxLeft; }
    int GetRightPart() const { return m_cxRight; }

    VM_BEGIN_MSG_MAP(CQVCommandBarCtrl)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreateBar)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSizeBar)
        VM_MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        VM_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        VM_MESSAGE_HANDLER(WM_NCMOUSEMOVE, OnNcMouseMove)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnButtonMouseMove)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnButtonCaptureChanged)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBar)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_GETWND_, OnRepaintButtons)
        VM_CHAIN_MSG_MAP(CQVSkinCommandBarCtrl)
    VM_END_MSG_MAP()

protected:
    void ReadSystemSettings() override;
    void DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item) override;
    int GetNonClientWidth() const override;
    void DrawDynamicImage(HDC dc, int x, int y, UINT id, bool grayed, COLORREF grayColour) override;

private:
    static LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    LRESULT OnCreateBar(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSizeBar(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonDown(UINT message, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnEraseBar(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnRepaintButtons(UINT, WPARAM, LPARAM, BOOL&);

    // The button sizes and the non-client widths for the skin in use.
    void AdjustButtonSize();
    // After a maximise or restore: the rebar band's widths and a new non-client layout.
    void RefreshMaximizedState(bool stateChanged, bool iconChanged);
    void SetMaximizedBandWidth(bool maximized);
    // A point of a mouse message in the bar's window coordinates: from the screen for the
    // non-client messages, from the client area for the others.
    POINT ToWindow(POINT point, bool screen) const;
    // The hover: the button under the point becomes the hot one; the mouse is captured while a
    // button is hot.
    void TrackHover(int hit);
    // Draws the caption-button area of the non-client part into the window's DC.
    void PaintButtons();
    void DrawButtonGlyph(HDC dc, const RECT& button, int which) const;
    void RedrawFrame();
    // The skin's small caption buttons, when it has them.
    bool HasSkinButtons() const;

    DynamicImageDrawer m_drawDynamicImage;
    HWND m_client = nullptr;

    bool m_bChildMaximized = false;
    HWND m_hWndChildMaximized = nullptr;
    HICON m_hIconChildMaximized = nullptr;  // tracked only to notice a change
    int m_cxLeft = 0;
    int m_cxRight = 0;
    int m_cxBtnWidth = 16;
    int m_cyBtnHeight = 16;
    const int m_cxyOffset = 2;
    // What was added to the rebar band's widths at the maximise, taken off again at the restore.
    int m_bandWidthAdded = 0;
    int m_nHotButton = 0;  // 0, HTMINBUTTON, HTMAXBUTTON (restore) or HTCLOSE
    bool m_bButtonPressed = false;
    bool m_bPressedOutside = false;
    bool m_bOldWindows = true;
    bool m_bWindows8 = true;
    bool m_bNoTheme = false;
};
