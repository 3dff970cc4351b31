// CQVDocument: searching the lines for a find condition, forward and backward, and the
// whole-word test of a range.
#include "document/CQVDocument.h"
#include "text/CharClass.h"
#include "base/SingleLock.h"
#include "search/CQVFindCondition.h"
#include "search/CQVLineSubject.h"
#include "search/FindStop.h"
#include "search/FindText.h"

namespace {

// A column clamped to the line as the text primitives clamp: unsigned, so -1 is the line end.
size_t ClampColumn(int32_t column, size_t lineLength)
{
    return static_cast<uint32_t>(column) > lineLength ? lineLength : static_cast<size_t>(column);
}

// Whether the condition can find anything: a text, and an expression the engine compiles.
bool IsSearchable(const CQVFindCondition& condition)
{
    return !condition.Text.empty() && (!condition.Regexp || IsValidRegexPattern(condition.Text.c_str()));
}

}  // namespace

int32_t CQVDocument::FindForward(const CQVFindCondition& condition, const QV_TEXT_POS& start,
                                 const QV_TEXT_POS& limit, QV_TEXT_POS& outStart, QV_TEXT_POS& outEnd,
                                 bool inclusive, const std::function<bool()>& stop)
{
    if (!IsSearchable(condition))
        return 0;
    CSingleLock lock(&m_lock);
    const int32_t last = GetLineCount() - 1;
    if (start.line < 0 || start.line > last || limit.line < start.line)
        return 0;
    const QV_TEXT_POS end = limit.line > last ? MakeTextPos(GetLineLength(last), last) : limit;
    CQVLineSubject subject(condition.Text.c_str(), condition.Text.size(), condition.Regexp);
    // The scans ask the stop check within a long line too; a line they give up ends the search.
    CQVFindStopScope scope(&stop);
    for (int32_t line = start.line; line <= end.line; ++line) {
        if (line > start.line && scope.StopRequested())
            return 0;
        const CQVLine* p = GetLine(line);
        const size_t lineLength = p->GetLength();
        subject.SetLine(p->GetText(), lineLength, line < last, p->GetEol());
        const size_t begin = line == start.line ? ClampColumn(start.column, lineLength) : 0;
        auto find = [&](size_t from, size_t* matchLength) {
            return FindTextForward(subject.GetText(), subject.GetLength(), from, condition.Text.c_str(),
                                   condition.Text.size(), condition.MatchCase, condition.WordLap, condition.Regexp,
                                   matchLength);
        };
        size_t matchLength = 0;
        size_t pos = find(begin, &matchLength);
        // Stepping one unit past an empty match at the start keeps a caller that searches on
        // from each match's end from finding the same place for ever.
        if (pos == begin && matchLength == 0 && !inclusive && line == start.line)
            pos = find(begin + 1, &matchLength);
        if (scope.Stopped())
            return 0;
        // A match after the line end belongs to the next line, where it is searched again.
        if (pos == QV_NOT_FOUND || !subject.Place(pos, matchLength))
            continue;
        const size_t matchEnd = pos + matchLength;
        outStart = MakeTextPos(static_cast<int32_t>(pos), line);
        outEnd = matchEnd <= lineLength ? MakeTextPos(static_cast<int32_t>(matchEnd), line) : MakeTextPos(0, line + 1);
        return IsTextPosBefore(end, outEnd) ? 0 : 1;
    }
    return 0;
}

int32_t CQVDocument::FindBackward(const CQVFindCondition& condition, const QV_TEXT_POS& start,
                                  const QV_TEXT_POS& limit, QV_TEXT_POS& outStart, QV_TEXT_POS& outEnd,
                                  bool inclusive, const std::function<bool()>& stop)
{
    if (!IsSearchable(condition))
        return 0;
    CSingleLock lock(&m_lock);
    const int32_t last = GetLineCount() - 1;
    const QV_TEXT_POS from = start.line > last ? MakeTextPos(GetLineLength(last), last) : start;
    if (limit.line < 0 || from.line < limit.line)
        return 0;
    CQVLineSubject subject(condition.Text.c_str(), condition.Text.size(), condition.Regexp);
    CQVFindStopScope scope(&stop);
    for (int32_t line = from.line; line >= limit.line; --line) {
        if (line < from.line && scope.StopRequested())
            return 0;
        const CQVLine* p = GetLine(line);
        const size_t lineLength = p->GetLength();
        const bool startLine = line == from.line;
        // On the start line of a first pass the match must end by the start, before the line end.
        const bool withLineEnd = !startLine || inclusive;
        subject.SetLine(p->GetText(), lineLength, withLineEnd && line < last, p->GetEol());
        const size_t startColumn = startLine ? ClampColumn(from.column, lineLength) : lineLength;
        size_t begin = startColumn + (withLineEnd ? 1 : 0);
        // Past the line's text the bound takes in the whole line end, as the search sees it.
        if (begin > lineLength)
            begin = subject.GetLength();
        const size_t lower = line == limit.line ? ClampColumn(limit.column, lineLength) : 0;
        for (;;) {
            size_t matchLength = 0;
            size_t pos = FindTextBackward(subject.GetText(), subject.GetLength(), begin, lower, condition.Text.c_str(),
                                          condition.Text.size(), condition.MatchCase, condition.WordLap,
                                          condition.Regexp, &matchLength);
            if (scope.Stopped())
                return 0;
            if (pos == QV_NOT_FOUND)
                break;
            const size_t matchEnd = pos + matchLength;
            // Passed over: an empty match exactly at the start of a first pass and a match after
            // the line end. The search goes on for a match that ends before this one.
            const bool passed = (!inclusive && startLine && pos == startColumn && matchLength == 0) ||
                                !subject.Place(pos, matchLength);
            if (!passed) {
                outStart = MakeTextPos(static_cast<int32_t>(pos), line);
                outEnd = matchEnd <= lineLength ? MakeTextPos(static_cast<int32_t>(matchEnd), line)
                                                : MakeTextPos(0, line + 1);
                return 1;
            }
            if (matchEnd == 0)
                break;
            begin = matchEnd - 1;
        }
    }
    return 0;
}

bool CQVDocument::IsWordRange(const QV_TEXT_POS& from, const QV_TEXT_POS& to)
{
    if (from.line != to.line || from.column == to.column)
        return false;
    CSingleLock lock(&m_lock);
    const CQVLine* p = GetLine(from.line);
    if (!p)
        return false;
    const size_t lineLength = p->GetLength();
    const size_t a = ClampColumn(std::min(from.column, to.column), lineLength);
    const size_t b = ClampColumn(std::max(from.column, to.column), lineLength);
    const wchar_t* text = p->GetText();
    if (a > 0 && a < lineLength && GetCharClass(text + a - 1) == GetCharClass(text + a))
        return false;
    if (b > 0 && b < lineLength && GetCharClass(text + b - 1) == GetCharClass(text + b))
        return false;
    return true;
}
