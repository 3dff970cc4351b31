// Records and message numbers of the docking layer: where a docked window sits, the notice the
// layer sends to a window it moves, and the requests windows send to the layer.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// Sides of a docking frame. Bit 0 set: a window docked there is sized by its width (left and
// right); clear: by its height (bottom and top).
enum : int {
    kDockBottom = 0,
    kDockRight = 1,
    kDockTop = 2,
    kDockLeft = 3,
    kDockNoSide = 64,  // "create, but do not dock"
};
constexpr int kDockSideMask = 3;
constexpr int kDockPinnedBit = 0x20;  // in a side value: pinned to that side's auto-hide bar

inline bool IsWidthSizedSide(int side) { return (side & 1) != 0; }

// The client point of a mouse message, signed: left of or above the window is negative.
inline POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

// Where a docked window or tab box sits, or where a floating one floats. Stored byte for byte in
// the settings as hexadecimal pairs, so the layout is fixed (checked below).
struct QV_DOCK_POSITION {
    // Handles take eight bytes in 32-bit builds too, so that the record keeps its one layout.
    union {
        HWND hWnd;     // the window the record is about (written as 0)
        uint64_t hWndSlot;
    };
    union {
        HWND hBar;     // its container (written as 0)
        uint64_t hBarSlot;
    };
    int32_t nRequest;  // request code of a docking message (written as 0)
    int32_t nPadding;
    int32_t nSide;     // side number in bits 0-1, kDockPinnedBit
    int32_t nRow;      // row on the side, 0 at the frame's edge
    float fPosition;   // start along the side as a fraction of the side's length
    int32_t nWidth;    // pixels
    int32_t nHeight;
    int32_t nIndex;    // place within the row
    RECT rcFloat;      // floating rectangle, screen coordinates
    int32_t bDocked;   // docked to a side (or pinned); zero: floating
    int32_t bShown;    // zero: placed hidden at the floating rectangle
};
static_assert(sizeof(QV_DOCK_POSITION) == 72, "stored record");
static_assert(offsetof(QV_DOCK_POSITION, nSide) == 24 && offsetof(QV_DOCK_POSITION, nIndex) == 44
                  && offsetof(QV_DOCK_POSITION, rcFloat) == 48 && offsetof(QV_DOCK_POSITION, bShown) == 68,
              "stored record");
// The part of a record that says where a window is docked (everything before rcFloat).
constexpr int kDockPlaceBytes = 48;

// Messages of the layer. Their numbers are fixed: the program's own messages to the same windows
// are numbered around them.
enum : UINT {
    // To a docking window after its container changed. wParam 0: floating now. Otherwise docked:
    // LOWORD(wParam) 1, HIWORD(wParam) 1 when its caption runs horizontally; lParam the container.
    WM_DOCK_NOTICE = WM_USER,
    // A request with a QV_DOCK_POSITION in lParam (hWnd the docking window, hBar its container,
    // nRequest the code below); honoured only from a sender of this process.
    WM_DOCK_MESSAGE = WM_USER + 1,
    // Posted to the window shown by a caption whose menu button was clicked: wParam the screen
    // point of the button's lower-left corner (x low, y high 16 bits), lParam the docking window.
    WM_DOCK_CAPTION_MENU = WM_USER + 4,
    // Sent to the window shown by a caption: non-zero shows the menu button.
    WM_DOCK_WANTS_MENU = WM_USER + 5,
    // To a tab docking box, by wParam: 0 fills the std::vector<HWND> in lParam with its tabs in
    // order; 1 fills the QV_DOCK_POSITION in lParam with the box's place; 2 answers the active tab's
    // index; 3 makes tab lParam the active one. Pointers are honoured only from this process.
    WM_QV_TABBOX_QUERY = WM_USER + 10,
    // To the frame when the auto-hide window has collapsed.
    WM_DOCK_COLLAPSED = WM_USER + 11,
};

// Request codes of WM_DOCK_MESSAGE.
enum : int32_t {
    kDockRequestDock = 2,        // to the frame: dock hWnd at the record's place
    kDockQueryIsTabBox = 9,      // to a container: non-zero from a tab docking box
    kDockRequestShow = 10,       // to a tab box: show hWnd's tab and bring it forward
    kDockRequestHide = 11,       // to the frame before a docked window hides; non-zero: taken
    kDockRequestHideTab = 14,    // to a tab box: hide hWnd's tab
};

// Queries of WM_QV_TABBOX_QUERY.
enum : WPARAM {
    kTabBoxGetTabs = 0,
    kTabBoxGetPosition = 1,
    kTabBoxGetActive = 2,
    kTabBoxSetActive = 3,
};

// The window class of every tab docking box; the program tells boxes apart by it.
#define QV_TAB_DOCKING_BOX_CLASS L"CTabDockingBox"

namespace dock {
// SendMessageW with a record pointer in lParam that the receiver may trust: the record is
// registered as this process's while the message is handled.
LRESULT SendRecord(HWND window, UINT message, WPARAM wParam, const void* record);
// True while the record is being sent through SendRecord (or another guarded send).
bool IsOwnRecord(const void* record);
// A zeroed record with the window, container and request filled in.
QV_DOCK_POSITION MakeRequest(HWND window, HWND container, int32_t request);
}  // namespace dock
