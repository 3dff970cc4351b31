// The Selection object's members that change text, use the clipboard, search and replace, and
// set or visit bookmarks. Each request is one undo step, also when it repeats a cursor command,
// and none changes a read-only document: those answer E_ACCESSDENIED, as the Document's do.
#include "automation/CQVWshObjSelection.h"

#include <algorithm>
#include <cstdlib>

#include "automation/IQVScriptFrame.h"
#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "text/CQVLine.h"
#include "text/CQVText.h"
#include "text/TextFileR.h"
#include "view/CQVEditorDocView.h"

namespace {

// A file inserted by a script is text a user could read; anything larger is refused whole.
constexpr uint64_t kMaxInsertedFileBytes = 64u << 20;
// Units of one read from the file.
constexpr size_t kInsertReadUnits = 102400;
// The most indentation steps one Indent or UnIndent takes: deeper than a line is laid out (a
// TAB is one column at least) means nothing, and over all the selected lines one Indent adds no
// more characters than this.
constexpr int32_t kMostIndentSteps = CQVLine::kColumnCountMax;
constexpr int64_t kMostIndentUnits = 1 << 16;

// The cursor of a member that changes text, once its arguments pass: E_ACCESSDENIED in hr for
// a read-only document.
CQVCursor* EditCursorWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                              std::initializer_list<VARTYPE> types = {})
{
    CQVCursor* cursor = CQVWshObjSelection::CursorWithArgs(object, params, hr, least, most, types);
    if (cursor && cursor->GetDocument()->IsReadOnly()) {
        hr = E_ACCESSDENIED;
        return nullptr;
    }
    return cursor;
}

// The view of a member routine once its arguments pass, or null with the failure in hr.
CQVEditorView* EditViewWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                                std::initializer_list<VARTYPE> types = {})
{
    return wsh::TargetWithArgs(static_cast<CQVWshObjSelection*>(object)->GetView(), params, hr, least, most, types);
}

// One request of a script: the changes made while it lives become one undo step, and the view
// follows them as its own (its caret goes where the edit leaves it) also when another window is
// in front.
class EditStep {
public:
    explicit EditStep(CQVWshObj* object)
        : m_view(static_cast<CQVWshObjSelection*>(object)->GetView()),
          m_document(m_view ? m_view->GetCursor().GetDocument() : nullptr),
          m_mark(m_document ? m_document->GetUndoList().GetCurrentNode() : nullptr),
          m_wasEditing(m_view && m_view->SetScriptEditing(true))
    {
    }
    ~EditStep()
    {
        if (!m_view)
            return;
        m_view->SetScriptEditing(m_wasEditing);
        m_document->GetUndoList().JoinSince(m_mark);
    }
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

private:
    CQVEditorView* m_view;
    CQVDocument* m_document;
    const CQVUndoList::Node* m_mark;
    bool m_wasEditing;
};

// count times a cursor command, as one step; it stops early once a run changes nothing (the
// document's end is reached), so a large count costs what it changes.
template <class Command>
void EditRepeat(CQVWshObj* object, CQVCursor* cursor, LONG count, Command command)
{
    CQVUndoList& history = cursor->GetDocument()->GetUndoList();
    EditStep step(object);
    for (LONG i = 0; i < count; ++i) {
        const CQVUndoList::Node* before = history.GetCurrentNode();
        command();
        if (history.GetCurrentNode() == before)
            break;
    }
}

// A member without arguments that changes text.
CQVCursor* EditNoArgs(CQVWshObj* object, DISPPARAMS* params, HRESULT& hr)
{
    return EditCursorWithArgs(object, params, hr, 0, 0);
}

// A member without arguments that runs one cursor operation; with edits, as one step of a
// document that is not read-only.
template <class Operation>
HRESULT EditRun(CQVWshObj* object, DISPPARAMS* params, bool edits, Operation operation)
{
    HRESULT hr;
    CQVCursor* cursor = edits ? EditNoArgs(object, params, hr)
                              : CQVWshObjSelection::CursorWithArgs(object, params, hr, 0, 0);
    if (cursor) {
        EditStep step(object);
        operation(*cursor);
    }
    return hr;
}

// The conversion members: the cursor's conversion of the selection.
HRESULT EditConvert(CQVWshObj* object, DISPPARAMS* params, bool takesCode, int32_t first, int32_t second)
{
    HRESULT hr;
    CQVCursor* cursor = takesCode ? EditCursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_I4})
                                  : EditCursorWithArgs(object, params, hr, 0, 0);
    if (!cursor)
        return hr;
    // The script's codes 1 and 2 name the two directions; any other code does nothing.
    const LONG code = takesCode ? wsh::Int(params, 0) : 1;
    EditStep step(object);
    if (code == 1 || code == 2)
        cursor->ConvertSelection(code == 1 ? first : second);
    return S_OK;
}

