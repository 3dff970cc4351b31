// CQVDocument: the primitives through which all text changes (insert, new line with automatic
// indentation, delete, a change inside one line) and the carrying of the lexer state from line to line.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <unordered_map>
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentOutline.h"
#include "text/LineBlock.h"

namespace {

// Scans the text before the caret for the smart C++ opening rule: an unmatched '(' or '{'.
bool HasUnmatchedOpener(const wchar_t* text, int32_t length)
{
    int depth = 0;
    for (int32_t i = length - 1; i >= 0; --i) {
        wchar_t c = text[i];
        if (c == L')' || c == L'}') {
            ++depth;
        } else if (c == L'(' || c == L'{') {
            if (depth == 0)
                return true;
            --depth;
        }
    }
    return false;
}

// The Symbian opening rule: a '(' that opens the statement's last group, unless a ';' ends it first.
bool OpensSymbianBlock(const wchar_t* text, int32_t length)
{
    int depth = 0;
    for (int32_t i = length - 1; i >= 0; --i) {
        wchar_t c = text[i];
        if (c == L';' && depth == 0)
            return false;
        if (c == L')') {
            ++depth;
        } else if (c == L'(') {
            if (depth <= 1)
                return true;
            --depth;
        }
    }
    return false;
}

// Whether a forward scan of the text closes more of open/close than it opens.
bool ClosesMore(const wchar_t* text, int32_t length, wchar_t open, wchar_t close)
{
    int depth = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] == open)
            ++depth;
        else if (text[i] == close && --depth < 0)
            return true;
    }
    return false;
}

bool EndsWith(const wchar_t* text, int32_t length, const wchar_t* suffix, int32_t n)
{
    return length >= n && std::equal(suffix, suffix + n, text + length - n);
}

std::atomic<size_t> s_deletedLineCopies{0};

// Lines leaving the document for an undo step leave their load's block too: a block goes only
// when every line carved from it is gone, so a few deleted lines kept for undo (say the empty lines
// that joins took away) would otherwise keep whole blocks while the history lives. Costs a copy of
// the text of the lines deleted; a line that cannot be copied for want of memory stays as it is.
// A block that holds no line but the step's own goes whole with the step, so its lines stay where
// they are: deleting all the text copies none of it. The same holds for a block whose only other
// line is left, the line the deletion leaves in its place: true is returned when that line is to
// leave its block instead, which costs one line rather than the block's.
bool TakeOutOfLoadBlocks(CQVLineVector& lines, const CQVLine* left)
{
    struct Block {
        size_t pieces = 0;   // the step's pieces in it
        bool whole = false;  // no piece in use but those
    };
    std::unordered_map<const void*, Block> blocks;
    for (int32_t i = 0; i < lines.GetSize(); ++i) {
        const CQVLine* line = lines.GetData()[i];
        if (!line)
            continue;
        for (const void* piece : {line->GetCarvedRecord(), line->GetCarvedText()}) {
            if (piece)
                ++blocks[GetLineBlockOf(piece)].pieces;
        }
    }
    if (blocks.empty())
        return false;
    // Counted before any line is copied: each copy gives pieces back.
    for (auto& [block, counts] : blocks)
        counts.whole = GetLinePiecesInUse(block) <= counts.pieces;
    bool moveLeft = false;
    for (const void* piece : {left->GetCarvedRecord(), left->GetCarvedText()}) {
        if (!piece)
            continue;
        const auto found = blocks.find(GetLineBlockOf(piece));
        if (found == blocks.end() || found->second.whole)
            continue;
        size_t leftPieces = 0;
        for (const void* own : {left->GetCarvedRecord(), left->GetCarvedText()})
            leftPieces += own && GetLineBlockOf(own) == found->first;
        if (GetLinePiecesInUse(found->first) <= found->second.pieces + leftPieces) {
            found->second.whole = true;
            moveLeft = true;
        }
    }
    const auto goesWhole = [&](const void* piece) { return !piece || blocks[GetLineBlockOf(piece)].whole; };
    for (int32_t i = 0; i < lines.GetSize(); ++i) {
        CQVLine*& line = lines.GetData()[i];
        if (!line || !line->IsCarved())
            continue;
        if (goesWhole(line->GetCarvedRecord()) && goesWhole(line->GetCarvedText()))
            continue;
        CQVLine* moved;
        try {
            moved = line->MoveToPool();
        } catch (const std::bad_alloc&) {
            continue;
        }
        delete line;
        line = moved;
        s_deletedLineCopies.fetch_add(1, std::memory_order_relaxed);
    }
    return moveLeft;
}

}  // namespace

