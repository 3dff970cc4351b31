// The Selection object: its member table, the reads of caret, anchor and selection, and the moves.
#include "automation/CQVWshObjSelection.h"

#include <algorithm>

#include "automation/IQVScriptFrame.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "platform/WideFormat.h"
#include "text/CQVText.h"
#include "view/CQVEditorView.h"

namespace {

// The unit moves of the cursor that the members share with the movement commands.
enum : int {
    // These numbers go unchanged to CQVCursor::MoveByUnit, so they can be changed only together
    // with the units that method knows.
    kSelUnitDocumentStart = 6,
    kSelUnitDocumentEnd = 7,
    kSelUnitPageUp = 8,
    kSelUnitPageDown = 9,
    kSelUnitLineStart = 10,
    kSelUnitLineEnd = 11,
};

// A member without arguments on the cursor.
CQVCursor* SelNoArgs(CQVWshObj* object, DISPPARAMS* params, HRESULT& hr)
{
    return CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, 0);
}

// A member of at most `most` arguments, none read, that runs one cursor operation.
template <class Operation>
HRESULT SelRun(CQVWshObj* object, DISPPARAMS* params, UINT most, Operation operation)
{
    // CursorWithArgs fills hr and gives null when the call cannot go on, so the operation is
    // skipped and the script gets that failure. After a successful check hr is returned as it was
    // left.
    HRESULT hr;
    if (CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, most))
        operation(*cursor);
    return hr;
}

// The lenient switch of the character and word moves: only a true VT_BOOL sets it.
bool SelLenientSwitch(const DISPPARAMS* params, UINT i)
{
    return SUCCEEDED(wsh::CheckType(params, i, VT_BOOL)) && wsh::IsTrue(params, i);
}

// The lenient count of the character and word moves: a VT_I4, else 1.
LONG SelLenientCount(const DISPPARAMS* params, UINT i)
{
    return SUCCEEDED(wsh::CheckType(params, i, VT_I4)) ? wsh::Int(params, i) : 1;
}

// subRow counts, so two places with the same line and column but different sub-rows differ. x is
// left out: a step that changes x alone counts as no movement for the loops that use this.
bool SamePlace(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    return a.line == b.line && a.column == b.column && a.subRow == b.subRow;
}

// ---- Reads ----

HRESULT SelIsActiveEndGreater(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    // CursorOf is asked anew on every call, here and in the other members, because the view may
    // have closed since the last one. A null cursor goes to the wsh helper, which also checks the
    // arguments.
    return wsh::ReadNoArgs(CQVWshObjSelection::CursorOf(object), params,
                           [result](CQVCursor& cursor) { return wsh::ReturnBool(result, cursor.IsActiveEndGreater()); });
}

HRESULT SelIsEmpty(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(CQVWshObjSelection::CursorOf(object), params,
                           [result](CQVCursor& cursor) { return wsh::ReturnBool(result, !cursor.HasSelection()); });
}

HRESULT SelOverwriteMode(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(CQVWshObjSelection::CursorOf(object), params,
                           [result](CQVCursor& cursor) { return wsh::ReturnBool(result, cursor.IsOverwrite()); });
}

HRESULT SelPutOverwriteMode(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // The cursor is told the insert mode, the opposite of the property, hence the negation.
    if (CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_BOOL}))
        cursor->SetInsertMode(!wsh::IsTrue(params, 0));
    return hr;
}

HRESULT SelText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVCursor* cursor = SelNoArgs(object, params, hr);
    if (!cursor)
        return hr;
    // Without a selection in stream mode or a non-empty box nothing is written to text, and the
    // script gets it as constructed, not a failure.
    CQVText text;
    if (cursor->GetSelMode() == QV_SELMODE_STREAM)
        cursor->GetSelectionStreamText(&text);
    else if (cursor->GetSelMode() == QV_SELMODE_BOX && cursor->GetSelState() != QV_SELSTATE_BOX_EMPTY)
        cursor->GetSelectedText(&text);
    return wsh::ReturnText(result, text.ToString());
}

