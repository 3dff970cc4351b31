// CQVForm: the form's tool bar buttons drawn by the form, and the chevron menu of a rebar band.
#include "panes/CQVForm.h"
#include "base/ProgramMessages.h"
#include "platform/GdiDraw.h"
#include "widgets/CQVChevronMenu.h"

namespace {
// Compares the window class, since NM_CUSTOMDRAW reaches the form from list views and other
// controls too. A class name too long for the 32 characters is cut off, which cannot make it equal
// to the shorter tool bar class.
bool IsToolBarWindow(HWND window)
{
    wchar_t name[32] = L"";
    ::GetClassNameW(window, name, ARRAYSIZE(name));
    return _wcsicmp(name, TOOLBARCLASSNAMEW) == 0;
}

}  // namespace

LRESULT CQVForm::OnCustomDraw(int, NMHDR* header, BOOL& handled)
{
    // Only tool bars are drawn here; other controls that custom-draw are their form's own.
    if (!IsToolBarWindow(header->hwndFrom)) {
        // Left unhandled so that the handlers after this one in the message map still get the
        // notification.
        handled = FALSE;
        return 0;
    }
    auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
    // The control sends the per-button stage only if this first stage asks for it; without this
    // answer DrawToolBarButton would not be reached.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return 0;
    DrawToolBarButton(*draw);
    return CDRF_SKIPDEFAULT;
}

