// CQVCmdReplaceLines: each line's pieces rebuilt into one run and put in place by the document;
// the inverse is the same record with the texts swapped and the columns moved into the new text.
#include "document/CQVCmdReplaceLines.h"
#include <algorithm>
#include <cstdint>
#include <new>
#include "document/BookmarkShiftPause.h"
#include "document/CQVDocument.h"

CQVCmdReplaceLines::CQVCmdReplaceLines() : CQVCmdBase(QV_CMD_REPLACE_LINES)
{
}

namespace {
// Short texts (a word and its replacement) compare faster in a loop than through a call.
bool SameText(const wchar_t* a, const wchar_t* b, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
}  // namespace

uint32_t CQVCmdReplaceLines::Store(const wchar_t* text, uint32_t length, uint32_t previousOffset,
                                   uint32_t previousLength, bool hasPrevious)
{
    if (hasPrevious && previousLength == length && SameText(text, m_text.data() + previousOffset, length))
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
    const uint32_t fromLength = oldText ? static_cast<uint32_t>(std::max(oldLength, 0)) : 0;
    const uint32_t toLength = newText ? static_cast<uint32_t>(std::max(newLength, 0)) : 0;
    // A plain replace all changes the same word into the same replacement at every match.
    const bool hasPrevious = !m_texts.empty();
    const Texts previous = hasPrevious ? m_texts.back() : Texts{0, 0, 0, 0};
    const uint32_t fromOffset = Store(oldText, fromLength, previous.fromOffset, previous.fromLength, hasPrevious);
    const uint32_t toOffset = Store(newText, toLength, previous.toOffset, previous.toLength, hasPrevious);
    if (!hasPrevious || fromOffset != previous.fromOffset || fromLength != previous.fromLength ||
        toOffset != previous.toOffset || toLength != previous.toLength) {
        if (m_texts.size() >= UINT32_MAX)
            throw std::bad_alloc();
        m_texts.push_back(Texts{fromOffset, fromLength, toOffset, toLength});
    }
    if (m_lines.empty() || m_lines.back().line != line)
        m_lines.push_back(Line{line, 0, 1});
    m_pieces.push_back(Piece{column, static_cast<uint32_t>(m_texts.size() - 1)});
    ++m_lines.back().pieceCount;
}

std::unique_ptr<CQVCmdBase> CQVCmdReplaceLines::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    // No line moves: a notice merged over many lines must not shift or drop bookmarks.
    BookmarkShiftPause bookmarks(document);
    CQVDocument::OutlineScope outline(document);
    CQVDocument::NotifyScope scope(document);

    std::wstring run;
    bool first = true;
    auto pieces = m_pieces.begin();
    for (Line& record : m_lines) {
        const auto linePieces = pieces;
        pieces += record.pieceCount;
        const wchar_t* text = document->GetLineText(record.line);
        if (!text || record.pieceCount == 0)
            continue;
        const int32_t length = document->GetLineLength(record.line);
        // The run from the first piece to the end of the last, with the unchanged text between
        // the pieces taken from the line as it stands.
        auto clamp = [length](int64_t column) { return static_cast<int32_t>(std::clamp<int64_t>(column, 0, length)); };
        const int32_t runStart = clamp(linePieces->column);
        int32_t copied = runStart;
        run.clear();
        for (auto p = linePieces; p != pieces; ++p) {
            const Texts& t = m_texts[p->texts];
            const int32_t at = std::max(clamp(p->column), copied);
            run.append(text + copied, static_cast<size_t>(at - copied));
            run.append(m_text.data() + t.toOffset, t.toLength);
            copied = std::max(clamp(int64_t(p->column) + t.fromLength), at);
        }
        const uint8_t markBefore = document->GetLine(record.line)->HasFlag(QV_LINE_MODIFIED) ? 1 : 0;
        document->ReplaceInLine(record.line, runStart, copied - runStart, run.data(), static_cast<int32_t>(run.size()),
                                static_cast<uint8_t>(record.mark), first ? m_follow : 0);
        first = false;
        if (!wantInverse)
            continue;
        // The inverse changes the new text back: its pieces stand where the new texts now are.
        int64_t shift = 0;
        for (auto p = linePieces; p != pieces; ++p) {
            const Texts& t = m_texts[p->texts];
            p->column = static_cast<int32_t>(p->column + shift);
            shift += int64_t(t.toLength) - int64_t(t.fromLength);
        }
        record.mark = markBefore;
    }
    if (!wantInverse)
        return nullptr;
    for (Texts& t : m_texts) {
        std::swap(t.fromOffset, t.toOffset);
        std::swap(t.fromLength, t.toLength);
    }
    auto inverse = std::make_unique<CQVCmdReplaceLines>();
    inverse->m_lines = std::move(m_lines);
    inverse->m_pieces = std::move(m_pieces);
    inverse->m_texts = std::move(m_texts);
    inverse->m_text = std::move(m_text);
    m_lines.clear();
    m_pieces.clear();
    m_texts.clear();
    m_text.clear();
    return inverse;
}

void CQVCmdReplaceLines::SetSaveDistance(int)
{
    for (Line& record : m_lines)
        record.mark = 1;
}
