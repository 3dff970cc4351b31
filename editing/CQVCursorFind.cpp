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
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVCmdReplaceLines.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "search/CQVFindCondition.h"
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
// a regular expression, else the text as it is.
void AppendReplacement(std::wstring& out, const CQVFindCondition& condition, const std::wstring& replacement,
                       const wchar_t* subject, size_t length, size_t matchStart)
{
    if (!condition.Regexp || replacement.empty()) {
        Append(out, replacement.data(), replacement.size());
        return;
    }
    std::wstring expanded = replacement;
    ExpandRegexReplacement(subject, length, matchStart, condition.Text.c_str(), condition.Text.size(),
                           replacement.c_str(), replacement.size(), condition.MatchCase, expanded);
    Append(out, expanded.data(), expanded.size());
}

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
    // The line as the search saw it: with the line end that follows its text, but on the last line.
    const size_t length = LineLength(matchStart.line) + (matchStart.line < LastLine() ? 1 : 0);
    std::wstring result;
    AppendReplacement(result, condition, replacement, m_pDocument->GetLineText(matchStart.line), length,
                      static_cast<size_t>(matchStart.column));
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
    if (kind == QV_CMD_REPLACE || kind == QV_CMD_REPLACE_LINES)
        commands.front()->SetFollow(1);
    // Changes inside lines alone are one command: it parses each line as it changes it, where a
    // group would hold the parsing back and then parse the document from its first line.
    if (commands.size() == 1 && kind == QV_CMD_REPLACE_LINES) {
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
    const std::wstring& pattern = condition.Text;
    std::vector<std::unique_ptr<CQVCmdBase>> commands;
    // Lines changed in place gather in one command until a line whose change moves line ends.
    std::unique_ptr<CQVCmdReplaceLines> inPlace;
    // The matches of the line: where each stands and where its replacement stands in out.
    struct Match {
        size_t pos, length, outStart, outLength;
    };
    std::vector<Match> matches;
    // The expanded replacements of a regular expression's matches on the line.
    std::wstring out;
    out.reserve(kOutputGrowth);
    // The changed run of a line whose change moves line ends.
    std::wstring run;
    auto replacement = [&](const Match& m) {
        return condition.Regexp ? std::wstring_view(out.data() + m.outStart, m.outLength)
                                : std::wstring_view(request.text);
    };
    int32_t count = 0;
    auto hasLineEnd = [](const wchar_t* from, const wchar_t* to) {
        return std::any_of(from, to, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    };
    // A plain replacement is the same at every match.
    const bool replacementHasLineEnd = hasLineEnd(request.text.data(), request.text.data() + request.text.size());
    EscapePoll escape(0);
    bool stopped = false;
    // The lock is held over a batch of lines rather than taken for each one: a reader on another
    // thread waits for at most about kLockBatchUnits units of scanning.
    std::optional<CSingleLock> lock;
    size_t lockedUnits = 0;
    for (int32_t line = first.line; line <= last.line && !stopped; ++line) {
        if (!lock) {
            lock.emplace(LineLock());
            lockedUnits = 0;
        }
        {
            // The matches of one line cost one scan of it, however many there are (a plain
            // search needs no scan state).
            std::optional<CQVRegexScan> scan;
            if (condition.Regexp)
                scan.emplace();
            // A long line is looked at for Escape within the line as well.
            const ULONGLONG lineBegun = GetTickCount64();
            const CQVLine* record = m_pDocument->GetLine(line);
            const wchar_t* text = record ? record->GetText() : nullptr;
            const size_t lineLength = record ? record->GetLength() : 0;
            lockedUnits += lineLength + 1;
            // The subject: the line with the line end that follows its text (a match may take
            // it in), cut at the selection's end on the range's last line.
            size_t length = lineLength + (line < lastLine ? 1 : 0);
            if (inSelection && line == last.line)
                length = std::min(length, static_cast<size_t>(std::max(last.column, 0)));
            const size_t from = line == first.line ? std::min(static_cast<size_t>(first.column), length) : 0;
            size_t matchLength = 0;
            size_t pos = FindTextForward(text, length, from, pattern.c_str(), pattern.size(), condition.MatchCase,
                                         condition.WordLap, condition.Regexp, &matchLength);
            size_t rangeStart = pos, copied = pos, previousEnd = QV_NOT_FOUND;
            out.clear();
            matches.clear();
            bool movesLineEnds = false;
            // A match past the line end belongs to the next line.
            while (pos != QV_NOT_FOUND && pos <= lineLength) {
                // An empty match where the last one ended is passed over by one unit, so the
                // scan always moves on.
                if (matchLength == 0 && pos == previousEnd) {
                    if (pos + 1 > length)
                        break;
                    pos = FindTextForward(text, length, pos + 1, pattern.c_str(), pattern.size(), condition.MatchCase,
                                          condition.WordLap, condition.Regexp, &matchLength);
                    continue;
                }
                if (GetTickCount64() - lineBegun >= kEscapePollMs && escape.Pressed()) {
                    stopped = true;
                    break;
                }
                ++count;
                // Only an expanded replacement needs room of its own.
                const size_t outStart = out.size();
                if (condition.Regexp)
                    AppendReplacement(out, condition, request.text, text, length, pos);
                matches.push_back(Match{pos, matchLength, outStart, out.size() - outStart});
                movesLineEnds = movesLineEnds || pos + matchLength > lineLength ||
                                (condition.Regexp ? hasLineEnd(out.data() + outStart, out.data() + out.size())
                                                  : replacementHasLineEnd);
                copied = previousEnd = pos + matchLength;
                if (copied >= length)
                    break;
                pos = FindTextForward(text, length, copied, pattern.c_str(), pattern.size(), condition.MatchCase,
                                      condition.WordLap, condition.Regexp, &matchLength);
            }
            if (!matches.empty() && !movesLineEnds) {
                if (!inPlace) {
                    inPlace = std::make_unique<CQVCmdReplaceLines>();
                    inPlace->SetFollow(0);
                }
                for (const Match& m : matches) {
                    const std::wstring_view by = replacement(m);
                    inPlace->Add(line, static_cast<int32_t>(m.pos), text + m.pos, static_cast<int32_t>(m.length),
                                 by.data(), static_cast<int32_t>(by.size()));
                }
            } else if (!matches.empty()) {
                if (inPlace)
                    commands.push_back(std::move(inPlace));
                // Only the run from the first match to the last one changes; a match that took
                // in the line end takes the line end with it.
                const QV_TEXT_POS a = MakeTextPos(static_cast<int32_t>(rangeStart), line);
                const QV_TEXT_POS b = copied > lineLength ? MakeTextPos(0, line + 1)
                                                          : MakeTextPos(static_cast<int32_t>(copied), line);
                run.clear();
                size_t at = rangeStart;
                for (const Match& m : matches) {
                    run.append(text + at, m.pos - at);
                    run.append(replacement(m));
                    at = m.pos + m.length;
                }
                std::unique_ptr<CQVCmdBase> command;
                if (run.empty())
                    command = std::make_unique<CQVCmdDelete>(a, b);
                else
                    command = std::make_unique<CQVCmdReplace>(a, b, run.data(), static_cast<int32_t>(run.size()), 0);
                command->SetFollow(0);
                commands.push_back(std::move(command));
            }
        }
        if (lockedUnits >= kLockBatchUnits)
            lock.reset();
        stopped = stopped || escape.Pressed();
    }
    lock.reset();
    if (inPlace)
        commands.push_back(std::move(inPlace));
    request.count = count;
    ExecuteInReverse(commands, true);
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
