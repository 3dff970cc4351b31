// Find and replace at the cursor: where a search starts and stops by the selection and the
// condition, wrapping around the document, selecting the match, replacing one match, and
// replacing every match of the document, the selection or a box as one undo step.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVCmdReplaceLines.h"
#include "editing/CQVReplaceAllCommands.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "search/CQVFindCondition.h"
#include "search/CQVLineSubject.h"
#include "search/CQVRegex.h"
#include "search/FindText.h"
#include "search/QVReplaceRequest.h"

namespace {

// A replace-all may run for seconds over a large document; the user stops it with Escape. The
// key is looked at after the first line and then every few milliseconds (within a long line
// too), which keeps the look cheap and still answers within a blink.
constexpr ULONGLONG kEscapePollMs = 15;

// Escape held now, or pressed and let go since the scan began: its key message then waits in the
// thread's queue and is taken out, as the press is spent on stopping (a dialog must not close on
// it as well). The peek looks at input and posted messages only: a message another thread sends
// to this thread's windows is not run while a line is being read under the document's lock.
bool IsEscapePressed()
{
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        return true;
    constexpr UINT kQueues = PM_QS_INPUT | PM_QS_POSTMESSAGE;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | kQueues) || msg.wParam != VK_ESCAPE)
        return false;
    PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | kQueues);
    return true;
}

// The Escape look at most every kEscapePollMs, the first not before the given tick.
class EscapePoll {
public:
    explicit EscapePoll(ULONGLONG first) : m_next(first) {}
    bool Pressed()
    {
        const ULONGLONG now = GetTickCount64();
        if (now < m_next)
            return false;
        m_next = now + kEscapePollMs;
        return IsEscapePressed();
    }

private:
    ULONGLONG m_next;
};

// Replace all reads lines under the document lock in batches of about this many units.
constexpr size_t kLockBatchUnits = 16384;

// Runs of the output buffer grow by at least this much, so a long run of short replacements
// does not reallocate for every one.
constexpr size_t kOutputGrowth = 1024;

void Append(std::wstring& out, const wchar_t* text, size_t count)
{
    if (out.capacity() - out.size() < count)
        out.reserve(out.size() + std::max(count, kOutputGrowth));
    out.append(text, count);
}

// Appends the replacement for the match at matchStart of the subject: expanded by the engine for
// a regular expression, else the text as it is. A line break the expansion makes (a "\n" or "\r\n"
// of the replacement, a line end the match took in) is written as lineEnd, the document's: what
// a user types for a line end means the file's line end, not a lone LF in a CR LF file.
void AppendReplacement(std::wstring& out, const CQVFindCondition& condition, const std::wstring& replacement,
                       const wchar_t* subject, size_t length, size_t matchStart, int32_t lineEnd)
{
    if (!condition.Regexp || replacement.empty()) {
        Append(out, replacement.data(), replacement.size());
        return;
    }
    std::wstring expanded = replacement;
    ExpandRegexReplacement(subject, length, matchStart, condition.Text.c_str(), condition.Text.size(),
                           replacement.c_str(), replacement.size(), condition.MatchCase, expanded);
    for (size_t i = 0; i < expanded.size();) {
        const int32_t eol = ReadLineEnd(expanded.data(), expanded.size(), i);
        if (eol != QV_EOL_NONE) {
            Append(out, GetEolText(lineEnd), static_cast<size_t>(GetEolLength(lineEnd)));
            i += static_cast<size_t>(GetEolLength(eol));
            continue;
        }
        const size_t next = std::min(expanded.find_first_of(L"\r\n", i), expanded.size());
        Append(out, expanded.data() + i, next - i);
        i = next;
    }
}

// The matches of one line of a replace all with their replacements, found in one scan of the line
// (a regular expression's scan goes on from match to match, CQVRegexScan).
class LineMatches {
public:
    LineMatches(const CQVFindCondition& condition, const std::wstring& replacement, int32_t lineEnd)
        : m_condition(condition), m_replacement(replacement), m_lineEnd(lineEnd)
    {
        m_out.reserve(kOutputGrowth);
    }