// Delete and DeleteLeft: an odd count means one.
HRESULT EditDeleteRepeated(CQVWshObj* object, DISPPARAMS* params, bool forward)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 0, 1);
    if (!cursor)
        return hr;
    const LONG given = SUCCEEDED(wsh::CheckType(params, 0, VT_I4)) ? wsh::Int(params, 0) : 1;
    EditRepeat(object, cursor, given > 0 ? given : 1, [&] {
        if (forward)
            cursor->Delete();
        else
            cursor->DeleteBackward(false);
    });
    return S_OK;
}

HRESULT EditIndentRepeated(CQVWshObj* object, DISPPARAMS* params, bool indent)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 0, 1, {VT_I4});
    if (!cursor)
        return hr;
    if (!cursor->HasSelection() || cursor->GetSelMode() == QV_SELMODE_BOX)
        return S_OK;
    const LONG given = wsh::Has(params, 0) ? wsh::Int(params, 0) : 1;
    if (!indent) {
        // Each run takes one step off every line; the runs end once nothing is left to take.
        EditRepeat(object, cursor, std::min<LONG>(given, kMostIndentSteps), [&] { cursor->UnindentSelection(); });
        return S_OK;
    }
    const int64_t lines = std::abs(int64_t{cursor->GetCaret().line} - cursor->GetAnchor().line) + 1;
    const int64_t most = std::max<int64_t>(1, std::min<int64_t>(kMostIndentSteps, kMostIndentUnits / lines));
    if (given > 0) {
        EditStep step(object);
        cursor->IndentSelection(L'\t', static_cast<int32_t>(std::min<int64_t>(given, most)));
    }
    return S_OK;
}

// Inserts the text at the caret in place of the selection, as typing does; E_FAIL when the
// document refuses changes now.
HRESULT EditInsert(CQVWshObj* object, CQVCursor* cursor, const std::wstring& text)
{
    EditStep step(object);
    return cursor->InsertText(text.c_str(), static_cast<int32_t>(text.size()), true, false) ? S_OK : E_FAIL;
}

// The find switches of a script's flags; the direction only when one is named.
void EditApplyFindFlags(CQVFindCondition& condition, LONG flags)
{
    condition.MatchCase = (flags & 0x10) ? 1 : 0;
    condition.WordLap = (flags & 0x20) ? 1 : 0;
    condition.Regexp = (flags & 0x40) ? 1 : 0;
    if (flags & 0x3)
        condition.Reverse = (flags & 0x2) ? 1 : 0;
    condition.SelectOnly = (flags & 0x1000) ? 1 : 0;
    condition.Loop = (flags & 0x400) ? 1 : 0;
}

// With the word flag the text is the one the frame's find commands would take from its view.
void EditApplyWordFlag(CQVWshObj* object, CQVFindCondition& condition, LONG flags)
{
    if (!(flags & 0x800))
        return;
    std::wstring text = object->GetFrame()->GetActiveViewFindText();
    if (!text.empty())
        condition.Text = std::move(text);
}

// The line end a script's line break takes: the line's own; for the last line, which has none,
// the one above it, so that a file of LF lines gets no CR+LF; else the document's own.
int32_t EditLineEndKind(CQVDocument* document, int32_t line)
{
    const int32_t count = document->GetLineCount();
    for (int32_t from : {line, line - 1}) {
        const int32_t kind = from >= 0 && from + 1 < count ? document->GetLineEnd(from) : QV_EOL_NONE;
        if (kind > QV_EOL_NONE && kind <= QV_EOL_CR)
            return kind;
    }
    const int32_t fallback = document->GetDefaultLineEnd();
    return fallback > QV_EOL_NONE && fallback <= QV_EOL_CR ? fallback : QV_EOL_CRLF;
}

}  // namespace

namespace wsh_selection {

HRESULT PutText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    if (!CQVWshObjSelection::CursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR}))
        return hr;
    // An empty text changes nothing, not even the selection.
    const std::wstring text = wsh::Text(params, 0);
    if (text.empty())
        return S_OK;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 1, UINT_MAX);
    return cursor ? EditInsert(object, cursor, text) : hr;
}

HRESULT ChangeCase(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditConvert(object, params, true, QV_CONVERT_LOWER, QV_CONVERT_UPPER);
}

HRESULT ChangeWidth(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditConvert(object, params, true, QV_CONVERT_FULLWIDTH, QV_CONVERT_HALFWIDTH);
}