// Which end a position query reads.
enum SelEnd { kSelActive, kSelAnchor, kSelTop, kSelBottom };

HRESULT SelPoint(CQVWshObj* object, DISPPARAMS* params, VARIANT* result, SelEnd end, bool wantX)
{
    HRESULT hr;
    // The optional number is checked for its type and then not used.
    CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, 1, {VT_I4});
    if (!cursor)
        return hr;
    const QV_TEXT_POS& caret = cursor->GetCaret();
    const QV_TEXT_POS& anchor = cursor->GetAnchor();
    // Line and character index are chosen separately because a box's corner can take its line from
    // one end and its index from the other. The caret is the starting choice and already right for
    // kSelActive.
    const QV_TEXT_POS* row = &caret;   // gives the line
    const QV_TEXT_POS* column = &caret;  // gives the character index
    if (end == kSelAnchor) {
        row = column = &anchor;
    } else if (end != kSelActive) {
        const bool top = end == kSelTop;
        if (cursor->GetSelMode() == QV_SELMODE_BOX) {
            const bool anchorFirst = CompareRowOrder(anchor, caret) <= 0;
            // Comparing the two flags picks the end: the anchor when it comes first and the top is
            // wanted, or when it comes last and the bottom is wanted; else the caret.
            row = anchorFirst == top ? &anchor : &caret;
            // A box's top reads its left edge, its bottom its right edge.
            const bool anchorLeft = anchor.x <= caret.x;
            column = anchorLeft == top ? &anchor : &caret;
        } else {
            // In stream mode one end gives both numbers. When anchor and caret coincide the anchor
            // counts as first, which changes nothing in the answer.
            const bool anchorFirst = !IsTextPosBefore(caret, anchor);
            row = column = anchorFirst == top ? &anchor : &caret;
        }
    }
    return wsh::ReturnInt(result, wantX ? column->column + 1 : row->line + 1);
}

HRESULT SelActiveX(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelActive, true); }
HRESULT SelActiveY(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelActive, false); }
HRESULT SelAnchorX(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelAnchor, true); }
HRESULT SelAnchorY(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelAnchor, false); }
HRESULT SelBottomX(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelBottom, true); }
HRESULT SelBottomY(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelBottom, false); }
HRESULT SelTopX(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelTop, true); }
HRESULT SelTopY(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT* r) { return SelPoint(o, p, r, kSelTop, false); }

// ---- Moves ----

// CharLeft, CharRight, WordLeft, WordRight: lenient arguments, a target from the caret.
HRESULT SelHorizontal(CQVWshObj* object, DISPPARAMS* params, int direction, bool byWord)
{
    // No types are given to CursorWithArgs here, so an argument of an unexpected type falls back
    // to its default, where the row and page moves have theirs checked. More than two arguments
    // are still refused.
    HRESULT hr;
    CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, 2);
    if (!cursor)
        return hr;
    const bool extend = SelLenientSwitch(params, 0);
    const LONG count = SelLenientCount(params, 1);
    QV_TEXT_POS target = cursor->GetCaret();
    if (!byWord) {
        // Far beyond the document's ends the column stops there; the sum must not overflow.
        const int32_t step = static_cast<int32_t>(std::clamp<LONG>(count, -(INT32_MAX / 4), INT32_MAX / 4));
        // The direction becomes the sign of the step: CharLeft with 3 steps by -3, and CharLeft
        // with -3 steps by 3, to the right. Only the column is new after this, so
        // NormalizePosition has to follow to bring the rest of the position in line with it.
        target.column = cursor->StepColumn(target.line, target.column, direction * step);
        cursor->NormalizePosition(target);
    } else {
        // Word by word until the count is done or the document's end stops the caret.
        for (LONG i = 0; i < count; ++i) {
            // Each step starts from the last target, not from the caret, which has not moved yet.
            // A count of 0 or less takes no step, so a negative count does not turn the direction
            // round as it does for characters.
            const QV_TEXT_POS next = cursor->MoveHorizontally(target, direction, true, !extend);
            if (SamePlace(next, target))
                break;
            target = next;
        }
    }
    // The caret moves once, to the final target, however large the count. SelRepeat works
    // differently and moves it at every step.
    cursor->MoveCaret(target, extend, true, false);
    return S_OK;
}

