// CQVToolTip: a small pop-up that shows one line of text beside something being dragged (the
// width of a separated-value column while its border is dragged), in the system's tool-tip
// font and background.
#pragma once
#include <windows.h>

#include <string>

#include "platform/WindowImpl.h"

// UI thread of its owner only.
class CQVToolTip : public WindowImpl<CQVToolTip> {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoToolTip", CS_SAVEBITS, COLOR_INFOBK + 1)

    CQVToolTip() = default;
    ~CQVToolTip() override;
    CQVToolTip(const CQVToolTip&) = delete;
    CQVToolTip& operator=(const CQVToolTip&) = delete;

    VM_BEGIN_MSG_MAP(CQVToolTip)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
    VM_END_MSG_MAP()

    // The hidden pop-up, topmost and without a taskbar button, owned by owner.
    HWND CreateTip(HWND owner);
    // The height the tip gets: an ideographic space measured in its font, and 6 pixels. The
    // owner places the tip that much (and 3 more) above the point it points at.
    int GetTextHeight();
    // Where SetText puts the tip's top-left corner, in screen coordinates.
    void SetPosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    // Takes the text, moves the tip to the position at the text's size and 6 pixels more, and
    // repaints it.
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_text; }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&) { return HTTRANSPARENT; }
    // The font of the system's tool tips, as their own (hidden) window has it.
    HFONT GetTipFont() const;
    SIZE MeasureText(const wchar_t* text, int length) const;

    HWND m_hWndSystemTip = nullptr;  // a tool-tip window kept only for its font
    int m_x = 0;
    int m_y = 0;
    std::wstring m_text;
};
