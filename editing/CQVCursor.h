// CQVCursor: the caret and selection engine of one editor view: caret and anchor, stream and box
// selections, the moves of the navigation keys and movement commands, the repaint reports of a
// growing or shrinking selection, and the system caret with the IME composition window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "editing/CQVCursorEventer.h"
#include "editing/IQVCursorView.h"
#include "editing/QVTextPos.h"

class CQVDocument;
class CQVDocumentArea;
class CQVText;

// Characters or rows one key press moves: 1 for a fresh press, more the longer the key is held
// (by its auto-repeat count), always 1 when the options ask for no acceleration.
int GetAutoScrollStep(int count);

// Threads: a cursor belongs to the UI thread of its view's frame; every field and the listener
// list are touched only there, and listeners are called there. The document's loader appends
// lines on its worker meanwhile, so every read of line text or of the layout (which walks line
// text) holds the document lock; no listener and no system caret call runs under it.
//
// Positions: column and line are authoritative in stream mode and x and subRow are derived from
// them; in box mode x and subRow are authoritative and x may lie beyond the text of its row.
class CQVCursor {
public:
    CQVCursor();
    ~CQVCursor();
    CQVCursor(const CQVCursor&) = delete;
    CQVCursor& operator=(const CQVCursor&) = delete;

    // The owning view hands over itself, its document and its layout before the first use; none
    // is owned, and every operation below needs all three.
    void Attach(IQVCursorView* view, CQVDocument* document, CQVDocumentArea* area);
    IQVCursorView* GetView() const { return m_pView; }
    CQVDocument* GetDocument() const { return m_pDocument; }
    CQVDocumentArea* GetArea() const { return m_pArea; }

    // Listeners are not owned and are called in the order they were added.
    void AddEventer(CQVCursorEventer* eventer);
    void RemoveEventer(CQVCursorEventer* eventer);

    // ---- Model ----
    const QV_TEXT_POS& GetCaret() const { return m_caret; }
    const QV_TEXT_POS& GetAnchor() const { return m_anchor; }
    const QV_TEXT_POS& GetOriginStart() const { return m_originStart; }
    const QV_TEXT_POS& GetOriginEnd() const { return m_originEnd; }
    int32_t GetSelMode() const { return m_selMode; }
    int32_t GetSelState() const { return m_selState; }
    // 1 while the cursor runs a compound edit of its own: the views leave caret and selection
    // to it when the document reports the change.
    int32_t GetEditing() const { return m_editing; }
    bool IsOverwrite() const { return m_overwrite != 0; }

    // The one way to move the caret. extend keeps the anchor; takeGoalX makes the new x the goal
    // of vertical moves; rawPosition (box moves) stores x, subRow and column as given instead of
    // deriving them from line and column. Nothing of the position is trusted.
    void MoveCaret(const QV_TEXT_POS& position, bool extend, bool takeGoalX, bool rawPosition);
    // Extending replaces only the caret; otherwise the old selection is reported and dropped and
    // caret, anchor and both origin ends become the position.
    void SetPosition(const QV_TEXT_POS& position, bool extend);
    // Line into the document, column into its line, x and subRow from the layout.
    void ClampPosition(QV_TEXT_POS& position, bool takeGoalX);
    // A column past either end of its line continues on the neighbouring lines, each line end
    // counting as one character; the document's ends stop it.
    void NormalizePosition(QV_TEXT_POS& position);
    bool HasSelection() const;
    // Whether the caret is the later end of the selection (true without one).
    bool IsActiveEndGreater() const;
    // The selection as stream text, each line with its own line end.
    void GetSelectionStreamText(CQVText* text);
    // The box selection's text, one line per display row.
    void GetSelectedText(CQVText* text);

    // ---- System caret and IME ----
    bool IsCaretShown() const { return m_caretShown != 0; }
    // Creates the system caret: one cell wide in overwrite mode, 2 pixels in insert mode, the
    // colour of the IME state's caret item when the format asks for one.
    void MakeCaret();
    // The caret bitmap for the IME state, or null for the system's own caret. Cached.
    HBITMAP GetCaretBitmap(int width, int height, bool imeOpen);
    // Destroys and makes the caret again, places it and shows it. Does nothing without a window.
    void ResetCaret();
    // Moves the caret and the IME composition window to a position, or removes the caret when the
    // position is out of view.
    void PlaceCaret(const QV_TEXT_POS& position);
    // Hides and destroys the system caret.
    void RemoveCaret();
    // Answers whether insert mode was on before the call.
    bool SetInsertMode(bool insert);

    // ---- Moves and keys ----
    // The navigation keys the view forwards; answers whether the key was one of them.
    bool KeyDown(UINT key, bool ctrl, bool shift, bool alt, int repeat);
    void MoveLeft(bool ctrl, bool shift, bool alt, int repeat);
    void MoveRight(bool ctrl, bool shift, bool alt, int repeat);
    void MoveUp(bool ctrl, bool shift, bool alt, int repeat);
    void MoveDown(bool ctrl, bool shift, bool alt, int repeat);
    void PageUp(bool shift);
    void PageDown(bool shift);
    void MoveHome(bool ctrl, bool shift);
    void MoveEnd(bool ctrl, bool shift);
    // The unit moves of the movement commands: 0-1 rows, 2-3 characters, 4-5 words, 6-7 the
    // document's ends, 8-9 pages, 10 smart Home, 11 row end.
    void MoveByUnit(int kind, bool extend);