size_t CQVDocument::GetDeletedLineCopies()
{
    return s_deletedLineCopies.load(std::memory_order_relaxed);
}

void CQVDocument::MarkLineModified(CQVLine* line, bool modified)
{
    if (modified)
        line->AddFlags(QV_LINE_MODIFIED);
    else
        line->ClearFlags(QV_LINE_MODIFIED);
}

void CQVDocument::DropAttributes(CQVLine* line)
{
    // The bytes stay allocated; clearing the parsed bit makes the next reader parse again. The
    // carried state stays: the line above gives it, and a change of this line does not change it.
    line->ClearFlags(QV_LINE_PARSED);
}

std::wstring CQVDocument::BuildIndent(int32_t line, const wchar_t* tail, int32_t tailLength)
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = Settings();
    const QV_DOCUMENT_FORMAT_SETTINGS& s = *held;
    std::wstring indent = GetIndentString(line);
    if (s.Indent != QV_INDENT_SMART_CPP && s.Indent != QV_INDENT_SMART_SYMBIAN)
        return indent;

    int32_t stepBlanks = (m_displayMode != QV_DISPLAY_NORMAL) ? 1 : std::max(s.TabWidth, 1);
    std::wstring step = s.SpaceTab ? std::wstring(static_cast<size_t>(stepBlanks), L' ') : std::wstring(1, L'\t');
    CQVLine* above = LineAt(line);
    const wchar_t* text = above->GetText();
    int32_t length = static_cast<int32_t>(above->GetLength());

    bool addStep = false;
    if (s.Indent == QV_INDENT_SMART_CPP) {
        if (length > 0) {
            bool tailCloses = tailLength > 0 && (tail[0] == L')' || tail[0] == L'}');
            if (HasUnmatchedOpener(text, length) && !tailCloses)
                addStep = true;
            else if (text[length - 1] == L':')
                addStep = true;
        }
    } else {
        addStep = OpensSymbianBlock(text, length) || EndsWith(text, length, L"else", 4) ||
                  (length > 0 && text[length - 1] == L':');
    }
    if (addStep)
        indent += step;

    bool removeStep = s.Indent == QV_INDENT_SMART_CPP ? ClosesMore(text, length, L'(', L')')
                                                     : ClosesMore(text, length, L'{', L'}');
    if (removeStep && !indent.empty()) {
        if (!s.SpaceTab) {
            indent.pop_back();
        } else {
            for (int32_t n = 0; n < stepBlanks && !indent.empty() && indent.back() == L' '; ++n)
                indent.pop_back();
        }
    }
    return indent;
}

void CQVDocument::NewLine(int32_t line, const wchar_t* tail, int32_t tailLength, int32_t autoIndent, int32_t eol)
{
    line = std::clamp(line, 0, LastLine());
    std::wstring indent;
    if (autoIndent && !IsLoading() && Settings()->Indent != QV_INDENT_NONE)
        indent = BuildIndent(line, tail, tailLength);
    CSingleLock lock(&m_lock);
    TouchText();
    m_lines.Insert(static_cast<uint32_t>(line + 1),
                   new CQVLine(indent.c_str(), static_cast<uint32_t>(indent.size()), eol));
}

