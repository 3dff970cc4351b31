// CQVCmdReplaceLines: each line's pieces rebuilt into one run and put in place by the document;
// the inverse is the same record with the texts swapped and the columns moved into the new text.
#include "document/CQVCmdReplaceLines.h"
#include <algorithm>
#include <cstdint>
#include <new>
#include "document/CQVDocument.h"

CQVCmdReplaceLines::CQVCmdReplaceLines() : CQVCmdBase(QV_CMD_REPLACE_LINES)
{
}

uint32_t CQVCmdReplaceLines::Store(const wchar_t* text, uint32_t length, uint32_t previousOffset,
                                   uint32_t previousLength, bool hasPrevious)
{
    // A plain replace all stores the same word and the same replacement for every match.
    if (hasPrevious && previousLength == length && std::equal(text, text + length, m_text.data() + previousOffset))
        return previousOffset;
    if (m_text.size() + length > UINT32_MAX)
        throw std::bad_alloc();
    const uint32_t offset = static_cast<uint32_t>(m_text.size());
    m_text.insert(m_text.end(), text, text + length);
    return offset;
}

void CQVCmdReplaceLines::Add(int32_t line, int32_t column, const wchar_t* oldText, int32_t oldLength,
                             const wchar_t* newText, int32_t newLength)
{
    oldLength = oldText ? std::max(oldLength, 0) : 0;
    newLength = newText ? std::max(newLength, 0) : 0;
    const bool hasPrevious = !m_pieces.empty();
    const Piece* previous = hasPrevious ? &m_pieces.back() : nullptr;
    Piece piece;
    piece.column = column;
    piece.fromLength = static_cast<uint32_t>(oldLength);
    piece.toLength = static_cast<uint32_t>(newLength);
    piece.fromOffset = Store(oldText, piece.fromLength, previous ? previous->fromOffset : 0,
                             previous ? previous->fromLength : 0, hasPrevious);
    previous = hasPrevious ? &m_pieces.back() : nullptr;
    piece.toOffset = Store(newText, piece.toLength, previous ? previous->toOffset : 0,
                           previous ? previous->toLength : 0, hasPrevious);
    if (m_lines.empty() || m_lines.back().line != line)
        m_lines.push_back(Line{line, static_cast<uint32_t>(m_pieces.size()), 0, 1});
    m_pieces.push_back(piece);
    ++m_lines.back().pieceCount;
}

std::unique_ptr<CQVCmdBase> CQVCmdReplaceLines::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    // No line moves: a notice merged over many lines must not shift or drop bookmarks.
    struct BookmarkScope {
        CQVDocument* document;
        bool before;
        ~BookmarkScope() { document->SetBookmarkShiftSuspended(before); }
    } bookmarks{document, document->IsBookmarkShiftSuspended()};
    document->SetBookmarkShiftSuspended(true);
    struct OutlineScope {
        CQVDocument* document;
        ~OutlineScope() { document->ResumeOutline(); }
    } outline{document};
    document->SuspendOutline();
    CQVDocument::NotifyScope scope(document);

    std::wstring run;
    bool first = true;
    for (Line& record : m_lines) {
        const wchar_t* text = document->GetLineText(record.line);
        if (!text || record.pieceCount == 0)
            continue;
        const int32_t length = document->GetLineLength(record.line);
        Piece* pieces = m_pieces.data() + record.firstPiece;
        const uint32_t count = record.pieceCount;
        // The run from the first piece to the end of the last, with the unchanged text between
        // the pieces taken from the line as it stands.
        auto clamp = [length](int64_t column) { return static_cast<int32_t>(std::clamp<int64_t>(column, 0, length)); };
        const int32_t runStart = clamp(pieces[0].column);
        int32_t copied = runStart;
        run.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t at = std::max(clamp(pieces[i].column), copied);
            run.append(text + copied, static_cast<size_t>(at - copied));
            run.append(m_text.data() + pieces[i].toOffset, pieces[i].toLength);
            copied = std::max(clamp(int64_t(pieces[i].column) + pieces[i].fromLength), at);
        }
        const uint8_t markBefore = document->GetLine(record.line)->HasFlag(QV_LINE_MODIFIED) ? 1 : 0;
        document->ReplaceInLine(record.line, runStart, copied - runStart, run.data(), static_cast<int32_t>(run.size()),
                                record.mark, first ? m_follow : 0);
        first = false;
        if (!wantInverse)
            continue;
        // The inverse changes the new text back: its pieces stand where the new texts now are.
        int64_t shift = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Piece& p = pieces[i];
            const int64_t grown = int64_t(p.toLength) - int64_t(p.fromLength);
            p.column = static_cast<int32_t>(p.column + shift);
            std::swap(p.fromOffset, p.toOffset);
            std::swap(p.fromLength, p.toLength);
            shift += grown;
        }
        record.mark = markBefore;
    }
    if (!wantInverse)
        return nullptr;
    auto inverse = std::make_unique<CQVCmdReplaceLines>();
    inverse->m_lines = std::move(m_lines);
    inverse->m_pieces = std::move(m_pieces);
    inverse->m_text = std::move(m_text);
    m_lines.clear();
    m_pieces.clear();
    m_text.clear();
    return inverse;
}

void CQVCmdReplaceLines::SetSaveDistance(int)
{
    for (Line& record : m_lines)
        record.mark = 1;
}
