// CQVCanvas: the retained display list of one editor view. Painters add text runs (grouped by
// style key), background rectangles and the marks of blanks, control characters and line ends;
// the paint replays the list in two layers. A repaint drops the items of its band first; a
// scroll shifts every item and drops what left the window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "base/GapBuffer.h"
#include "base/Object.h"
#include "layout/CQVDocumentArea.h"

class CQVDocumentArea;
class CQVFormat;
class CQVRender;

// Threads: owned by the view's UI thread, which alone adds, drops and replays items, under the
// document lock while painting (a text item points into a line's text, which only a holder of
// that lock may change). Items come from the small-object pool, which has its own lock. The
// colours come from the area's paint format (CQVDocumentArea::GetPaintFormat), read through the
// format's colour lock: that format may be one shared by the views of every frame's thread.
class CQVCanvas {
public:
    // A run of one style. The characters are not copied: the paint drops the items of changed
    // rows before the text they point to can go.
    class Text : public Object {
    public:
        RECT rect{};
        const wchar_t* text = nullptr;
        int32_t length = 0;
        uint8_t zeroWidthMarks = 0;  // combining marks are drawn with advance 0
    };
    class Rect : public Object {
    public:
        RECT rect{};
        COLORREF color = 0;
    };
    class Eol : public Object {
    public:
        int32_t x = 0, y = 0;
        int32_t kind = 0;  // a line-end kind
    };
    // The top left of a character cell.
    class Point : public Object {
    public:
        int32_t x = 0, y = 0;
    };

    // Neither is owned.
    CQVCanvas(CQVRender* render, CQVDocumentArea* area);
    ~CQVCanvas();
    CQVCanvas(const CQVCanvas&) = delete;
    CQVCanvas& operator=(const CQVCanvas&) = delete;

    // The view took another area (not owned).
    void SetArea(CQVDocumentArea* area)
    {
        m_pArea = area;
        BeginPass();
    }
    // Takes the row pitch and the background colour afresh and drops every item that starts in
    // the band or ends strictly inside it.
    void BeginUpdate(const RECT& band);
    // Moves every item down by dy (up when negative).
    void Offset(int dy);
    // Drops every item wholly outside top..bottom; the render target forgets dropped text runs.
    void DropOutside(int top, int bottom);

    // The run is placed one pixel right and cut at the clip rectangle's right edge; a style whose
    // background differs from the text area's also gets a background rectangle under it.
    void AddText(const RECT& rect, const wchar_t* text, int length, int styleKey, bool zeroWidthMarks);
    // Cut at the clip rectangle's right edge; nothing is added when nothing is left.
    void AddBackRect(const RECT& rect, COLORREF color);
    // Never cut.
    void AddRect(const RECT& rect, COLORREF color);
    void AddEolMark(int x, int y, int kind);
    void AddSpaceMark(int x, int y) { AddPoint(m_spaceMarks, x, y); }
    void AddWideSpaceMark(int x, int y) { AddPoint(m_wideSpaceMarks, x, y); }
    void AddControlMark(int x, int y) { AddPoint(m_controlMarks, x, y); }

    // An empty rectangle means no clipping; the separated-values painter sets the column.
    void SetClipRect(const RECT& rect) { m_clip = rect; }
    const RECT& GetClipRect() const { return m_clip; }

    // Replays one layer: rectangles (false), or text runs and marks (true).
    void Draw(bool textLayer);

    // Reads the letter spacing and tab width for the paint pass that starts (once, not for each
    // character); the canvas measures with them until the next pass.
    void BeginPass();
    const CQVDocumentArea::Spacing& PassSpacing() const { return m_spacing; }
    // The advances a run is drawn with: the same as the painters laid it out with (letter
    // spacing included; 0 for the low half of a pair, and for a combining mark when asked).
    // In the area's scratch array, valid until the next call.
    int* GetCharWidths(const wchar_t* text, int count, bool zeroWidthMarks);
    // The advance of one character for layout.
    int MeasureCharSpaced(const wchar_t* text, int count);
    // Fills advances (count entries) and answers their sum.
    int MeasureRunSpaced(bool zeroWidthMarks, const wchar_t* text, int count, int* advances);

private:
    void AddPoint(GapBufferObj<Point>& marks, int x, int y);
    CQVFormat* Format() const;
    COLORREF TextColor(int slot) const;

    CQVRender* m_pRender;
    CQVDocumentArea* m_pArea;
    CQVDocumentArea::Spacing m_spacing;
    COLORREF m_background = 0xFFFFFF;
    std::map<int32_t, std::unique_ptr<GapBufferObj<Text>>> m_texts;  // by style key, ascending
    GapBufferObj<Rect> m_backRects;
    GapBufferObj<Rect> m_rects;
    GapBufferObj<Point> m_spaceMarks;
    GapBufferObj<Point> m_wideSpaceMarks;
    GapBufferObj<Point> m_controlMarks;
    GapBufferObj<Eol> m_eolMarks;
    int32_t m_pitch = 0;
    RECT m_clip{0, 0, 0, 0};
};