void CQVDocument::InsertText(QV_TEXT_POS& pos, const wchar_t* text, int32_t count, int32_t eol,
                             QV_TEXT_POS* outStart, QV_TEXT_POS* outEnd, int32_t autoIndent, uint8_t follow,
                             uint8_t flag2)
{
    if (!text || count < 0)
        count = 0;
    if (eol < QV_EOL_NONE || eol > QV_EOL_CR)
        eol = QV_EOL_NONE;
    const bool loading = IsLoading();
    // Compared unsigned, so -1 stands for the last line and the end of the line.
    int32_t line = static_cast<uint32_t>(pos.line) > static_cast<uint32_t>(LastLine()) ? LastLine() : pos.line;
    CQVLine* p = LineAt(line);
    int32_t column = static_cast<uint32_t>(pos.column) > p->GetLength() ? static_cast<int32_t>(p->GetLength())
                                                                          : pos.column;
    pos.line = line;
    pos.column = column;
    const int32_t startColumn = column;
    const bool indents = autoIndent && !loading && Settings()->Indent != QV_INDENT_NONE;
    if (eol != QV_EOL_NONE && column == 0 && !indents) {
        InsertLineBefore(pos, text, count, eol, outStart, outEnd, follow, flag2);
        return;
    }
    if (!loading)
        RemoveRowCounts(line, line);

    int32_t endColumn, endLine, lastChanged;
    const int32_t oldStamp = p->GetStamp();
    {
        CSingleLock lock(&m_lock);
        TouchText();
        const int32_t oldLength = static_cast<int32_t>(p->GetLength());
        const uint8_t oldFlags = p->GetFlags();
        if (count > 0) {
            p->Insert(static_cast<uint32_t>(column), text, static_cast<uint32_t>(count));
            pos.column += count;
            if (m_parseSuspend > 0)
                DropAttributes(p);
            if (!loading)
                MarkLineModified(p, true);
        } else if (!loading && (column == 0 || column != oldLength)) {
            MarkLineModified(p, true);
        }
        if (eol != QV_EOL_NONE) {
            int32_t oldKind = p->GetEol();
            p->SetEol(eol);
            int32_t at = pos.column;
            std::wstring tail(p->GetText() + at, p->GetLength() - static_cast<uint32_t>(at));
            p->Truncate(static_cast<uint32_t>(at));
            NewLine(line, tail.c_str(), static_cast<int32_t>(tail.size()), autoIndent,
                    oldKind != QV_EOL_NONE ? oldKind : eol);
            CQVLine* next = LineAt(line + 1);
            endColumn = static_cast<int32_t>(next->GetLength());
            if (!tail.empty())
                next->Append(tail.c_str(), static_cast<uint32_t>(tail.size()));
            if (!loading) {
                bool mark = (column == oldLength && column != 0 && count == 0) ||
                            (column == 0 && (oldFlags & QV_LINE_MODIFIED)) || (column > 0 && !tail.empty());
                if (mark)
                    MarkLineModified(next, true);
            }
            lastChanged = tail.empty() ? line : line + 1;
            endLine = line + 1;
        } else {
            endColumn = pos.column;
            endLine = line;
            lastChanged = line;
        }
        RecordLineEdit(line, line, endLine);
    }
    LineTextChanged(line, oldStamp, startColumn);
    QV_TEXT_POS start = MakeTextPos(startColumn, line);
    QV_TEXT_POS end = MakeTextPos(endColumn, endLine);
    if (outStart)
        *outStart = start;
    if (outEnd)
        *outEnd = end;
    if (loading)
        return;
    // A new line is parsed with the line it was cut from, so that it carries the state that line
    // ends in before anything reads it.
    int32_t spill = ParseLines(line, endLine);
    UpdateColumnWidthsInRange(line, lastChanged, ChangedColumnIndex(line, startColumn));
    AddRowCounts(line, endLine);
    NotifyTextChanged(start, start, end, spill, follow, flag2);
}

void CQVDocument::InsertLineBefore(QV_TEXT_POS& pos, const wchar_t* text, int32_t count, int32_t eol,
                                   QV_TEXT_POS* outStart, QV_TEXT_POS* outEnd, uint8_t follow, uint8_t flag2)
{
    // The text becomes a new line in front of the line at pos, which moves down whole with its
    // own text, row count and colours: a paste of many lines into a long line never copies or
    // measures the long line once for every line pasted.
    const bool loading = IsLoading();
    const int32_t line = pos.line;
    std::unique_ptr<CQVLine> fresh(new CQVLine(text, static_cast<uint32_t>(count), eol));
    if (!loading)
        fresh->AddFlags(QV_LINE_MODIFIED);
    // No line is taken out: the run opens empty, so that a look-up before the rows are added
    // sees one line more in it rather than a line count nobody told of.
    RemoveRowCounts(line, line - 1);
    {
        CSingleLock lock(&m_lock);
        TouchText();
        CQVLine* moved = LineAt(line);
        // It stands where the moved line stood: the state that line carries is the one it starts in.
        fresh->SetParserState(moved->GetParserState());
        m_lines.Insert(static_cast<uint32_t>(line), fresh.get());
        fresh.release();
        // A line split off a line without a line end takes the inserted kind, as a split does.
        if (moved->GetEol() == QV_EOL_NONE)
            moved->SetEol(eol);
        RecordLineEdit(line, line, line + 1);
    }
    pos.column = count;
    const QV_TEXT_POS start = MakeTextPos(0, line);
    const QV_TEXT_POS end = MakeTextPos(0, line + 1);
    if (outStart)
        *outStart = start;
    if (outEnd)
        *outEnd = end;
    if (loading)
        return;
    const int32_t spill = ParseLines(line, line);
    UpdateColumnWidthsInRange(line, line, ChangedColumnIndex(line, 0));
    AddRowCounts(line, line);
    NotifyTextChanged(start, start, end, spill, follow, flag2);
}