HRESULT Tabify(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditConvert(object, params, false, QV_CONVERT_SPACE_TO_TAB, QV_CONVERT_SPACE_TO_TAB);
}

HRESULT Untabify(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditConvert(object, params, false, QV_CONVERT_TAB_TO_SPACE, QV_CONVERT_TAB_TO_SPACE);
}

HRESULT Copy(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    // A clipboard held elsewhere is told to the user by the view.
    return EditRun(object, params, false, [](CQVCursor& c) { c.Copy(); });
}

HRESULT CopyLink(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, false, [](CQVCursor& c) { c.CopyLink(); });
}

HRESULT OpenLink(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, false, [](CQVCursor& c) { c.OpenLink(); });
}

HRESULT Cut(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, true, [](CQVCursor& c) { c.Cut(); });
}

HRESULT Paste(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, true, [](CQVCursor& c) { c.Paste(); });
}

HRESULT DuplicateLine(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, true, [](CQVCursor& c) { c.DuplicateLine(); });
}

HRESULT Delete(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return EditDeleteRepeated(object, params, true); }

HRESULT DeleteLeft(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditDeleteRepeated(object, params, false);
}

HRESULT Indent(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return EditIndentRepeated(object, params, true); }

HRESULT UnIndent(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditIndentRepeated(object, params, false);
}

HRESULT DestructiveInsert(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR});
    if (!cursor)
        return hr;
    // Overwrite mode for this one insertion; the user's mode comes back afterwards.
    const bool switched = !cursor->IsOverwrite();
    if (switched)
        cursor->SetInsertMode(false);
    hr = EditInsert(object, cursor, wsh::Text(params, 0));
    if (switched)
        cursor->SetInsertMode(true);
    return hr;
}

HRESULT InsertDate(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_I4});
    if (!cursor)
        return hr;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::wstring text = CQVWshObjSelection::FormatDate(wsh::Int(params, 0), now);
    // An unknown kind has no text, and an empty insertion would only take the selection away.
    return text.empty() ? S_OK : EditInsert(object, cursor, text);
}

HRESULT InsertFromFile(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR});
    if (!cursor)
        return hr;
    auto text = std::make_unique<CQVText>();
    hr = CQVWshObjSelection::ReadTextFile(wsh::Text(params, 0), *text);
    if (FAILED(hr) || text->GetCount() == 0)
        return hr;
    // The text goes in at the caret; the selection stays as it is.
    const QV_TEXT_POS& caret = cursor->GetCaret();
    CQVCmdBlock block;
    block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(caret.column, caret.line), text.release()));
    EditStep step(object);
    return cursor->GetDocument()->ExecuteCommand(&block) ? S_OK : E_FAIL;
}

HRESULT LineOpen(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = EditCursorWithArgs(object, params, hr, 0, 1, {VT_BOOL});
    if (!cursor)
        return hr;
    CQVDocument* document = cursor->GetDocument();
    const bool above = wsh::Has(params, 0) && wsh::IsTrue(params, 0);
    const int32_t last = std::max(document->GetLineCount() - 1, 0);
    const int32_t line = cursor->GetCaret().line + (above ? 0 : 1);
    std::unique_ptr<CQVCmdInsert> command;
    if (line <= last) {
        // An empty line before that line, ended as the line before it is.
        command = std::make_unique<CQVCmdInsert>(MakeTextPos(0, line));
    } else {
        // Below the last line there is no line to go before: its end gets a line end.
        const int32_t kind = EditLineEndKind(document, last);
        command = std::make_unique<CQVCmdInsert>(MakeTextPos(document->GetLineLength(last), last), GetEolText(kind),
                                                 GetEolLength(kind));
    }
    // The caret stays with its text.
    command->SetFollow(0);
    EditStep step(object);
    return document->ExecuteCommand(command.get()) ? S_OK : E_FAIL;
}

HRESULT NewLine(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVCursor* cursor = EditNoArgs(object, params, hr);
    if (!cursor)
        return hr;
    CQVDocument* document = cursor->GetDocument();
    const int32_t kind = EditLineEndKind(document, cursor->GetCaret().line);
    EditStep step(object);
    QV_TEXT_POS at = cursor->GetCaret();
    if (cursor->GetSelMode() == QV_SELMODE_BOX) {
        // Only the box's text goes, and the break comes at its top-left corner.
        const QV_TEXT_POS& anchor = cursor->GetAnchor();
        const QV_TEXT_POS& caret = cursor->GetCaret();
        const QV_TEXT_POS upper = CompareRowOrder(anchor, caret) <= 0 ? anchor : caret;
        const int32_t left = std::min(anchor.x, caret.x);
        if (cursor->HasSelection() && anchor.x != caret.x)
            cursor->Delete();
        else
            cursor->MoveCaret(caret, false, false, false);
        CSingleLock lock(document->GetLock());
        at = MakeTextPos(cursor->GetArea()->GetCharIndex(upper.line, upper.subRow, left, false), upper.line);
    } else if (cursor->HasSelection()) {
        cursor->Delete();
        at = cursor->GetCaret();
    }
    CQVCmdInsert command(MakeTextPos(at.column, at.line), GetEolText(kind), GetEolLength(kind));
    return document->ExecuteCommand(&command) ? S_OK : E_FAIL;
}

