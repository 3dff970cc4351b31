// CQVVScrollBar: the editor view's own vertical scroll bar. It takes the window's standard bar
// away, keeps a strip of the system bar width in the non-client area and paints and operates it
// itself: arrows with auto-repeat, a thumb that drags continuously, and three lanes of coloured
// marks in the track (where the highlight worker found hits) plus a line at the caret. Hovering
// the bar, or the strip of the same width to its left, reports the scroll position under the
// mouse to the view.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/MessageMap.h"

class WindowImplRoot;

// System sizes the bar is laid out with.
struct QV_VSCROLL_METRICS {
    int cxVScroll = 0;
    int cyVScroll = 0;
    int cyHScroll = 0;
    int cxEdge = 0;
    int cyEdge = 0;
    int cyVThumb = 0;  // the least thumb height
    static QV_VSCROLL_METRICS FromSystem();
};

// One mark of a lane: a scroll position and its colour.
struct QV_TRACK_MARK {
    int32_t position;
    COLORREF colour;
};

// A filled band of a lane: rows top..bottom (exclusive).
struct QV_TRACK_BAND {
    int top;
    int bottom;
    COLORREF colour;
    bool operator==(const QV_TRACK_BAND&) const = default;
};

// Threads. The bar lives on its view's UI thread; everything but the lanes is that thread's.
// The lanes are written by the highlight worker (SetLaneMarks) and read by the painting, both
// under m_laneLock. The mouse hook is per UI thread: each thread has at most one owning bar.
class CQVVScrollBar : public MessageMap {
public:
    // Parts of the bar.
    enum : int { QV_PART_NONE = 0, QV_PART_UP = 1, QV_PART_DOWN = 2, QV_PART_THUMB = 3, QV_PART_TRACK_ABOVE = 4,
                 QV_PART_TRACK_BELOW = 5 };
    static constexpr UINT_PTR kRepeatTimer = 5500;
    static constexpr int kLaneCount = 3;

    // Where the parts lie, in window coordinates (0, 0 at the window's top-left corner).
    struct Layout {
        RECT bar{};
        RECT up{};
        RECT down{};
        RECT track{};
        bool hasThumb = false;  // a track of more than 5 pixels
        int thumbTop = 0;
        int thumbBottom = 0;
        // Scroll units per track row for a thumb kept at its least height; 0 when the thumb is
        // in proportion and positions spread over the whole track.
        double unitsPerRow = 0;
        int TrackHeight() const { return track.bottom - track.top; }
    };

    // owner: the window the bar belongs to (its default processing computes the client area and
    // paints the rest of the frame); hasHScrollBar: whether the view shows a horizontal bar.
    CQVVScrollBar(WindowImplRoot& owner, std::function<bool()> hasHScrollBar);
    ~CQVVScrollBar() override;
    CQVVScrollBar(const CQVVScrollBar&) = delete;
    CQVVScrollBar& operator=(const CQVVScrollBar&) = delete;

    VM_BEGIN_MSG_MAP(CQVVScrollBar)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        VM_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        VM_MESSAGE_HANDLER(WM_NCMOUSEMOVE, OnNcMouseMove)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnNcLButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONUP, OnNcLButtonUp)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_NCMOUSELEAVE, OnNcMouseLeave)
    VM_END_MSG_MAP()

    // ---- Scroll information (both bars; the vertical one is kept here while owner-drawn) ----
    // SB_VERT with owner drawing: kept (normalised as the system does) and the frame redrawn;
    // else the system's.
    void SetScrollInfo(int bar, const SCROLLINFO& info, bool redraw);
    bool GetScrollInfo(int bar, SCROLLINFO* info) const;
    int GetScrollPos(int bar) const;
    void SetScrollPos(int bar, int position, bool redraw);
    // The drag position while owner-drawn, else the system's track position.
    int GetScrollTrackPos(int bar) const;

    // Owner drawing on or off; the frame is computed again.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Owner drawing on and a range that needs a bar.
    bool IsActive() const;

    // ---- Marks ----
    // Replaces a lane's marks (any thread) and redraws the frame.
    void SetLaneMarks(int lane, const std::vector<QV_TRACK_MARK>& marks);
    void ClearHighlightLane();
    std::vector<QV_TRACK_MARK> GetLaneMarks(int lane) const;
    // The caret's place in scroll units, drawn as a line across the track.
    void SetCurrentPosition(int32_t position);
    int32_t GetCurrentPosition() const { return m_currentPosition; }

    // ---- Geometry (pure, for the handlers and for tests) ----
    static Layout Measure(SIZE window, bool clientEdge, bool hScroll, const SCROLLINFO& info,
                          const QV_VSCROLL_METRICS& metrics);
    static int HitPart(const Layout& layout, POINT point, bool arrowsAndThumb);
    // The scroll position under a point, -1 outside the hover strip (two bar widths wide).
    static int HoverPosition(const Layout& layout, const SCROLLINFO& info, POINT point, bool captured, int barWidth);
    // The position a thumb drag gives for a pointer row, grab being the pointer's offset from the
    // thumb's top (negative).
    static int DragPosition(const Layout& layout, const SCROLLINFO& info, int y, int grab);
    // The pointer's offset to the thumb top: the thumb's own when the pointer is on it, else
    // half a thumb so that the thumb centres under the pointer.
    static int GrabOffset(const Layout& layout, int y);
    // The bands a lane is painted as in a track of that height.
    static std::vector<QV_TRACK_BAND> MergeMarks(const std::vector<QV_TRACK_MARK>& marks, int trackTop,
                                                 int trackHeight, int range);

    Layout GetLayout() const;
    int GetHotPart() const { return m_hotPart; }
    int GetPressedPart() const { return m_pressedPart; }
    bool IsDragging() const { return m_dragging; }
    int GetLastHover() const { return m_lastHover; }
    // Whether this bar owns its thread's mouse hook.
    bool OwnsHook() const;

    // Paints the bar into dc at its window place (the handler's work, also for pictures).
    void PaintBar(HDC dc);

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcMouseLeave(UINT, WPARAM, LPARAM, BOOL&);

    // Marks drawn into the track, then the caret line.
    virtual void DrawTrackMarks(HDC dc, const RECT& track, const SCROLLINFO& info);

private:
    HWND Window() const;
    // A screen point in window coordinates.
    POINT ToWindow(POINT screen) const;
    void RedrawFrame();
    // The hover position of the pointer now; posts it when it changed and hooks the thread's
    // mouse while it is on the strip.
    void TrackHover(POINT screen);
    // Hover end after a drag or the mouse leaving: a negative position unhooks and is posted.
    void ReportHoverAt(POINT screen);
    void Hook();
    void Unhook();
    void TrackThumb(POINT screen);
    void DragTo(int y, int grab);
    static LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
    static void DrawArrow(HDC dc, const RECT& button, bool up);
    // Takes WS_VSCROLL off the window; true when it was there.
    bool RemoveStandardBar();

    WindowImplRoot& m_owner;
    std::function<bool()> m_hasHScrollBar;
    int m_hotPart = 0;
    int m_pressedPart = 0;
    int m_repeatCount = 0;
    SCROLLINFO m_info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bool m_clientEdge = false;
    bool m_enabled = true;
    bool m_standardBarRemoved = false;
    int m_dragPosition = 0;
    bool m_dragging = false;
    bool m_closing = true;
    int32_t m_currentPosition = 0;
    mutable std::mutex m_laneLock;
    std::vector<QV_TRACK_MARK> m_lanes[kLaneCount];
    HHOOK m_hook = nullptr;
    int m_lastHover = -1;
};