void CQVDocument::InsertLine(const QV_TEXT_POS& pos, CQVLine* record, QV_TEXT_POS* outStart, QV_TEXT_POS* outEnd,
                             uint8_t follow, uint8_t flag2)
{
    if (!record)
        return;
    int32_t line = std::clamp(pos.line, 0, LastLine() + 1);
    const bool atEnd = line > LastLine();
    int32_t columnIndex = ChangedColumnIndex(std::min(line, LastLine()), pos.column);
    RemoveRowCounts(line, line - 1);
    {
        CSingleLock lock(&m_lock);
        TouchText();
        record->ClearFlags(QV_LINE_PIECE);
        // The record carries the state it had where it came from (an undo, a copied line); here
        // it starts in the state the line at its place carried, which the line above gives.
        if (!atEnd)
            record->SetParserState(LineAt(line)->GetParserState());
        m_lines.Insert(static_cast<uint32_t>(line), record);
        if (m_parseSuspend > 0)
            DropAttributes(record);
        // After the last line: the line above stays and the record follows it.
        if (atEnd && line > 0)
            RecordLineEdit(line - 1, line - 1, line);
        else
            RecordLineEdit(line, line, line + 1);
    }
    QV_TEXT_POS start = MakeTextPos(pos.column, line);
    QV_TEXT_POS end = MakeTextPos(pos.column, line + 1);
    if (outStart)
        *outStart = start;
    if (outEnd)
        *outEnd = end;
    // After the last line only the line above, parsed again, tells the state the record starts in.
    int32_t spill = ParseLines(atEnd ? line - 1 : line, line);
    UpdateColumnWidthsInRange(line, line + 1, columnIndex);
    AddRowCounts(line, line);
    if (!IsLoading())
        NotifyTextChanged(start, start, end, spill, follow, flag2);
}

