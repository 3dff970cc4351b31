// CQVSkinFrame: the main frame's caption and borders drawn from the skin. While the current skin
// has its frame parts and the window has its caption, it answers the window's non-client
// messages: the size of the client area, which part of the frame a point is on, the painting of
// borders, caption, icon, title and the three caption buttons, the buttons' hover, press and
// drag-off, the system menu, and the window region cut from the skin's corners. Without them
// every message goes on to the frame's default handling and the window looks like any other.
//
// The frame owns one as a member and chains its message map to it before the docking frame's.
#pragma once
#include <windows.h>

#include <functional>

#include "base/ProgramMessages.h"
#include "platform/MessageMap.h"
#include "widgets/CQVSkinFrameLayout.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// Thread: everything here belongs to the frame's UI thread; no lock of its own. The skin's
// pictures are the skin manager's: painting and region building hold its lock while they use them.
class CQVSkinFrame : public MessageMap {
public:
    CQVSkinFrame();
    ~CQVSkinFrame() override;
    CQVSkinFrame(const CQVSkinFrame&) = delete;
    CQVSkinFrame& operator=(const CQVSkinFrame&) = delete;

    // The frame's own default processing (the MDI frame's), for the messages passed on.
    void SetDefaultProcedure(std::function<LRESULT(UINT, WPARAM, LPARAM)> procedure)
    {
        m_default = std::move(procedure);
    }

    // Takes the caption font, the icon and the cursors; the frame calls it once it exists and
    // again when the skin changed.
    void ApplySkin(HWND frame);
    // The window region for a window of this size: built again when the size differs or force is
    // set; the plain rectangle when forced without a skin.
    void UpdateRegion(int width, int height, bool force);
    // Paints the whole non-client area; false (nothing painted) without the skin.
    bool DrawNonClient(bool active);
    // The hit-test code of a point in screen coordinates; HTNOWHERE without the skin.
    int HitTest(POINT screen) const;
    // The skin has its frame parts and the window its caption (not in full screen).
    bool IsSkinned() const;
    // Greys and enables the system menu's items for the window's state.
    void UpdateSystemMenu(HMENU menu) const;
    // Where the system menu opens for a WM_CONTEXTMENU point of the window (screen coordinates).
    static POINT SystemMenuPoint(HWND window, POINT asked);

    // The caption button under the pointer (HTMINBUTTON, HTMAXBUTTON, HTCLOSE or another code),
    // whether one is held down, and whether the pointer left it while it is held.
    int GetHotPart() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    bool IsPressedOutside() const { return m_pressedOutside; }

    VM_BEGIN_MSG_MAP(CQVSkinFrame)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
        VM_MESSAGE_HANDLER(WM_DPICHANGED, OnMetricsChanged)
        VM_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnMetricsChanged)
        VM_MESSAGE_HANDLER(WM_THEMECHANGED, OnMetricsChanged)
        VM_MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        VM_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        VM_MESSAGE_HANDLER(WM_NCACTIVATE, OnNcActivate)
        VM_MESSAGE_HANDLER(WM_NCMOUSEMOVE, OnNcMouseMove)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        VM_MESSAGE_HANDLER(WM_QV_SKINFRAME_REDRAW, OnRedraw)
    VM_END_MSG_MAP()

private:
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnContextMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnMetricsChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    // The overhang of the maximised window (the system's sizing border) at the window's DPI.
    void ReadFrameMetrics();
    LRESULT OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnNcMouseMove(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetText(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnRedraw(UINT, WPARAM wParam, LPARAM, BOOL&);

    CQVSkinFrameLayout Layout() const;
    bool IsMaximised() const;
    // The default processing with the system menu style taken away for the call, so that the
    // system never runs or paints its own caption buttons.
    LRESULT DefaultWithoutSysMenu(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowSystemMenu(POINT point);
    void RedrawCaptionButtons();
    void SetHot(int code);
    void Capture();
    void Release();
    bool IsActive() const;
    static bool IsButton(int code) { return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE; }

    HWND m_hWnd = nullptr;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_default;
    HFONT m_captionFont = nullptr;
    HICON m_icon = nullptr;
    int m_frameX = 0;
    int m_frameY = 0;
    int m_hot = HTNOWHERE;
    bool m_pressed = false;
    bool m_pressedOutside = false;
    bool m_captured = false;  // the capture is this frame's, taken for a caption button
    int m_regionWidth = -1;
    int m_regionHeight = -1;
    int m_redrawCount = 0;
};
