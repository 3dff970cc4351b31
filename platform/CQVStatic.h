// CQVStatic: a section caption made of a dialog's static control, painted as a bar (a blue
// one-pixel frame, a vertical gradient from light to dark blue, the text in white on one line)
// and repainted whole whenever its text changes. The owner removes the control's static edge
// before subclassing it (SubclassCaption does both). Used on the dialog's thread only.
#pragma once
#include <windows.h>
#include "platform/WindowImpl.h"

class CQVStatic : public WindowImpl<CQVStatic> {
public:
    VM_BEGIN_MSG_MAP(CQVStatic)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    VM_END_MSG_MAP()

    // Takes the static edge off the control and subclasses it.
    bool SubclassCaption(HWND control);

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetText(UINT, WPARAM, LPARAM, BOOL& handled);
};

// The caption's fill: a vertical gradient over the rectangle, its right column and bottom row
// included, from RGB(153,198,241) at the top to RGB(50,80,180) at the bottom.
void DrawCaptionGradient(HDC dc, const RECT& rect);
