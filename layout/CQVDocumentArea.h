// CQVDocumentArea: the line layout of one document as one window shows it: the format's fonts,
// the character cell, wrapping and zoom, a cache of display rows per line, and every question
// that turns a (line, character index) into a place on the screen or back.
#pragma once
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/Object.h"
#include "document/IQVDocumentArea.h"
#include "document/QVTextPos.h"
#include "layout/CQVLineMarks.h"
#include "layout/CQVRowBlocks.h"

class CQVDocument;
class CQVFormat;
class CQVLine;
class CQVRender;

// Threads: an area belongs to the UI thread that made it. The document's loader appends lines on
// its worker, so callers that walk lines hold the document lock (painting always does); the
// document itself answers line questions safely during a load. The row cache and the total are
// read and changed under the document lock, which the area takes itself: a worker editing a
// shown document changes them from its thread while the view asks for rows. So are the
// checkpoints of long lines and the log of line changes, which every position question reads
// and extends. The fonts, the wrap
// fields and the render target are touched only by the owning thread: a whole recount,
// zoom, wrap or font change asked on another thread (the loader's recount at the end of a load,
// a format saved on another frame's thread) is only noted there, under m_pendingLock, and done
// by the owner at its next use of the total or its next DoPendingChanges.
//
// Units: positions are (line, character index) in UTF-16 units; sub-rows count the display rows
// inside a wrapped line from 0; x in cells is pixels divided by the character width.
class CQVDocumentArea : public IQVDocumentArea {
public:
    static constexpr int kFontCount = 9;
    static constexpr int kRulerFont = 8;
    static constexpr uint32_t kCacheStep = 100;

    // The measured rows of one line, valid while the line object and its stamp are unchanged.
    class CLineInfo : public Object {
    public:
        const CQVLine* line = nullptr;
        int32_t stamp = 0;
        int32_t rows = 1;
    };

    // The document is not owned; window may be null (no relayout message, no device context).
    explicit CQVDocumentArea(CQVDocument* document, HWND window = nullptr);
    ~CQVDocumentArea() override;
    CQVDocumentArea(const CQVDocumentArea&) = delete;
    CQVDocumentArea& operator=(const CQVDocumentArea&) = delete;

    // ---- What the document asks ----
    int GetCharWidth() const override { return m_nCharWidth; }
    // On another thread than the owner's, this and the next four are only noted; there the cell
    // is not measured (GetRenderCellSize answers false) and SetCellMetrics does nothing.
    void SetZoom(int percent) override;
    // Releases and re-creates the nine fonts from the format at the zoom; the cell metrics go to
    // 0 and the render link is cleared until the cell is measured again.
    void CreateFonts() override;
    // Re-attaches the render object that served the area and measures its cell.
    bool GetRenderCellSize(int* width, int* height) override;
    void SetCellMetrics(int charWidth, int lineHeight) override;
    void SetWrap(bool on, int column, int mode) override;
    HWND GetWindow() const override { return m_hWnd; }
    void RecalcAll(bool force) override;
    // What other threads asked for, done on the owner's thread (zoom, wrap, fonts and cell, then
    // the recount); nothing when nothing is due or on another thread.
    void DoPendingChanges();
    bool IsRecountPending() const { return m_recountPending.load(); }
    void RemoveRowCount(int first, int last) override;
    void AddRowCount(int first, int last) override;
    void LineTextChanged(int line, int32_t oldStamp, int column) override;
    // The recent changes of line text, for other holders of checkpoints along lines (the
    // painters); read under the document lock.
    const CQVLineChangeLog& GetLineChanges() const { return m_lineChanges; }

    // ---- Render link and metrics ----
    // The view's render object (not owned); null detaches.
    void SetRender(CQVRender* render);
    CQVRender* GetRender() const { return m_pRender; }
    // CreateFonts, then the cell of the render object that served the area: character width =
    // cell width + CharGap, line height = cell height + 1. Answers the line height.
    int UpdateCharSize();
    int GetLineHeight() const { return m_nLineHeight; }
    // Line height plus the format's LineGap.
    int GetPitch() const;
    int GetZoom() const { return m_nZoom; }
    // Counts the times the fonts were made: advances measured with other fonts differ.
    int GetFontsMade() const { return m_fontsMade.load(); }
    // Display rows of the whole document (a recount that is due is done first).
    int32_t GetTotalRows();

