// CQVSplitterWnd: the client window of a child frame. It shows the child's document in up to
// two by two editor views (panes) over the child's one document area, paints the frame and the
// bars between them, lets the user split, move and unsplit by dragging or by commands, zooms the
// text, keeps neighbouring panes scrolling in step when asked, and swaps the panes' render back
// ends.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <memory>

#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

class CQVDocument;
class CQVDocumentArea;
class CQVEditorDocView;
class CQVText;
enum class QV_HTML_FAILURE;
class IQVViewFrame;
struct QV_DW_PREVIEW_SETTINGS;

// A one-pixel checkerboard pattern brush (rows 0x55, 0xAA, ...) for inverted drag feedback;
// null when the bitmap cannot be made. The caller deletes the brush.
HBRUSH CreateHalftoneBrush();

// Threads: the UI thread of its child frame only; the views it holds belong to that thread too.
class CQVSplitterWnd : public WindowImpl<CQVSplitterWnd> {
public:
    // Pane slots: 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right. Slot 0 always holds a
    // view once the window exists; the others come in the arrangements one, stacked (0, 1), side
    // by side (0, 2) and four.
    static constexpr int kSlots = 4;
    // Scroll-sync flag bits.
    enum : uint32_t { QV_SYNC_HORIZONTAL = 0x1, QV_SYNC_VERTICAL = 0x2 };
    // Hit codes: the frame edges (where that direction is not split yet), the bars, their
    // crossing; -1 elsewhere.
    enum : int {
        QV_HIT_NONE = -1,
        QV_HIT_TOP = 0,
        QV_HIT_BOTTOM = 1,
        QV_HIT_LEFT = 2,
        QV_HIT_RIGHT = 3,
        QV_HIT_ROWS = 4,
        QV_HIT_COLUMNS = 5,
        QV_HIT_CROSS = 6,
    };
    // The commands the splitter answers.
    enum : WORD {
        QV_ID_ZOOM_IN = 33046,
        QV_ID_ZOOM_OUT = 33047,
        QV_ID_ZOOM_RESET = 33049,
        QV_ID_SPLIT_ROWS = 33186,
        QV_ID_SPLIT_COLUMNS = 33187,
        QV_ID_SYNC_HORIZONTAL = 33400,
        QV_ID_SYNC_VERTICAL = 33401,
        QV_ID_WEB_PREVIEW = 33309,
        QV_ID_WEB_REFRESH = 33310,
        QV_ID_WEB_BACK = 33311,
        QV_ID_WEB_FORWARD = 33312,
        QV_ID_WEB_TOP = 33313,
        QV_ID_WEB_BOTTOM = 33314,
        QV_ID_WEB_LEFT = 33315,
        QV_ID_WEB_RIGHT = 33316,
    };
    // Where the web preview goes: in the current pane, or in the pane at a side.
    enum : int { QV_WEB_HERE = 0, QV_WEB_TOP = 1, QV_WEB_BOTTOM = 2, QV_WEB_LEFT = 3, QV_WEB_RIGHT = 4 };
    static constexpr int kFrameWidth = 3;
    static constexpr int kEdgeKeep = 10;  // bars stay this far inside the edges
    static constexpr int kZoomStep = 10, kZoomMin = 10, kZoomMax = 400;

    VM_DECLARE_WND_CLASS_EX(L"VemoSplitter", CS_DBLCLKS, 0)

    CQVSplitterWnd();
    ~CQVSplitterWnd() override;

