// CQVCursor: the caret and editing engine of one editor view: caret and anchor, stream and box
// selections, the moves of the navigation keys and movement commands, the repaint reports of a
// growing or shrinking selection, the system caret with the IME composition window, and the
// commands that change text (typing, deletion, indenting, line commands, line ends) and read it
// (the word, file name, line and link at the caret). Each family has its own CQVCursor*.cpp.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/QVTextPos.h"
#include "editing/CQVCursorEventer.h"
#include "editing/CQVDropTargetEventer.h"
#include "editing/IQVCursorView.h"

class CQVCmdBase;
class CQVCmdBlock;
class CQVDocument;
class CQVDocumentArea;
class CQVText;
struct CQVFindCondition;
struct QV_DOCUMENT_FORMAT_SETTINGS;
struct QV_REPLACE_REQUEST;

// Characters or rows one key press moves: 1 for a fresh press, more the longer the key is held
// (by its auto-repeat count), always 1 when the options ask for no acceleration.
int GetAutoScrollStep(int count);

// Result bits of a find: a match was found; the search went on from the other end of the
// document (set whenever that second pass ran, found or not); the user stopped a long search
// with Escape (nothing found, the caret stays).
enum : int32_t {
    QV_FIND_FOUND = 0x01,
    QV_FIND_WRAPPED = 0x02,
    QV_FIND_STOPPED = 0x04,
};

// The conversions of selected text.
enum : int32_t {
    QV_CONVERT_UPPER = 0,
    QV_CONVERT_LOWER = 1,
    QV_CONVERT_HALFWIDTH = 2,     // katakana and hiragana become half-width katakana
    QV_CONVERT_FULLWIDTH = 3,
    QV_CONVERT_HIRAGANA = 4,      // full width, kana as hiragana
    QV_CONVERT_KATAKANA = 5,      // full width, kana as katakana
    QV_CONVERT_TAB_TO_SPACE = 6,
    QV_CONVERT_SPACE_TO_TAB = 7,
};

// A line of a compiler, tool or search result that names a place: "name(12)...", "name(12,5)..."
// or "name:12:..." (a drive letter's colon does not count). The name is the text before the
// place, blanks trimmed; without a place the whole line, trimmed, and lineNumber is left alone.
// False when the line names no place.
bool SplitFileLine(const std::wstring& line, std::wstring& name, int32_t& lineNumber);

// Threads: a cursor belongs to the UI thread of its view's frame; every field and the listener
// list are touched only there, and listeners are called there. The document's loader appends
// lines on its worker meanwhile, so every read of line text or of the layout (which walks line
// text) holds the document lock; no listener and no system caret call runs under it.
//
// Edits: every command that changes text is one undo step (one command or one group) run through
// the document. On a read-only document the commands do nothing; while the document refuses
// changes (a load runs, an elevated save waits) they do nothing either and the view is told
// (IQVCursorView::OnEditRefused). Both answer false where a command answers a bool.
//
// Positions: column and line are authoritative in stream mode and x and subRow are derived from
// them; in box mode x and subRow are authoritative and x may lie beyond the text of its row.
class CQVCursor : public CQVDropTargetEventer {
public:
    CQVCursor();
    ~CQVCursor() override;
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
    // Drops the selection without telling anyone: anchor to the caret, mode and state normal (a
    // view that follows an edit made elsewhere repaints on its own).
    void DropSelection();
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
    // The keys the view forwards (navigation, Insert, Backspace, Delete, Ctrl+]); answers whether
    // the key was one of them.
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
    // document's ends, 8-9 pages, 10 smart Home, 11 row end, 12 the matching bracket.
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