    // Wrapping as the format asks for it; IsWrapping also says no in separated-values mode.
    bool IsWrapOn() const { return m_bWrap != 0; }
    bool IsWrapping() const;
    int GetWrapColumn() const { return m_nWrapColumn; }
    int GetWrapMode() const { return m_nWrapMode; }
    // The view sets the column when lines wrap at the window width.
    void SetWrapColumn(int column) { m_nWrapColumn = column; }

    HFONT GetFont(int style) const { return style >= 0 && style < kFontCount ? m_fonts[style] : nullptr; }
    const LOGFONTW& GetLogFont(int style) const;
    // Gives the fonts back to the shared cache.
    void ReleaseFonts();

    CQVDocument* GetDocument() const { return m_pDocument; }
    // The document's format when it is a full format (it always is in the program); else null.
    // Whatever changes or saves a format takes this one.
    CQVFormat* GetFormat() const;
    // The fonts and colours the area measures with and views paint with: the document's format,
    // or FallbackFormat for a plain one. Never null; for reading only, as the default is shared.
    CQVFormat* GetPaintFormat() const;
    // The standard built-in format when it is a full one, else one format of file defaults made
    // once and never changed (kept until the process ends). Its readers are for any thread, as
    // every format's painters are.
    static CQVFormat* FallbackFormat();

    // ---- Measuring ----
    // The letter spacing and tab width of the format's published settings, read once for a
    // walk, a run or a paint pass and handed down, so that measuring a character takes no lock.
    struct Spacing {
        int gap = 0;
        bool fixedPitch = false;
        int tabWidth = 1;  // 1 in separated-values mode
        // The gap, doubled for a wide character in a fixed-pitch font.
        int Of(const wchar_t* ch) const;
    };
    Spacing SpacingNow() const;
    // Advance in pixels of text[index]: 0 for the low half of a pair and for a combining mark,
    // one cell for a lone low surrogate, a control character as wide as a blank; letter spacing
    // included.
    int GetCharAdvance(const wchar_t* text, int length, int index, const Spacing& spacing);
    int GetCharAdvance(const wchar_t* text, int length, int index)
    {
        return GetCharAdvance(text, length, index, SpacingNow());
    }
    // The format's CharGap, doubled for a wide character in a fixed-pitch font.
    int GetLetterSpacing(const wchar_t* ch) const { return SpacingNow().Of(ch); }
    // Advances of a run drawn with explicit advances: one entry per character that is not a
    // combining mark, in the thread's scratch array (valid until the next call).
    int* GetRunAdvances(const wchar_t* text, int count);
    // The scratch array of the calling UI thread: at least count + 1 entries.
    static int* GetWidthBuffer(int count);

    // ---- Rows ----
    // 1 without wrapping, in separated-values mode, past the end and while loading (unless force).
    int GetLineRows(int line, bool force = false);
    // Moves (line, sub-row) by n rows, stopping at the first and last rows; 1 when it moved.
    int OffsetRow(int n, int* line, int* subRow);
    // Signed rows from the first position to the second (negative when the second lies above).
    // Far apart lines take the rows before each from the row index (the blocks before the line's
    // block, then a walk inside it), so the rows above a line near the end cost a block, not the
    // lines above.
    int GetRowDistance(int line1, int subRow1, int line2, int subRow2);
    // The position of the row counted from the document's first row (the last row past the end),
    // as OffsetRow from the start gives it. Takes what other threads asked for first (owner only),
    // then finds the block of lines holding the row (CQVRowBlocks) and walks that block. An edit
    // moves its lines in and out of the blocks at the cost of the lines it changed; a line whose
    // rows changed untold has its block counted again, a line count no edit told of the whole.
    void GetPositionOfRow(int32_t row, int* line, int* subRow);
    static constexpr int kRowBlock = CQVRowBlocks::kBlockLines;

