// The default height of owner-drawn items.
#include "widgets/OwnerDrawMeasure.h"

UINT DefaultOwnerDrawHeight(const MEASUREITEMSTRUCT& item)
{
    if (item.CtlType == ODT_MENU)
        return static_cast<UINT>(::GetSystemMetrics(SM_CYMENU));
    HDC screen = ::GetDC(nullptr);
    // Zeroed first, so a failed metrics call gives height 0, not garbage.
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::ReleaseDC(nullptr, screen);
    // Ascent plus descent, without external leading or padding.
    return static_cast<UINT>(metrics.tmHeight);
}
