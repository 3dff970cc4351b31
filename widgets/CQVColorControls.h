// CQVColorButton and CQVColorStatic: a push button that shows the colour it stands for, and a
// sample text in a given font and colours (the format colour page and the Panel option page).
#pragma once
#include <windows.h>
#include "platform/WindowImpl.h"

// Thread: the UI thread of the owning dialog only.
class CQVColorButton : public WindowImpl<CQVColorButton> {
public:
    // The owner invalidates the button after changing it. A disabled button shows no colour.
    COLORREF m_color = RGB(0, 0, 0);

    VM_BEGIN_MSG_MAP(CQVColorButton)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
    VM_END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
};

class CQVColorStatic : public WindowImpl<CQVColorStatic> {
public:
    CQVColorStatic() = default;
    ~CQVColorStatic() override;

    // Takes the font, deleting the one it held; without a font nothing is drawn.
    void SetSampleFont(HFONT font);
    HFONT GetSampleFont() const { return m_font; }

    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_backColor = RGB(255, 255, 255);

    VM_BEGIN_MSG_MAP(CQVColorStatic)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
    VM_END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);

    HFONT m_font = nullptr;  // owned
};