    // ---- Notices ----
    void NotifyCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t noScroll);
    void NotifyRangeChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t selMode, int32_t repaint);
    void NotifyDropPosition(const QV_TEXT_POS& position);
    // x and subRow of caret, anchor and the origin unit again from the layout, after the view
    // reset its fonts or format.
    void RecalcDisplayPositions();

    // ---- Typing, insertion and deletion (CQVCursorType.cpp, CQVCursorDelete.cpp) ----
    // A character of the view's character message: TAB and blank over several rows indent,
    // Enter breaks the line (Ctrl: opens one above; Shift: without indentation).
    bool TypeChar(wchar_t ch, bool ctrl, bool shift, bool alt);
    // Inserts text at the caret, replacing the selection; into every row of a box.
    bool InsertText(const wchar_t* text, int32_t length, bool autoIndent, bool tab);
    // The insertion at one position: overwrite mode replaces whole characters up to the line
    // end; otherwise smart indentation may first take a step off the line.
    void InsertAtPosition(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, bool autoIndent);
    // One replace command; followDelete is the follow byte of both its parts.
    void ReplaceText(const QV_TEXT_POS& start, const QV_TEXT_POS& end, const wchar_t* text, int32_t length,
                     bool followDelete, bool tab);
    // The text at the left edge of every row of the box that reaches it; the box moves past it.
    // typed: the text comes from the keyboard (a TAB may become blanks, smart indentation may
    // act); pasted text goes in as it is.
    void InsertIntoBox(const wchar_t* text, int32_t length, bool typed = true);
    // Moves the box n characters right (negative: left) along its top row, keeping its width.
    void ShiftBox(int32_t n);
    // A copy of the lines with their line ends, at a position.
    void InsertTextObject(const QV_TEXT_POS& position, const CQVText& text);
    // Adds to the group the insertions that put line k of lines at display row k below the
    // position, at the position's x (blanks fill short rows; rows past the document's end are
    // added). forward 0 adds them last line first. Trailing line ends of the lines are dropped.
    // replacedLines: the group first removes that many line ends from the position's line on (a
    // stream selection over several lines): the rows after the first go into the lines below
    // the removed text. removed: ranges (of single lines) the group removes before these
    // insertions; a place on their lines moves left by what left before it.
    void InsertBoxLines(const QV_TEXT_POS& position, const std::vector<std::wstring>& lines, bool forward,
                        CQVCmdBlock* block, int32_t replacedLines = 0,
                        const std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>* removed = nullptr);
    // A column of the line once the ranges (of single lines, none holding the column) are gone.
    static int32_t ColumnAfterRemoval(const std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>& removed,
                                      int32_t line, int32_t column);
    // Start and end of the box on every display row, top to bottom.
    void GetBoxRowRanges(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight,
                         std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>& ranges);
    // Backspace and Delete; byWord with Ctrl.
    bool DeleteBackward(bool byWord);
    bool DeleteForward(bool byWord);
    // The selection, else the character (or the run, byWord) after the caret.
    void DeleteStreamForward(bool byWord);
    void DeleteBox();
    // The deletions of the box's rows (top-left, bottom-right corners), bottom row first.
    void AddBoxDeleteCommands(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight, CQVCmdBlock* block);
    // One delete command; a range given end first does not move the views' carets.
    void DeleteRange(const QV_TEXT_POS& a, const QV_TEXT_POS& b, bool flag2);
    // Ctrl+Enter: an empty, indented line above the caret's line.
    bool OpenLineAbove();
    // Steps of smart indentation added to the group before a one-character or one-line-end
    // insertion at the position; each answers the units it takes off the position's line before
    // the position, so that the insertion lands where the caret stood in the text.
    int32_t SmartIndentCpp(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, CQVCmdBlock* block);
    int32_t SmartIndentSymbian(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, CQVCmdBlock* block);
    int32_t AddRemoveIndentStep(const QV_TEXT_POS& position, CQVCmdBlock* block);

    // ---- Indent and unindent (CQVCursorIndent.cpp) ----
    // ch (TAB or blank) count times at the start of every selected line, in one pass; the
    // selection then covers them whole.
    bool IndentSelection(wchar_t ch, int32_t count = 1);
    bool UnindentSelection();
    // One step of whitespace just before the selection's start.
    bool UnindentAtCaret();
    // One step of whitespace just left of the box on every row; the box moves left with its text.
    bool UnindentBox();
    // The column one indentation step after or before a position.
    int32_t GetNextIndentStop(const QV_TEXT_POS& position);
    int32_t GetPrevIndentStop(const QV_TEXT_POS& position);
    // The positions one step left of the box's left edge, bottom row first, one group of rows
    // per line; false (nothing collected) when a row that reaches the edge has no whitespace there.
    bool CollectBoxUnindentPositions(std::vector<std::vector<QV_TEXT_POS>>& rows);

    // ---- Line, selection and bracket commands (CQVCursorLines.cpp) ----
    // Enter as the command: the line end of the caret line (or the line above at a line start).
    bool NewLine();
    // The selection, or the character after the caret.
    bool Delete();
    bool DeleteLine();
    // A copy of the caret line goes in above it; the caret stays on the first of the two.
    bool DuplicateLine();
    void SelectAll();
    void SelectLine();
    // The word at the position; a mouse drag then extends by words.
    void SelectWord(const QV_TEXT_POS& position);
    // The bracket matching the one at the position (or just before it); the position itself
    // when there is none.
    QV_TEXT_POS FindMatchingBracket(const QV_TEXT_POS& position);
    bool IsBracketAt(int32_t line, int32_t column);
    // Ctrl+]: to the matching bracket; with Shift both brackets are selected.
    void GoToMatchingBracket(bool ctrl, bool shift);

    // ---- Text at the caret (CQVCursorText.cpp) ----
    std::wstring GetWordAt(const QV_TEXT_POS& position);
    // The selection when it lies on one line (empty when it spans lines), else the caret's word.
    std::wstring GetSelectedTextOrWord();
    // The length GetSelectedTextOrWord would answer, found without copying the text.
    size_t GetSelectedTextOrWordLength();
    // The selected text: the stream text, or one line per row of a box; empty without a
    // selection and for a box not yet opened.
    void GetSelectionText(CQVText* text);
    // The length GetSelectionText would give, found without copying the text.
    size_t GetSelectionTextLength();
    // A name with a full stop written around the caret (letters, digits, '_', '.', '/', '\').
    std::wstring GetFileNameAtCaret();
    // The caret line as a file name and a line number ("name(12): ..." or "name:12: ..."); the
    // number is left alone when the line holds none. Always 1.
    int32_t GetCaretLineText(std::wstring& text, int32_t& lineNumber);
    // The class whose members completion offers at the word start of the caret (or the
    // selection's start), and right at the caret.
    std::wstring GetCompletionContext();
    std::wstring GetCompletionContextAtCaret();

    // ---- Line ends, links and selection helpers (CQVCursorLinks.cpp) ----
    // Every line and the document's default take the kind, as one undo step; nothing when they have it.
    bool ConvertLineEnds(int32_t kind);
    // The URL covering the position on its line; start and end are the position with their columns.
    bool FindLinkRange(const QV_TEXT_POS& position, QV_TEXT_POS& start, QV_TEXT_POS& end);
    // Opens the URL at the caret (at the anchor with a selection) by the program's link rule:
    // web and mail links go to the browser or the shell, local files are never run.
    HRESULT OpenLink();
    bool IsAllSelected() const;
    void SetSelection(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret);

    // ---- Clipboard (CQVCursorClipboard.cpp) ----
    // Copy and Cut without a selection take the caret line when the edit options ask for it; a
    // box is marked as one on the clipboard, a copied caret line as whole lines. Cut removes the
    // text only once the clipboard holds it. Each answers false when it did nothing; a clipboard
    // that stayed taken is told to the view (IQVCursorView::OnClipboardUnavailable).
    bool Copy();
    bool Cut();
    // The clipboard's text at the cursor: a box copy as a box, whole lines above the caret line,
    // other text in place of the selection (one line over a box of several rows: into each row).
    bool Paste();
    // Every line with ">" before it, as plain text.
    bool CopyQuoted();
    // The URL at the caret (at the anchor with a selection).
    bool CopyLink();

    // ---- Pasted text (CQVCursorPaste.cpp) ----
    // count units of text (a NUL ends it earlier), each one undo step replacing the selection.
    // Ordinary text: in place of the selection, or into every row of a box when it is one line.
    void InsertStreamText(const wchar_t* text, int32_t count);
    void ReplaceSelectionByText(const wchar_t* text, int32_t count);
    void InsertIntoBoxRows(const wchar_t* text, int32_t count);
    // A box copy: line k of the text into the k-th row below the caret at its display column;
    // short rows are padded with blanks and rows past the document's end are added.
    void InsertBoxText(const wchar_t* text, int32_t count);
    // Whole lines, above the caret's line; the caret stays with its text.
    void InsertLines(const wchar_t* text, int32_t count);

    // ---- Mouse selection (CQVCursorMouse.cpp) ----
    // Points are the view's client pixels. The view captures the mouse after a press, forwards
    // moves while the left button is held and the release; a right-click without a selection
    // comes as a press and a release with rightButton. Key flags are the button message's MK_
    // bits; Alt is read from the keyboard state. A press inside the selection arms a drag of it.
    bool MouseDown(UINT keyFlags, POINT point);
    void MouseDrag(POINT point);
    bool MouseUp(POINT point, bool rightButton);
    // A press on text: Ctrl selects the word, Alt starts a box, Shift extends.
    void PressAt(const QV_TEXT_POS& position, bool shift, bool ctrl, bool alt);
    // What lies under a point: kHitText with its position in first, kHitMargin (the line-number
    // margin) with the row's start in first and the next row's start in second, else kHitNone.
    // Points above and below the text area reach the rows just outside it.
    enum : int { kHitNone = 0, kHitText = 1, kHitMargin = 2 };
    int HitTest(POINT point, QV_TEXT_POS& first, QV_TEXT_POS& second);
    // The position under a point on a visible row; E_FAIL elsewhere. boxTest limits the cells
    // to the visible columns.
    HRESULT PointToPosition(POINT point, QV_TEXT_POS& position, bool boxTest);
    bool IsInStreamSelection(POINT point);
    bool IsInBoxSelection(POINT point);
    // The same rules for a position (a box by its rows and x).
    bool IsStreamSelectedAt(const QV_TEXT_POS& position) const;
    bool IsBoxSelectedAt(const QV_TEXT_POS& position) const;
    // Re-anchor the selection at the far end of the unit the press chose (a word, a margin row),
    // so that the unit stays selected whichever way the drag goes.
    void ExtendFromOrigin(const QV_TEXT_POS& hit);
    void ExtendByWordsFromOrigin(const QV_TEXT_POS& hit);

    // ---- Drag and drop (CQVCursorDrag.cpp, CQVCursorDrop.cpp) ----
    // Drags the selection out with the system's drag loop after a press inside it; the text moves
    // or is copied where it is dropped. Answers false when no drag was started.
    bool StartDrag(POINT pressPoint);
    // The view's drop target passes drags over the text on (client points): the drop caret
    // follows the mouse, text is inserted where it is dropped (its own selection is moved, or
    // copied with Ctrl), files go to the frame that owns the window. A refused drop reports
    // DROPEFFECT_NONE, so the source keeps its text.
    int32_t OnDragLeave() override;
    int32_t OnDragOver(POINT point, DWORD keyState, DWORD* effect) override;
    int32_t OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect) override;
    int32_t OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled) override;
    // Text from elsewhere at the point; false when nothing went in.
    bool DropForeignText(POINT point, const CQVText& text);
    // The own selection moved or copied to a drop position.
    void DropOwnStream(QV_TEXT_POS drop, const CQVText& text, DWORD effect);
    void DropOwnBox(QV_TEXT_POS drop, const CQVText& text, DWORD effect);
    // Where a drop at the point goes; false off the text.
    bool GetDropPosition(POINT point, QV_TEXT_POS& position);
    // The drop would put the selection into itself.
    bool IsDropOnSelection(POINT point, const QV_TEXT_POS& position);

    // ---- Find and replace (CQVCursorFind.cpp) ----
    // Selects the next match (the caret at its end, also backwards); incremental: the search
    // bar's search as the user types, where the selection may match again. QV_FIND_* bits.
    int32_t Find(const CQVFindCondition& condition, bool incremental);
    // Replaces the selection when it is a match, else the next match; then finds the next one.
    int32_t ReplaceNext(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request);
    // Every match of the document (of the selection with SelectOnly) as one undo step; Escape
    // stops the scan and keeps what was done. Writes the count; 1, or 0 from a box with no match.
    // A box search always runs forward: Reverse is cleared in the caller's condition.
    int32_t ReplaceAll(CQVFindCondition& condition, QV_REPLACE_REQUEST& request);
    int32_t ReplaceAllInBox(CQVFindCondition& condition, QV_REPLACE_REQUEST& request);
    // The search from `from` towards `to` in the condition's direction, once more from the
    // document's other end up to `from` when wrap is set and the first pass found nothing.
    // Escape stops a search that runs long (QV_FIND_STOPPED).
    int32_t FindInRange(const CQVFindCondition& condition, const QV_TEXT_POS& from, const QV_TEXT_POS& to,
                        QV_TEXT_POS& start, QV_TEXT_POS& end, bool wrap);
    // Where a find starts and stops by the selection and the condition.
    int32_t FindFromSelection(const CQVFindCondition& condition, bool incremental, QV_TEXT_POS& start,
                              QV_TEXT_POS& end);
    // The first match inside the box's rows in the condition's direction.
    bool FindInBox(const CQVFindCondition& condition, QV_TEXT_POS& start, QV_TEXT_POS& end);
    // Whether the selection is exactly one match (and a whole word with WordLap).
    bool IsSelectionMatch(const CQVFindCondition& condition);

    // ---- Case, width and tab conversions (CQVCursorConvert.cpp) ----
    // Converts the selected text in place as one undo step; nothing on a read-only document or
    // without a selection.
    void ConvertSelection(int32_t kind);
    // One piece that begins at display column `column` of its line.
    std::wstring ConvertText(int32_t kind, const wchar_t* source, int32_t count, int32_t column);

    // ---- Comment and uncomment (CQVCursorComment.cpp) ----
    // The format's first block pair around a part of a line, else its first line marker at the
    // start of every selected line (or the caret line); and back. One undo step each; nothing on
    // a read-only document. The selection stays on the same text.
    void CommentSelection();
    void UncommentSelection();
    bool CommentLines();
    bool UncommentLines();
    bool CommentBlock();
    bool UncommentBlock();

    // ---- Ruled lines (CQVCursorRuledLine.cpp) ----
    // One box-drawing cell at the caret joined to its neighbours, then a step in the direction.
    void DrawRuledLineUp();
    void DrawRuledLineDown();
    void DrawRuledLineLeft();
    void DrawRuledLineRight();

    // The box from one position to another, x values as given (whole columns of separated values).
    void SelectBox(const QV_TEXT_POS& from, const QV_TEXT_POS& to);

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

    // editing is 1 for the scope's life: the views leave caret and selection to the cursor. An
    // inner edit leaves it set for the outer one.
    class EditingScope {
    public:
        explicit EditingScope(CQVCursor* cursor) : m_cursor(cursor), m_old(cursor->m_editing) { cursor->m_editing = 1; }
        ~EditingScope() { m_cursor->m_editing = m_old; }
        EditingScope(const EditingScope&) = delete;
        EditingScope& operator=(const EditingScope&) = delete;

    private:
        CQVCursor* m_cursor;
        int32_t m_old;
    };

    // Whether a command may change the text now; tells the view when the document refuses.
    bool CanEditText();
    // Runs a command as one undo step; false when the document refused it.
    bool Execute(CQVCmdBase* command);
    // The line end the line has when the text is written: none for the last line.
    int32_t GetWrittenLineEnd(int32_t line);
    // The line end Enter inserts: the caret line's, or the line above's at a line start, or the
    // document's default.
    int32_t GetNewLineKind();
    void NotifySelectionCleared();
    // The listeners repaint the old selection and hear it is gone; then it is dropped.
    void ReleaseSelection();
    // Select all and select line start from a dropped selection.
    void StartNewSelection();
    // The box's corners: top-left (upper row, left x) and bottom-right (lower row, right x).
    void GetBoxCorners(QV_TEXT_POS& topLeft, QV_TEXT_POS& bottomRight);
    // Calls f(line, firstSubRow, lastSubRow) for every line of the box, bottom line first.
    void ForEachBoxLine(const QV_TEXT_POS& top, const QV_TEXT_POS& bottom,
                        const std::function<void(int32_t, int32_t, int32_t)>& f);
    // The index where a display row's text ends.
    int32_t RowEnd(int32_t line, int32_t subRow);
    // A zero-width box: one character right of its column on every row (direction 1), or left
    // of it with the box following (-1). Line ends are never taken.
    void DeleteBoxColumn(int direction);
    // The start of the word at a column: inside a run of one class (or at the line end) the
    // run's start, else the column itself.
    int32_t GetWordStart(int32_t line, int32_t column);
    // Where GetSelectedTextOrWord's text lies on its line; false for a selection over lines.
    bool SelectedTextOrWordRange(int32_t& line, int32_t& from, int32_t& to);
    // The start of the selection, or the caret's word start without one; for a box the column
    // at its left edge on its top row.
    QV_TEXT_POS GetTextQueryStart();
    // The frame of indenting and unindenting: change adds to the group what it does to one
    // selected line; afterwards the selection covers the touched lines whole.
    bool ChangeSelectedLines(const std::function<void(int32_t, CQVCmdBlock&)>& change);
    // Units of the line from column on that overwriting with text replaces: one character per
    // character typed, never the line end.
    int32_t GetOverwriteEnd(const QV_TEXT_POS& position, const wchar_t* text, int32_t length);
    // Caret at the box's new left x on its top row, anchor the same distance along on its bottom row.
    void MoveBoxTo(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight, int32_t newLeftX);
    // The column of a display x on a row (past the text, one per blank) and back.
    int32_t VirtualIndex(int32_t line, int32_t subRow, int32_t x);
    int32_t VirtualX(int32_t line, int32_t index);
    // Places the system caret where it shows now (the drop caret while a drag is armed).
    void PlaceCurrentCaret();
    // Format values of the document: tab width (1 in separated-value modes), TAB as blanks,
    // indentation mode.
    int32_t TabWidth();
    bool IsSpaceTab();
    // The character at column is whitespace of indentation (TAB, blank, U+3000).
    bool IsIndentCharAt(int32_t line, int32_t column);

    // The selection's ends in document order (a box's top-left and bottom-right columns).
    void GetOrderedSelection(QV_TEXT_POS& start, QV_TEXT_POS& end);
    // The replacement for the match that starts at a position.
    std::wstring ExpandReplacementAt(const CQVFindCondition& condition, const std::wstring& replacement,
                                     const QV_TEXT_POS& matchStart);
    // Changes made against the text as it is, in document order and not overlapping, as one undo
    // step (suspend: notices wait for its end). The views follow the first one, when it is a
    // replace. The list is emptied.
    void ExecuteInReverse(std::vector<std::unique_ptr<CQVCmdBase>>& commands, bool suspend);
    void ConvertStreamSelection(int32_t kind);
    void ConvertBoxSelection(int32_t kind);
    // After an edit: a stream selection or a box from anchor to caret again, or only the caret
    // (mode none). Box positions are taken as they are, x in virtual space included.
    void RestoreSelection(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret, int32_t mode);

    // Comments: the ends of the selection (or the caret) and the last line they cover.
    struct CommentRange {
        QV_TEXT_POS start, end;
        int32_t mode = QV_SELMODE_NONE;
        int32_t lastLine = 0;
    };
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> FormatSettings();
    CommentRange GetCommentRange();
    // The same, a stream's end at a line start moved to the end of the line before.
    CommentRange GetBlockCommentRange();
    // The first block pair; false without a whole pair or on a read-only document.
    bool GetBlockCommentPair(std::wstring& start, std::wstring& end);
    // Runs the group as one step, then selects the range again with each end adjusted.
    void RunCommentEdit(CQVCmdBlock& block, CommentRange& range, const std::function<void(QV_TEXT_POS&)>& adjust);

    // Ruled lines: the drawn text of one cell and the units of the line it takes the place of.
    struct RuledCell {
        int32_t start = 0, end = 0;
        std::wstring text;        // the drawn character and the blanks that keep the columns
        bool insert = false;      // the cell lies at or past the line end
        bool tabFilled = false;   // it took a TAB's place of two cells or more
    };
    // The arms of the neighbours that reach towards a position (up 1, down 2, left 4, right 8).
    int GetRuledLineArms(const QV_TEXT_POS& position);
    // The display cells of the TAB at the column.
    int32_t GetTabCells(int32_t line, int32_t column);
    // Pixels of text[from, to) in the area's font.
    int GetAdvance(const wchar_t* text, int32_t length, int32_t from, int32_t to);
    RuledCell CoverCell(int32_t line, int32_t column, wchar_t drawn);
    // follow: the views move their carets with the change instead of the command placing it.
    void AddRuledCell(CQVCmdBlock& block, int32_t line, const RuledCell& cell, bool follow);
    void DrawRuledLineVertically(int direction);
    void MoveCaretToColumn(int32_t line, int32_t column);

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

    // The re-anchoring of a drag: the selection runs from one end of the origin unit to the other
    // and extends by words from then on.
    void Reanchor(const QV_TEXT_POS& needed, const QV_TEXT_POS& other);
    // The selection holds the point (by the rule of its mode).
    bool IsInSelection(POINT point);
    // After a drag left or ended: the caret shows again where it belongs while the view has the
    // focus, and is gone otherwise.
    void RestoreCaretAfterDrag();
    // The text of the selection for the clipboard commands, or the caret line (with its line
    // end) when there is none; false when there is nothing to take (no selection and the option
    // bit clear). lineCopy tells a caret line.
    bool GetCopyText(CQVText* text, int optionBit, bool* lineCopy);
    // Answers written; a clipboard that took nothing is told to the view.
    bool Written(bool written);
    // The start and end of the selection in order (for a box its top-left and bottom-right
    // corners), and whether text is selected; the selection is then released and the group gets
    // the deletion of the selected text. boxRanges, when given, gets the rows a box deletion takes.
    bool TakeSelection(QV_TEXT_POS& start, QV_TEXT_POS& end, CQVCmdBlock* block,
                       std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>* boxRanges = nullptr);
    // With the edit option to match line ends: every line end of the text becomes that of the
    // line above the given line (the document's default for the first line).
    void MatchLineEnds(CQVText& text, int32_t line);
    // Removes the selected text as one undo step; a box of no width holds none, so only the
    // selection goes.
    void DeleteSelectionContents();

    QV_TEXT_POS m_caret;
    QV_TEXT_POS m_anchor;
    QV_TEXT_POS m_originStart;
    QV_TEXT_POS m_originEnd;
    int32_t m_caretShown = 0;
    // Where the caret shows while a drag is armed or hovers over the view.
    QV_TEXT_POS m_dropPos;
    int32_t m_dropCaretActive = 0;
    // Where the press that armed a drag was.
    POINT m_pressPoint = {0, 0};
    // 1 while a drag this cursor started runs; set when that drag ends on this cursor.
    int32_t m_ownDrag = 0;
    int32_t m_droppedOnSelf = 0;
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
    // The high half of a pair typed as two characters, until its low half arrives.
    wchar_t m_pendingHighSurrogate = 0;
    std::vector<CQVCursorEventer*> m_eventers;
    std::vector<RangeReport> m_reports;
};
