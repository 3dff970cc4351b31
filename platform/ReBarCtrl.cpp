// ReBarCtrl: adding a band for a child and locking the bands.
#include "platform/ReBarCtrl.h"

namespace {

// The room a band's child takes: its window's size, but a tool bar's width ends at its last button.
SIZE ChildExtent(HWND child)
{
    RECT rc{};
    ::GetWindowRect(child, &rc);
    SIZE extent{rc.right - rc.left, rc.bottom - rc.top};
    wchar_t cls[32] = {};
    ::GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, TOOLBARCLASSNAMEW) == 0) {
        const int n = static_cast<int>(::SendMessageW(child, TB_BUTTONCOUNT, 0, 0));
        RECT last{};
        if (n > 0 && ::SendMessageW(child, TB_GETITEMRECT, n - 1, reinterpret_cast<LPARAM>(&last)))
            extent.cx = last.right;
    }
    return extent;
}

}  // namespace

BOOL ReBarCtrl::AddBand(HWND child, UINT bandId, LPCWSTR text, BOOL newRow, BOOL fullWidth) const
{
    const SIZE extent = ChildExtent(child);
    REBARBANDINFOW band{};
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_ID | RBBIM_SIZE | RBBIM_IDEALSIZE;
    band.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS | (newRow ? RBBS_BREAK : 0)
        | (fullWidth ? 0 : RBBS_USECHEVRON);
    if (text) {
        band.fMask |= RBBIM_TEXT;
        band.lpText = const_cast<LPWSTR>(text);
    }
    band.hwndChild = child;
    band.wID = bandId;
    band.cxMinChild = 0;
    band.cyMinChild = extent.cy;
    band.cx = fullWidth ? 0 : extent.cx;
    band.cxIdeal = extent.cx;
    if (!InsertBand(-1, &band))
        return FALSE;
    if (!fullWidth)
        FitBand(static_cast<int>(GetBandCount()) - 1);
    return TRUE;
}

BOOL ReBarCtrl::FitBand(int index) const
{
    REBARBANDINFOW band{};
    band.fMask = RBBIM_CHILD;
    if (!GetBandInfo(index, &band) || !band.hwndChild)
        return FALSE;
    const SIZE extent = ChildExtent(band.hwndChild);
    // A band's length holds its gripper and edges besides its child: the child gets its whole
    // width, or a tool bar would lose its last buttons behind the chevron.
    RECT borders{};
    SendMessage(RB_GETBANDBORDERS, index, reinterpret_cast<LPARAM>(&borders));
    REBARBANDINFOW size{};
    size.fMask = RBBIM_SIZE | RBBIM_IDEALSIZE | RBBIM_CHILDSIZE;
    size.cx = extent.cx + borders.left + borders.right;
    size.cxIdeal = extent.cx;
    size.cyMinChild = extent.cy;
    return SetBandInfo(index, &size);
}

void ReBarCtrl::LockBands(BOOL lock) const
{
    UINT n = GetBandCount();
    for (UINT i = 0; i < n; ++i) {
        REBARBANDINFOW band{};
        band.fMask = RBBIM_STYLE;
        if (!GetBandInfo(i, &band))
            continue;
        if (lock)
            band.fStyle = (band.fStyle | RBBS_NOGRIPPER) & ~RBBS_GRIPPERALWAYS;
        else
            band.fStyle = (band.fStyle | RBBS_GRIPPERALWAYS) & ~RBBS_NOGRIPPER;
        SetBandInfo(i, &band);
    }
}