HRESULT Find(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVEditorView* view = EditViewWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR, VT_I4});
    if (!view)
        return hr;
    CQVFindCondition condition = object->GetFrame()->GetFindCondition();
    condition.Text = wsh::Text(params, 0);
    if (wsh::Has(params, 1)) {
        EditApplyFindFlags(condition, wsh::Int(params, 1));
        EditApplyWordFlag(object, condition, wsh::Int(params, 1));
    }
    return wsh::ReturnInt(result, (view->Find(condition, false) & QV_FIND_FOUND) ? 1 : 0);
}

HRESULT FindRepeat(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVEditorView* view = EditViewWithArgs(object, params, hr, 0, 1, {VT_I4});
    if (!view)
        return hr;
    CQVFindCondition condition = object->GetFrame()->GetFindCondition();
    if (wsh::Has(params, 0)) {
        condition.Reverse = (wsh::Int(params, 0) & 0x2) ? 1 : 0;
        EditApplyWordFlag(object, condition, wsh::Int(params, 0));
    }
    view->Find(condition, false);
    return S_OK;
}

HRESULT Replace(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVEditorView* view = EditViewWithArgs(object, params, hr, 2, UINT_MAX, {VT_BSTR, VT_BSTR, VT_I4});
    // Replacing edits: a read-only document is refused.
    if (!view || !EditCursorWithArgs(object, params, hr, 2, UINT_MAX))
        return hr;
    CQVFindCondition condition = object->GetFrame()->GetFindCondition();
    condition.Text = wsh::Text(params, 0);
    const LONG flags = wsh::Has(params, 2) ? wsh::Int(params, 2) : 0;
    if (wsh::Has(params, 2))
        EditApplyFindFlags(condition, flags);
    QV_REPLACE_REQUEST request;
    request.text = wsh::Text(params, 1);
    request.replaceAll = (flags & 0x2000) ? 1 : 0;
    EditStep step(object);
    const int32_t answer = view->Replace(condition, request);
    return wsh::ReturnInt(result, request.replaceAll ? request.count : (answer == 1 ? 1 : 0));
}

HRESULT SetBookmark(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, false, [](CQVCursor& c) { c.GetDocument()->SetBookmark(c.GetCaret().line); });
}

HRESULT ClearBookmark(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditRun(object, params, false, [](CQVCursor& c) { c.GetDocument()->ClearBookmarks(); });
}

HRESULT NextBookmark(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    if (auto* documentView = dynamic_cast<CQVEditorDocView*>(EditViewWithArgs(object, params, hr, 0, 0)))
        documentView->GoToNextBookmark();
    return hr;
}

HRESULT PreviousBookmark(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    if (auto* documentView = dynamic_cast<CQVEditorDocView*>(EditViewWithArgs(object, params, hr, 0, 0)))
        documentView->GoToPrevBookmark();
    return hr;
}

}  // namespace wsh_selection

HRESULT CQVWshObjSelection::ReadTextFile(const std::wstring& path, CQVText& text)
{
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info))
        return HRESULT_FROM_WIN32(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    const uint64_t size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (size > kMaxInsertedFileBytes)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    if (size == 0)
        return S_OK;
    TextFileR reader(0, 932);
    if (!reader.Open(path.c_str()))
        return HRESULT_FROM_WIN32(reader.GetError() ? reader.GetError() : ERROR_READ_FAULT);
    wchar_t* buffer = reader.GetScratch(kInsertReadUnits + 1);
    // A long line comes in pieces; it goes in as one line.
    std::wstring line;
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
        int32_t eol = QV_EOL_NONE;
        const size_t n = reader.ReadBuf(buffer, kInsertReadUnits, eol);
        line.append(buffer, n);
        if (eol == QV_EOL_NONE && reader.GetStatus() != TextFileRPimpl::kStatusEnd)
            continue;
        if (!line.empty() || eol != QV_EOL_NONE)
            text.AddLine(line.data(), static_cast<int32_t>(line.size()), eol);
        line.clear();
    }
    return S_OK;
}