    // The matches in the subject's first length units from from on, as ranges of the line. False
    // when Escape stopped the scan; the matches found before it stay.
    bool Scan(const CQVLineSubject& subject, size_t length, size_t from, EscapePoll& escape)
    {
        const std::wstring& pattern = m_condition.Text;
        const wchar_t* text = subject.GetText();
        auto find = [&](size_t at, size_t* matchLength) {
            return FindTextForward(text, length, at, pattern.c_str(), pattern.size(), m_condition.MatchCase,
                                   m_condition.WordLap, m_condition.Regexp, matchLength);
        };
        std::optional<CQVRegexScan> scan;
        if (m_condition.Regexp)
            scan.emplace();
        // A long line is looked at for Escape within the line as well.
        const ULONGLONG begun = GetTickCount64();
        m_out.clear();
        m_found.clear();
        m_matches.clear();
        bool stopped = false;
        size_t matchLength = 0;
        size_t pos = find(from, &matchLength);
        size_t previousEnd = QV_NOT_FOUND;
        // A match past the line end belongs to the next line.
        while (pos != QV_NOT_FOUND && subject.Place(pos, matchLength)) {
            // An empty match where the last one ended is passed over by one unit, so the scan
            // always moves on.
            if (matchLength == 0 && pos == previousEnd) {
                if (pos + 1 > length)
                    break;
                pos = find(pos + 1, &matchLength);
                continue;
            }
            if (GetTickCount64() - begun >= kEscapePollMs && escape.Pressed()) {
                stopped = true;
                break;
            }
            // Only an expanded replacement needs room of its own.
            const size_t outStart = m_out.size();
            if (m_condition.Regexp)
                AppendReplacement(m_out, m_condition, m_replacement, text, length, pos, m_lineEnd);
            m_found.push_back(Found{pos, matchLength, outStart, m_out.size() - outStart});
            previousEnd = pos + matchLength;
            if (previousEnd >= length)
                break;
            pos = find(previousEnd, &matchLength);
        }
        // The views into the replacements are made once they stop growing.
        for (const Found& f : m_found) {
            const std::wstring_view by = m_condition.Regexp ? std::wstring_view(m_out.data() + f.outStart, f.outLength)
                                                            : std::wstring_view(m_replacement);
            m_matches.push_back(CQVReplaceAllCommands::Match{f.position, f.length, by});
        }
        return !stopped;
    }
    const std::vector<CQVReplaceAllCommands::Match>& Get() const { return m_matches; }

private:
    struct Found {
        size_t position, length, outStart, outLength;
    };
    const CQVFindCondition& m_condition;
    const std::wstring& m_replacement;
    const int32_t m_lineEnd;
    std::wstring m_out;  // the expanded replacements of a regular expression's matches
    std::vector<Found> m_found;
    std::vector<CQVReplaceAllCommands::Match> m_matches;
};

}  // namespace

int32_t CQVCursor::FindInRange(const CQVFindCondition& condition, const QV_TEXT_POS& from, const QV_TEXT_POS& to,
                               QV_TEXT_POS& start, QV_TEXT_POS& end, bool wrap)
{
    // A pattern that backtracks hard can take a long while on every line: Escape stops the
    // search once it has run for a moment.
    EscapePoll escape(GetTickCount64() + kEscapePollMs);
    bool stopped = false;
    const std::function<bool()> stop = [&] {
        stopped = escape.Pressed();
        return stopped;
    };
    const QV_TEXT_POS first = condition.Reverse ? DocumentEnd() : MakeTextPos(0, 0);
    auto search = [&](const QV_TEXT_POS& a, const QV_TEXT_POS& b, bool inclusive) {
        return (condition.Reverse ? m_pDocument->FindBackward(condition, a, b, start, end, inclusive, stop)
                                  : m_pDocument->FindForward(condition, a, b, start, end, inclusive, stop)) != 0;
    };
    const bool found = search(from, to, false);
    if (stopped)
        return QV_FIND_STOPPED;
    if (!wrap || found || (from.line == first.line && from.column == first.column))
        return found ? QV_FIND_FOUND : 0;
    const bool again = search(first, from, true);
    if (stopped)
        return QV_FIND_WRAPPED | QV_FIND_STOPPED;
    return QV_FIND_WRAPPED | (again ? QV_FIND_FOUND : 0);
}

