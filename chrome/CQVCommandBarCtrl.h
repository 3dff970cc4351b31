// CQVCommandBarCtrl: the frame's menu bar. It shows the menu of the active document window (the
// MDI client's menu changes reach it), paints the items of the dynamic menus apart from the
// others, hands every command and opening popup on to the frame, and carries the minimise,
// restore and close buttons of a maximised document window at its right end.
#pragma once
#include <windows.h>

#include <functional>

#include "widgets/CQVSkinCommandBarCtrl.h"

// UI thread of its frame only.
class CQVCommandBarCtrl : public CQVSkinCommandBarCtrl {
public:
    ~CQVCommandBarCtrl() override;

    // Takes the MDI client's menu changes: the client keeps no menu on the frame, the bar shows it.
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
    void OnChildMaximized(HWND child);
    void OnChildUnmaximized(HWND child);
    // The button under the client point: HTMINBUTTON, HTMAXBUTTON (restore), HTCLOSE or 0.
    int HitTestButtons(POINT client) const;
    // The close, restore and minimise rectangles for a bar of that client size.
    void CalcButtonRects(int width, int height, RECT& close, RECT& restore, RECT& minimize) const;
    int GetHotButton() const { return m_nHotButton; }
    bool IsButtonPressed() const { return m_bButtonPressed; }

    VM_BEGIN_MSG_MAP(CQVCommandBarCtrl)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnButtonMouseMove)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnButtonCaptureChanged)
        VM_CHAIN_MSG_MAP(CQVSkinCommandBarCtrl)
    VM_END_MSG_MAP()

protected:
    void DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item) override;
    int GetReservedRight() const override;
    void DrawReserved(HDC dc, const RECT& client) override;
    void DrawDynamicImage(HDC dc, int x, int y, UINT id, bool grayed, COLORREF grayColour) override;

private:
    static LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    LRESULT OnButtonMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    // The skin's small caption buttons, when it has them.
    bool HasSkinButtons() const;
    void DrawButtonGlyph(HDC dc, const RECT& button, int which) const;

    DynamicImageDrawer m_drawDynamicImage;
    HWND m_client = nullptr;
    HWND m_hWndChildMaximized = nullptr;
    int m_nHotButton = 0;
    bool m_bButtonPressed = false;
    bool m_bPressedOutside = false;
};