    // count characters, or one word (byWord) left for a negative count and right otherwise; the
    // result continues on the neighbouring lines.
    QV_TEXT_POS MoveHorizontally(const QV_TEXT_POS& position, int count, bool byWord, bool skipBlanks);
    // column moved by n units, never inside a surrogate pair or between a base and its marks;
    // the result may lie beyond either end of the line.
    int32_t StepColumn(int32_t line, int32_t column, int32_t n);
    // The next word boundary from column in the direction's sign; with skipBlanks a right move
    // passes the blanks after a word and a left move the blanks before it.
    int32_t GetWordBoundary(int32_t line, int32_t column, int32_t direction, bool skipBlanks);
    // Moved by n display rows towards the goal column; x is left for the caller.
    QV_TEXT_POS MoveByRows(const QV_TEXT_POS& position, int n);
    // The first character of the row that is not a blank, or the row start when already there.
    QV_TEXT_POS GetHomePosition(const QV_TEXT_POS& position);
    // Which neighbours of a box-drawing character at the position reach towards it.
    void GetRuledLineNeighbours(const QV_TEXT_POS& position, bool* up, bool* down, bool* left, bool* right);

private:
    struct RangeReport {
        QV_TEXT_POS start;
        QV_TEXT_POS end;
        int32_t repaint;
    };

    CRITICAL_SECTION* LineLock() const;
    int32_t LineLength(int32_t line) const;
    int32_t LastLine() const;
    // The earlier and the later end of the selection by line and column.
    const QV_TEXT_POS& EarlierEnd() const;
    const QV_TEXT_POS& LaterEnd() const;
    // The earlier end for a move backwards (direction below 0), else the later end.
    const QV_TEXT_POS& EndTowards(int direction) const;
    // The arrow keys and page keys by direction: -1 left or up, 1 right or down.
    void MoveSideways(int direction, bool ctrl, bool shift, bool alt, int repeat);
    void MoveUpDown(int direction, bool ctrl, bool shift, bool alt, int repeat);
    void MovePage(int direction, bool shift);
    void ArmBox();
    // The row end of the position's display row, as End and the row-end command go there.
    QV_TEXT_POS GetRowEndPosition(const QV_TEXT_POS& position, bool extend);
    QV_TEXT_POS DocumentEnd() const;
    bool IsImeOpen() const;

    // Repaint reports of an extending move from old to now, gathered under the document lock
    // and sent afterwards by SendRangeReports.
    void ReportStreamRepaint(const QV_TEXT_POS& old, const QV_TEXT_POS& now);
    void ReportBoxCrossing(const QV_TEXT_POS& old, const QV_TEXT_POS& now);
    void ReportBoxZeroWidth(const QV_TEXT_POS& old, const QV_TEXT_POS& now);
    void ReportBoxRows(const QV_TEXT_POS& old, const QV_TEXT_POS& now);
    void ReportBoxColumns(const QV_TEXT_POS& old, const QV_TEXT_POS& now);
    // The rows the caret's row move added (with 1, when reportGrowth), removed (with 0), or both
    // when it crossed the anchor's row.
    void ReportRowBands(const QV_TEXT_POS& old, const QV_TEXT_POS& now, bool reportGrowth);
    // The display rows after from's row up to to's row, spanning the anchor's x to to's x.
    void ReportBand(const QV_TEXT_POS& from, const QV_TEXT_POS& to, int32_t repaint);
    void Report(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t repaint);
    void SendRangeReports();

    QV_TEXT_POS m_caret;
    QV_TEXT_POS m_anchor;
    QV_TEXT_POS m_originStart;
    QV_TEXT_POS m_originEnd;
    int32_t m_caretShown = 0;
    // Where the caret shows while a drag is armed or hovers over the view.
    QV_TEXT_POS m_dropPos;
    int32_t m_dropCaretActive = 0;
    // The last bitmap made for the caret and what it was made for.
    int32_t m_caretBitmapWidth = 0;
    int32_t m_caretBitmapHeight = 0;
    COLORREF m_caretBitmapColor = 0;
    HBITMAP m_hCaretBitmap = nullptr;
    CQVDocument* m_pDocument = nullptr;
    IQVCursorView* m_pView = nullptr;
    CQVDocumentArea* m_pArea = nullptr;
    int32_t m_selMode = QV_SELMODE_NONE;
    int32_t m_selState = QV_SELSTATE_NORMAL;
    int32_t m_editing = 0;
    int32_t m_overwrite = 0;
    std::vector<CQVCursorEventer*> m_eventers;
    std::vector<RangeReport> m_reports;
};
