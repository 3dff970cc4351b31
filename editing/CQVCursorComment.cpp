// Comment and uncomment: the format's first line marker at the start of the selected lines, or
// its first block pair around a part of a line, put in and taken out as one undo step each, with
// the selection kept on the same text.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"

namespace {

bool HasTextAt(const wchar_t* text, int32_t length, int32_t column, const std::wstring& marker)
{
    const int32_t n = static_cast<int32_t>(marker.size());
    return column >= 0 && column + n <= length && marker.compare(0, marker.size(), text + column, marker.size()) == 0;
}

}  // namespace

std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> CQVCursor::FormatSettings()
{
    return m_pDocument->GetFormat()->GetDocumentSettings();
}

CQVCursor::CommentRange CQVCursor::GetCommentRange()
{
    CommentRange r;
    r.mode = HasSelection() ? m_selMode : QV_SELMODE_NONE;
    if (r.mode == QV_SELMODE_BOX) {
        GetBoxCorners(r.start, r.end);
    } else if (r.mode == QV_SELMODE_NONE) {
        r.start = r.end = m_caret;
    } else {
        r.start = EarlierEnd();
        r.end = LaterEnd();
    }
    r.lastLine = r.end.line;
    // A selection that ends at a line's start leaves that line out.
    if (r.mode == QV_SELMODE_STREAM && r.end.column == 0 && r.end.line > r.start.line)
        --r.lastLine;
    return r;
}

void CQVCursor::RunCommentEdit(CQVCmdBlock& block, CommentRange& range,
                               const std::function<void(QV_TEXT_POS&)>& adjust)
{
    // Where a box's ends stand past their text, they stay as far past it.
    int32_t past[2] = {0, 0};
    QV_TEXT_POS* ends[2] = {&range.start, &range.end};
    if (range.mode == QV_SELMODE_BOX) {
        CSingleLock lock(LineLock());
        for (int i = 0; i < 2; ++i) {
            int x = 0, subRow = 0;
            m_pArea->GetDisplayPos(ends[i]->line, ends[i]->column, &x, &subRow);
            past[i] = std::max(ends[i]->x - x, 0);
        }
    }
    ReleaseSelection();
    {
        EditingScope editing(this);
        if (!Execute(&block))
            return;
    }
    for (QV_TEXT_POS* p : ends) {
        adjust(*p);
        p->column = std::clamp(p->column, 0, LineLength(p->line));
    }
    if (range.mode == QV_SELMODE_BOX) {
        CSingleLock lock(LineLock());
        for (int i = 0; i < 2; ++i) {
            int x = 0;
            m_pArea->GetDisplayPos(ends[i]->line, ends[i]->column, &x, &ends[i]->subRow);
            ends[i]->x = ends[i]->goalX = x + past[i];
        }
    }
    RestoreSelection(range.start, range.end, range.mode);
}

void CQVCursor::CommentSelection()
{
    if (!CanEditText())
        return;
    if (!HasSelection() || m_selMode == QV_SELMODE_BOX || EarlierEnd().column == 0) {
        CommentLines();
        return;
    }
    const QV_TEXT_POS start = EarlierEnd(), end = LaterEnd();
    // Block markers around text that holds a comment would end at its end marker (or nest, which
    // the lexer does not know): such a selection gets line markers. The whole start line counts,
    // so a selection that starts inside a comment or holds one on its first line is seen.
    bool inComment = false;
    {
        CSingleLock lock(LineLock());
        for (int32_t line = start.line; line <= end.line && !inComment; ++line) {
            const int32_t stop = line == end.line ? std::min(end.column, LineLength(line)) : LineLength(line);
            const uint8_t* attributes = stop > 0 ? m_pDocument->GetLineAttributes(line) : nullptr;
            for (int32_t i = 0; attributes && i < stop && !inComment; ++i)
                inComment = IsCommentAttr(attributes[i]);
        }
    }
    if (inComment)
        CommentLines();
    else
        CommentBlock();
}

void CQVCursor::UncommentSelection()
{
    if (!CanEditText())
        return;
    if (!HasSelection() || m_selMode == QV_SELMODE_BOX || !UncommentBlock())
        UncommentLines();
}

bool CQVCursor::CommentLines()
{
    const std::wstring marker = FormatSettings()->LineComment;
    if (marker.empty() || m_pDocument->IsReadOnly())
        return false;
    CommentRange range = GetCommentRange();
    const int32_t first = range.start.line;
    const int32_t before[2] = {LineLength(range.start.line), LineLength(range.end.line)};
    CQVCmdBlock block;
    for (int32_t line = first; line <= range.lastLine; ++line)
        block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(0, line), marker.c_str(),
                                                 static_cast<int32_t>(marker.size()), 1, 1));
    RunCommentEdit(block, range, [&](QV_TEXT_POS& p) {
        // An end inside a commented line moves with its text; one at the line's start stays in
        // front of the marker. The marker's length is read from the line, as a typed marker may
        // have had its TABs turned into blanks.
        if (p.column > 0 && p.line >= first && p.line <= range.lastLine)
            p.column += LineLength(p.line) - before[p.line == range.start.line ? 0 : 1];
    });
    return true;
}

