// CQVEditorView: the child window that shows one document: its render target and display list,
// the paint pass that lays the visible lines out through a line painter, the bands around the
// text (gutter, ruler, guides), and the queues through which other threads reach it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "document/CQVDocumentEventer.h"
#include "document/QVDocumentOpenInfo.h"
#include "editing/CQVCursor.h"
#include "editing/CQVCursorEventer.h"
#include "editing/IQVCursorView.h"
#include "frame/ProgramMessages.h"
#include "platform/WindowImpl.h"
#include "search/CQVFindCondition.h"
#include "view/CQVMarkerRanges.h"

class CQVCanvas;
class CQVDocument;
class CQVDocumentArea;
class CQVFormat;
class CQVPaint;
class CQVRender;
struct QV_DW_PREVIEW_SETTINGS;

// A record of the loader's progress, queued on the loader's thread and run on the view's.
struct QV_LOAD_PROGRESS_RECORD {
    int32_t kind = 0;  // QV_LOADPROGRESS_*
    std::shared_ptr<QV_DOCUMENT_OPEN_INFO> info;
};

// Threads. A view belongs to the UI thread that made it (GetOwnerThreadId); every field is
// touched there only, with two exceptions: the event queue and the load-progress queue are
// appended on other threads (the loader, a thread that resets a format) under m_queueLock and
// drained on the owner thread, one entry per posted message.
//
// The display list holds pointers into line text, so it is read and changed only under the
// document lock: every paint, replay and band drop holds it. Text may also change on other
// threads (the loader, another frame's view of the same document) before their notice arrives;
// the document's text serial tells: a paint that finds the serial moved since the list was last
// made whole lays every visible row out again instead of trusting the list.
class CQVEditorView : public WindowImpl<CQVEditorView>,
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
    enum : int32_t { QV_VIEW_EVENT_UPDATE_FORMAT = 1 };
    // The document's format or layout was reset on another thread.
    class EventUpdateFormat : public Event {
    public:
        EventUpdateFormat() : Event(QV_VIEW_EVENT_UPDATE_FORMAT) {}
    };

    CQVEditorView();
    ~CQVEditorView() override;
    CQVEditorView(const CQVEditorView&) = delete;
    CQVEditorView& operator=(const CQVEditorView&) = delete;

    VM_BEGIN_MSG_MAP(CQVEditorView)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_QV_RUN_EVENT, OnRunEvent)
        VM_MESSAGE_HANDLER(WM_QV_LOAD_PROGRESS, OnRunLoadProgress)
        VM_MESSAGE_HANDLER(WM_QV_REDRAW, OnRedraw)
    VM_END_MSG_MAP()

    // ---- Binding (before the window is made) ----
    // The shown document (not owned).
    void SetDocument(CQVDocument* document) { m_pDocument = document; }
    CQVDocument* GetDocument() const { return m_pDocument; }
    // Slot 11: the view and its display list take another area (not owned); answers the list.
    virtual CQVCanvas* AttachArea(CQVDocumentArea* area);
    CQVDocumentArea* GetArea() const { return m_pArea; }
    CQVFormat* GetFormat() const;
    DWORD GetOwnerThreadId() const { return m_ownerThreadId; }

    // ---- Render target, display list and metrics ----
    // Makes the render target and a new display list: DirectWrite when the format asks for it
    // or settings (kept by the caller while the target lives) preview it, GDI otherwise and
    // whenever DirectWrite cannot serve.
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
    // Text colour of a colour item: the item's own when it is on, else the plain text's.
    COLORREF GetItemTextColor(int item);
    // The first hit of the explicit highlight in text from `from`; false without one.
    bool FindHighlightInLine(const wchar_t* text, int count, int from, const wchar_t** start, int* length);
    CQVFindCondition& GetHighlightCondition() { return m_highlightCondition; }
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
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    bool IsPaintingEnabled() const { return m_paintingEnabled != 0; }
    // Takes the margins and the ruler height of the options again (not while painting).
    void ReadLayoutOptions();

    // ---- The caret and selection engine ----
    CQVCursor& GetCursor() { return m_cursor; }
    HWND GetCaretWindow() override { return m_hWnd; }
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

    // ---- Slots of the derived views ----
    virtual bool HasHScrollBar();
    // Background colour of a colour item for a line.
    virtual COLORREF GetFormatColor(int item, int line);
    virtual void BindDocument();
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
    virtual void InvalidateAll();
    // Repaints one visible line's rows at once.
    virtual void RepaintLine(int line);

    // ---- Document listener ----
    void OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd, int32_t spill,
                       uint8_t follow, uint8_t flag2) override;
    void OnLineEndsChanged(const std::vector<int32_t>& lines, int32_t documentWide) override;
    void OnFormatReset() override;
    void OnCleared() override;
    // On the loader's thread: queues the record and posts WM_QV_LOAD_PROGRESS.
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info) override;
    HWND GetOwnerWindow() override { return m_hWnd; }

    // Forgets the list's items of the lines first..last (down: and of every row below them);
    // under the document lock, on the view's thread.
    void ForgetLines(int32_t first, int32_t last, bool down);
    // Lays out and draws a line's rows again at once (down: and every row below them).
    void RepaintLineRows(int32_t line, bool down);
    // Moves the display list with a vertical scroll of dy pixels and drops what left the text
    // band; a list the text has outrun is dropped whole instead, unread.
    void ScrollCanvas(int dy);

protected:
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

    DWORD m_ownerThreadId;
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
    std::unique_ptr<CQVRender> m_pRender;
    CQVMarkerRanges m_markerRanges;
    int32_t m_textLeft = -1;
    int32_t m_lineNumberDigits = 0;
    int32_t m_rulerHeight = 0;
    TEXTMETRICW m_rulerMetrics{};
    HCURSOR m_hMouseCursor = nullptr;
    int32_t m_hasFocus = 0;
    CQVFindCondition m_highlightCondition;
    CQVFindCondition m_selectionCondition;
    CQVFindCondition m_autoCondition;
    POINT m_bracketFirst{0, 0};   // (index, line)
    POINT m_bracketSecond{0, 0};
    uint32_t m_bracketFlags = 0;  // bit 0: first valid, bit 1: second valid
    int32_t m_movingCaret = 0;
    int32_t m_selectionPaintMode = 0;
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
