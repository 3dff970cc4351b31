// DockingFrame: the docking side of a frame window. It keeps the rows of docked tab boxes on the
// four sides, the four auto-hide bars with their pinned windows and the auto-hide window they
// slide out in, lays them out around the client area, lets the user drag the 5-pixel splitters,
// paints the bars, and carries out every move of a docking window between floating, docked and
// pinned, telling the window with WM_DOCK_NOTICE each time its container changes.
//
// The frame owns one as a member, chains its message map to it, calls UpdateLayout from its own
// layout with the area its bars leave, and answers DockingSite so that windows find it.
#pragma once
#include "platform/AutoHideBars.h"
#include "platform/AutoHideWindow.h"
#include "platform/DockDragTracker.h"
#include "platform/DockRows.h"
#include "platform/DockTypes.h"
#include "platform/MessageMap.h"
#include <vector>

class BoxedDockingWindow;
class DockingFrame;
class TabDockingBox;

// Implemented by a frame window object that has a DockingFrame.
class DockingSite {
public:
    virtual ~DockingSite() = default;
    virtual DockingFrame& GetDockingFrame() = 0;
};

// Thread: everything here belongs to the frame's UI thread; no lock.
class DockingFrame : public MessageMap {
public:
    DockingFrame();
    ~DockingFrame() override;
    DockingFrame(const DockingFrame&) = delete;
    DockingFrame& operator=(const DockingFrame&) = delete;

    // The docking frame of a frame window (a window bound to an object that is a DockingSite).
    static DockingFrame* FromWindow(HWND frame);

    // Binds to the frame window once it exists, and creates the auto-hide window.
    void Attach(HWND frame);
    HWND GetFrameWindow() const { return m_hWndFrame; }
    // The window that takes what the docked rows leave (the MDI client).
    void SetClientWindow(HWND client) { m_hWndClient = client; }
    // Lays out bars, rows and client window in area (frame client coordinates); returns the
    // client window's rectangle. Relayout repeats it with the last area.
    RECT UpdateLayout(const RECT& area);
    void Relayout();
    const dock::DockLayoutResult& GetLayout() const { return m_layout; }
    RECT GetBarRect(int side) const { return m_bars[side & kDockSideMask]; }
    // The area inside the bars (rows and client), where the auto-hide window slides out.
    RECT GetInnerArea() const { return m_inner; }
    const dock::DockRows& GetRows() const { return m_rows; }
    dock::AutoHideBars& GetBars() { return m_barsModel; }
    AutoHideWindow* GetAutoHideWindow() { return m_autoHide.m_hWnd ? &m_autoHide : nullptr; }
    HWND GetAutoHideWindowHandle() const;

    // Moves of a docking window. Each leaves the window where it was when it fails.
    bool Dock(BoxedDockingWindow* window, int side, int thickness, int length);
    bool DockAt(BoxedDockingWindow* window, const dock::DockPlace& place);
    bool DockNewRow(BoxedDockingWindow* window, int side, bool outermost, int thickness, int length);
    // Joins the box that holds target (a tab box, or a window that is a tab of one).
    bool AddAsTab(BoxedDockingWindow* window, HWND target, int position);
    bool Float(BoxedDockingWindow* window, const RECT& rect, bool show);
    bool Hide(BoxedDockingWindow* window);
    bool Show(BoxedDockingWindow* window);
    // Pins the window, with the other tabs of its box, to the bar of its side; a floating window
    // goes by its last docked place. A pinned window is only collapsed (or slid out).
    bool Pin(BoxedDockingWindow* window, bool slideOut);
    // Docks a pinned window and the others of its bunch again, as one box at its last place.
    bool Unpin(BoxedDockingWindow* window);
    // Pins the window beside a pinned target, in the target's bunch.
    bool PinBeside(BoxedDockingWindow* window, HWND target);
    // The side whose auto-hide bar holds the window (searched in the order 2, 0, 3, 1), or -1.
    int FindPinnedSide(HWND window) const;
    // Slides a pinned window out (with the focus when asked); collapses any other first.
    bool SlideOut(BoxedDockingWindow* window, bool focus);
    void Collapse();
    BoxedDockingWindow* GetSlidOut() const;
    // Shows the window where it is and makes it its box's visible tab; false for a pinned one.
    bool BringForward(BoxedDockingWindow* window);

    bool GetDockPosition(const BoxedDockingWindow* window, QV_DOCK_POSITION* position) const;
    void SetDockingPosition(BoxedDockingWindow* window, const QV_DOCK_POSITION& position);

