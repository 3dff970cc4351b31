// CQVSkinReBar: the frame's rebar (the band area of the menu bar, tool bars and search bar)
// drawn from the current skin: its background picture, separators between rows and between the
// bands of a row, band grippers and the chevrons of cut bands. Without the skin's rebar picture
// the rebar draws itself.
#pragma once
#include <windows.h>

#include "platform/WindowImpl.h"

class CQVSkinImage;

// Draws the gripper picture down a band's header: laid in tiles (each pixel set, not blended,
// premultiplied by its alpha; fully transparent ones skipped), or in any other mode as three
// vertical slices with the middle one stretched. Nothing for a header width of 0 or no picture.
void DrawBandGripper(HDC dc, const CQVSkinImage& gripper, int mode, const RECT& band, int headerWidth);

// UI thread of its frame only. The skin's pictures are used under the skin manager's lock.
class CQVSkinReBar : public WindowImpl<CQVSkinReBar> {
public:
    VM_BEGIN_MSG_MAP(CQVSkinReBar)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    VM_END_MSG_MAP()

    // Draws the whole rebar from the skin into dc (client coordinates); false (nothing drawn)
    // while the skin has no rebar picture.
    bool PaintSkinned(HDC dc);

private:
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    void DrawBackground(HDC dc, const RECT& client);
    void DrawRowSeparators(HDC dc, const RECT& client);
    void DrawBand(HDC dc, int index);
};
