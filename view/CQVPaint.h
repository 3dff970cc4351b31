// CQVPaint: a line painter. The paint pass cuts each visible line into runs of one colour slot
// and into blanks, control characters, tabs and the line end; the painter measures each piece,
// places it (wrapping it, or cutting it at a separated-value column) and adds text runs,
// background rectangles and marks to the view's display list.
#pragma once
#include <windows.h>

#include <cstdint>

class CQVCanvas;
class CQVDocumentArea;
class CQVEditorView;
class CQVFormat;

// Threads: made for one paint on the view's UI thread and used under the document lock the
// paint holds.
//
// Positions are client pixels: x is the pen, advanced by every piece; y is the top of the
// current row, advanced by the wrapping painter when a row is full.
class CQVPaint {
public:
    // band is the paint's repaint band (kept, not owned); originX is where the text of every
    // row starts, from which tab stops and the wrap width count.
    CQVPaint(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area, CQVFormat* format,
             int originX);
    virtual ~CQVPaint() = default;
    CQVPaint(const CQVPaint&) = delete;
    CQVPaint& operator=(const CQVPaint&) = delete;

    virtual void PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot) = 0;
    virtual void PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) = 0;
    virtual void PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) = 0;
    virtual void PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count) = 0;
    virtual void PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count) = 0;
    // Marks the line end without moving x.
    virtual void PaintEol(bool showMark, int* x, int* y, int kind) = 0;
    // "[EOF]" in slot 3.
    virtual void PaintEof(bool draw, int* x, int* y);
    // Both answer the previous colour.
    virtual COLORREF SetForeColor(COLORREF color);
    virtual COLORREF SetBackColor(COLORREF color);
    virtual void SetLine(int line);

    // A run of one colour slot, split where the view's highlights cover it: at every character
    // the span that starts earliest wins, a tie goes to the list asked first.
    void PaintRun(int* x, int* y, const wchar_t* text, int count, int slot);
    // Makes the slot's font style current; answers the style.
    int SelectStyle(int slot);

    void SetZeroWidthMarks(bool on) { m_zeroWidthMarks = on; }
    bool GetZeroWidthMarks() const { return m_zeroWidthMarks; }
    int GetCurrentStyle() const { return m_nCurrentStyle; }
    HFONT GetCurrentFont() const { return m_hCurrentFont; }
    void SetCurrentFont(HFONT font) { m_hCurrentFont = font; }
    int GetLine() const { return m_nLine; }
    // The farthest right the pieces of the line reached (the painter on one row notes it): a
    // paint that starts at a checkpoint of a long line places nothing left of it.
    int GetFarthestX() const { return m_farthest; }
    void SetFarthestX(int x) { m_farthest = x; }

protected:
    struct Span {
        int offset = 0;  // from the piece's start
        int length = 0;  // inside the piece
        int slot = 0;
    };
    // The first highlight over [p, p + n): the explicit highlight first, then the selection
    // marker, the automatic marker and the markers, an earlier start replacing a later one.
    bool FindSpan(const wchar_t* p, int n, Span* span);
    // Whether a piece at rect shows inside the painter's clip (no clip: always).
    bool IsVisible(const RECT& rect) const;
    // Width of a piece: runs with their advances, a tab piece as count times its first
    // character.
    int MeasurePiece(const wchar_t* text, int count);
    // A blank, full-width blank or control character: its highlight background and its mark.
    enum class Mark { Space, WideSpace, Control };
    void AddBlank(Mark mark, bool showMark, const RECT& rect, const wchar_t* text, int count);
    // The view's tab mark text.
    const wchar_t* TabMark(int* length) const;
    // A tab at pen x: the part of the tab mark up to the next tab stop, the slot it shows in
    // (a highlight's or the tab's) and the stop's x.
    struct TabPiece {
        const wchar_t* mark;
        int length;
        int slot;
        int stop;
    };
    TabPiece GetTabPiece(int x, const wchar_t* text, int count);

    CQVCanvas* m_pCanvas;
    const RECT* m_pBand;
    CQVFormat* m_pFormat;
    int m_nOriginX;
    RECT m_clip;
    CQVEditorView* m_pView;
    CQVDocumentArea* m_pArea;
    HFONT m_hCurrentFont = nullptr;
    bool m_zeroWidthMarks = false;
    COLORREF m_highlightText = 0;
    COLORREF m_highlightBack = 0;
    int m_nCurrentStyle = -1;
    int m_nLine = 0;
    int m_farthest = 0;
};
