// ReBarCtrl: a typed wrapper of the system rebar control.
#pragma once
#include "platform/Window.h"
#include <commctrl.h>

class ReBarCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return REBARCLASSNAMEW; }

    HWND Create(HWND hWndParent, UINT id = 0xE804,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
                              | RBS_VARHEIGHT | RBS_BANDBORDERS | RBS_AUTOSIZE | CCS_NODIVIDER)
    {
        return Window::Create(REBARCLASSNAMEW, hWndParent, nullptr, nullptr, style, 0, id);
    }

    UINT GetBandCount() const { return (UINT)SendMessage(RB_GETBANDCOUNT); }
    BOOL GetBandInfo(int index, REBARBANDINFOW* info) const
    {
        info->cbSize = sizeof(REBARBANDINFOW);
        return (BOOL)SendMessage(RB_GETBANDINFOW, index, (LPARAM)info);
    }
    BOOL SetBandInfo(int index, REBARBANDINFOW* info) const
    {
        info->cbSize = sizeof(REBARBANDINFOW);
        return (BOOL)SendMessage(RB_SETBANDINFOW, index, (LPARAM)info);
    }
    // index -1 appends.
    BOOL InsertBand(int index, REBARBANDINFOW* info) const
    {
        info->cbSize = sizeof(REBARBANDINFOW);
        return (BOOL)SendMessage(RB_INSERTBANDW, index, (LPARAM)info);
    }
    // Adds a band holding child, sized to the child's current window size.
    BOOL AddBand(HWND child, UINT bandId, LPCWSTR text = nullptr, BOOL newRow = FALSE,
                 BOOL fullWidth = FALSE) const;
    // Fits the band to its child as it is now (after the child grew or shrank): the child's width
    // as the band's ideal width, the band long enough to show all of it, the child's height as
    // the band's least height.
    BOOL FitBand(int index) const;
    BOOL DeleteBand(int index) const { return (BOOL)SendMessage(RB_DELETEBAND, index); }
    // -1 when no band has the id.
    int IdToIndex(UINT bandId) const { return (int)SendMessage(RB_IDTOINDEX, bandId); }
    UINT GetBarHeight() const { return (UINT)SendMessage(RB_GETBARHEIGHT); }
    UINT GetRowCount() const { return (UINT)SendMessage(RB_GETROWCOUNT); }
    BOOL GetRect(int index, RECT* rect) const { return (BOOL)SendMessage(RB_GETRECT, index, (LPARAM)rect); }
    void MaximizeBand(int index, BOOL ideal = FALSE) const { SendMessage(RB_MAXIMIZEBAND, index, ideal); }
    void MinimizeBand(int index) const { SendMessage(RB_MINIMIZEBAND, index); }
    BOOL ShowBand(int index, BOOL show) const { return (BOOL)SendMessage(RB_SHOWBAND, index, show); }
    BOOL MoveBand(int from, int to) const { return (BOOL)SendMessage(RB_MOVEBAND, from, to); }
    // Locks or unlocks every band: a locked band has no gripper.
    void LockBands(BOOL lock) const;
};