HRESULT SelCharLeft(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelHorizontal(o, p, -1, false); }
HRESULT SelCharRight(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelHorizontal(o, p, 1, false); }
HRESULT SelWordLeft(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelHorizontal(o, p, -1, true); }
HRESULT SelWordRight(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelHorizontal(o, p, 1, true); }

// The strict arguments of the row, page, line and document moves: an optional VT_BOOL extend
// and, up to most - 1 more, a VT_I4.
CQVCursor* SelStrictArgs(CQVWshObj* object, DISPPARAMS* params, UINT most, HRESULT& hr)
{
    // The types apply by position, extend first and the number second. most is 1 for the document
    // moves, so a second argument is refused there.
    return CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, most, {VT_BOOL, VT_I4});
}

bool SelStrictExtend(const DISPPARAMS* params) { return wsh::Has(params, 0) && wsh::IsTrue(params, 0); }

// Used for the row and page moves. The line moves accept a second argument too, but there it is
// not a count and this is not called.
LONG SelStrictCount(const DISPPARAMS* params) { return wsh::Has(params, 1) ? wsh::Int(params, 1) : 1; }

// count times one step, until the count is done or the caret stops moving.
template <class Step>
void SelRepeat(CQVCursor* cursor, LONG count, Step step)
{
    // A count of 0 or less runs no step, so LineUp with -2 does not move down.
    for (LONG i = 0; i < count; ++i) {
        // Has to be a copy: step moves the caret, and a reference would compare the new position
        // with itself.
        const QV_TEXT_POS before = cursor->GetCaret();
        // A step may drop the selection and leave the caret where it is. That is still a change,
        // so the loop must not take it for the end of the document.
        const bool hadSelection = cursor->HasSelection();
        step();
        // Keeps a huge count cheap: the first step that changes neither the caret nor whether
        // something is selected ends the loop, and later ones would do the same nothing.
        if (SamePlace(before, cursor->GetCaret()) && hadSelection == cursor->HasSelection())
            break;
    }
}

// MoveUp and MoveDown act on the cursor itself, so each round of SelRepeat begins where the last
// one left the caret.
HRESULT SelRows(CQVWshObj* object, DISPPARAMS* params, int direction)
{
    HRESULT hr;
    CQVCursor* cursor = SelStrictArgs(object, params, 2, hr);
    if (!cursor)
        return hr;
    const bool extend = SelStrictExtend(params);
    SelRepeat(cursor, SelStrictCount(params), [&] {
        if (direction < 0)
            cursor->MoveUp(false, extend, false, 0);
        else
            cursor->MoveDown(false, extend, false, 0);
    });
    return S_OK;
}

HRESULT SelLineUp(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelRows(o, p, -1); }
HRESULT SelLineDown(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelRows(o, p, 1); }

HRESULT SelUnit(CQVWshObj* object, DISPPARAMS* params, int unit, UINT most, bool repeated)
{
    HRESULT hr;
    CQVCursor* cursor = SelStrictArgs(object, params, most, hr);
    if (!cursor)
        return hr;
    const bool extend = SelStrictExtend(params);
    // Without repeated there is a single step whatever the second argument says: StartOfLine with
    // 5 as its second argument goes to the start of the line once.
    SelRepeat(cursor, repeated ? SelStrictCount(params) : 1, [&] { cursor->MoveByUnit(unit, extend); });
    return S_OK;
}

HRESULT SelPageUp(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelUnit(o, p, kSelUnitPageUp, 2, true); }
HRESULT SelPageDown(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelUnit(o, p, kSelUnitPageDown, 2, true); }
// The second argument, the kind of line, is checked but not used.
HRESULT SelStartOfLine(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelUnit(o, p, kSelUnitLineStart, 2, false); }
HRESULT SelEndOfLine(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*) { return SelUnit(o, p, kSelUnitLineEnd, 2, false); }
HRESULT SelStartOfDocument(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*)
{
    return SelUnit(o, p, kSelUnitDocumentStart, 1, false);
}
HRESULT SelEndOfDocument(CQVWshObj* o, WORD, DISPPARAMS* p, VARIANT*)
{
    return SelUnit(o, p, kSelUnitDocumentEnd, 1, false);
}