// Paints one button in layers: frame and fill, drop-down arrow, image, then text. The caller
// answers CDRF_SKIPDEFAULT, so whatever is not painted here stays missing; that includes the whole
// button when its information cannot be read.
void CQVForm::DrawToolBarButton(NMTBCUSTOMDRAW& draw)
{
    HDC dc = draw.nmcd.hdc;
    HWND toolBar = draw.nmcd.hdr.hwndFrom;
    const UINT id = static_cast<UINT>(draw.nmcd.dwItemSpec);
    const RECT& r = draw.nmcd.rc;
    const UINT itemState = draw.nmcd.uItemState;

    wchar_t text[260] = L"";
    TBBUTTONINFOW info{sizeof info};
    info.dwMask = TBIF_IMAGE | TBIF_TEXT | TBIF_STATE | TBIF_STYLE;
    info.pszText = text;
    info.cchText = ARRAYSIZE(text);
    if (::SendMessageW(toolBar, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info)) == -1)
        return;
    // TB_GETBUTTONTEXTW takes no buffer size, so the length is asked for first. Up to 259
    // characters fit with the terminator; a longer text is not fetched.
    if (!text[0]) {
        const LRESULT length = ::SendMessageW(toolBar, TB_GETBUTTONTEXTW, id, 0);
        if (length > 0 && length < static_cast<LRESULT>(ARRAYSIZE(text)))
            ::SendMessageW(toolBar, TB_GETBUTTONTEXTW, id, reinterpret_cast<LPARAM>(text));
    }
    const bool list = (::SendMessageW(toolBar, TB_GETSTYLE, 0, 0) & TBSTYLE_LIST) != 0;
    const bool enabled = (info.fsState & TBSTATE_ENABLED) != 0;
    const bool pressed = (itemState & CDIS_SELECTED) || (info.fsState & TBSTATE_PRESSED);
    const bool hot = (itemState & CDIS_HOT) != 0;
    const bool checked = (info.fsState & TBSTATE_CHECKED) != 0;
    const bool dropDown = (info.fsStyle & BTNS_DROPDOWN) != 0;
    const bool wholeDropDown = (info.fsStyle & BTNS_WHOLEDROPDOWN) != 0;

    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    GdiSelect selectedFont(dc, font, false);
    if (enabled && (pressed || hot || checked)) {
        // The flag serves one button: the first enabled hot, pressed or checked one drawn takes
        // this look and clears it, and the next gets the ordinary frame.
        if (m_menuOpen) {
            // The button whose menu is open.
            FillSolidRect(dc, r, RGB(252, 252, 249));
            RECT edge = r;
            ::DrawEdge(dc, &edge, EDGE_RAISED, BF_MONO | BF_FLAT | BF_TOPLEFT | BF_RIGHT);
            // The null brush makes Rectangle draw its outline alone, so the fill laid down above
            // stays visible.
            DrawFramed(dc, RGB(252, 252, 249), RGB(49, 106, 197), [&] {
                ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
                ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
            });
            m_menuOpen = false;
        } else {
            // Only CDIS_SELECTED gives the pressed colour; a button that is merely checked or hot
            // gets the pale one.
            const COLORREF fill = (itemState & CDIS_SELECTED) ? m_colors.pressedHighlight : m_colors.paleHighlight;
            DrawFramed(dc, fill, m_colors.highlight, [&] { ::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
            // A second frame round the last 14 pixels sets the arrow part of a split button apart.
            // A whole drop-down has no such part, only an arrow in its last 10 pixels.
            if (dropDown)
                DrawFramed(dc, fill, m_colors.highlight, [&] { ::Rectangle(dc, r.right - 14, r.top, r.right, r.bottom); });
        }
    }
    if (dropDown)
        DrawDropDownArrow(dc, RECT{r.right - 14, r.top, r.right, r.bottom});
    else if (wholeDropDown)
        DrawDropDownArrow(dc, RECT{r.right - 10, r.top, r.right, r.bottom});

    HIMAGELIST images = nullptr;
    if (hot)
        images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolBar, TB_GETHOTIMAGELIST, 0, 0));
    else if (!enabled)
        images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolBar, TB_GETDISABLEDIMAGELIST, 0, 0));
    // A tool bar without a hot or disabled list falls back to its normal images. That also works
    // for disabled buttons, because they are drawn as silhouettes.
    if (!images)
        images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolBar, TB_GETIMAGELIST, 0, 0));
    RECT textRect = r;
    bool drewImage = false;
    // A negative index means the button has no picture; the text then keeps the whole rectangle.
    if (images && info.iImage >= 0) {
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(images, &cx, &cy);
        const LRESULT size = ::SendMessageW(toolBar, TB_GETBUTTONSIZE, 0, 0);
        const int width = LOWORD(size), height = HIWORD(size);
        // x and y place disabled and resting images only; the other states use fixed offsets. For
        // a 16 pixel image in a button 24 wide and 22 high without text or list style, x is r.left
        // + 4 and y is r.top + 3 + 1.
        const int x = list ? r.left + 4 : r.left + (width - cx) / 2;
        const int y = text[0] ? r.top + 4 : r.top + (height - cy) / 2 + 1;
        const bool resting = !hot && !pressed;
        if (!enabled) {
            // Tested before the hot state, so a disabled button under the mouse does not light up.
            DrawSilhouette(dc, images, info.iImage, x, y, m_colors.disabledIcon);
        } else if (resting) {
            ::ImageList_Draw(images, info.iImage, dc, x, y, ILD_TRANSPARENT);
        } else if (checked) {
            ::ImageList_Draw(images, info.iImage, dc, r.left + 3, r.top + 4, ILD_TRANSPARENT);
        } else if (hot) {
            // The shadow goes first, 2 pixels right of and below the image, so the image looks
            // lifted.
            DrawSilhouette(dc, images, info.iImage, r.left + 4, r.top + 5, HotShadowColor());
            ::ImageList_Draw(images, info.iImage, dc, r.left + 2, r.top + 3, ILD_TRANSPARENT);
        } else {
            DrawSilhouette(dc, images, info.iImage, r.left + 3, r.top + 4, RestShadowColor());
            ::ImageList_Draw(images, info.iImage, dc, r.left + 3, r.top + 4, ILD_TRANSPARENT);
        }
        drewImage = true;
        // Text beside a 16 pixel image starts at r.left + 24, 4 pixels after the image's right
        // edge at r.left + 20.
        if (list)
            textRect.left = r.left + cx + 8;
        else if (text[0])
            textRect.top += (height - cy) / 2 + 6;
    }
    if (text[0]) {
        // Left alignment applies only when an image was really drawn beside the text; otherwise
        // the text is centred. DT_VCENTER needs DT_SINGLELINE to have any effect.
        const UINT format = DT_HIDEPREFIX | DT_SINGLELINE | DT_VCENTER | (drewImage && list ? DT_LEFT : DT_CENTER);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, !enabled ? m_colors.grayText : hot ? m_colors.hotButtonText : m_colors.buttonText);
        ::DrawTextW(dc, text, -1, &textRect, format);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
}

// ---- The chevron ----

LRESULT CQVForm::OnChevronPushed(int, NMHDR* header, BOOL& handled)
{
    // The lambda lets the chevron menu ask the derived form, through the virtual GetDropDownMenu,
    // for the menu of a whole drop-down button.
    const CQVChevronMenu menu(*reinterpret_cast<NMREBARCHEVRON*>(header), &CQVForm::LoadTipText,
                              [this](UINT id) { return GetDropDownMenu(id); });
    if (!menu.GetPopup()) {
        ::MessageBeep(0xFFFFFFFF);
        handled = FALSE;
        return 0;
    }
    RECT excluded = menu.GetChevronOnScreen();
    TPMPARAMS exclude{sizeof exclude, excluded};
    // TPM_VERTICAL with the excluded rectangle opens the menu below the chevron and, where space
    // is short, moves it without covering the chevron. Going through the form's TrackPopupMenu
    // gets the items drawn by OnDrawItem.
    TrackPopupMenu(menu.GetPopup(), TPM_VERTICAL, excluded.left, excluded.bottom, &exclude);
    menu.DropClosingClick();
    return 0;
}
