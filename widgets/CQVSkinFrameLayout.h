// CQVSkinFrameLayout: where the parts of a skinned window frame lie: the borders, the caption,
// the application icon and the three caption buttons; which part a point is on (the system's
// hit-test codes); how far the client area lies inside the window; and the window region cut
// from the magenta pixels of the skin's four corner pictures.
#pragma once
#include <windows.h>

#include "widgets/CQVSkinManager.h"

// The caption buttons, in the order they stand in the caption.
enum QV_SKIN_FRAME_BUTTON : int {
    QV_SKIN_FRAME_MIN = 0,
    QV_SKIN_FRAME_MAXRES = 1,
    QV_SKIN_FRAME_CLOSE = 2,
    QV_SKIN_FRAME_BUTTON_COUNT = 3
};

// A value: the skin's sizes are read once, under the manager's lock, when it is made, so a skin
// changed afterwards on another thread does not change it halfway.
class CQVSkinFrameLayout {
public:
    // frameX and frameY: how far a maximised window reaches past the screen on each side (the
    // system's sizing frame).
    CQVSkinFrameLayout(const CQVSkinManager& manager, int frameX, int frameY);

    // The skin has every frame part; without them nothing here applies.
    bool IsSkinned() const { return m_skinned; }
    int GetBorderWidth() const { return m_border; }
    int GetTopHeight() const { return m_top; }
    int GetCaptionHeight() const { return m_caption; }

    // How far the client area lies inside the window on each side (left, top, right, bottom).
    RECT GetInsets(bool maximised) const;
    // The hit-test code of a point: HTTOPLEFT .. HTBOTTOMRIGHT for the borders, HTSYSMENU for the
    // icon, HTMINBUTTON, HTMAXBUTTON and HTCLOSE for the buttons, HTCAPTION; HTNOWHERE elsewhere
    // (the client area). window and point in the same coordinates.
    int HitTest(const RECT& window, POINT point, bool maximised) const;
    // A caption button's rectangle in the coordinates of the window rectangle given.
    RECT GetButtonRect(const RECT& window, int button, bool maximised) const;
    // The application icon's 16 by 16 place.
    RECT GetIconRect(const RECT& window, bool maximised) const;
    // The caption band.
    RECT GetCaptionRect(const RECT& window, bool maximised) const;

private:
    RECT Inner(const RECT& window, bool maximised) const;

    bool m_skinned = false;
    int m_border = 0;
    int m_top = 0;
    int m_caption = 0;
    int m_frameX = 0;
    int m_frameY = 0;
    POINT m_offsets[QV_SKIN_FRAME_BUTTON_COUNT] = {};
    SIZE m_buttons[QV_SKIN_FRAME_BUTTON_COUNT] = {};
    RECT m_iconNormal{};     // the icon for a window at (0, 0)
    RECT m_iconMaximised{};  // the same without borders
};

// The window region of a width by height window: the whole rectangle without the runs of pure
// magenta (RGB 255, 0, 255) pixels of the corner pictures at the four corners. Null when the skin
// has no frame parts or the region cannot be made. The caller owns the region. Takes the
// manager's lock while it reads the pictures.
HRGN BuildSkinRegion(const CQVSkinManager& manager, int width, int height);
