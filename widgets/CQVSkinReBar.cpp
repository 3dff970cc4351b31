// CQVSkinReBar: the rebar's background, separators, grippers and chevrons from the skin.
#include "widgets/CQVSkinReBar.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "platform/GdiDraw.h"
#include "widgets/CQVSkinManager.h"

namespace {

// A frame two colours deep: top and left lines in the first, bottom and right in the second.
void DrawRebar3dRect(HDC dc, int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight)
{
    // An empty or negative size draws nothing. Otherwise the right and bottom lines own the
    // corners they share with the others: at 10 by 2, the second colour fills the lower row and
    // the last pixel of the upper one.
    if (width <= 0 || height <= 0)
        return;
    FillSolidRect(dc, RECT{x, y, x + width - 1, y + 1}, topLeft);
    FillSolidRect(dc, RECT{x, y, x + 1, y + height - 1}, topLeft);
    FillSolidRect(dc, RECT{x + width - 1, y, x + width, y + height}, bottomRight);
    FillSolidRect(dc, RECT{x, y + height - 1, x + width, y + height}, bottomRight);
}

}  // namespace

void DrawBandGripper(HDC dc, const CQVSkinImage& gripper, int mode, const RECT& band, int headerWidth)
{
    if (headerWidth == 0 || gripper.IsNull())
        return;
    const int w = gripper.GetWidth();
    const int h = gripper.GetHeight();
    // The gripper column is 5 pixels wide, centred in the header: band.left 10 with a header of 9
    // gives x0 = 29 / 2 - 2 = 12, so pixels 12 to 16 around the centre 14.
    const int x0 = (2 * band.left + headerWidth) / 2 - 2;
    const int y0 = band.top + 3;
    const int y1 = band.bottom - 3;
    if (mode == QV_SKIN_DRAW_TILE) {
        // Whole tiles only, across and down. A picture 2 wide is laid at x0 and x0 + 2; a third
        // column would pass x0 + 5. A rest at the bottom shorter than h stays background.
        for (int x = x0; x + w <= x0 + 5; x += w) {
            for (int y = y0; y + h <= y1; y += h) {
                for (int py = 0; py < h; ++py) {
                    for (int px = 0; px < w; ++px) {
                        const uint32_t p = gripper.GetPixel(px, py);
                        // The pixel holds alpha in its top byte, then red, green and blue; RGB
                        // repacks them, since a COLORREF keeps red in its lowest byte.
                        if (p >> 24)
                            SetPixelV(dc, x + px, y + py, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
                    }
                }
            }
        }
        return;
    }
    // Height of the top and bottom slices, which are not stretched: h = 10 gives t = 3, with
    // source rows 0 to 3 on top, 7 to 10 at the bottom and 3 to 7 stretched between them.
    const int t = std::max(1, h / 3);
    gripper.Draw(dc, RECT{x0, y0, x0 + w, y0 + t}, RECT{0, 0, w, t});
    gripper.Draw(dc, RECT{x0, y1 - t, x0 + w, y1}, RECT{0, h - t, w, h});
    // With h = 2, t is 1 and nothing is left between the slices, so the one row starting at t is
    // stretched instead of an empty source.
    const int middle = h - t == t ? 1 : h - 2 * t;
    gripper.Draw(dc, RECT{x0, y0 + t, x0 + w, y1 - t}, RECT{0, t, w, t + middle});
}

bool CQVSkinReBar::PaintSkinned(HDC dc)
{
    // Taken before the check and held to the return, because the drawing methods called below use
    // the skin's pictures without locking themselves.
    CQVSkinLock lock;
    if (!CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_REBAR))
        return false;
    RECT client{};
    GetClientRect(&client);
    // The background fills the whole client area, so it has to come before the separators and
    // bands.
    DrawBackground(dc, client);
    DrawRowSeparators(dc, client);
    const int bands = static_cast<int>(SendMessage(RB_GETBANDCOUNT));
    for (int i = 0; i < bands; ++i)
        DrawBand(dc, i);
    return true;
}