void CQVDocument::DeleteRange(const QV_TEXT_POS& startIn, QV_TEXT_POS& end, QV_TEXT_POS* outStart,
                              CQVLineVector* removed, uint8_t follow)
{
    const bool loading = IsLoading();
    QV_TEXT_POS start = startIn;
    start.line = std::clamp(start.line, 0, LastLine());
    end.line = std::clamp(end.line, 0, LastLine());
    start.column = std::max(start.column, 0);
    end.column = std::max(end.column, 0);
    if (IsTextPosBefore(end, start))
        std::swap(start, end);
    // A start past its line's end is clamped before it is reported: the inverse insert goes
    // to the reported start, and an unclamped column would put the text back in the wrong place.
    start.column = std::min(start.column, static_cast<int32_t>(LineAt(start.line)->GetLength()));
    const QV_TEXT_POS outStartPos = MakeTextPos(start.column, start.line);
    if (outStart)
        *outStart = outStartPos;
    const QV_TEXT_POS oldEnd = MakeTextPos(end.column, end.line);
    {
        // A range reaching past the end of its last line takes that line's line end with it. The
        // end is settled before the rows are told, so that both halves name the same lines.
        CSingleLock lock(&m_lock);
        const int32_t endLength = static_cast<int32_t>(LineAt(end.line)->GetLength());
        if (end.column > endLength) {
            if (end.line < LastLine())
                end = MakeTextPos(0, end.line + 1);
            else
                end.column = endLength;
        }
    }
    RemoveRowCounts(start.line, end.line);
    const int32_t oldStamp = LineAt(start.line)->GetStamp();

    int32_t columnIndex = -1;
    {
        CSingleLock lock(&m_lock);
        TouchText();
        CQVLine* first = LineAt(start.line);
        start.column = std::min(start.column, static_cast<int32_t>(first->GetLength()));
        const uint8_t startMark = first->GetFlags() & QV_LINE_MODIFIED;
        const uint8_t endMark = LineAt(end.line)->GetFlags() & QV_LINE_MODIFIED;

        if (start.line == end.line) {
            int32_t n = std::max(end.column - start.column, 0);
            if (removed) {
                CQVLine* piece = new CQVLine(first->GetText() + start.column, static_cast<uint32_t>(n), QV_EOL_NONE);
                piece->SetFlags(QV_LINE_PIECE | startMark);
                removed->SetAt(0, piece);
            }
            first->Remove(static_cast<uint32_t>(start.column), static_cast<uint32_t>(n));
            if (!loading)
                MarkLineModified(first, true);
            if (m_parseSuspend > 0)
                DropAttributes(first);
        } else if (start.column == 0 && end.column == 0) {
            // Whole lines: they leave as they stand (into the undo step, which puts them back as
            // they were, out of any load block), and the end line stays with its own text, so
            // deleting a line costs what the line holds, however the lines around it are stored.
            columnIndex = ChangedColumnIndex(start.line, 0);
            const int32_t count = end.line - start.line;
            CQVLine* last = LineAt(end.line);
            last->SetParserState(first->GetParserState());
            if (removed) {
                removed->Resize(count);
                for (int32_t i = 0; i < count; ++i)
                    removed->SetAt(i, LineAt(start.line + i));
                m_lines.Remove(static_cast<uint32_t>(start.line), static_cast<uint32_t>(count));
            } else {
                m_lines.Erase(static_cast<uint32_t>(start.line), static_cast<uint32_t>(count));
            }
            // The line now at start is taken as changed there, as a joined line would be.
            last->Touch();
            if (!loading)
                MarkLineModified(last, true);
            if (m_parseSuspend > 0)
                DropAttributes(last);
        } else {
            columnIndex = ChangedColumnIndex(start.line, start.column);
            CQVLine* last = LineAt(end.line);
            int32_t middle = end.line - start.line - 1;
            if (removed) {
                removed->Resize(end.line - start.line + 1);
                CQVLine* head = new CQVLine(first->GetText() + start.column,
                                            first->GetLength() - static_cast<uint32_t>(start.column), first->GetEol());
                head->SetFlags(QV_LINE_PIECE | startMark);
                removed->SetAt(0, head);
                CQVLine* tailPiece = new CQVLine(last->GetText(), static_cast<uint32_t>(end.column), last->GetEol());
                tailPiece->SetFlags(QV_LINE_PIECE | endMark);
                removed->SetAt(end.line - start.line, tailPiece);
                for (int32_t i = 0; i < middle; ++i)
                    removed->SetAt(i + 1, LineAt(start.line + 1 + i));
                m_lines.Remove(static_cast<uint32_t>(start.line + 1), static_cast<uint32_t>(middle));
            } else {
                m_lines.Erase(static_cast<uint32_t>(start.line + 1), static_cast<uint32_t>(middle));
            }
            // The end line now follows the start line directly.
            last = LineAt(start.line + 1);
            first->Truncate(static_cast<uint32_t>(start.column));
            first->Append(last->GetText() + end.column, last->GetLength() - static_cast<uint32_t>(end.column));
            if (!loading)
                MarkLineModified(first, true);
            if (m_parseSuspend > 0)
                DropAttributes(first);
            first->SetEol(last->GetEol());
            m_lines.Erase(static_cast<uint32_t>(start.line + 1), 1);
        }
        RecordLineEdit(start.line, end.line, start.line);
    }
    if (removed && TakeOutOfLoadBlocks(*removed, LineAt(start.line))) {
        CarvedPieceRelease release;
        CSingleLock lock(&m_lock);
        CQVLine*& line = m_lines[static_cast<uint32_t>(start.line)];
        try {
            CQVLine* moved = line->MoveToPool();
            delete line;
            line = moved;
            TellTextMoved(start.line, start.line);
        } catch (const std::bad_alloc&) {
            // The line stays, and with it the block the step's lines keep.
        }
    }
    LineTextChanged(start.line, oldStamp, start.column);
    int32_t spill = ParseLines(start.line, start.line);
    UpdateColumnWidthsInRange(start.line, start.line, columnIndex);
    if (!loading) {
        AddRowCounts(start.line, start.line);
        NotifyTextChanged(outStartPos, oldEnd, outStartPos, spill, follow, 0);
    }
}

