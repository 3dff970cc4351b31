// CQVSkinStatusBar: the multi-pane status bar drawn from the current skin's "statusbar.png"
// (background, pane frames and size grip), or natively while the skin has no such picture.
#pragma once
#include <windows.h>

#include "platform/MultiPaneStatusBar.h"

// UI thread of its parent only. The skin's pictures are used under the skin manager's lock.
class CQVSkinStatusBar : public MultiPaneStatusBarImpl<CQVSkinStatusBar> {
public:
    VM_BEGIN_MSG_MAP(CQVSkinStatusBar)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSkinSize)
        VM_CHAIN_MSG_MAP(MultiPaneStatusBarImpl<CQVSkinStatusBar>)
    VM_END_MSG_MAP()

    // Draws the whole bar from the skin into dc, in client coordinates; false (and nothing drawn)
    // while the skin has no status bar picture.
    bool PaintSkinned(HDC dc);

protected:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSkinSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    // One pane's frame and text; nothing when the bar cannot say where the pane lies.
    void DrawPane(HDC dc, int index, const RECT& client);
    // The font the bar draws its texts with.
    HFONT GetBarFont() const;
};