bool CQVCursor::UncommentLines()
{
    const std::wstring marker = FormatSettings()->LineComment;
    if (marker.empty() || m_pDocument->IsReadOnly())
        return false;
    CommentRange range = GetCommentRange();
    const int32_t length = static_cast<int32_t>(marker.size());
    // The column of the marker taken out of each line, -1 where there was none.
    std::vector<int32_t> removedAt;
    CQVCmdBlock block;
    {
        CSingleLock lock(LineLock());
        for (int32_t line = range.start.line; line <= range.lastLine; ++line) {
            const wchar_t* text = m_pDocument->GetLineText(line);
            const int32_t lineLength = LineLength(line);
            int32_t j = 0;
            while (j < lineLength && (text[j] == L' ' || text[j] == L'\t'))
                ++j;
            const bool found = HasTextAt(text, lineLength, j, marker);
            removedAt.push_back(found ? j : -1);
            if (found)
                block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(j, line), MakeTextPos(j + length, line)));
        }
    }
    if (!block.IsApplicable())
        return false;
    RunCommentEdit(block, range, [&](QV_TEXT_POS& p) {
        if (p.line < range.start.line || p.line > range.lastLine)
            return;
        const int32_t j = removedAt[static_cast<size_t>(p.line - range.start.line)];
        if (j < 0 || p.column <= j)
            return;
        p.column = p.column >= j + length ? p.column - length : j;
    });
    return true;
}

bool CQVCursor::GetBlockCommentPair(std::wstring& start, std::wstring& end)
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = FormatSettings();
    const QV_DOCUMENT_FORMAT_SETTINGS& settings = *held;
    start = settings.BlockCommentStart;
    end = settings.BlockCommentEnd;
    // Half a pair would leave a comment that never ends.
    return !start.empty() && !end.empty() && !m_pDocument->IsReadOnly();
}

CQVCursor::CommentRange CQVCursor::GetBlockCommentRange()
{
    CommentRange range = GetCommentRange();
    if (range.lastLine < range.end.line)
        range.end = MakeTextPos(LineLength(range.lastLine), range.lastLine);
    return range;
}

bool CQVCursor::CommentBlock()
{
    std::wstring startMarker, endMarker;
    if (!GetBlockCommentPair(startMarker, endMarker))
        return false;
    CommentRange range = GetBlockCommentRange();
    if (range.mode == QV_SELMODE_BOX)
        range.mode = QV_SELMODE_STREAM;
    const QV_TEXT_POS start = range.start;
    // The end marker goes in first, so the start's place is still right for the start marker.
    CQVCmdBlock block;
    block.Add(std::make_unique<CQVCmdInsert>(range.end, endMarker.c_str(), static_cast<int32_t>(endMarker.size()), 1, 1));
    block.Add(std::make_unique<CQVCmdInsert>(start, startMarker.c_str(), static_cast<int32_t>(startMarker.size()), 1, 1));
    const int32_t s = static_cast<int32_t>(startMarker.size());
    RunCommentEdit(block, range, [&](QV_TEXT_POS& p) {
        if (p.line == start.line)
            p.column += s;
    });
    return true;
}

bool CQVCursor::UncommentBlock()
{
    std::wstring startMarker, endMarker;
    if (!GetBlockCommentPair(startMarker, endMarker))
        return false;
    CommentRange range = GetBlockCommentRange();
    const QV_TEXT_POS start = range.start, end = range.end;
    const int32_t s = static_cast<int32_t>(startMarker.size()), l = static_cast<int32_t>(endMarker.size());
    // The markers' columns, -1 for none; the lexer marks the last unit of an end marker and the
    // first unit of a start marker, and the text must be the configured marker itself.
    int32_t endAt = -1, startAt = -1;
    {
        CSingleLock lock(LineLock());
        auto markerAt = [&](const QV_TEXT_POS& p, int32_t column, int32_t unit, int kind, const std::wstring& marker) {
            const int32_t lineLength = LineLength(p.line);
            if (unit < 0 || unit >= lineLength || !HasTextAt(m_pDocument->GetLineText(p.line), lineLength, column, marker))
                return false;
            const uint8_t* attributes = m_pDocument->GetLineAttributes(p.line);
            return attributes && GetAttrKind(attributes[unit]) == kind;
        };
        if (markerAt(end, end.column, end.column + l - 1, QV_ATTR_BLOCK_COMMENT_END, endMarker))
            endAt = end.column;
        else if (markerAt(end, end.column - l, end.column - 1, QV_ATTR_BLOCK_COMMENT_END, endMarker))
            endAt = end.column - l;
        if (markerAt(start, start.column - s, start.column - s, QV_ATTR_BLOCK_COMMENT_START, startMarker))
            startAt = start.column - s;
        else if (markerAt(start, start.column, start.column, QV_ATTR_BLOCK_COMMENT_START, startMarker))
            startAt = start.column;
    }
    // Two markers that share units (a selection inside "/*/") are not a pair.
    if (endAt >= 0 && startAt >= 0 && start.line == end.line && startAt + s > endAt)
        return false;
    if (endAt < 0 && startAt < 0)
        return false;
    CQVCmdBlock block;
    if (endAt >= 0)
        block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(endAt, end.line), MakeTextPos(endAt + l, end.line)));
    if (startAt >= 0)
        block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(startAt, start.line), MakeTextPos(startAt + s, start.line)));
    const bool endInside = endAt >= 0 && endAt < end.column;
    RunCommentEdit(block, range, [&](QV_TEXT_POS& p) {
        const bool isStart = &p == &range.start;
        if (isStart) {
            if (startAt >= 0 && startAt < start.column)
                p.column -= s;
            return;
        }
        if (startAt >= 0 && start.line == end.line)
            p.column -= s;
        if (endInside)
            p.column -= l;
    });
    return true;
}