void CQVSkinReBar::DrawBackground(HDC dc, const RECT& client)
{
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    DrawSkinImage(dc, skin->GetImage(QV_SKIN_PART_REBAR), skin->GetSkinType(QV_SKIN_ITEM_REBAR), client);
}

void CQVSkinReBar::DrawRowSeparators(HDC dc, const RECT& client)
{
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    if (!skin->GetFlag(QV_SKIN_ITEM_REBAR_HORZ_BORDER))
        return;
    const COLORREF topLeft = skin->GetColor(QV_SKIN_COLOR_REBAR_BORDER_TL);
    const COLORREF bottomRight = skin->GetColor(QV_SKIN_COLOR_REBAR_BORDER_BR);
    const int rows = static_cast<int>(SendMessage(RB_GETROWCOUNT));
    int y = 0;
    // Lines go between rows only, so the last row has none below it. Each line adds its own 2
    // pixels to y: rows of 24 and 26 put the lines at 24 and at 24 + 2 + 26 = 52.
    for (int i = 0; i + 1 < rows; ++i) {
        y += static_cast<int>(SendMessage(RB_GETROWHEIGHT, static_cast<WPARAM>(i)));
        DrawRebar3dRect(dc, client.left + 2, y, client.right - client.left - 4, 2, topLeft, bottomRight);
        y += 2;
    }
}

void CQVSkinReBar::DrawBand(HDC dc, int index)
{
    REBARBANDINFOW info{};
    // The rebar tells the structure's version by its size, so this must be set before the message
    // is sent.
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE | RBBIM_HEADERSIZE | RBBIM_STYLE;
    RECT band{};
    if (!SendMessage(RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) ||
        !SendMessage(RB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band)))
        return;
    // Hidden bands are still counted by RB_GETBANDCOUNT, so they are left out here.
    if (info.fStyle & RBBS_HIDDEN)
        return;
    // Zeroed first, so a control that does not answer this message leaves a left margin of 0 to
    // compare with.
    MARGINS margins{};
    SendMessage(RB_GETBANDMARGINS, 0, reinterpret_cast<LPARAM>(&margins));
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    // A band that does not begin its row gets a separator just left of it.
    if (skin->GetFlag(QV_SKIN_ITEM_REBAR_VERT_BORDER) && band.left != margins.cxLeftWidth)
        DrawRebar3dRect(dc, band.left - 2, band.top + 2, 2, band.bottom - band.top - 4,
                        skin->GetColor(QV_SKIN_COLOR_REBAR_BORDER_TL), skin->GetColor(QV_SKIN_COLOR_REBAR_BORDER_BR));
    DrawBandGripper(dc, skin->GetImage(QV_SKIN_PART_GRIPPER), skin->GetSkinType(QV_SKIN_ITEM_REBAR_GRIP), band,
                    static_cast<int>(info.cxHeader));
    // The chevron marks a band whose child is narrower than its ideal width: 180 against 240 draws
    // it, 240 against 240 does not. The child's rectangle is in screen coordinates, which does no
    // harm as only its width is used.
    const CQVSkinImage& chevron = skin->GetImage(QV_SKIN_PART_CHEVRON);
    RECT child{};
    if (info.hwndChild && ::GetWindowRect(info.hwndChild, &child) && !chevron.IsNull() &&
        child.right - child.left < static_cast<LONG>(info.cxIdeal))
        chevron.Draw(dc, band.right - 3 - chevron.GetWidth(), band.top + 3);
}

LRESULT CQVSkinReBar::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    return PaintFromSkin(m_hWnd, QV_SKIN_ITEM_REBAR, wParam, handled, [this](HDC dc) { return PaintSkinned(dc); });
}

LRESULT CQVSkinReBar::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Without a skin picture the message passes on, and the rebar prints itself.
    if (!PaintSkinned(reinterpret_cast<HDC>(wParam)))
        handled = FALSE;
    return 0;
}

LRESULT CQVSkinReBar::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    CQVSkinLock lock;
    if (!CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_REBAR)) {
        handled = FALSE;
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    // Only the background is drawn here; separators and bands come with PaintSkinned. The 1
    // returned tells Windows that the erasing is done.
    DrawBackground(reinterpret_cast<HDC>(wParam), client);
    return 1;
}
