// CQVStatic: the section-caption static of the option and format dialogs, painted as a blue
// gradient bar with a frame line and its text in white; and the gradient itself.
#pragma once
#include <windows.h>
#include "platform/WindowImpl.h"

// A vertical gradient over the rectangle including its right column and bottom row: light blue
// RGB(153,198,241) at the top to dark blue RGB(50,80,180) at the bottom.
void DrawCaptionGradient(HDC dc, const RECT& rect);

// The owner removes WS_EX_STATICEDGE from the static before subclassing it (SubclassCaption does
// both). Thread: the UI thread of the owning dialog only.
class CQVStatic : public WindowImpl<CQVStatic> {
public:
    VM_BEGIN_MSG_MAP(CQVStatic)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    VM_END_MSG_MAP()

    // Takes the static edge off the control and subclasses it.
    bool SubclassCaption(HWND control);
    // Paints the caption into a device context whose client rectangle is client.
    void PaintCaption(HDC dc, const RECT& client) const;

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetText(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        Invalidate(TRUE);  // the whole bar, not only the old text's extent
        handled = FALSE;
        return 0;
    }
};