void CQVDocument::ReplaceInLine(int32_t line, int32_t column, int32_t count, const wchar_t* text, int32_t length,
                                uint8_t mark, uint8_t follow)
{
    if (line < 0 || line > LastLine())
        return;
    if (!text || length < 0)
        length = 0;
    RemoveRowCounts(line, line);
    QV_TEXT_POS start, oldEnd, newEnd;
    const bool parseNow = m_parseSuspend == 0;
    const bool loading = IsLoading();
    const bool measure = parseNow && !loading && m_displayMode == QV_DISPLAY_NORMAL && !m_areas.empty();
    int32_t spill = 0;
    bool wider = false;
    int32_t oldStamp = 0;
    {
        // Changed, marked for its parse and measured in one hold of the lock: replace all changes
        // a line after another, and a reader on another thread never meets the new text with the
        // old text's attributes.
        CSingleLock lock(&m_lock);
        TouchText();
        CQVLine* p = LineAt(line);
        oldStamp = p->GetStamp();
        const uint32_t size = p->GetLength();
        const uint32_t at = std::min(static_cast<uint32_t>(std::max(column, 0)), size);
        const uint32_t removed = std::min(static_cast<uint32_t>(std::max(count, 0)), size - at);
        // Replace all changes line after line: each is parsed when it is read (painted, searched
        // for comments, measured as separated values), not here. Its carried state stays, as the
        // line above has not changed; the attribute bytes of the old text are not carried over.
        const bool parseLater = parseNow && !loading;
        if (parseLater)
            p->ClearFlags(QV_LINE_PARSED);
        p->Replace(at, removed, text, static_cast<uint32_t>(length));
        MarkLineModified(p, mark != 0);
        if (parseLater) {
            LeaveParseFrom(line);
            // The lines below may take another state once this one is parsed.
            spill = 1;
        } else if (parseNow) {
            spill = ParseRange(line, line, loading);
        } else {
            DropAttributes(p);
        }
        if (measure)
            wider = TakeWidth(DisplayWidth(p));
        start = MakeTextPos(static_cast<int32_t>(at), line);
        oldEnd = MakeTextPos(static_cast<int32_t>(at + removed), line);
        newEnd = MakeTextPos(static_cast<int32_t>(at) + length, line);
        RecordLineEdit(line, line, line);
    }
    LineTextChanged(line, oldStamp, start.column);
    if (!parseNow)
        ParseLines(line, line);  // keeps the line for the parse at the large change's end
    if (wider)
        NotifyWidthChanged();
    UpdateColumnWidthsInRange(line, line, ChangedColumnIndex(line, start.column));
    AddRowCounts(line, line);
    NotifyTextChanged(start, oldEnd, newEnd, spill, follow, 0);
}