void CQVCursor::GetOrderedSelection(QV_TEXT_POS& start, QV_TEXT_POS& end)
{
    if (m_selMode == QV_SELMODE_BOX) {
        GetBoxCorners(start, end);
        return;
    }
    start = EarlierEnd();
    end = LaterEnd();
}

int32_t CQVCursor::FindFromSelection(const CQVFindCondition& condition, bool incremental, QV_TEXT_POS& start,
                                     QV_TEXT_POS& end)
{
    const bool loop = condition.Loop != 0;
    const QV_TEXT_POS towards = condition.Reverse ? MakeTextPos(0, 0) : DocumentEnd();
    if (!HasSelection())
        return FindInRange(condition, m_caret, towards, start, end, loop);
    QV_TEXT_POS first, last;
    GetOrderedSelection(first, last);
    // As the user types on, the text already selected may match again.
    if (incremental)
        return FindInRange(condition, first, towards, start, end, loop);
    if (condition.SelectOnly && !IsSelectionMatch(condition)) {
        if (m_selMode == QV_SELMODE_BOX)
            return FindInBox(condition, start, end) ? QV_FIND_FOUND : 0;
        return condition.Reverse ? FindInRange(condition, last, first, start, end, false)
                                 : FindInRange(condition, first, last, start, end, false);
    }
    return FindInRange(condition, condition.Reverse ? first : last, towards, start, end, loop);
}

bool CQVCursor::FindInBox(const CQVFindCondition& condition, QV_TEXT_POS& start, QV_TEXT_POS& end)
{
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> rows;
    GetBoxRowRanges(topLeft, bottomRight, rows);
    if (condition.Reverse)
        std::reverse(rows.begin(), rows.end());
    for (const auto& [left, right] : rows) {
        // A row is a search of its own: an empty match at its left edge counts.
        const int32_t found = condition.Reverse
                                  ? m_pDocument->FindBackward(condition, right, left, start, end, false)
                                  : m_pDocument->FindForward(condition, left, right, start, end, true);
        if (found)
            return true;
    }
    return false;
}

bool CQVCursor::IsSelectionMatch(const CQVFindCondition& condition)
{
    QV_TEXT_POS first, last;
    GetOrderedSelection(first, last);
    const bool empty = first.line == last.line && first.column == last.column;
    if (condition.WordLap && !empty && !m_pDocument->IsWordRange(first, last))
        return false;
    QV_TEXT_POS start, end;
    if (!m_pDocument->FindForward(condition, first, last, start, end, true))
        return false;
    return start.line == first.line && start.column == first.column && end.line == last.line &&
           end.column == last.column;
}

int32_t CQVCursor::Find(const CQVFindCondition& condition, bool incremental)
{
    QV_TEXT_POS start, end;
    const int32_t result = FindFromSelection(condition, incremental, start, end);
    if (result & QV_FIND_FOUND) {
        MoveCaret(start, false, true, false);
        MoveCaret(end, true, true, false);
    } else if (incremental && HasSelection() && !(result & QV_FIND_STOPPED)) {
        QV_TEXT_POS first, last;
        GetOrderedSelection(first, last);
        MoveCaret(first, false, true, false);
    }
    return result;
}