    VM_BEGIN_MSG_MAP(CQVSplitterWnd)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDoubleClick)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_QV_AREA_RELAYOUT, OnAreaRelayout)
        VM_MESSAGE_HANDLER(WM_QV_SPLIT_UPDATE, OnSplitUpdate)
        VM_MESSAGE_HANDLER(WM_QV_SPLITTER_SCROLL, OnSplitterScroll)
        VM_COMMAND_ID_HANDLER(QV_ID_ZOOM_IN, OnZoom)
        VM_COMMAND_ID_HANDLER(QV_ID_ZOOM_OUT, OnZoom)
        VM_COMMAND_ID_HANDLER(QV_ID_ZOOM_RESET, OnZoom)
        VM_COMMAND_ID_HANDLER(QV_ID_SPLIT_ROWS, OnSplitCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_SPLIT_COLUMNS, OnSplitCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_SYNC_HORIZONTAL, OnSyncCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_SYNC_VERTICAL, OnSyncCommand)
        VM_COMMAND_RANGE_HANDLER(QV_ID_WEB_PREVIEW, QV_ID_WEB_RIGHT, OnWebCommand)
    VM_END_MSG_MAP()

    // ---- Binding (before the window is made) ----
    // The document and the frame the views report to (not owned).
    void SetDocument(CQVDocument* document) { m_pDocument = document; }
    CQVDocument* GetDocument() const { return m_pDocument; }
    void SetFrame(IQVViewFrame* frame) { m_pFrame = frame; }

    // ---- Panes ----
    // Makes the first pane's view over the area (not owned) and makes it the frame's current
    // view; null when its window could not be made.
    CQVEditorDocView* CreateFirstPane(CQVDocumentArea* area);
    // The view of a slot; null for an empty slot.
    CQVEditorDocView* GetPane(int slot) const;
    int GetPaneCount() const;
    bool HasBottomRow() const { return m_panes[1] != nullptr; }
    bool HasRightColumn() const { return m_panes[2] != nullptr; }
    // The bar positions (client coordinates): Y of the horizontal bar, X of the vertical one.
    // They stay while their row or column is absent, for the next drag to use.
    int GetSplitY() const { return m_splitY; }
    int GetSplitX() const { return m_splitX; }
    // Destroys every pane window and its render object (the child is closing).
    void DestroyPanes();

    // ---- Layout ----
    // Places the pane windows, then fits the wrap width to them.
    void UpdateLayout();
    // The wrap column for the area's wrap mode and the panes' widths; a change recounts rows.
    void UpdateWrapWidth();
    // Every pane whose document is not being loaded lays its rows out again.
    void RelayoutPanes();
    // Gutter, ruler, scroll bars, caret and text origin of every pane after the options changed.
    void RefreshPanes();
    // A new render back end for every pane: with settings, as they preview it (the splitter
    // keeps its own copy while the panes draw with it); without, by the format again.
    void ResetRenderers(const QV_DW_PREVIEW_SETTINGS* settings);

    // ---- Splitting ----
    // Split or unsplit the rows (columns); a new split starts at the centre.
    void ToggleRows();
    void ToggleColumns();
    // The zoom of the area, in steps of 10 between 10 and 400 percent.
    void Zoom(WORD command);
    uint32_t GetScrollSyncFlags() const { return m_syncFlags; }

    // ---- Dragging ----
    int HitTest(POINT client) const;
    // Applies the drag of one kind that ended at the point, as a mouse drag does.
    void ApplyDrag(int kind, POINT point);

    // ---- Text dragged over the child frame (screen points) ----
    // Each goes to the pane under the point; 1 when one took it, else 0. Files dropped on a
    // pane never reach it: the frame opens them wherever they land.
    int DragOverPane(POINT screen, DWORD keyState, DWORD* effect);
    // The drag left the split window (or went on to a place that takes no text): the pane that
    // showed where the text would land shows its own caret again.
    void DragLeavePane();
    int DropTextOnPane(POINT screen, const CQVText& text, DWORD keyState, DWORD* effect);

    // ---- Command states ----
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    void OnUpdateWebPreview(CCmdUI* ui);
    void OnUpdateWebPreviewPosition(UINT id, CCmdUI* ui);

    // ---- Web preview ----
    // On when no pane shows one (splitting toward the document format's side first), else off.
    void ToggleWebPreview();
    // The preview goes to a side, the panes rearranged for it (QV_WEB_TOP .. QV_WEB_RIGHT).
    void MoveWebPreview(int position);
    // The first pane (slots in order) that shows a preview; null when none does.
    CQVEditorDocView* GetPreviewPane() const;

    // ---- Geometry, pure ----
    // The hit code of a point for a client rectangle, the arrangement and the bar positions.
    static int GetHitCode(const RECT& client, bool bottomRow, bool rightColumn, int splitX, int splitY, POINT point);
    // The rectangle (x, y, width, height) of a slot for the arrangement; false for a slot the
    // arrangement lacks.
    static bool GetPaneRect(int slot, const RECT& client, bool bottomRow, bool rightColumn, int splitX, int splitY,
                            RECT* paneRect);
    // A bar position after the window's extent changes from clientExtent to newExtent: scaled,
    // then kept at least 10 from the start and no further than the old extent less 10.
    static int ScaleSplit(int position, int clientExtent, int newExtent);

protected:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDoubleClick(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnAreaRelayout(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSplitUpdate(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSplitterScroll(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnZoom(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSplitCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSyncCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnWebCommand(WORD, WORD id, HWND, BOOL&);
    // The side the preview goes to: the last position command's, else the document format's.
    int GetWebPosition() const;
    // Shows the preview in the pane for the position; false when it could not be shown.
    // The user is told why only once the window is drawn again (TellUntoldFailure).
    struct UntoldFailure {
        bool any = false;
        QV_HTML_FAILURE failure{};
        DWORD error = ERROR_SUCCESS;
    };
    bool ShowWebPreviewAt(int position, UntoldFailure* untold);
    void TellUntoldFailure(const UntoldFailure& untold);
    void RemoveWebPreviews();

    // A new view in the slot, bound like the first; a split pane starts where its neighbour
    // (above or to the left) is.
    CQVEditorDocView* CreatePane(int slot, CQVEditorDocView* neighbour);
    void CreateBottomRow();
    void CreateRightColumn();
    // Removes the views of the bottom row (right column); the frame's current view moves to the
    // survivor above (to the left) when it went.
    void RemoveBottomRow();
    void RemoveRightColumn();
    // Removes the views of the two slots; the current view, when it is one of them, moves to
    // the neighbour given for its slot.
    void RemovePanes(const int (&gone)[2], const int (&neighbours)[2]);
    void ExchangeRows();
    void ExchangeColumns();
    // Wrap width, layout, relayout of the panes and a repaint of the frame and bars.
    void RefreshSplit();
    void PaintFrame(HDC dc);
    void DrawDragFeedback(int kind, POINT point);
    void SetCursorId(int id);
    bool IsDocumentLoading() const;
    int FindSlot(HWND pane) const;
    CQVEditorDocView* GetCurrentView() const;

    CQVDocument* m_pDocument = nullptr;
    IQVViewFrame* m_pFrame = nullptr;
    CQVDocumentArea* m_pArea = nullptr;
    std::unique_ptr<CQVEditorDocView> m_panes[kSlots];
    int m_splitY = 0;
    int m_splitX = 0;
    int m_cursorId = QV_HIT_NONE;
    HCURSOR m_hCursor = nullptr;
    int m_dragKind = QV_HIT_NONE;
    POINT m_dragPoint{0, 0};
    uint32_t m_syncFlags = 0;
    CQVEditorDocView* m_pDropPane = nullptr;
    // The values a preview's renders were made with; those renders point at them while they
    // live.
    std::unique_ptr<QV_DW_PREVIEW_SETTINGS> m_preview;
    int m_webPosition = -1;  // a position command's choice for this window; -1: the format's
};
