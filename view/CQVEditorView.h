// CQVEditorView: the child window that shows one document: its render target and display list,
// the paint pass that lays the visible lines out through a line painter, the bands around the
// text (gutter, ruler, guides), the queues through which other threads reach it, what it does
// when its document or cursor changes, its messages and keys, its status-bar panes, and
// selecting and scrolling with the mouse.
#pragma once
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <deque>
#include <list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "document/CQVDocumentEventer.h"
#include "document/QVDocumentOpenInfo.h"
#include "editing/CQVCursor.h"
#include "editing/CQVCursorEventer.h"
#include "editing/IQVCursorView.h"
#include "layout/CQVMarkerRanges.h"
#include "platform/WindowImpl.h"
#include "search/CQVFindCondition.h"
#include "view/CQVPaintMarks.h"
#include "view/CQVVScrollBar.h"
#include "view/IQVViewHost.h"
#include "view/QVKeyMacroRecord.h"

class CQVCanvas;
class CQVDocument;
class CQVDocumentArea;
class CQVFormat;
class CQVHighlightWorker;
class CQVHtmlView;
enum class QV_HTML_FAILURE;
class IQVCompletionPopup;
struct QV_HIGHLIGHT_REQUEST;
struct QV_REPLACE_REQUEST;
class CQVPaint;
class CQVRender;
class CQVToolTip;
struct QV_DW_PREVIEW_SETTINGS;

// A reference folder of a format is absolute when it starts with a drive ("C:..."), else it lies
// under the document's folder.
bool IsAbsoluteReferFolder(const std::wstring& folder);
// A name written in a text as a full path: a relative one is the folder's neighbour, one from
// the root lies on the folder's drive. Empty when it hangs on a current folder the user cannot
// see ("X:name", or no folder to go by) and for the device namespaces ("\\\\.\\", "\\\\?\\").
std::wstring ResolveFileName(const std::wstring& path, const std::wstring& folder);
// The files (not folders, not device names) a search pattern finds, each as its searched folder
// made absolute joined with the found name.
std::vector<std::wstring> FindFilesLike(const std::wstring& pattern);
// Whether a document's character-code id is one written with a byte-order mark.
bool HasByteOrderMark(int32_t charCode);

// A record of the loader's progress, queued on the loader's thread and run on the view's.
struct QV_LOAD_PROGRESS_RECORD {
    int32_t kind = 0;  // QV_LOADPROGRESS_*
    std::shared_ptr<QV_DOCUMENT_OPEN_INFO> info;
};

