// ReBarCtrl: adding a band for a child and locking the bands.
#include "platform/ReBarCtrl.h"

BOOL ReBarCtrl::AddBand(HWND child, UINT bandId, LPCWSTR text, BOOL newRow, BOOL fullWidth) const
{
    RECT rc{};
    ::GetWindowRect(child, &rc);
    // A tool bar's real width is its last button's right edge, not its window's.
    wchar_t cls[32] = {};
    ::GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, TOOLBARCLASSNAMEW) == 0) {
        int n = (int)::SendMessageW(child, TB_BUTTONCOUNT, 0, 0);
        RECT last{};
        if (n > 0 && ::SendMessageW(child, TB_GETITEMRECT, n - 1, (LPARAM)&last))
            rc.right = rc.left + last.right;
    }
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
    band.cyMinChild = rc.bottom - rc.top;
    band.cx = fullWidth ? 0 : rc.right - rc.left;
    band.cxIdeal = rc.right - rc.left;
    if (!InsertBand(-1, &band))
        return FALSE;
    if (!fullWidth) {
        // A band's length holds its gripper and edges besides its child: the child gets its
        // whole width, or a tool bar would lose its last buttons behind the chevron.
        const int index = static_cast<int>(GetBandCount()) - 1;
        RECT borders{};
        SendMessage(RB_GETBANDBORDERS, index, reinterpret_cast<LPARAM>(&borders));
        REBARBANDINFOW size{};
        size.fMask = RBBIM_SIZE;
        size.cx = rc.right - rc.left + borders.left + borders.right;
        SetBandInfo(index, &size);
    }
    return TRUE;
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
