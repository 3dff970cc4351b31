// The tab strip's vocabulary shared with its owners: style bits, notification codes, hit-test
// flags and the records that go with the notifications.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstddef>
#include <cstdint>

// Style bits, in the low word of the strip's window style.
enum : DWORD {
    QV_TABS_SCROLL = 0x0001,         // one row, scrolled, with scroll buttons
    QV_TABS_BOTTOM = 0x0002,         // tabs along the bottom edge
    QV_TABS_MULTIROW = 0x0004,       // tabs wrap onto further rows (with QV_TABS_SCROLL)
    QV_TABS_CLOSEBUTTON = 0x0008,    // a button that closes the selected tab
    QV_TABS_FIXEDSIZE = 0x0020,      // every tab has the strip's fixed width and height
    QV_TABS_LISTBUTTON = 0x0080,     // a button for the list of tabs
    QV_TABS_DRAGREORDER = 0x0400,    // tabs may be dragged
    QV_TABS_MULTISELECT = 0x1000,    // Ctrl-click toggles a tab's highlight
    QV_TABS_TOOLTIPS = 0x4000,
    QV_TABS_ICONDRAG = 0x8000,       // the selected tab's icon can be dragged
};

// Notification codes (WM_NOTIFY), sent to the strip's parent unless said otherwise.
enum : int {
    QV_TABN_CLICK = -2,              // QV_NMTABITEM; left press on a tab, non-zero stops it
    QV_TABN_DBLCLK = -3,             // QV_NMTABITEM; -1 beside the tabs
    QV_TABN_RCLICK = -5,             // QV_NMTABITEM; answer 0 selects the tab
    QV_TABN_RDBLCLK = -6,            // QV_NMTABITEM
    QV_TABN_CUSTOMDRAW = -12,        // QV_NMTABCUSTOMDRAW
    QV_TABN_SELCHANGE = -551,        // QV_NMTABPAIR: old and new index
    QV_TABN_SELCHANGING = -552,      // QV_NMTABPAIR; answer 1 refuses
    QV_TABN_DELETEITEM = -562,       // QV_NMTABITEM; answer 1 refuses
    QV_TABN_MOVEITEM = -563,         // QV_NMTABPAIR: old and new index
    QV_TABN_CLOSE = -565,            // QV_NMTABITEM: the tab to close
    QV_TABN_LISTBUTTON = -566,       // QV_NMTABITEM, index 0: left click on the list button
    QV_TABN_LISTBUTTON_R = -567,     // the same, right click
    QV_TABN_BEGINDRAG = -571,        // QV_NMTABITEM with the start point; non-zero refuses
    QV_TABN_ENDDRAG = -572,          // QV_NMTABPAIR: index at the start, index at the drop
    QV_TABN_CANCELDRAG = -573,       // QV_NMTABPAIR: index at the start, -1
    QV_TABN_MCLICK = -574,           // QV_NMTABITEM; -1 beside the tabs
    QV_TABN_DRAGOUT = -576,          // QV_TAB_DRAG_OUT, to the strip's top-level window
    QV_TABN_WHEEL = -577,            // QV_NMTABWHEEL, sent to the strip
    QV_TABN_ICONDRAG = -578,         // QV_NMTABITEM, to the strip's top-level window
};

// Hit-test flags.
enum : UINT {
    QV_TABHT_NOWHERE = 1,
    QV_TABHT_ICON = 2,
    QV_TABHT_TAB = 4,
    QV_TABHT_CLOSEMARK = 8,
    QV_TABHT_CLOSEBUTTON = 16,
    QV_TABHT_SCROLLRIGHT = 32,
    QV_TABHT_SCROLLLEFT = 64,
    QV_TABHT_LISTBUTTON = 128,
};

// Display bits of an item, set by the owner.
enum : DWORD {
    QV_TAB_MARK_TINT = 0x1,  // a light background (same folder as the selected tab)
    QV_TAB_MARK_BOLD = 0x2,  // bold text (same name as the selected tab)
};

struct QV_NMTABITEM {
    NMHDR hdr;
    int32_t index;
    POINT point;  // client coordinates of the strip
};

struct QV_NMTABPAIR {
    NMHDR hdr;
    int32_t oldIndex;
    int32_t newIndex;
};
#ifdef _WIN64
// The frame reads the new index of a selection change as the eighth 32-bit word of the record.
static_assert(offsetof(QV_NMTABPAIR, newIndex) == 7 * sizeof(int32_t), "new index is the eighth int32");
#endif

struct QV_NMTABWHEEL {
    NMHDR hdr;
    int32_t direction;  // 0 the next tab, else the previous one
};

// A dragged tab was released outside its strip.
struct QV_TAB_DRAG_OUT {
    NMHDR hdr;
    int32_t index;   // the dragged tab
    RECT rect;       // where the document would go, screen coordinates
    HWND target;     // a main frame of this process under the drop point, or null
    int32_t move;    // 1 when Ctrl was not held at the drop
};

// Custom drawing: the owner may change the fonts, brush and colours in the first stage.
struct QV_NMTABCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    HFONT font;
    HFONT fontSelected;
    HBRUSH background;
    COLORREF inactiveText;
    COLORREF selectedTab;
    COLORREF text;
    COLORREF buttonFace;
    COLORREF buttonShadow;
    COLORREF buttonHighlight;
    COLORREF buttonText;
    COLORREF highlight;
    COLORREF hotLight;
    COLORREF highlightText;
};