    // ---- Positions ----
    // The index at a display column of a row; with virtualSpace, columns past the line end count
    // one index per blank.
    int GetCharIndex(int line, int subRow, int xCells, bool virtualSpace);
    // The index of the character boundary nearest a pixel x of a row (mouse hits).
    int GetCharIndexNearest(int line, int subRow, int xPixels);
    // Display column (cells, rounded) and sub-row of an index.
    void GetDisplayPos(int line, int index, int* xCells, int* subRow);
    // Pixel point of pos (its column and line) from an origin whose line and sub-row are the top
    // row and whose column is the horizontal scroll in cells.
    POINT GetClientPoint(const QV_TEXT_POS& pos, const QV_TEXT_POS& origin);
    // Pixel width of one row; 0 for a row the line does not have.
    int GetRowWidth(int line, int subRow);
    // Pixel width of a line laid out in separated-value columns.
    int GetSeparatedRowWidth(int line);

    // Characters between two checkpoints of the walk along a long line; lines shorter than
    // kMarkedLength are walked from their start.
    static constexpr int kMarkSpacing = 512;
    static constexpr int kMarkedLength = 4 * kMarkSpacing;

private:
    // One step of a walk along a line: where the pen goes for the character at k.
    struct Walk;
    // The walk's state before the character at index: the pen, its row, and the farthest the
    // pen reached on that row (INT_MIN before its first character), which is what tells a
    // question looking for a place on the row that it has not passed it yet.
    struct WalkMark {
        int32_t index;
        int32_t x;
        int32_t row;
        int32_t rowMax;
        // The state follows from the text up to the character after the one before index.
        int32_t Reach() const { return index + 2; }
    };
    // What the marks were measured with; marks of another layout are thrown away.
    struct MarksKey {
        int charWidth = 0;
        int wrapWidth = 0;
        bool wrapping = false;
        int tabWidth = 0;
        int charGap = 0;
        int pitchAndFamily = 0;
        const CQVRender* render = nullptr;
        int fontsMade = 0;
        bool operator==(const MarksKey&) const = default;
    };
    // Starts w at the last mark at or before index (walks of other lines start at 0).
    void ResumeAtIndex(Walk& w, int index);
    // Starts w at the last mark before which the walk neither reached subRow nor passed x on it,
    // so that a question stopping at the first place past x on that row stops after the mark.
    void ResumeBefore(Walk& w, int subRow, int64_t x);
    // The marks of the walk's line, null for a short line and in separated-values mode.
    std::vector<WalkMark>* MarksOf(const Walk& w);
    // The character width for divisions: at least 1 before the cell is measured.
    int Cell() const { return std::max(m_nCharWidth, 1); }
    int TabStop(int x) const { return TabStop(x, TabWidthNow()); }
    int TabStop(int x, int tabWidth) const;
    int TabWidthNow() const;
    int WrapWidth() const { return m_nCharWidth * m_nWrapColumn; }
    bool IsSeparated() const;
    bool IsTabSeparated() const;
    // Measures one line's rows by the row rule.
    int MeasureRows(int line);
    // Walks to index: pixel x and sub-row, the caret rule at the end applied.
    void WalkTo(int line, int index, int* x, int* subRow);
    void ClearCache();
    // The halves of an edit of lines first..last (none when last is first - 1): before it changes them (the
    // lines it takes out) and after (the lines it put in their place); under the document lock.
    void BeginEditRows(int first, int last);
    void EndEditRows(int first, int last);
    // The rows of count lines from first, for the row index.
    std::vector<int32_t> RowsOfLines(int32_t first, int32_t count);
    // The open edit's run, count lines long now, replaces its rows in the total and the blocks.
    void TakeInOpenEdit(int32_t count);
    // Takes in what an open edit changed so far; false when its lines cannot be told (the edit is
    // then lost and every line is to be counted again).
    bool FollowOpenEdit();
    void CloseOpenEdit();
    // Nothing of the blocks or the total is known to hold: the owner counts every line again.
    void CountAllAgain();
    // Brings the row index up to the document under the document lock (held by the caller): the
    // blocks of lines whose rows changed untold are counted again, and a line count no edit told
    // of counts every line.
    void SyncRowIndex(int lineCount);
    // Rows of the lines before line, from the row index (wrapping on, the lock held).
    int32_t RowsBeforeLine(int line);
    // A line's rows changed without an edit telling them: its block is counted again.
    void RowsChangedAt(int line);
    // The rows of line for the row index: measured without counting as a change untold.
    int32_t RowsForIndex(int line);

