// CDotNetTabCtrl: the tab strip. It lays out and draws its tabs and buttons, tracks the mouse and
// the keyboard, shows tool tips, lets tabs be dragged to another place or out of the strip, and
// reports all of it to its parent as WM_NOTIFY notifications (TabStripTypes.h); the parent decides
// what a click means.
#pragma once
#include "platform/CGhostWindow.h"
#include "platform/CTabViewTabItem.h"
#include "platform/TabStripLayout.h"
#include "platform/TabStripTypes.h"
#include "platform/WindowImpl.h"
#include <memory>
#include <string>
#include <vector>

namespace tabstrip {
// The colour of texts on tabs that are not selected: the system's grey text, darker.
COLORREF InactiveTextColor(COLORREF grayText, int bitsPerPixel);
}  // namespace tabstrip

// Thread: the window and everything here belong to the UI thread that created it.
class CDotNetTabCtrlImpl : public WindowImplRoot {
public:
    CDotNetTabCtrlImpl();
    ~CDotNetTabCtrlImpl() override;

    int GetItemCount() const { return (int)m_items.size(); }
    // Null outside the list.
    CTabViewTabItem* GetItem(int index) const;
    int FindItem(HWND window) const;
    // Inserts before index (clamped to the list); the selection stays on its item. Returns the
    // new item's index.
    int InsertItem(int index, std::unique_ptr<CTabViewTabItem> item);
    // False when the index is outside or the parent refused the deletion.
    bool DeleteItem(int index);
    void DeleteAllItems();

    int GetCurSel() const { return m_sel; }
    // Asks the parent first; false when it refused or the index is outside (-1 means none).
    bool SetCurSel(int index);
    // Moves an item; the selection follows the selected item. False for indexes outside.
    bool MoveItem(int from, int to);
    void EnsureVisible(int index);
    // The tab under a client point, or -1; flags gets the QV_TABHT_ bits.
    int HitTest(POINT pt, UINT* flags = nullptr) const;
    RECT GetItemRect(int index) const;

    // Recomputes the tab and button places (only while redrawing is on) and the tool-tip places.
    void UpdateLayout();
    // Lays out again and repaints, after the owner changed items' texts, icons or marks.
    void Refresh();
    // Height of the tab area (rows x row height) for the current width, or for another width.
    int GetTabAreaHeight() const { return m_layout.AreaHeight(); }
    int CalcTabAreaHeight(int width) const;
    // Used with the fixed-size style; reset to 75 x 24 when the style is turned off.
    void SetFixedTabSize(SIZE size);
    SIZE GetFixedTabSize() const { return m_fixedSize; }

    const tabstrip::Layout& GetLayout() const { return m_layout; }
    int GetScrollPos() const { return m_layout.firstVisible; }
    bool IsDragging() const { return m_dragging; }
    HWND GetToolTip() const { return m_toolTip; }
    HCURSOR GetDragCursor(bool copy) const { return copy ? m_copyCursor : m_moveCursor; }