bool CQVDocument::ExchangeLines(int32_t first, int32_t count, std::vector<CQVLine*>& lines, uint8_t follow)
{
    if (lines.empty() || first < 0 || first > LastLine())
        return false;
    count = std::clamp(count, 1, LastLine() - first + 1);
    const int32_t added = static_cast<int32_t>(lines.size());
    // A run that ends the text ends at the end of its last line, any other at the next line's start.
    auto endOf = [this](int32_t from, int32_t n) {
        const int32_t last = from + n - 1;
        return last == LastLine() ? MakeTextPos(static_cast<int32_t>(LineAt(last)->GetLength()), last)
                                  : MakeTextPos(0, from + n);
    };
    const QV_TEXT_POS start = MakeTextPos(0, first);
    const QV_TEXT_POS oldEnd = endOf(first, count);
    // What may fail comes first: once lines are taken out, nothing may stop half-way.
    std::vector<CQVLine*> taken(static_cast<size_t>(count));
    {
        CSingleLock lock(&m_lock);
        const uint64_t needed = uint64_t(m_lines.GetSize()) - uint64_t(count) + uint64_t(added) + 1;
        if (needed > UINT32_MAX)
            throw std::bad_alloc();
        m_lines.Reserve(static_cast<uint32_t>(needed));
    }
    RemoveRowCounts(first, first + count - 1);
    {
        CSingleLock lock(&m_lock);
        TouchText();
        // The first new line starts in the state the first old one carried: the line above gives it.
        const uint8_t state = LineAt(first)->GetParserState();
        for (int32_t i = 0; i < count; ++i)
            taken[static_cast<size_t>(i)] = LineAt(first + i);
        m_lines.Remove(static_cast<uint32_t>(first), static_cast<uint32_t>(count));
        for (int32_t i = 0; i < added; ++i) {
            CQVLine* p = lines[static_cast<size_t>(i)];
            p->ClearFlags(QV_LINE_PIECE | QV_LINE_PARSED);
            m_lines.Insert(static_cast<uint32_t>(first + i), p);
        }
        lines.front()->SetParserState(state);
        lines.swap(taken);
        LeaveParseFrom(first);
        RecordLineEdit(first, first + count - 1, first + added - 1);
    }
    const int32_t lastNew = first + added - 1;
    if (m_displayMode == QV_DISPLAY_NORMAL && !m_areas.empty()) {
        int32_t widest = 0;
        for (int32_t i = first; i <= lastNew; ++i)
            widest = std::max(widest, DisplayWidth(LineAt(i)));
        WidenText(widest);
    }
    UpdateColumnWidthsInRange(first, lastNew, -1);
    AddRowCounts(first, lastNew);
    // The lines below may start in another state once the new ones are parsed.
    NotifyTextChanged(start, oldEnd, endOf(first, added), 1, follow, 0);
    return true;
}

int32_t CQVDocument::ParseRange(int32_t first, int32_t stop, bool loading)
{
    // Taken under the lock: a format change on the UI thread swaps it under the same lock.
    IQVDocumentFormat* format = GetFormat();
    int state = LineAt(first)->GetParserState();
    int32_t i = first;
    for (; i <= stop; ++i) {
        CQVLine* p = LineAt(i);
        state = format->ParseLine(p, state);
        if (loading && m_charCode == 932) {
            p->ClearFlags(QV_LINE_COMBINING);
            p->AddFlags(QV_LINE_COMBINING_CHECKED);
        }
        p->AddFlags(QV_LINE_PARSED);
    }
    if (i > LastLine() || LineAt(i)->GetParserState() == state)
        return 0;
    // The next line starts in another state now. It alone is told: when it is read, it is parsed
    // again from that state, and so on down only as far as the states keep changing. Writing the
    // state into every line below would colour them all from this one line.
    CQVLine* next = LineAt(i);
    next->SetParserState(static_cast<uint8_t>(state));
    next->ClearFlags(QV_LINE_PARSED);
    LeaveParseFrom(i);
    return 1;
}

void CQVDocument::LeaveParseFrom(int32_t line)
{
    const int32_t later = m_parseLaterFrom.load();
    if (later < 0 || line < later)
        m_parseLaterFrom = line;
}

void CQVDocument::CatchUpParse(int32_t line)
{
    const int32_t from = m_parseLaterFrom.load();
    const int32_t lastLine = LastLine();
    if (from < 0 || from > line)
        return;
    line = std::min(line, lastLine);
    // A parsed line needs nothing: the line after a parsed line carries the state that line ends
    // in, and a line whose state changed was left unparsed by ParseRange.
    for (int32_t i = from; i <= line; ++i) {
        if (!LineAt(i)->HasFlag(QV_LINE_PARSED))
            ParseRange(i, i, false);
    }
    m_parseLaterFrom = line < lastLine ? line + 1 : -1;
}