std::wstring CQVCursor::ExpandReplacementAt(const CQVFindCondition& condition, const std::wstring& replacement,
                                            const QV_TEXT_POS& matchStart)
{
    if (!condition.Regexp || replacement.empty())
        return replacement;
    CSingleLock lock(LineLock());
    // The line as the search saw it.
    CQVLineSubject subject(condition.Text.c_str(), condition.Text.size(), condition.Regexp);
    const CQVLine* record = m_pDocument->GetLine(matchStart.line);
    subject.SetLine(m_pDocument->GetLineText(matchStart.line), static_cast<size_t>(LineLength(matchStart.line)),
                    matchStart.line < LastLine(), record ? record->GetEol() : QV_EOL_NONE);
    std::wstring result;
    AppendReplacement(result, condition, replacement, subject.GetText(), subject.GetLength(),
                      static_cast<size_t>(matchStart.column), m_pDocument->GetDefaultLineEnd());
    return result;
}

int32_t CQVCursor::ReplaceNext(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request)
{
    QV_TEXT_POS start, end;
    if (IsSelectionMatch(condition)) {
        GetOrderedSelection(start, end);
    } else {
        const int32_t result = FindFromSelection(condition, false, start, end);
        if (!(result & QV_FIND_FOUND))
            return result;
    }
    if (!m_pDocument->CanChangeText()) {
        m_pView->OnEditRefused();
        return 0;
    }
    ReleaseSelection();
    const std::wstring replacement = ExpandReplacementAt(condition, request.text, start);
    ReplaceText(start, end, replacement.c_str(), static_cast<int32_t>(replacement.size()), true, false);
    if (condition.SelectOnly) {
        QV_TEXT_POS after = start;
        after.column = StepColumn(start.line, start.column, static_cast<int32_t>(replacement.size()));
        NormalizePosition(after);
        MoveCaret(after, false, true, false);
    }
    return Find(condition, false);
}

void CQVCursor::ExecuteInReverse(std::vector<std::unique_ptr<CQVCmdBase>>& commands, bool suspend)
{
    if (commands.empty())
        return;
    // The views move their caret with the first replacement only.
    const int32_t kind = commands.front()->GetKind();
    const bool lines = kind == QV_CMD_REPLACE_LINES || kind == QV_CMD_EXCHANGE_LINES;
    if (kind == QV_CMD_REPLACE || lines)
        commands.front()->SetFollow(1);
    // Changes of whole lines alone are one command: it leaves each line it changes to be parsed
    // when it is read, where a group would hold the parsing back and then parse the document from
    // its first line.
    if (commands.size() == 1 && lines) {
        Execute(commands.front().get());
        commands.clear();
        return;
    }
    // Run from the last one back, every command still finds its place however the ones after it
    // changed their lines.
    CQVCmdBlock block(suspend ? 1 : 0);
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        block.Add(std::move(*it));
    commands.clear();
    Execute(&block);
}

