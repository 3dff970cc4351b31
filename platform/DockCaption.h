// DockCaption: the flat caption of docked panes (title with menu, pin and close buttons), drawn
// along the top of a box, or down its left edge when the box lies along the top or bottom of the
// frame; and the mouse state of its buttons.
#pragma once
#include <windows.h>
#include <string>

namespace dock {
enum : int {
    kCaptionClose = 1,
    kCaptionPin = 2,
    kCaptionMenu = 4,
};

// The caption's thickness: the system's small caption height plus 5.
int CaptionThickness();

// The button's square inside the caption, or an empty rectangle when the caption lacks it.
// Buttons sit at the caption's end: close outermost, then pin, then menu.
RECT CaptionButtonRect(const RECT& caption, bool horizontal, int buttons, int which);
// The button under a point, or 0.
int CaptionHitButton(const RECT& caption, bool horizontal, int buttons, POINT pt);

struct CaptionLook {
    bool horizontal = true;
    bool active = false;   // the focus is inside what the caption belongs to
    bool pinned = false;   // the pin button shows a pinned pin (it will unpin)
    int buttons = kCaptionClose | kCaptionPin;
    int hot = 0;           // button under the pointer
    int pressed = 0;       // button held down (drawn pressed while the pointer is on it)
};
void DrawCaption(HDC dc, const RECT& caption, const std::wstring& text, const CaptionLook& look);

// Mouse state of the buttons of one caption, kept by the window that draws it.
// Thread: the window's UI thread.
class CaptionButtons {
public:
    int Hot() const { return m_hot; }
    int Pressed() const { return m_pressed; }
    // A press on a button captures the mouse for the window and returns true.
    bool ButtonDown(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt);
    // Returns the button that was clicked (pressed and released on it), or 0.
    int ButtonUp(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt);
    // Updates the hot button; true when the caption must be drawn again.
    bool MouseMove(HWND window, const RECT& caption, bool horizontal, int buttons, POINT pt);
    // The pointer left or the capture went elsewhere: no hot and no pressed button.
    bool Reset();

private:
    int m_hot = 0;
    int m_pressed = 0;
    bool m_tracking = false;
};
}  // namespace dock