// A 1-based point of a script as a position in the document: line and column clamped to it.
QV_TEXT_POS SelPointOf(CQVCursor* cursor, LONG x, LONG y)
{
    CQVDocument* document = cursor->GetDocument();
    QV_TEXT_POS pos = cursor->GetCaret();
    // For a line count of 0 this gives 0 and not -1; std::clamp needs an upper bound that is not
    // below the lower one.
    const int32_t last = std::max(document->GetLineCount() - 1, 0);
    pos.line = static_cast<int32_t>(std::clamp<long long>(static_cast<long long>(y) - 1, 0, last));
    // Depends on the line fixed just before, as the limit is that line's length. The place after
    // the last character is allowed: in a line of 5 characters x 6 gives column 5, and so does x
    // 99.
    pos.column = static_cast<int32_t>(
        std::clamp<long long>(static_cast<long long>(x) - 1, 0, document->GetLineLength(pos.line)));
    return pos;
}

HRESULT SelSetActivePoint(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // The first argument must be present but is not read; x and y are the second and third.
    // Further arguments after extend are accepted.
    CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 3, UINT_MAX,
                                                          {VT_EMPTY, VT_I4, VT_I4, VT_BOOL});
    if (!cursor)
        return hr;
    // Without the fourth argument the move does not extend.
    const bool extend = wsh::Has(params, 3) && wsh::IsTrue(params, 3);
    cursor->MoveCaret(SelPointOf(cursor, wsh::Int(params, 1), wsh::Int(params, 2)), extend, true, false);
    return S_OK;
}

HRESULT SelSetAnchorPoint(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, 3, 3, {VT_EMPTY, VT_I4, VT_I4});
    if (!cursor)
        return hr;
    // The anchor follows a caret moved there without extending; the caret then returns.
    const QV_TEXT_POS caret = cursor->GetCaret();
    // Goes through the same clamping as SetActivePoint, so a point outside the document sets the
    // anchor at the nearest place inside it.
    cursor->MoveCaret(SelPointOf(cursor, wsh::Int(params, 1), wsh::Int(params, 2)), false, true, false);
    // Extending back to the saved caret makes the selection run from the new anchor to the old
    // caret. Without extend the anchor would come along and the first move would be lost.
    cursor->MoveCaret(caret, true, true, false);
    return S_OK;
}

HRESULT SelCollapse(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    // The caret is moved to where it already is, without extending, which drops the selection and
    // leaves the caret in place. The one argument allowed is not read.
    return SelRun(object, params, 1, [](CQVCursor& c) { c.MoveCaret(c.GetCaret(), false, false, false); });
}

HRESULT SelSelectAll(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return SelRun(object, params, 0, [](CQVCursor& c) { c.SelectAll(); });
}

HRESULT SelSelectLine(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return SelRun(object, params, 0, [](CQVCursor& c) { c.SelectLine(); });
}

HRESULT SelSelectWord(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    // The word is the one at the caret, whatever is selected at the time.
    return SelRun(object, params, 0, [](CQVCursor& c) { c.SelectWord(c.GetCaret()); });
}

using namespace wsh_selection;