    VM_BEGIN_MSG_MAP(CDotNetTabCtrlImpl)
        VM_MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnRelayToToolTip)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SETREDRAW, OnSetRedraw)
        VM_MESSAGE_HANDLER(WM_STYLECHANGED, OnStyleChanged)
        VM_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        VM_MESSAGE_HANDLER(WM_SYSCOLORCHANGE, OnSettingChange)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_RBUTTONDBLCLK, OnRButtonDblClk)
        VM_MESSAGE_HANDLER(WM_MBUTTONUP, OnMButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        VM_MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    VM_END_MSG_MAP()

protected:
    // Parts of the strip the mouse can be over or press.
    enum Part { kNoPart, kCloseButton, kScrollRight, kScrollLeft, kTab, kListButton, kCloseMark };
    // Timer ids of the scroll buttons; they also re-run a drag step while the strip scrolls.
    enum : UINT_PTR { kTimerScrollLeft = 16, kTimerScrollRight = 32 };

    LRESULT OnRelayToToolTip(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSetRedraw(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnStyleChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);

    DWORD TabStyle() const { return GetStyle() & 0xFFFF; }
    tabstrip::LayoutInput MakeLayoutInput(int width) const;
    int MeasureTab(const CTabViewTabItem& item) const;
    tabstrip::HitResult HitAt(POINT pt) const;
    Part PartOf(const tabstrip::HitResult& hit) const;
    RECT PartRect(Part part, int tab) const;
    void InvalidatePart(Part part, int tab);
    bool CanScroll(bool right) const;
    void ScrollStep(bool right);
    bool SelectedIconDraggable(const tabstrip::HitResult& hit) const;
    static POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

    // Notifications to the parent (or, for the drag-out and icon notices, the top-level window).
    LRESULT NotifyItem(int code, int index, POINT pt, bool toTopLevel = false);
    LRESULT NotifyPair(int code, int oldIndex, int newIndex);

    // Settings, fonts and tool tips.
    void ReadSettings();
    void FreeFonts();
    void CreateToolTip();
    void UpdateButtonTools();
    void UpdateTabTools();

    // Drawing (CDotNetTabCtrlDraw.cpp).
    void DrawStrip(HDC dc, const RECT& client);
    void DrawTab(HDC dc, int index, const QV_NMTABCUSTOMDRAW& cd);
    void DrawSelectedTabBackground(HDC dc, const RECT& tab, const QV_NMTABCUSTOMDRAW& cd) const;
    void DrawCloseMark(HDC dc, const RECT& tab, int index, const QV_NMTABCUSTOMDRAW& cd) const;
    void DrawButtons(HDC dc, const QV_NMTABCUSTOMDRAW& cd) const;

    // Dragging (CDotNetTabCtrlDrag.cpp).
    void BeginDrag();
    void DragStep(POINT pt);
    void DragStepAtCursor();
    void Drop(POINT pt);
    void CancelDrag(bool byEscape);
    void EndDrag(bool repaint);
    void LoadDragCursors();
    void FreeDragCursors();

    std::vector<std::unique_ptr<CTabViewTabItem>> m_items;
    int m_sel = -1;
    int m_hotTab = -1;
    int m_firstVisible = 0;
    tabstrip::Layout m_layout;
    SIZE m_fixedSize = tabstrip::kDefaultTabSize;
    DWORD m_lastStyle = 0;

    bool m_redraw = true;
    bool m_tracking = false;     // mouse-leave tracking runs
    bool m_overCloseMark = false;
    Part m_hotPart = kNoPart;    // the button or tab part under the mouse, drawn hot
    Part m_pressedPart = kNoPart;
    int m_pressedTab = -1;       // the tab whose close mark is pressed

    // Drag: start and current index of the dragged tab (-1 when none), where the left button went
    // down, and whether the drag runs.
    bool m_dragging = false;
    int m_dragStart = -1;
    int m_dragCurrent = -1;
    POINT m_dragPoint{};
    HCURSOR m_moveCursor = nullptr;
    HCURSOR m_copyCursor = nullptr;
    bool m_ownDragCursors = false;  // drawn by us rather than taken from the system library
    CGhostWindow m_ghost;

    HCURSOR m_handCursor = nullptr;
    HWND m_toolTip = nullptr;
    std::vector<RECT> m_tabTools;  // tab tools the tool tip holds, ids 1 .. size, with their rectangles
    HFONT m_font = nullptr;
    HFONT m_boldFont = nullptr;
    unsigned m_fontGeneration = 1;  // counts font changes: a tab measured with older fonts is measured again
    COLORREF m_inactiveText = 0;

private:
    std::vector<std::unique_ptr<CTabViewTabItem>>::iterator At(int index) { return m_items.begin() + index; }
};

// The document tab strip along the MDI client.
class CDotNetTabCtrl : public WindowImpl<CDotNetTabCtrl, CDotNetTabCtrlImpl> {
public:
    static WindowClassSpec GetWindowClassSpec()
    {
        WindowClassSpec spec;
        spec.name = L"WTL_DotNetTabCtrl";
        spec.style = CS_DBLCLKS;
        spec.background = 0;
        return spec;
    }
};