int32_t CQVCursor::ReplaceAll(CQVFindCondition& condition, QV_REPLACE_REQUEST& request)
{
    if (condition.SelectOnly && m_selMode == QV_SELMODE_BOX && HasSelection())
        return ReplaceAllInBox(condition, request);
    request.count = 0;
    if (!m_pDocument->CanChangeText()) {
        m_pView->OnEditRefused();
        return 0;
    }
    QV_TEXT_POS first = MakeTextPos(0, 0), last = DocumentEnd();
    const bool inSelection = condition.SelectOnly != 0;
    if (inSelection) {
        GetOrderedSelection(first, last);
        // A selection that ends at a line's start does not reach into that line.
        if (last.column == 0 && last.line > first.line) {
            --last.line;
            last.column = LineLength(last.line);
        }
    }
    ReleaseSelection();
    const int32_t lastLine = LastLine();
    const int32_t lineEnd = m_pDocument->GetDefaultLineEnd();
    // A plain replacement keeps the line breaks it holds as they are.
    CQVReplaceAllCommands changes(condition.Regexp ? lineEnd : QV_EOL_NONE);
    CQVLineSubject subject(condition.Text.c_str(), condition.Text.size(), condition.Regexp);
    LineMatches matches(condition, request.text, lineEnd);
    int32_t count = 0;
    EscapePoll escape(0);
    bool stopped = false;
    // The lock is held over a batch of lines rather than taken for each one: a reader on another
    // thread waits for at most about kLockBatchUnits units of scanning.
    std::optional<CSingleLock> lock;
    size_t lockedUnits = 0;
    int32_t line = first.line;
    for (; line <= last.line && !stopped; ++line) {
        if (!lock) {
            lock.emplace(LineLock());
            lockedUnits = 0;
        }
        const CQVLine* record = m_pDocument->GetLine(line);
        const size_t lineLength = record ? record->GetLength() : 0;
        lockedUnits += lineLength + 1;
        // The subject: the line, with its line end where the search sees one (a match may take
        // it in), but on the last line of a selection, which is cut at the selection's end.
        const bool endOfSelection = inSelection && line == last.line;
        subject.SetLine(record ? record->GetText() : nullptr, lineLength, line < lastLine && !endOfSelection,
                        record ? record->GetEol() : QV_EOL_NONE);
        size_t length = subject.GetLength();
        if (endOfSelection)
            length = std::min(length, static_cast<size_t>(std::max(last.column, 0)));
        const size_t from = line == first.line ? std::min(static_cast<size_t>(first.column), length) : 0;
        stopped = !matches.Scan(subject, length, from, escape);
        count += static_cast<int32_t>(matches.Get().size());
        changes.AddLine(line, subject.GetText(), lineLength, record ? record->GetEol() : QV_EOL_NONE, matches.Get());
        if (lockedUnits >= kLockBatchUnits)
            lock.reset();
        stopped = stopped || escape.Pressed();
    }
    // Stopped after a line whose line end a match took in: the next line joins it as it stands.
    std::vector<std::unique_ptr<CQVCmdBase>> commands;
    {
        if (!lock)
            lock.emplace(LineLock());
        const CQVLine* next = changes.TakesNextLine() ? m_pDocument->GetLine(line) : nullptr;
        commands = changes.Finish(line, next ? next->GetText() : nullptr, next ? next->GetLength() : 0,
                                  next ? next->GetEol() : QV_EOL_NONE);
        lock.reset();
    }
    request.count = count;
    if (commands.empty())
        return 1;
    ExecuteInReverse(commands, false);
    if (changes.MadeOtherLineEnds(lineEnd)) {
        m_pDocument->SetMixedLineEnds(1);
        m_pDocument->NotifyLineEndsChanged(-1, 1);
    }
    return 1;
}

int32_t CQVCursor::ReplaceAllInBox(CQVFindCondition& condition, QV_REPLACE_REQUEST& request)
{
    condition.Reverse = 0;
    request.count = 0;
    QV_TEXT_POS start, end;
    if (!FindInBox(condition, start, end))
        return 0;
    if (!m_pDocument->CanChangeText()) {
        m_pView->OnEditRefused();
        return 0;
    }
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> rows;
    GetBoxRowRanges(topLeft, bottomRight, rows);
    ReleaseSelection();
    std::vector<std::unique_ptr<CQVCmdBase>> commands;
    for (const auto& [left, right] : rows) {
        QV_TEXT_POS from = left;
        bool first = true;
        while (m_pDocument->FindForward(condition, from, right, start, end, first)) {
            first = false;
            const std::wstring replacement = ExpandReplacementAt(condition, request.text, start);
            auto command = std::make_unique<CQVCmdReplace>(start, end, replacement.c_str(),
                                                           static_cast<int32_t>(replacement.size()), 0);
            command->SetFollow(0);
            commands.push_back(std::move(command));
            // The next search begins where this match ended; an empty match there is passed by
            // the search itself.
            from = end;
        }
    }
    request.count = static_cast<int32_t>(commands.size());
    ExecuteInReverse(commands, true);
    return 1;
}