// The dispatch ids follow this order: the properties first, then the methods alphabetically,
// except SelectWord after SetBookmark, as scripts compiled against the ids expect.
const QV_WSH_MEMBER kSelectionMembers[] = {
    {L"IsActiveEndGreater", SelIsActiveEndGreater, nullptr, 0, QV_WSH_PROPERTY},
    {L"IsEmpty", SelIsEmpty, nullptr, 0, QV_WSH_PROPERTY},
    {L"OverwriteMode", SelOverwriteMode, SelPutOverwriteMode, 0, QV_WSH_PROPERTY},
    {L"Text", SelText, PutText, 0, QV_WSH_PROPERTY},
    {L"ChangeCase", ChangeCase, nullptr, 0, QV_WSH_METHOD},
    {L"ChangeWidth", ChangeWidth, nullptr, 0, QV_WSH_METHOD},
    {L"CharLeft", SelCharLeft, nullptr, 0, QV_WSH_METHOD},
    {L"CharRight", SelCharRight, nullptr, 0, QV_WSH_METHOD},
    {L"ClearBookmark", ClearBookmark, nullptr, 0, QV_WSH_METHOD},
    {L"Collapse", SelCollapse, nullptr, 0, QV_WSH_METHOD},
    {L"Copy", Copy, nullptr, 0, QV_WSH_METHOD},
    {L"CopyLink", CopyLink, nullptr, 0, QV_WSH_METHOD},
    {L"Cut", Cut, nullptr, 0, QV_WSH_METHOD},
    {L"Delete", Delete, nullptr, 0, QV_WSH_METHOD},
    {L"DeleteLeft", DeleteLeft, nullptr, 0, QV_WSH_METHOD},
    {L"DestructiveInsert", DestructiveInsert, nullptr, 0, QV_WSH_METHOD},
    {L"DuplicateLine", DuplicateLine, nullptr, 0, QV_WSH_METHOD},
    {L"EndOfDocument", SelEndOfDocument, nullptr, 0, QV_WSH_METHOD},
    {L"EndOfLine", SelEndOfLine, nullptr, 0, QV_WSH_METHOD},
    {L"Find", Find, nullptr, 0, QV_WSH_METHOD},
    {L"FindRepeat", FindRepeat, nullptr, 0, QV_WSH_METHOD},
    {L"GetActivePointX", SelActiveX, nullptr, 0, QV_WSH_METHOD},
    {L"GetActivePointY", SelActiveY, nullptr, 0, QV_WSH_METHOD},
    {L"GetAnchorPointX", SelAnchorX, nullptr, 0, QV_WSH_METHOD},
    {L"GetAnchorPointY", SelAnchorY, nullptr, 0, QV_WSH_METHOD},
    {L"GetBottomPointX", SelBottomX, nullptr, 0, QV_WSH_METHOD},
    {L"GetBottomPointY", SelBottomY, nullptr, 0, QV_WSH_METHOD},
    {L"GetTopPointX", SelTopX, nullptr, 0, QV_WSH_METHOD},
    {L"GetTopPointY", SelTopY, nullptr, 0, QV_WSH_METHOD},
    {L"Indent", Indent, nullptr, 0, QV_WSH_METHOD},
    {L"InsertDate", InsertDate, nullptr, 0, QV_WSH_METHOD},
    {L"InsertFromFile", InsertFromFile, nullptr, 0, QV_WSH_METHOD},
    {L"LineDown", SelLineDown, nullptr, 0, QV_WSH_METHOD},
    {L"LineOpen", LineOpen, nullptr, 0, QV_WSH_METHOD},
    {L"LineUp", SelLineUp, nullptr, 0, QV_WSH_METHOD},
    {L"NewLine", NewLine, nullptr, 0, QV_WSH_METHOD},
    {L"NextBookmark", NextBookmark, nullptr, 0, QV_WSH_METHOD},
    {L"OpenLink", OpenLink, nullptr, 0, QV_WSH_METHOD},
    {L"PageDown", SelPageDown, nullptr, 0, QV_WSH_METHOD},
    {L"PageUp", SelPageUp, nullptr, 0, QV_WSH_METHOD},
    {L"Paste", Paste, nullptr, 0, QV_WSH_METHOD},
    {L"PreviousBookmark", PreviousBookmark, nullptr, 0, QV_WSH_METHOD},
    {L"Replace", Replace, nullptr, 0, QV_WSH_METHOD},
    {L"SelectAll", SelSelectAll, nullptr, 0, QV_WSH_METHOD},
    {L"SelectLine", SelSelectLine, nullptr, 0, QV_WSH_METHOD},
    {L"SetActivePoint", SelSetActivePoint, nullptr, 0, QV_WSH_METHOD},
    {L"SetAnchorPoint", SelSetAnchorPoint, nullptr, 0, QV_WSH_METHOD},
    {L"SetBookmark", SetBookmark, nullptr, 0, QV_WSH_METHOD},
    {L"SelectWord", SelSelectWord, nullptr, 0, QV_WSH_METHOD},
    {L"StartOfDocument", SelStartOfDocument, nullptr, 0, QV_WSH_METHOD},
    {L"StartOfLine", SelStartOfLine, nullptr, 0, QV_WSH_METHOD},
    {L"Tabify", Tabify, nullptr, 0, QV_WSH_METHOD},
    {L"UnIndent", UnIndent, nullptr, 0, QV_WSH_METHOD},
    {L"Untabify", Untabify, nullptr, 0, QV_WSH_METHOD},
    {L"WordLeft", SelWordLeft, nullptr, 0, QV_WSH_METHOD},
    {L"WordRight", SelWordRight, nullptr, 0, QV_WSH_METHOD},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

CQVWshObjSelection::CQVWshObjSelection(CQVWshSite* site, IQVScriptFrame* frame, CQVDocument* document, HWND child,
                                       CQVEditorView* view)
    : CQVWshObj(site, frame), m_pDocument(document), m_hChild(child), m_pView(view)
{
    // Without a document m_life stays empty, and an empty weak_ptr counts as expired, so GetView
    // answers null for such an object.
    if (document)
        m_life = document->GetLifeToken();
}

const QV_WSH_MEMBER* CQVWshObjSelection::GetMemberTable() { return kSelectionMembers; }

// Members reach the cursor through here, by way of CursorOf. The object may outlive its view and
// document, so the stored pointers are compared first and followed only when every test has
// passed.
CQVEditorView* CQVWshObjSelection::GetView() const
{
    // The token is needed besides the pointer: a new document may be created at the address of a
    // closed one, and comparing pointers alone would take it for the old one.
    if (!m_pDocument || !m_pView || m_life.expired())
        return nullptr;
    IQVScriptFrame* frame = GetFrame();
    // Asks the frame what the child shows now, which needs no access through m_pView. A handle
    // given to another child, or a child with another view, fails here.
    if (frame->GetScriptChildDocument(m_hChild) != m_pDocument || frame->GetScriptChildView(m_hChild) != m_pView)
        return nullptr;
    // Only now is the view known to be alive.
    return m_pView->GetCursor().GetDocument() == m_pDocument ? m_pView : nullptr;
}

// The cast relies on the object being a Selection, as it is for calls that come through
// kSelectionMembers. Null means that the view no longer shows the document.
CQVCursor* CQVWshObjSelection::CursorOf(CQVWshObj* object)
{
    CQVEditorView* view = static_cast<CQVWshObjSelection*>(object)->GetView();
    return view ? &view->GetCursor() : nullptr;
}

// A null cursor is passed on as well, so TargetWithArgs sets hr for both a missing view and
// refused arguments. Callers need to test only the returned pointer.
CQVCursor* CQVWshObjSelection::CursorWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least,
                                              UINT most, std::initializer_list<VARTYPE> types)
{
    return wsh::TargetWithArgs(CursorOf(object), params, hr, least, most, types);
}

std::wstring CQVWshObjSelection::FormatDate(LONG kind, const SYSTEMTIME& time)
{
    // Kind 1 puts the time first, kind 2 the date. Hours are not padded but minutes, months and
    // days are: hour 9 and minute 5 give "9:05", month 3 gives "03". The braces widen each WORD to
    // the int that %d reads.
    if (kind == 1)
        return FormatText(L"%d:%02d %d/%02d/%02d", int{time.wHour}, int{time.wMinute}, int{time.wYear}, int{time.wMonth},
                          int{time.wDay});
    if (kind == 2)
        return FormatText(L"%d/%02d/%02d %d:%02d", int{time.wYear}, int{time.wMonth}, int{time.wDay}, int{time.wHour},
                          int{time.wMinute});
    // Any other kind gives an empty text and no failure, so a caller that wants to refuse it has
    // to check the kind itself.
    return std::wstring();
}
