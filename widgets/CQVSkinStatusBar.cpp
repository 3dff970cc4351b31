// CQVSkinStatusBar: painting the status bar from the skin's three-column picture.
#include "widgets/CQVSkinStatusBar.h"

#include <algorithm>
#include <string>

#include "platform/GdiDraw.h"
#include "widgets/CQVMemoryDC.h"
#include "widgets/CQVSkinManager.h"

// Paints a status bar from one picture of three columns: the left one is the background, the
// middle one the pane frame, the right one the size grip. Paint and print messages both lead to
// PaintSkinned, which draws into a memory bitmap in that order, with DrawPane called for each
// part, and then flushes it to the target. DrawPane relies on the lock, the font and the
// transparent text mode that PaintSkinned has set up.
bool CQVSkinStatusBar::PaintSkinned(HDC target)
{
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    CQVSkinLock lock;
    if (!skin->IsGroupLoaded(QV_SKIN_ITEM_STATUSBAR))
        return false;
    const CQVSkinImage& image = skin->GetImage(QV_SKIN_PART_STATUSBAR);
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // Rounded down: a picture 100 wide has columns of 33, and as the grip is measured from the
    // right edge (67 to 100), pixel column 66 goes unused.
    const int third = w / 3;
    RECT client{};
    GetClientRect(&client);
    // A fresh bitmap every paint: the bar's size changes with the frame's.
    HBITMAP bitmap = nullptr;
    {
        // The inner block ends the font selection and the memory DC before DeleteObject below, as
        // GDI does not delete a bitmap still selected into a DC.
        CQVMemoryDC memory(target, m_hWnd, &bitmap);
        GdiSelect font(memory, GetBarFont(), false);
        SetBkMode(memory, TRANSPARENT);
        image.Draw(memory, RECT{client.left, client.top, client.right, client.top + 2}, RECT{0, 0, third, 2});
        image.Draw(memory, RECT{client.left, client.top + 2, client.right, client.bottom}, RECT{0, 2, third, h});
        const int parts = static_cast<int>(SendMessage(SB_GETPARTS, 0, 0));
        for (int i = 0; i < parts; ++i)
            DrawPane(memory, i, client);
        // Drawn after the panes so that it lies over the last one, and at its own size: a picture
        // 22 high gives a grip of 20 rows in the bottom right corner.
        image.Draw(memory, RECT{client.right - third, client.bottom - (h - 2), client.right, client.bottom},
                   RECT{w - third, 2, w, h});
        memory.Flush();
    }
    if (bitmap)
        DeleteObject(bitmap);
    return true;
}

void CQVSkinStatusBar::DrawPane(HDC dc, int index, const RECT& client)
{
    RECT pane{};
    if (!SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&pane)))
        return;
    const std::wstring text = Bar().GetText(index);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // A text longer than its pane widens the drawn frame (not the pane) to hold it.
    if (pane.right - pane.left < extent.cx + 6)
        pane.right = pane.left + extent.cx + 6;
    // For a pane from 50 to 130 with a text 100 wide, right has become 156 and left becomes 48;
    // the inset below then leaves 50 to 154 for the text.
    pane.left = std::max(0L, pane.left - 2);
    pane.top = client.top + 2;
    pane.bottom = client.bottom;

    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    const CQVSkinImage& image = skin->GetImage(QV_SKIN_PART_STATUSBAR);
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const int third = w / 3;
    // The frame's end pieces keep this width and only the part between them stretches across. With
    // w = 90, the left end is source columns 30 to 40, the middle 40 to 50 and the right end 50 to
    // 60.
    const int end = w / 9;
    image.Draw(dc, RECT{pane.left, pane.top, pane.left + end, pane.bottom}, RECT{third, 2, third + end, h});
    image.Draw(dc, RECT{pane.right - end, pane.top, pane.right, pane.bottom}, RECT{2 * third - end, 2, 2 * third, h});
    if (pane.right - pane.left > 2 * end)
        image.Draw(dc, RECT{pane.left + end, pane.top, pane.right - end, pane.bottom},
                   RECT{third + end, 2, 2 * third - end, h});

    RECT textRect = pane;
    // Together with the inset this takes 4 pixels off the top and 2 off the bottom, so the text is
    // centred one pixel lower than the frame.
    textRect.top += 2;
    InflateRect(&textRect, -2, -2);
    // File names may hold "&": drawn as they are, not as mnemonics.
    if (skin->GetFlag(QV_SKIN_ITEM_STATUSBAR_TEXT_SHADOW)) {
        // The shadow goes first, one pixel right and down, so that the text itself covers it.
        RECT shadow = textRect;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, skin->GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT_SHADOW));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow,
                  DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SetTextColor(dc, skin->GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

HFONT CQVSkinStatusBar::GetBarFont() const
{
    // WM_GETFONT gives null while the control uses the system font. The stock font returned then
    // needs no deleting.
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT CQVSkinStatusBar::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    return PaintFromSkin(m_hWnd, QV_SKIN_ITEM_STATUSBAR, wParam, handled, [this](HDC dc) { return PaintSkinned(dc); });
}

LRESULT CQVSkinStatusBar::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (!PaintSkinned(reinterpret_cast<HDC>(wParam)))
        handled = FALSE;
    return 0;
}

LRESULT CQVSkinStatusBar::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // With a skin picture nothing is erased, since PaintSkinned covers the whole client area and
    // erasing first would only flicker.
    if (!CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_STATUSBAR))
        handled = FALSE;
    return 1;
}

LRESULT CQVSkinStatusBar::OnSkinSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The control takes in its new size first, so the panes are laid out after it; a minimized bar
    // has no useful width to lay them out in.
    const LRESULT result = DefWindowProc(message, wParam, lParam);
    if (wParam != SIZE_MINIMIZED)
        UpdatePanesLayout();
    return result;
}