int32_t CQVDocument::ParseLines(int32_t first, int32_t last)
{
    if (m_parseSuspend > 0) {
        if (m_pendingParseFirst < 0) {
            m_pendingParseFirst = first;
            m_pendingParseLast = last;
        } else {
            m_pendingParseFirst = std::min(m_pendingParseFirst, first);
            m_pendingParseLast = std::max(m_pendingParseLast, last);
        }
        // Left for the parse at the large change's end, or for a reader before it; measured
        // there too (MeasureLargeChange), once however many of the change's steps touched a line.
        CSingleLock lock(&m_lock);
        const int32_t lastLine = LastLine();
        for (int32_t i = std::max(first, 0); i <= std::min(last, lastLine); ++i)
            DropAttributes(LineAt(i));
        LeaveParseFrom(std::clamp(first, 0, lastLine));
        return 0;
    }
    const bool loading = IsLoading();
    int32_t lastLine = LastLine();
    first = std::clamp(first, 0, lastLine);
    int32_t stop = std::min(last, lastLine);
    if (stop < first)
        return 0;
    int32_t spill = 0;
    {
        CSingleLock lock(&m_lock);
        // The lines above are brought up to date first, so that first carries the state they give.
        if (first > 0)
            CatchUpParse(first - 1);
        spill = ParseRange(first, stop, loading);
        // Lines may have gone below first (a delete that joined lines): the lines left for later
        // may have moved up, but not above the lines just parsed.
        const int32_t later = m_parseLaterFrom.load();
        if (later >= 0)
            m_parseLaterFrom = stop < LastLine() ? std::min(later, stop + 1) : -1;
    }
    // Widths are measured after the lock is released: a width change calls the listeners.
    if (!loading) {
        for (int32_t i = first; i <= stop; ++i)
            UpdateLineWidth(i);
    }
    return spill;
}

void CQVDocument::RaiseLargeChange()
{
    if (m_parseSuspend++ == 0)
        m_largeFirst = m_largeLast = -1;
    SuspendOutline();
}

int32_t CQVDocument::ChangedColumnIndex(int32_t line, int32_t column)
{
    return m_parseSuspend > 0 ? -1 : GetColumnIndex(line, column);
}

void CQVDocument::MeasureLargeChange()
{
    const int32_t first = m_largeFirst;
    const int32_t last = std::min(m_largeLast, LastLine());
    m_largeFirst = m_largeLast = -1;
    if (first < 0 || last < first || IsLoading())
        return;
    // Every line the change touched lost its parsed mark; a line between them that was never
    // parsed is measured too, which changes nothing.
    std::vector<int32_t> changed;
    {
        CSingleLock lock(&m_lock);
        for (int32_t i = first; i <= last; ++i) {
            if (!LineAt(i)->HasFlag(QV_LINE_PARSED))
                changed.push_back(i);
        }
    }
    if (m_displayMode == QV_DISPLAY_NORMAL) {
        if (m_areas.empty())
            return;
        int32_t widest = 0;
        {
            CSingleLock lock(&m_lock);
            for (int32_t i : changed)
                widest = std::max(widest, DisplayWidth(LineAt(i)));
        }
        WidenText(widest);
        return;
    }
    const int32_t oldWidth = m_textWidth;
    bool columns = false;
    for (int32_t i : changed)
        columns = MeasureColumns(i, LineAt(i), -1) || columns;
    if (m_textWidth != oldWidth)
        NotifyWidthChanged();
    if (columns)
        PostToViewWindows(WM_QV_REDRAW, 0);
}

void CQVDocument::LowerLargeChange()
{
    if (m_parseSuspend > 0 && --m_parseSuspend == 0) {
        MeasureLargeChange();
        const int32_t last = m_pendingParseLast;
        m_pendingParseFirst = m_pendingParseLast = -1;
        if (last >= 0) {
            // Only the lines the change left unparsed are parsed, in order, and the lines after
            // them as far as their states change; the rest waits for its readers.
            {
                CSingleLock lock(&m_lock);
                CatchUpParse(std::min(last, LastLine()));
            }
            // The lines below may start in other states now: the views paint them again.
            if (!m_pending.none)
                m_pending.spill = 1;
        }
    }
    ResumeOutline();
}

void CQVDocument::SuspendOutline()
{
    if (++m_outlineSuspend == 1 && m_pOutline)
        m_pOutline->CancelBuild();
}

void CQVDocument::ResumeOutline()
{
    if (m_outlineSuspend > 0 && --m_outlineSuspend == 0 && m_pOutline)
        m_pOutline->ScheduleBuild();
}