// Threads. A view belongs to the UI thread that made it (GetOwnerThreadId); every field is
// touched there only, with two exceptions: the event queue and the load-progress queue are
// appended on other threads (the loader, a thread that resets a format or edits the text) under
// m_queueLock and drained on the owner thread, one entry per posted message. A text change
// reported on another thread is queued the same way: the scroll position, the selection and
// the display list follow it on the owner thread, in the order the changes were made.
//
// The display list holds pointers into line text, so it is read and changed only under the
// document lock: every paint, replay and band drop holds it. Text may also change on other
// threads (the loader, another frame's view of the same document) before their notice arrives;
// the document's text serial tells: a paint that finds the serial moved since the list was last
// made whole lays every visible row out again instead of trusting the list.
class CQVEditorView : public WindowImpl<CQVEditorView>,
                      public CUpdateCmdUI<CQVEditorView>,
                      public CQVCursorEventer,
                      public CQVDocumentEventer,
                      public IQVCursorView {
public:
    // Colour items of the format that the view paints with.
    enum : int32_t {
        QV_ITEM_TEXT = 0,
        QV_ITEM_TAB = 1,
        QV_ITEM_EOL = 2,
        QV_ITEM_EOF = 3,
        QV_ITEM_SYMBOL = 4,
        QV_ITEM_SPACE = 5,
        QV_ITEM_WIDE_SPACE = 6,
        QV_ITEM_SQUOTE = 7,
        QV_ITEM_DQUOTE = 8,
        QV_ITEM_BLOCK_COMMENT = 9,  // 9-11
        QV_ITEM_LINE_COMMENT = 12,  // 12-14
        QV_ITEM_LINE_NUMBER = 15,
        QV_ITEM_WRAP_GUIDE = 16,
        QV_ITEM_RULER = 17,
        QV_ITEM_CURSOR_LINE = 18,
        QV_ITEM_HIGHLIGHT = 19,
        QV_ITEM_KEYWORD = 20,  // 20-29
        QV_ITEM_FILE_PATH = 31,
        QV_ITEM_BOOKMARK = 32,
        QV_ITEM_BRACKET = 33,
        QV_ITEM_URL = 34,
        QV_ITEM_SEPARATOR = 35,
        QV_ITEM_COLUMN_GUIDE = 36,
        QV_ITEM_ROW_GUIDE = 37,
        QV_ITEM_SELECTION = 38,
        QV_ITEM_EDITED_LINE = 39,
        QV_ITEM_CONTROL = 40,
        QV_ITEM_NUMBER = 41,
        QV_ITEM_CURSOR_COLUMN = 56,
    };
    // A run never takes more characters than this, so that one item stays cheap to draw.
    static constexpr int kMaxRun = 500;

    // Work another thread hands to the view's thread.
    class Event {
    public:
        explicit Event(int32_t kind) : kind(kind) {}
        virtual ~Event() = default;
        int32_t kind;
    };
    enum : int32_t { QV_VIEW_EVENT_UPDATE_FORMAT = 1, QV_VIEW_EVENT_TEXT_CHANGED = 2, QV_VIEW_EVENT_HIGHLIGHT_SLICE = 3,
                     QV_VIEW_EVENT_HIGHLIGHT_LATER = 4 };
    // The document's format or layout was reset on another thread.
    class EventUpdateFormat : public Event {
    public:
        EventUpdateFormat() : Event(QV_VIEW_EVENT_UPDATE_FORMAT) {}
    };
    // The text changed on another thread: start, old end and new end of the change, the document
    // it was made in and that document's text serial just after it.
    class EventTextChanged : public Event {
    public:
        EventTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd, int32_t wide,
                         const CQVDocument* document, uint32_t serial)
            : Event(QV_VIEW_EVENT_TEXT_CHANGED), start(start), oldEnd(oldEnd), newEnd(newEnd), wide(wide),
              document(document), serial(serial)
        {
        }
        QV_TEXT_POS start, oldEnd, newEnd;
        int32_t wide;
        const CQVDocument* document;
        uint32_t serial;
    };

    // Status-bar panes the view writes, by the frame's pane ids.
    enum : int {
        QV_PANE_MESSAGE = 0,
        QV_PANE_POSITION = 16,
        QV_PANE_RECORDING = 17,
        QV_PANE_INSERT_MODE = 18,
        QV_PANE_DOCUMENT_CODE = 60,
        QV_PANE_LINE_END = 61,
        QV_PANE_CHAR_CODE = 95,
    };
    // Timers of the view.
    enum : UINT_PTR { QV_TIMER_AUTO_SCROLL = 1, QV_TIMER_INPUT_SUPPORT = 2, QV_TIMER_HIGHLIGHT = 3, QV_TIMER_AUTO_MARKER = 4 };
    // Pointer kinds of the GDI cache the view shows.
    enum : int { QV_POINTER_IBEAM = 0, QV_POINTER_ARROW = 1, QV_POINTER_GUTTER = 3, QV_POINTER_COLUMN_BORDER = 9 };

    CQVEditorView();
    ~CQVEditorView() override;
    CQVEditorView(const CQVEditorView&) = delete;
    CQVEditorView& operator=(const CQVEditorView&) = delete;

    VM_BEGIN_MSG_MAP(CQVEditorView)
        // Command states first: a command whose state is disabled does not run.
        if (CUpdateCmdUI<CQVEditorView>::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))
            return TRUE;
        VM_CHAIN_MSG_MAP_MEMBER(m_vScrollBar)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnMButtonDown)
        VM_MESSAGE_HANDLER(WM_QV_ANCHOR_SCROLL, OnAnchorScroll)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMoveMessage)
        VM_MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        VM_MESSAGE_HANDLER(WM_MOUSEHWHEEL, OnMouseHWheel)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_VSCROLL, OnScrollMessage)
        VM_MESSAGE_HANDLER(WM_HSCROLL, OnScrollMessage)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDownMessage)
        VM_MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        VM_MESSAGE_HANDLER(WM_SYSKEYDOWN, OnSysKeyDown)
        VM_MESSAGE_HANDLER(WM_SYSKEYUP, OnSysKeyUp)
        VM_MESSAGE_HANDLER(WM_CHAR, OnChar)
        VM_MESSAGE_HANDLER(WM_IME_CHAR, OnImeChar)
        VM_MESSAGE_HANDLER(WM_IME_NOTIFY, OnImeNotify)
        VM_MESSAGE_HANDLER(WM_IME_COMPOSITION, OnImeComposition)
        VM_MESSAGE_HANDLER(WM_IME_REQUEST, OnImeRequest)
        VM_MESSAGE_HANDLER(WM_QV_INPUT_SUPPORT, OnInputSupportMessage)
        VM_MESSAGE_HANDLER(WM_QV_FRAME_MOVED, OnFrameMoved)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_DROPFILES, OnDropFilesMessage)
        VM_MESSAGE_HANDLER(WM_QV_LOAD_PROGRESS, OnRunLoadProgress)
        VM_MESSAGE_HANDLER(WM_QV_QUERY, OnQuery)
        VM_MESSAGE_HANDLER(WM_QV_COLUMNS_CHANGED, OnColumnsChanged)
        VM_MESSAGE_HANDLER(WM_QV_REDRAW, OnRedraw)
        VM_MESSAGE_HANDLER(WM_QV_DEFERRED_CLICK, OnDeferredClick)
        VM_MESSAGE_HANDLER(WM_QV_SMOOTH_SCROLL, OnSmoothScrollMessage)
        VM_MESSAGE_HANDLER(WM_QV_SCROLLBAR_HOVER, OnScrollBarHoverMessage)
        VM_MESSAGE_HANDLER(WM_QV_SCROLLBAR_PREVIEW, OnScrollBarPreviewMessage)
        VM_MESSAGE_HANDLER(WM_QV_SCROLLBAR_END, OnScrollBarEndMessage)
        VM_MESSAGE_HANDLER(WM_QV_FRAME_CHANGED, OnFrameChanged)
        VM_MESSAGE_HANDLER(WM_QV_RUN_EVENT, OnRunEvent)
        VM_MESSAGE_HANDLER(WM_QV_FIND, OnFindMessage)
        VM_MESSAGE_HANDLER(WM_QV_REPLACE, OnReplaceMessage)
        VM_MESSAGE_HANDLER(WM_QV_SET_HIGHLIGHT, OnSetHighlightMessage)
        VM_COMMAND_ID_HANDLER(QV_ID_HIGHLIGHT_SELECTION, OnFindCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_CLEAR_HIGHLIGHT, OnFindCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_GO_TO_LINE, OnFindCommand)
        VM_COMMAND_RANGE_HANDLER(QV_ID_WEB_LOOKUP_FIRST, QV_ID_WEB_LOOKUP_LAST, OnFindCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_UNDO, OnUndoRedo)
        VM_COMMAND_ID_HANDLER(QV_ID_REDO, OnUndoRedo)
        VM_COMMAND_ID_HANDLER(QV_ID_PAGE_UP, OnPageCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_PAGE_DOWN, OnPageCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_COPY_URL, OnUrlCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_OPEN_URL, OnUrlCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_RECALC_COLUMNS, OnRecalcColumns)
        VM_COMMAND_ID_HANDLER(QV_ID_RECONVERT, OnReconvert)
        VM_COMMAND_ID_HANDLER(QV_ID_OPEN_AT_CARET, OnFileCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_OPEN_SIBLING, OnFileCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_TAG_JUMP, OnFileCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_TAGS_DEFINITION, OnTagsCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_TAGS_DECLARATION, OnTagsCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_TAGS_ALL, OnTagsCommand)
        VM_COMMAND_RANGE_HANDLER(QV_ID_WRAP_NONE, QV_ID_WRAP_WINDOW, OnWrapCommand)
        VM_COMMAND_RANGE_HANDLER(QV_ID_FORMAT_FIRST, QV_ID_FORMAT_LAST, OnFormatCommand)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnEditCommand)
        VM_MESSAGE_HANDLER(platform::GetCommandProbeMessage(), OnEditCommand)
    VM_END_MSG_MAP()

    // Commands the view answers itself.
    enum : WORD {
        QV_ID_UNDO = 57643,
        QV_ID_REDO = 57644,
        QV_ID_PAGE_UP = 33265,
        QV_ID_PAGE_DOWN = 33266,
        QV_ID_COPY_URL = 33381,
        QV_ID_OPEN_URL = 33382,
        QV_ID_RECALC_COLUMNS = 33196,
        QV_ID_RECONVERT = 33391,
        QV_ID_OPEN_AT_CARET = 33089,
        QV_ID_OPEN_SIBLING = 33290,
        QV_ID_TAG_JUMP = 33284,
        QV_ID_TAGS_DEFINITION = 33061,
        QV_ID_TAGS_DECLARATION = 33062,
        QV_ID_TAGS_ALL = 33069,
        QV_ID_WRAP_NONE = 33210,
        QV_ID_WRAP_FIXED = 33211,
        QV_ID_WRAP_WINDOW = 33212,
        QV_ID_FORMAT_FIRST = 33090,
        QV_ID_FORMAT_LAST = 33125,
        QV_ID_HIGHLIGHT_SELECTION = 33192,
        QV_ID_CLEAR_HIGHLIGHT = 36081,
        QV_ID_GO_TO_LINE = 33039,
        QV_ID_WEB_LOOKUP_FIRST = 33076,  // 33076, 33077, 33079 and 33080
        QV_ID_WEB_LOOKUP_LAST = 33080,
    };

    // ---- Binding (before the window is made) ----
    // The shown document (not owned).
    void SetDocument(CQVDocument* document) { m_pDocument = document; }
    CQVDocument* GetDocument() const { return m_pDocument; }
    // Slot 11: the view and its display list take another area (not owned); answers the list.
    virtual CQVCanvas* AttachArea(CQVDocumentArea* area);
    CQVDocumentArea* GetArea() const { return m_pArea; }
    // The document's own format; null for a plain one (and without a document). Commands that
    // change or save the format take this one.
    CQVFormat* GetFormat() const;
    // The format the view paints with: the document's, or the default one while the document's
    // is a plain one (see CQVDocumentArea::GetPaintFormat); null only without a document.
    CQVFormat* GetPaintFormat() const;
    DWORD GetOwnerThreadId() const { return m_ownerThreadId; }
    // The main frame the view writes its panes to and asks for its menus: the one set here (not
    // owned), else the one the installed finder names for the window; null when there is none.
    void SetHost(IQVViewHost* host) { m_pHost = host; }
    IQVViewHost* GetHost() const;

    // ---- Render target, display list and metrics ----
    // Makes the render target and a new display list: by the format without settings; with
    // settings (kept by the caller while the target lives) as they preview it, whatever the
    // format says. GDI whenever DirectWrite cannot serve.
    void CreateRender(const QV_DW_PREVIEW_SETTINGS* settings);
    // Takes an attached render target (sized here, measuring the area's cell) and a new display
    // list on it.
    void UseRender(std::unique_ptr<CQVRender> render);
    CQVRender* GetRender() const { return m_pRender.get(); }
    CQVCanvas* GetCanvas() const { return m_pCanvas.get(); }
    // The painter of one paint, by display mode and wrapping; the caller deletes it.
    CQVPaint* CreatePainter(const RECT* band);
    // The area's line height plus the format's line gap (the row pitch).
    int GetLineHeight();
    int GetCellWidth();
    CQVMarkerRanges& GetMarkerRanges() { return m_markerRanges; }
    // The tab mark the display list points into; kept until the list is made anew.
    const std::wstring& GetTabMark() const { return m_tabMarks.front(); }

    // ---- Painting ----
    // One paint pass under the document lock into dc: the rows that meet band (client
    // coordinates; null for all) are laid out again, everything else is drawn from the list.
    void Paint(HDC dc, const RECT* band = nullptr);
    // Draws the display list again without laying lines out (a caret move); lays every row out
    // when the list cannot be trusted.
    void Replay(HDC dc);
    // Repaints the rows of band through a window device context, at once.
    void RepaintBand(const RECT& band);
    // The line loop: lays the visible rows inside the clip and the band out into the list.
    void PaintLines();
    // Gives the checkpoints of long lines the layout of this paint.
    void UsePaintMarks();
    // Text colour of a colour item: the item's own when it is on, else the plain text's.
    COLORREF GetItemTextColor(int item);
    // The first hit of the explicit highlight in text from `from`; false without one.
    bool FindHighlightInLine(const wchar_t* text, int count, int from, const wchar_t** start, int* length);
    CQVFindCondition& GetHighlightCondition() { return m_highlightCondition; }
    // Highlights every occurrence of the condition's text with its options; an empty text takes
    // the highlight away. The window and the bar's lane follow at once.
    void HighlightText(const CQVFindCondition& condition);
    // The display list can be replayed as it is: made whole and not outrun by the text.
    bool IsCanvasCurrent();

    // ---- Geometry ----
    int GetTextLeft() const { return m_textLeft; }
    int GetRulerHeight() const { return m_rulerHeight; }
    int GetLineNumberDigits() const { return m_lineNumberDigits; }
    int GetTopMargin() const { return m_topMargin; }
    int GetLeftMargin() const { return m_leftMargin; }
    int32_t GetPageRows() const { return m_pageRows; }
    // Moves the first visible row by n display rows, stopping at the document's first and last
    // rows. The caller moves the display list with it or has the view painted anew.
    void ScrollRows(int n);
    // The top position that shows the document's last row half a page below the top.
    void GetEndTopPosition(int page, int32_t* line, int32_t* subRow);
    // Scrolls by columns and display rows, clamped to the scroll bars' ranges: the display list
    // moves with the text and only the rows that came into view are laid out.
    void ScrollBy(int columns, int rows);
    // Opens the middle-button auto-scroll window at a screen point with the mode (202 both
    // directions, 203 vertical, 204 horizontal); it scrolls through ScrollBy and posts
    // WM_QV_ANCHOR_SCROLL when it ends. Set by the layer that has such a window; while it is
    // null a middle press does nothing here.
    using AnchorOpener = HWND (*)(CQVEditorView& view, POINT screenPoint, int mode);
    static AnchorOpener s_openAnchor;
    // ScrollBy for a split pane kept in step with the one the user scrolled: its own scroll is
    // not reported back to the splitter.
    void ScrollAsSplitPartner(int columns, int rows);
    // One scroll request of a bar (SB_VERT or SB_HORZ): SB_LINEUP ... SB_BOTTOM; a wheel line
    // is the wheel step.
    void OnScroll(int bar, int code, bool wheel);
    // Scrolls so that the position is inside the window with margin rows above it; a far target
    // lands a fifth of a page from the edge. E_PENDING when nothing had to move.
    HRESULT EnsureVisible(const QV_TEXT_POS& position, int marginRows);
    // Page moves of the caret that keep its row on the screen.
    void PageUp();
    void PageDown();
    // The scroll bars and the selection again after a resize or a wrap change.
    void Relayout();
    // Gutter, ruler, scroll bars and caret after the options changed.
    void OnOptionsChanged();
    // A new split pane starts where its sibling is.
    void CopyScrollState(CQVEditorView& other);
    // Steps a pointer or mouse engine queued: one scroll for all of them.
    void OnSmoothScroll(int kind, int amount);
    // Timer interval of the drag auto-scroll for a pointer that far outside the window.
    int GetAutoScrollInterval(POINT point);
    // Lines of one wheel step: the option's, more while the wheel turns fast (now: the tick of
    // this step).
    int GetWheelLines();
    static int GetWheelLines(DWORD now);
    int32_t GetScrollPosition(int bar) const;
    // The owner-drawn vertical bar; both bars' scroll information goes through it.
    CQVVScrollBar& GetVScrollBar() { return m_vScrollBar; }
    // Owner drawing of the vertical bar on (the standard bar is taken away) or off.
    void HideVScrollBar(bool hide) { m_vScrollBar.SetEnabled(hide); }
    // The marker bar as the program-wide switch stands; while the page preview covers the view
    // the bar stays off and the view takes the switch up when the page closes. True when the bar
    // came on now.
    bool SetMarkerBar(bool on);
    // The preview beside the scroll bar while the pointer rests on it (the option's flag, taken
    // when the view is made and when the options change).
    bool IsHoverPreviewOn() const { return m_scrollPreviewOption != 0; }
    void SetHoverPreview(bool on) { m_scrollPreviewOption = on ? 1 : 0; }
    // The pointer over the scroll bar at a scroll position (negative: it left): the frame shows
    // the line there in its preview, or lets the preview go.
    void OnScrollBarHover(int32_t position);
    // The document line at a vertical scroll position: the position itself, or with display rows
    // counted the line that holds that row (the last line past the end).
    int32_t GetLineOfScrollPosition(int32_t position);

    // The HTML preview over the whole view: shown (true) it covers the text and the scroll bars
    // until it is taken away (false) or the view goes. Answers whether a preview is there; a
    // preview that cannot be shown is told to the user, at once or, with tellLater, by the
    // caller once its window is drawn again (TakePreviewFailure, TellPreviewFailure).
    bool ShowHtmlPreview(bool show, bool tellLater = false);
    // Hands over the failure a ShowHtmlPreview with tellLater kept back, once; false when none.
    bool TakePreviewFailure(QV_HTML_FAILURE* failure, DWORD* error);
    CQVHtmlView* GetHtmlPreview() const { return m_pHtmlPreview.get(); }
    // The preview shows the document as it is now; a copy that cannot be written is told.
    void RefreshHtmlPreview();
    void TellPreviewFailure(QV_HTML_FAILURE failure, DWORD error);
    // The preview shows stand-ins for characters the document's character code lacks: said in the
    // status bar.
    void TellPreviewTextLost();

    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    bool IsPaintingEnabled() const { return m_paintingEnabled != 0; }
    // Takes the margins and the ruler height of the options again (not while painting).
    void ReadLayoutOptions();

    // ---- The caret and selection engine ----
    CQVCursor& GetCursor() { return m_cursor; }
    HWND GetCaretWindow() override { return m_hWnd; }
    // The view's own caret moves (select all, page moves) neither scroll nor move it again.
    int32_t SetBusy(int32_t busy) override;
    // (left margin + gutter width, top margin + ruler height)
    POINT GetTextOrigin() override;
    int32_t GetFirstColumn() override;
    int32_t GetTopLine() override { return m_topLine; }
    int32_t GetTopSubRow() override { return m_topSubRow; }
    int32_t GetVisibleColumns() override;
    int32_t GetVisibleRows() override { return m_pageRows; }
    // The matching bracket of the one at (or just before) the caret: 0 none, 1 no partner within
    // a page and kBracketSearchMargin lines, 3 both equally inside or outside quoted strings;
    // first and second are (index, line) pairs.
    int FindMatchingBracket(const QV_TEXT_POS& caret, POINT* first, POINT* second);
    static constexpr int32_t kBracketSearchMargin = 1000;
    // Which of the pair the paint shows: bit 0 first, bit 1 second (a caret listener sets them).
    void SetBracketPair(const POINT& first, const POINT& second, uint32_t flags);
    // The selection drawn over the text: mode 1 draws, 2 paints the rows again without it.
    void PaintSelection(int mode);
    // One row's rectangle of the selection (logical coordinates) in the mode of the paint.
    void DrawSelectionRect(RECT rect);
    // Client point of a character: its cell, or of its column's cell in separated values. A line
    // above the window answers the text origin, one below it the client's bottom-right corner.
    POINT GetCharClientPos(int32_t line, int32_t index);
    POINT GetCellClientPos(int32_t line, int32_t index);
    // Repaints one line's gutter cell, or the whole visible gutter for -1.
    void RepaintGutter(int32_t line);

    // ---- Highlights beyond the window (timers 3 and 4) ----
    // Hands the conditions to the background scan and starts it (not while loading or without
    // the owner-drawn bar, whose lanes show its hits).
    void StartHighlightWorker();
    // Lets the scan's next slice run, now when the text and the caret have rested for
    // kScanRestMs, else by timer 3 once they have.
    void ContinueHighlightScan();
    static constexpr ULONGLONG kScanRestMs = 500;
    // Stops a running scan until the next timer 3 (before typing and caret moves).
    void PauseHighlightWorker();
    void StopHighlightWorker();
    CQVHighlightWorker* GetHighlightWorker() const { return m_pHighlightWorker.get(); }
    // The word at the caret becomes the auto marker's text.
    void UpdateAutoMarker();
    // Asks for a paint of a line's rows, gutter included, when it is in the window.
    void InvalidateLine(int32_t line);
    // Asks for a paint of the rows of visible lines holding either word in any case; with
    // pattern (an expression) of the whole window.
    void InvalidateLinesWith(const std::wstring& first, const std::wstring& second, bool pattern);
    void ClearAutoMarker();
    const CQVFindCondition& GetAutoCondition() const { return m_autoCondition; }
    CQVFindCondition& GetSelectionCondition() { return m_selectionCondition; }
    // Another view's markers and highlight (the quick view shows what its source shows).
    void CopyHighlights(const CQVEditorView& other);
    // Tells the frame that the marks above (or the caret's line, which shows none) changed, so a
    // preview beside the view shows them now.
    void TellMarksChanged();
    // Kills and sets a 100 ms timer of the view.
    void RestartTimer(UINT_PTR id);

    // ---- Find, replace and the explicit highlight (CQVEditorViewFind.cpp) ----
    // Selects the next match of the condition (incremental: the dialogs' search as the user
    // types, which changes neither the frame's condition nor its history), scrolls a hit found
    // further down to three quarters of the page and one further up to a quarter, highlights
    // with Hilight and tells the frame when nothing was found or the search wrapped. The
    // cursor's QV_FIND_* bits.
    int32_t Find(const CQVFindCondition& condition, bool incremental);
    // One replace, or every match with the request's all flag; the request's count is written.
    int32_t Replace(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request);
    // The condition becomes the explicit highlight unless its text and switches are those of
    // the current one (then the background scan is not restarted).
    void SetHighlight(const CQVFindCondition& condition);
    void ClearHighlight();
    // The frame's switches with this text, case, word and expression off (scripts); an empty
    // text clears the highlight.
    void HighlightText(const std::wstring& text);
    // While set, the document's changes are followed as this view's own even when its window is
    // not the active one: a script edits through the view's cursor, and another window (one of
    // the script's boxes, another program) may be in front meanwhile. Answers the value before.
    bool SetScriptEditing(bool on)
    {
        const bool before = m_scriptEditing != 0;
        m_scriptEditing = on ? 1 : 0;
        return before;
    }
    // The first line of a stream selection, as a whole word.
    void HighlightSelection();
    // Asks for a line number (the caret's line offered) and goes to the start of that line.
    void GoToLineDialog();
    // The selection's text for a web look-up: each line's (or box row's) part trimmed of blanks
    // and TABs, the non-empty ones joined with one blank.
    std::wstring GetLookupText();
    // Opens the look-up page of the command (33076, 33077, 33079, 33080) for GetLookupText.
    void WebLookup(UINT id);

    // ---- The input method ----
    // A result string of the input method typed at the caret as one undo step (not into a
    // read-only document).
    void InsertImeResult(const std::wstring& result);
    // The answers to IMR_RECONVERTSTRING and IMR_DOCUMENTFEED: the record's size, 0 when there
    // is nothing to offer or when the record (if given) is smaller than the text needs.
    DWORD AnswerReconvert(RECONVERTSTRING* record);
    DWORD AnswerDocumentFeed(RECONVERTSTRING* record);
    // Places the composition window at a text position.
    void SetCompositionPos(const QV_TEXT_POS& position, HIMC context);
    uint32_t GetInputSupportFlag();

    // ---- Completion ----
    // Whether a character just typed asks for member completion: ".", "::" or "->" after a
    // letter, a digit or ")", outside comments and strings.
    bool IsCompletionTrigger(wchar_t ch);
    // kind 0 after typing (timer 2); 1 or 2 when asked for explicitly.
    void OnInputSupport(int kind);
    void StartCompletion(const QV_TEXT_POS& start, int kind, const std::wstring* context, int contextKind);
    void UpdateCompletionPrefix();
    void HideCompletionIfLeft();
    void MoveCompletionPopup();
    void HideCompletion();
    bool IsCompletionShown();

    // ---- Files named by the text ----
    // The document's folder (no trailing backslash); empty for an untitled document.
    std::wstring GetFolder() const;
    // Files of the name at the caret: beside the document first, then in each reference folder.
    std::vector<std::wstring> GetFileCandidatesAtCaret();
    // Files of the document's name with another extension, beside it and in the reference folders.
    std::vector<std::wstring> GetSiblingFiles();
    // Lets the user pick one of several (one is taken at once) and asks the frame to open it.
    void OpenCandidate(const std::vector<std::wstring>& candidates);
    // Opens the file named at the start of the caret line ("path(line)") at that line; false
    // when it names no existing file.
    bool JumpToFileLine();
    // The tag jump of the selected text on one line, else of the word at the caret (one of the
    // three tag commands): the candidates of the command, narrowed by kind and by the class
    // before the word; one is jumped to, several are listed. Without a tag file the user is
    // asked whether to make one. False when there was nothing to jump to.
    bool TagJump(WORD command);

    // ---- Keys and commands ----
    // A key of the keyboard or of a key macro; true when it was one the view handles.
    virtual bool HandleKey(UINT key, bool ctrl, bool shift, bool alt, int repeat);
    // The editing menu at a screen point: the selection menu or the normal one.
    void ShowContextMenu(POINT screen, bool selectionMenu);
    // The ruler's menu at a client point.
    void ShowRulerMenu(POINT client);
    // Opens the link around the caret (around the anchor with a selection).
    void OpenUrlAtCaret();

    // ---- Editing commands (the command table, its states, key-macro playback) ----
    // What a command of the editing table does (run when the command comes; a command probe
    // only learns that there is one); empty when the id is none of them.
    std::function<void()> EditCommandAction(UINT id);
    // A character of a key macro, typed as from the keyboard.
    void TypeCharRecord(wchar_t ch, bool ctrl, bool shift, bool alt);
    bool CanCopy();
    bool CanCut();
    bool HasSelection();
    bool IsStreamSelection();
    void OnUpdateFormat(UINT id, CCmdUI* ui);
    void OnUpdateNeedPath(CCmdUI* ui);
    void OnUpdateNeedUrl(CCmdUI* ui);
    // The display-mode and completion states: disabled here, the document view answers them.
    virtual void OnUpdateDisplayMode(UINT id, CCmdUI* ui);
    virtual void OnUpdateInputSupport(CCmdUI* ui);
    virtual void OnUpdateAutoInputSupport(CCmdUI* ui);
    // The states of the view's commands; false for an id the view does not answer.
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    // Plays one record; false when the macro is to stop (a message box answered so).
    bool PlayMacroRecord(const QV_KEY_MACRO_RECORD& record);
    // A key the view does not handle goes to the view's own queue as key messages.
    void DeliverKey(const QV_KEY_MACRO_RECORD& record);
    void PasteRepeated();
    // IDOK with the width, IDCANCEL, or -1 when the dialog could not be made.
    int AskColumnWidth(int* width);
    void SetAllColumnsWidth();
    void SetSelectedColumnsWidth();
    void ReloadWithCode(UINT id);
    // The character-code choice of a reopen command: 0 detects the code.
    static int32_t GetReloadChoice(UINT id);

    // ---- Saving ----
    // 0 when saved or nothing had to be saved, E_ABORT when the save was aborted (the document told
    // the user), E_FAIL when the user refused, else the failure of the document's save.
    HRESULT Save();
    // With a path the dialog starts from it; E_FAIL when the dialog is cancelled.
    HRESULT SaveAs(const wchar_t* path);
    // 0 to go on, E_FAIL when the user keeps a read-only file.
    HRESULT CheckSaveTarget(const std::wstring& path);
    // Where save-as proposes a new document's file: the frame's most recent folder when it still
    // exists, else the user's documents folder; with a trailing backslash (empty when neither is).
    std::wstring GetNewFileFolder();
    // Whether Save or SaveAs is running, or the view waits for the user's answer (AskUser,
    // AskText, ChooseSavePath): their message loops answer messages, and the view and its
    // document must outlive them.
    bool IsSaving() const { return m_saveDepth > 0; }
    bool IsAskingUser() const { return m_askDepth > 0; }

    // What the user picked in the save dialog.
    struct SaveChoice {
        std::wstring defaultExtension;
        std::wstring path;        // in: the proposed name; out: the chosen path
        int32_t charCode = 0;     // character-code choice
        int32_t mark = 0;         // byte-order mark
        int32_t lineEnd = 0;      // 0 keeps each line's own
    };
    // ---- The user's answers (message boxes, input and save dialogs; tests answer them) ----
    virtual int AskUser(const std::wstring& text, UINT captionId, UINT type);
    // False when the user cancelled; the text is the dialog's answer.
    virtual bool AskText(UINT titleId, const std::wstring& prompt, std::wstring& text);
    virtual bool ChooseSavePath(SaveChoice& choice);

    // ---- Status-bar panes (written only by the frame's active view) ----
    void UpdateStatusBar();
    void ShowPosition();
    void ShowCharCode();
    void ShowMacroState();
    void ShowInsertMode();
    void ShowDocumentCode();
    void ShowLineEnd();
    void ShowStreamSelection();
    void ShowBoxSelection();
    void ShowIdle();
    // The message pane by the selection's mode.
    void ShowSelection();
    // The pane texts themselves, from the view's state.
    std::wstring GetPositionText();
    std::wstring GetCharCodeText();
    std::wstring GetInsertModeText();
    std::wstring GetDocumentCodeText();
    std::wstring GetLineEndText();
    std::wstring GetStreamSelectionText();
    std::wstring GetBoxSelectionText();

    // ---- Mouse ----
    // A press on the text, with the key flags of the message.
    void PressText(WPARAM keys, POINT point);
    // One drag step towards a point (the pointer left the window: the auto-scroll timer's).
    void DragSelectionTo(POINT point);
    // A third click at the point after a double click.
    bool IsDoubleClick(POINT point);
    // Sets the pointer for the zone under a client point; true when it changed.
    bool UpdatePointer(POINT point, bool dragging);
    int GetPointerKind() const { return m_mouseCursorId; }
    // Separated-value column whose right border lies within 2 pixels of x, or -1.
    int HitColumnBorder(int x);
    // Separated-value column under x, or -1.
    int HitColumn(int x);
    // The columns a selection covers: everything selected, or a box over every line; false else.
    bool GetSelectedColumnRange(int* first, int* last);
    // Selects columns first..last over every line as a box.
    void SelectColumns(int first, int last);
    bool IsResizingColumn() const { return m_resizingColumn != 0; }
    bool IsAutoScrolling() const { return m_autoScrolling != 0; }

    // ---- Slots of the derived views ----
    virtual bool HasHScrollBar();
    // Background colour of a colour item for a line.
    virtual COLORREF GetFormatColor(int item, int line);
    // Caret to a line (clamped to the last) and a display column of its first row.
    virtual void GoToLineColumn(int32_t line, int32_t column);
    virtual void BindDocument();
    // The caret whose line the word-at-the-caret marker leaves out.
    virtual QV_TEXT_POS GetMarksCaret() { return m_cursor.GetCaret(); }
    virtual void UpdateFrameTitle() {}
    // Characters at the line's start painted as the search result's file path.
    virtual int GetLinePrefixLength(int line) { return 0; }
    virtual bool IsActiveView() { return true; }
    virtual void PaintGutterMarks(HDC dc, const RECT& clip) {}
    virtual bool IsLineModified(int line) { return false; }
    virtual void DrawCursorLine();
    virtual void PaintCursorLine();
    virtual void DrawCursorColumnLine();
    virtual void PaintCursorColumnLine();
    virtual void PaintLineBackground(CQVPaint* painter, int line, int y, int right) {}
    virtual void PaintColumnGuides();
    virtual void PaintSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count);
    virtual void PaintWideSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count);
    virtual void PaintControlChar(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count);
    virtual void PaintTab(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count);
    virtual void PaintEol(CQVPaint* painter, int* x, int* y, int kind);
    virtual void PaintEof(CQVPaint* painter, int* x, int* y);
    virtual void UpdateVScrollBar(bool invalidate);
    virtual void UpdateHScrollBar();
    // The gutter for the line count's digits (at least four); true when its width changed.
    virtual bool UpdateGutterWidth();
    virtual void UpdateRulerHeight();
    // After an edit in this view (the one the user works in): scroll, repaint, caret follow.
    virtual void AdjustAfterEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                 int32_t wide, bool moveCaret, bool select);
    // After an edit made in another view of the document: the top line and the selection keep
    // to their text.
    virtual void AdjustAfterForeignEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd,
                                        const QV_TEXT_POS& newEnd, int32_t wide);
    // A change queued on another thread, taken on the owner thread when the view still shows
    // the document it was made in (changes of a document let go meanwhile are dropped).
    virtual void ApplyQueuedTextChange(const EventTextChanged& change);
    virtual void InvalidateAll();
    // Repaints one visible line's rows at once.
    virtual void RepaintLine(int line);

    // ---- Document listener ----
    void OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd, int32_t spill,
                       uint8_t follow, uint8_t flag2) override;
    void OnLineEndsChanged(const std::vector<int32_t>& lines, int32_t documentWide) override;
    void OnFormatReset() override;
    void OnWidthChanged() override;
    void OnCleared() override;
    void OnBeforeReload() override;
    void OnSaved() override;
    // On the loader's thread: queues the record and posts WM_QV_LOAD_PROGRESS.
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info) override;
    HWND GetOwnerWindow() override { return m_hWnd; }

    // ---- Cursor listener ----
    void OnCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t before) override;
    void OnRangeChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t selMode, int32_t repaint) override;
    void OnSelectionCleared() override;
    void OnSelectionChanged() override;
    void OnInsertModeChanged() override;
    void OnDropPosition(const QV_TEXT_POS& position) override;

    // Forgets the list's items of the lines first..last (down: and of every row below them);
    // under the document lock, on the view's thread.
    void ForgetLines(int32_t first, int32_t last, bool down);
    // Lays out and draws a changed line's rows again at once, from the row of the position (the
    // one before when a wide character may have moved back); down: every row below as well;
    // wide: the rows below the line's first changed row.
    void RepaintLineRows(const QV_TEXT_POS& position, bool down, bool wide);
    // Moves the display list with a vertical scroll of dy pixels and drops what left the text
    // band; a list the text has outrun is dropped whole instead, unread.
    void ScrollCanvas(int dy);