    CQVDocument* m_pDocument;
    HWND m_hWnd;
    bool IsOwnerThread() const { return GetCurrentThreadId() == m_ownerThreadId; }

    const DWORD m_ownerThreadId;
    std::atomic<bool> m_recountPending{false};
    // Changes other threads asked for; the owner's own later change of a field drops its note.
    struct Pending {
        bool fonts = false;
        bool wrap = false;
        bool wrapOn = false;
        int wrapColumn = 0;
        int wrapMode = 0;
        int zoom = 0;  // 0: none
    };
    std::mutex m_pendingLock;
    Pending m_pending;
    std::atomic<bool> m_changesPending{false};
    CQVRender* m_pRender = nullptr;
    // The render object that last served the area: CreateFonts drops the link, and the next
    // measure of the cell takes it up again.
    CQVRender* m_pLastRender = nullptr;
    int32_t m_nTotalRows = 1;
    int32_t m_nWrapColumn = 0;
    int32_t m_bWrap = 0;
    int32_t m_nWrapMode = 0;
    int32_t m_nZoom = 100;
    HFONT m_fonts[kFontCount] = {};
    LOGFONTW m_logFonts[kFontCount] = {};
    int32_t m_nLineHeight = 0;
    int32_t m_nCharWidth = 0;
    // One slot per line, null while not measured. A vector keeps appending lines one at a time
    // linear; the slot count still follows the line + step rule.
    std::vector<CLineInfo*> m_cache;
    // The rows by blocks of lines, under the document lock as the row cache is; the lines whose
    // blocks are to be counted again; whether rows measured now are an edit's own (no line of
    // it is to be counted again); m_rowIndexCell the cell width and wrap the blocks were counted
    // with (owner thread).
    struct RowIndexCell {
        bool set = false;
        int charWidth = 0;
        int wrap = 0;
        int wrapColumn = 0;
        int wrapMode = 0;
        bool operator==(const RowIndexCell&) const = default;
    };
    CQVRowBlocks m_rowBlocks;
    std::vector<int32_t> m_rowsStale;
    // An edit told of its first half and not yet of its second: lines first.. of the document as
    // it was at lineCount lines, and their rows as the total and the blocks count them now. A
    // look-up between the halves takes in what the edit changed so far (the line count tells how
    // many lines its run holds); an edit whose lines cannot be told any more is lost, and its end
    // has every line counted again. m_editOpen tells the owner, without the lock, to look.
    struct OpenEdit {
        enum State : uint8_t { kNone, kOpen, kLost };
        State state = kNone;
        int32_t first = 0;
        int32_t lineCount = 0;
        // The document's text serial when the rows were last taken: while it and the line count
        // stay, a look-up has nothing to take in.
        uint32_t serial = 0;
        std::vector<int32_t> rows;
    };
    OpenEdit m_openEdit;
    std::atomic<bool> m_editOpen{false};
    bool m_measuringEdit = false;
    RowIndexCell m_rowIndexCell;
    // Checkpoints of the walk along long lines and the line changes they outlive; both under the
    // document lock, as the row cache is.
    CQVLineMarks<WalkMark> m_marks;
    MarksKey m_marksKey;
    CQVLineChangeLog m_lineChanges;
    std::atomic<int> m_fontsMade{0};
};