    // Tab boxes. A new empty box floats hidden at rect.
    TabDockingBox* CreateFloatingBox(const RECT& rect);
    bool GetBoxPosition(TabDockingBox* box, QV_DOCK_POSITION* position) const;
    void SetBoxPosition(TabDockingBox* box, const QV_DOCK_POSITION& position);
    bool PinBox(TabDockingBox* box, bool slideOut, int side);
    // Docks a floating box at a place, or a docked one back out as a floating window.
    bool DockBoxAt(TabDockingBox* box, const dock::DockPlace& place);
    bool FloatBox(TabDockingBox* box, const RECT& rect, bool show);

    // From the windows: their state changed in a way the layout or the bars show.
    void OnWindowCreated(BoxedDockingWindow* window);
    void OnWindowDestroyed(BoxedDockingWindow* window);
    void OnBoxDestroyed(TabDockingBox* box);
    void OnBoxTabsChanged(TabDockingBox* box);
    void OnWindowTextChanged(BoxedDockingWindow* window);
    // The auto-hide window's inner edge was dragged to a new width.
    void OnAutoHideWidthChanged(BoxedDockingWindow* window, int width);
    // Sends WM_DOCK_NOTICE to the window for where it is now.
    void NotifyContainer(BoxedDockingWindow* window);
    // Where the auto-hide window of a pinned window goes.
    RECT FlyOutRect(BoxedDockingWindow* window) const;
    // The label of a pinned window in frame client coordinates (empty when it has none).
    RECT GetLabelRect(HWND window) const;

    // Moving boxes and floating windows with the mouse; the drop targets in screen coordinates.
    DockDragTracker& GetTracker() { return m_tracker; }
    dock::DropGeometry GetDropGeometry() const;
    // The parts of a record that say where a window is docked, and back.
    static dock::DockPlace PlaceOf(const QV_DOCK_POSITION& position);
    static void FillPlace(const dock::DockPlace& place, QV_DOCK_POSITION* position);

    // Close marks of the labels: the bar (0-3) whose mark was pressed, or -1.
    int GetArmedBar() const { return m_armedBar; }

    VM_BEGIN_MSG_MAP(DockingFrame)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnMButtonDown)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_DOCK_MESSAGE, OnDockMessage)
        VM_MESSAGE_HANDLER(WM_DOCK_COLLAPSED, OnCollapsed)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnFrameDestroy)
    VM_END_MSG_MAP()

private:
    LRESULT OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnDockMessage(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnCollapsed(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFrameDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    // Hides or shows the window where it is: its tab, its label or its floating window.
    bool SetShownInPlace(BoxedDockingWindow* window, bool shown);
    // Takes the window out of its box or bar and leaves it a hidden floating window.
    void Release(BoxedDockingWindow* window);
    TabDockingBox* NewDockedBox();
    void PutIntoBox(BoxedDockingWindow* window, TabDockingBox* box, int position);
    void DestroyBoxIfEmpty(TabDockingBox* box);
    void MakeFloatingWindow(BoxedDockingWindow* window);
    void MakeChildOf(HWND child, HWND parent);
    void RememberPlace(BoxedDockingWindow* window);
    void UpdateLabelTexts();
    void PaintBars(HDC dc);
    void PaintLabel(HDC dc, const dock::LabelRect& label);
    const dock::DockSplitter* SplitterAt(POINT pt) const;
    // Labels and their close marks (mouse).
    bool HoverLabels(POINT pt);
    void ClearLabelBits();

    HWND m_hWndFrame = nullptr;
    HWND m_hWndClient = nullptr;
    AutoHideWindow m_autoHide{this};
    bool m_destroying = false;
    RECT m_area{};
    RECT m_inner{};
    RECT m_bars[4]{};
    dock::DockRows m_rows;
    dock::DockLayoutResult m_layout;
    dock::AutoHideBars m_barsModel;
    std::vector<dock::LabelRect> m_labels;
    std::vector<BoxedDockingWindow*> m_windows;
    std::vector<TabDockingBox*> m_boxes;

    // Splitter drag: the splitter, where it started, and the layout it started from.
    bool m_dragging = false;
    dock::DockSplitter m_dragSplitter;
    dock::DockLayoutResult m_dragLayout;
    POINT m_dragStart{};
    // The label whose close mark was pressed, and its bar; -1 and null when none is.
    int m_armedBar = -1;
    HWND m_armedHost = nullptr;
    bool m_trackingLeave = false;
    DockDragTracker m_tracker;
};