protected:
    // Counts the view as waiting for the user's answer while it is in scope (IsAskingUser).
    class UserWait {
    public:
        explicit UserWait(CQVEditorView& view) : m_view(view) { ++m_view.m_askDepth; }
        ~UserWait() { --m_view.m_askDepth; }
        UserWait(const UserWait&) = delete;
        UserWait& operator=(const UserWait&) = delete;

    private:
        CQVEditorView& m_view;
    };

    // Writes the document to a path after CheckSaveTarget; a failed write puts back the read-only
    // attribute the user let go and tells the user unless the document already did.
    HRESULT SaveTo(const std::wstring& path, int32_t charCode, bool mark, int32_t lineEnd);

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPrintClient(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRunEvent(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRunLoadProgress(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRedraw(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnMButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnchorScroll(UINT, WPARAM, LPARAM, BOOL&);
    void CloseAnchor();
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMoveMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseHWheel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScrollMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyDownMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSysKeyDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSysKeyUp(UINT, WPARAM, LPARAM, BOOL&);
    // The Alt held now served the view with the key or mouse button: its release is the view's.
    void UseAlt(UINT key);
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnImeChar(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnImeNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnImeComposition(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnImeRequest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInputSupportMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFrameMoved(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReconvert(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnTagsCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDropFilesMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnQuery(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnColumnsChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeferredClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSmoothScrollMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScrollBarHoverMessage(UINT, WPARAM wParam, LPARAM, BOOL&);
    // A thumb drag starts: the preview goes.
    LRESULT OnScrollBarPreviewMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScrollBarEndMessage(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnFrameChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnUndoRedo(WORD, WORD, HWND, BOOL&);
    LRESULT OnPageCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnUrlCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnRecalcColumns(WORD, WORD, HWND, BOOL&);
    LRESULT OnWrapCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnFormatCommand(WORD, WORD, HWND, BOOL&);
    // The editing table's commands, and the command probe for them.
    LRESULT OnEditCommand(UINT message, WPARAM, LPARAM, BOOL&);
    // WM_QV_FIND, WM_QV_REPLACE and WM_QV_SET_HIGHLIGHT: E_POINTER for a condition this process
    // is not sending.
    LRESULT OnFindMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReplaceMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetHighlightMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFindCommand(WORD, WORD, HWND, BOOL&);

    // The keys after the message's own filtering: Ctrl, Shift and Alt from the key state.
    void OnKeyDown(UINT key, LPARAM lParam);
    // The Apps key: the editing menu below the caret.
    void OnAppsKey();

    // ---- Mouse, the ruler and the auto-scroll ----
    void OnMouseMove(WPARAM keys, POINT point);
    void OnRulerButtonDown(int x);
    // Column-width drag: the XOR guide, the pointer's column, the tip, the end.
    void DrawColumnGuide(int column);
    void TrackColumnResize(int x);
    void ShowColumnWidthTip();
    void UpdateColumnWidthTip();
    void EndColumnResize();
    // The auto-scroll timer runs while the pointer is outside the band where the drag needs none.
    void UpdateAutoScroll(POINT point);
    void StopAutoScroll();
    // The separated-value column under x, or with border the one whose right border lies within
    // 2 pixels of x; -1 when none.
    int FindColumn(int x, bool border);
    // Draws the rows of a change again (from its line down with down or wide); a view whose top
    // moved is drawn anew as a whole.
    void RedrawChange(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd, bool down,
                      bool wide, bool topMoved);
    // Writes a pane of the frame when this view is the frame's active view.
    void SetPaneText(int paneId, const std::wstring& text);
    // Draws the display list and the marks again through a window device context, the caret
    // hidden meanwhile.
    void ReplayNow();
    // The part of the window a replay after a caret move draws again (the caller deletes it);
    // null: all of it.
    HRGN LimitReplay();
    // A text change on the owner thread: the positions as the view shows them, then the view
    // that the user works in follows it as its own edit, any other view as another's.
    void ApplyTextChange(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                         int32_t wide, bool moveCaret, bool select);
    // Queues a change made on another thread for the owner thread, stamped with the document that
    // sent it (the view stops listening to a document before it shows another) and its serial.
    void QueueTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                          int32_t wide);
    // Rows of the document for the scroll bar: display rows when counting them, else lines.
    int32_t CountTotalRows();
    // The vertical scroll position of the top row.
    int32_t GetTopScrollPosition();
    // Sets the vertical scroll position to the top row and redraws the frame.
    void SyncVScrollPosition();
    // Page up (-1) or down (1).
    void MovePage(int direction);

    // ---- The paint pass, steps after BeginDraw (the caller holds the lock) ----
    void PaintPass(bool layLines);
    void PaintBackground();
    void SetPaintOrigin();
    void PushTextClip();
    void PaintWrapGuide();
    void PaintLineNumbers();
    void PaintRuler();
    void PaintColumnHeader();
    // What is drawn over the text: the cursor lines, the ruler's caret mark, the text layer of
    // the list, the bracket pair and the selection.
    void PaintOverlays();
    void PaintRulerCaretMark(const QV_TEXT_POS& caret);
    void PaintBracketPair();
    void PaintBracketChar(int index, int line);
    // Outside separated values always; else whether the character's column shows it.
    bool IsCharInColumnView(int index, int line);
    void PaintStreamSelection(const QV_TEXT_POS& start, const QV_TEXT_POS& end);
    void PaintBoxSelection(const QV_TEXT_POS& start, const QV_TEXT_POS& end);
    // The logical rectangle of one display row at a row distance from the top, one line high.
    RECT RowRect(int row, int left, int right);
    // The first visible display row and the one a page below it.
    void GetVisibleRowRange(QV_TEXT_POS* top, QV_TEXT_POS* last);
    template <class PaintRow>
    void ForEachSelectedRow(const QV_TEXT_POS& start, const QV_TEXT_POS& end, PaintRow paint);
    // Under the lock: drops a list that cannot be trusted; answers whether it did.
    bool ValidateCanvas();
    void MakeCanvas();
    // The client y of a line's first row; far above or below the window for lines outside it.
    int GetLineTop(int32_t line);
    // Display rows are counted (wrapping, not while loading); else every line is one row.
    bool IsCountingRows() const;
    // Display rows above a line's first row.
    int32_t GetRowsAbove(int32_t line);
    // The first load notice places the top row as the open request asks.
    void PlaceFromOpenInfo(const QV_DOCUMENT_OPEN_INFO& info);
    // Hides and destroys the caret for the scope when it shows; makes it again afterwards.
    class CaretHidden {
    public:
        explicit CaretHidden(CQVEditorView& view);
        ~CaretHidden();
        CaretHidden(const CaretHidden&) = delete;
        CaretHidden& operator=(const CaretHidden&) = delete;

    private:
        CQVEditorView& m_view;
        bool m_wasShown;
    };

    // Sets the moving-caret flag for its scope, so that the view's own caret moves do not make
    // the caret listener scroll or move it again.
    class MovingCaret {
    public:
        explicit MovingCaret(int32_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
        ~MovingCaret() { m_flag = m_saved; }
        MovingCaret(const MovingCaret&) = delete;
        MovingCaret& operator=(const MovingCaret&) = delete;

    private:
        int32_t& m_flag;
        int32_t m_saved;
    };
    // Selects the word at the caret when nothing is selected; the selection when it lies on one
    // line (under the document lock), else empty.
    void SelectForReconvert();
    std::wstring GetReconvertText();
    // The earlier end of the selection; the left column of a box.
    QV_TEXT_POS GetSelectionStart();
    // Document feed: the text before the caret (the character before it and up to two runs of
    // other text) and after it (up to two runs); false when both are empty.
    bool GetFeedParts(std::wstring* before, std::wstring* after);
    // The format's reference folders, relative ones under folder.
    std::vector<std::wstring> GetReferFolders(const std::wstring& folder);
    // Sends the frame a request to open the file at a line (0: none).
    void RequestOpenFile(const std::wstring& path, int32_t line);
    IQVCompletionPopup* GetCompletionPopup();
    // Below the character at start, in screen coordinates.
    POINT GetCompletionPoint(const QV_TEXT_POS& start);
    bool IsCaretInCompletion();
    // The conditions and the markers as the background scan gets them.
    std::shared_ptr<const QV_HIGHLIGHT_REQUEST> MakeHighlightRequest();
    // Holds the document lock for its scope.
    class TextLock {
    public:
        explicit TextLock(CQVDocument* document);
        ~TextLock();
        TextLock(const TextLock&) = delete;
        TextLock& operator=(const TextLock&) = delete;

    private:
        CRITICAL_SECTION* m_pLock;
    };
    class LinePainting;
    friend class LinePainting;
    // A line number drawn with every digit one cell wide, each on its own.
    static void DrawCells(CQVRender& render, const RECT& rect, const std::wstring& text, int cell);

    DWORD m_ownerThreadId;
    int m_saveDepth = 0;  // Save and SaveAs running (SaveAs may run inside Save)
    int m_askDepth = 0;   // questions and dialogs of the view waiting for the user
    CQVVScrollBar m_vScrollBar;
    CQVDocument* m_pDocument = nullptr;
    CQVDocumentArea* m_pArea = nullptr;
    CQVCursor m_cursor;
    uint8_t m_paintingEnabled = 1;
    uint8_t m_cursorMarksEnabled = 1;
    int32_t m_topLine = 0;
    int32_t m_topSubRow = 0;
    int32_t m_totalRows = 0;
    int32_t m_lineCountSeen = 0;
    int32_t m_pageRows = 0;
    std::unique_ptr<CQVCanvas> m_pCanvas;
    std::unique_ptr<CQVHtmlView> m_pHtmlPreview;  // over the view while shown
    bool m_previewTookBar = false;                // the owner-drawn bar was on when the preview came
    bool m_failureUntold = false;  // ShowHtmlPreview kept a failure back: these tell it
    QV_HTML_FAILURE m_untoldFailure{};
    DWORD m_untoldError = ERROR_SUCCESS;
    std::unique_ptr<CQVRender> m_pRender;
    CQVMarkerRanges m_markerRanges;
    CQVPaintMarks m_paintMarks;
    int32_t m_textLeft = -1;
    int32_t m_lineNumberDigits = 0;
    int32_t m_rulerHeight = 0;
    TEXTMETRICW m_rulerMetrics{};
    int m_rulerDigitWidth = 0;  // the width of a digit in the ruler's font (0: not measured)
    // Key flags added to presses: Ctrl after a double click until the button goes up.
    uint32_t m_extraMouseKeys = 0;
    // The Alt held now served the view (a box dragged with the mouse or made with the arrows):
    // its release is the view's, not the menu bar's.
    bool m_altUsed = false;
    int32_t m_mouseCursorId = QV_POINTER_IBEAM;
    HCURSOR m_hMouseCursor = nullptr;
    int32_t m_hasFocus = 0;
    CQVFindCondition m_highlightCondition;
    CQVFindCondition m_selectionCondition;
    CQVFindCondition m_autoCondition;
    // The caret when the auto marker's word was last found unchanged.
    QV_TEXT_POS m_autoMarkerCaret;
    ULONGLONG m_lastStirTick = 0;  // when the text or the caret last changed (GetTickCount64; UI thread)
    std::unique_ptr<CQVHighlightWorker> m_pHighlightWorker;
    // The frame's completion popup (not owned) and a completion typed but not yet opened.
    IQVCompletionPopup* m_pCompletion = nullptr;
    struct PendingCompletion {
        std::wstring context;
        QV_TEXT_POS position;
        int kind = 0;
    };
    PendingCompletion m_pendingCompletion;
    POINT m_bracketFirst{0, 0};   // (index, line)
    POINT m_bracketSecond{0, 0};
    uint32_t m_bracketFlags = 0;  // bit 0: first valid, bit 1: second valid
    // What the last pass drew over the text, so that a replay after a caret move within the
    // same picture redraws only the ruler and the caret's old and new rows.
    struct OverlayState {
        bool rowsOnly = false;  // only the ruler mark and the caret's row depend on the cursor
        int caretRowTop = INT_MIN;  // INT_MIN: the caret's row is not in the window
        int32_t topLine = -1;
        int32_t topSubRow = 0;
        int32_t firstColumn = 0;
        int clientWidth = 0;
        int clientHeight = 0;
    };
    // The overlay as the window shows it: recorded only by passes that reach the window.
    OverlayState m_drawnOverlay;
    OverlayState GetOverlayState();
    // What a change of the overlay from drawn to now draws again (the caller deletes it); null:
    // everything.
    HRGN OverlayChange(const OverlayState& drawn, const OverlayState& now);
    // Whether the part of the window shown holds all that a change from drawn to now draws again.
    bool ShowsOverlayChange(HRGN shown, const OverlayState& drawn, const OverlayState& now);
    // Set while a pass draws to the window (a paint, a band, a replay) rather than into a
    // picture, with the part of the window it reaches (null: all of it).
    bool m_passToWindow = false;
    HRGN m_passShown = nullptr;
    struct ScreenPass {
        ScreenPass(CQVEditorView& view, HRGN shown) : m_view(view)
        {
            m_view.m_passToWindow = true;
            m_view.m_passShown = shown;
        }
        ~ScreenPass()
        {
            m_view.m_passToWindow = false;
            m_view.m_passShown = nullptr;
        }
        ScreenPass(const ScreenPass&) = delete;
        ScreenPass& operator=(const ScreenPass&) = delete;
        CQVEditorView& m_view;
    };
    int32_t m_movingCaret = 0;
    // Set while a script edits through this view's cursor (SetScriptEditing).
    int32_t m_scriptEditing = 0;
    // Between the cursor's notices before and after a caret move.
    bool m_caretMoving = false;
    uint8_t m_noSplitterSync = 0;
    POINT m_doubleClickPoint{0, 0};
    DWORD m_doubleClickTick = 0;
    HWND m_anchor = nullptr;  // the middle-button auto-scroll window while it is up
    // Column-width drag in the ruler: the column and the display column of its guide.
    int32_t m_resizingColumn = 0;
    int32_t m_resizeColumnIndex = 0;
    int32_t m_resizeGuideColumn = 0;
    // Column selection drag in the ruler: the first and the latest column.
    int32_t m_selectingColumns = 0;
    int32_t m_columnAnchor = 0;
    int32_t m_columnLast = 0;
    std::unique_ptr<CQVToolTip> m_pWidthTip;
    int32_t m_selectionPaintMode = 0;
    int32_t m_autoScrolling = 0;
    uint8_t m_goToEndAfterLoad = 0;
    int32_t m_scrollPreviewOption = 1;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    // Options taken when the view is made or the options change: a paint reads no settings.
    int32_t m_topMargin = 0;
    int32_t m_leftMargin = 3;
    int32_t m_rulerOption = 10;

    // On the document's listener list (between creation and destruction of the window).
    bool m_listening = false;
    IQVViewHost* m_pHost = nullptr;
    // Guards the two queues, filled on other threads.
    std::mutex m_queueLock;
    std::deque<std::unique_ptr<Event>> m_eventQueue;
    std::deque<QV_LOAD_PROGRESS_RECORD> m_loadProgressQueue;

private:
    // The document's text serial when the list was last known to match the text, and whether
    // every visible row has been laid out since the list was made.
    uint32_t m_canvasSerial = 0;
    bool m_canvasWhole = false;
    const RECT* m_pPaintBand = nullptr;
    // Tab marks handed to the list, newest first; older ones live until the list is made anew.
    std::list<std::wstring> m_tabMarks;
};
