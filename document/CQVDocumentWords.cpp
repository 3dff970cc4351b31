// CQVDocument: the words of a document for input completion: runs of word characters, and runs
// of Japanese text cut where the script changes.
#include "document/CQVDocument.h"
#include <algorithm>
#include <string>
#include <vector>
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "settings/CQVKeywordTable.h"
#include "text/CharClass.h"

namespace {

// Fills a keyword table with the distinct words of a text, in one of two ways. PickupWord walks
// the live document, locking it for one line at a time. The other way works on a copy:
// CopyLinesForWords takes the lines and a mark under one lock, CopyLinesChangedSince later
// collects what changed since that mark, ApplyChangedLines brings the copy up to date, and
// PickupWordsOfLines scans it without touching the document. When an update returns false, the
// copy has to be taken afresh. Both ways share PickLine and AddPickedWord, and one control
// character empties the whole table.
constexpr int32_t kMinWord = 2;
constexpr int32_t kMaxWord = 50;

// Kanji and the like, hiragana and katakana: a word may change once between them (a verb and
// its ending), and the picker keeps both the whole and each part.
bool IsScriptClass(int c)
{
    return c == QV_JCLASS_OTHER || c == QV_JCLASS_HIRAGANA || c == QV_JCLASS_KATAKANA;
}

// The four classes refused here also end a run already begun, as none of them is a script class.
bool StartsJapaneseRun(int c)
{
    return c != QV_JCLASS_SPACE && c != QV_JCLASS_DIGIT && c != QV_JCLASS_SYMBOL && c != QV_JCLASS_BOX;
}

// Picks the words of one line; false when the line holds a control character.
bool PickLine(CQVKeywordTable* table, const wchar_t* text, int32_t length, bool splitJapanese)
{
    int32_t i = 0;
    while (i < length) {
        const int coarse = GetCharClass(text + i);
        if (coarse == QV_CHARCLASS_CONTROL)
            return false;
        if (coarse == QV_CHARCLASS_WORD) {
            int32_t end = i + 1;
            while (end < length && GetCharClass(text + end) == QV_CHARCLASS_WORD)
                ++end;
            // A run that begins with a digit is passed over whole, so "3rd" gives no word, not
            // even "rd".
            if (!(text[i] >= L'0' && text[i] <= L'9'))
                CQVDocument::AddPickedWord(table, text, i, end);
            i = end;
            continue;
        }
        if (coarse != QV_CHARCLASS_WIDE || !splitJapanese || !StartsJapaneseRun(GetJapaneseCharClass(text + i))) {
            ++i;
            continue;
        }
        // For one OTHER character followed by two HIRAGANA, the change is at 1: [0,1) is too short
        // to keep, [0,3) is added, and the scan resumes at 1 to add [1,3). A second change of
        // script ends the run. The prolonged and low-line marks neither end a run nor count as a
        // change.
        int runClass = GetJapaneseCharClass(text + i);
        int32_t end = i + 1;
        int32_t changeAt = -1;
        while (end < length && GetCharClass(text + end) == QV_CHARCLASS_WIDE) {
            const int c = GetJapaneseCharClass(text + end);
            if (c == runClass || c == QV_JCLASS_PROLONGED || c == QV_JCLASS_LOWLINE) {
                ++end;
                continue;
            }
            if (changeAt < 0 && IsScriptClass(runClass) && IsScriptClass(c)) {
                CQVDocument::AddPickedWord(table, text, i, end);
                runClass = c;
                changeAt = end;
                ++end;
                continue;
            }
            break;
        }
        CQVDocument::AddPickedWord(table, text, i, end);
        // The part after the change is picked again as a run of its own.
        i = changeAt >= 0 ? changeAt : end;
    }
    return true;
}

}  // namespace

bool CQVDocument::CopyLinesForWords(std::vector<std::wstring>& lines, QV_TEXT_MARK* mark)
{
    lines.clear();
    if (!m_path.empty() && GetFileSizeByPath(m_path) > kPickupFileLimit)
        return false;
    CSingleLock lock(&m_lock);
    // The file on disk may have shrunk or gone since: the text itself is held to the limit too.
    uint64_t units = 0;
    // The lengths are summed before anything is copied, so a text over the limit leaves the list
    // empty and the mark unset.
    for (int32_t i = 0; i <= LastLine(); ++i) {
        units += static_cast<uint64_t>(LineAt(i)->GetLength());
        if (units > kPickupFileLimit)
            return false;
    }
    lines.reserve(static_cast<size_t>(LastLine() + 1));
    for (int32_t i = 0; i <= LastLine(); ++i) {
        CQVLine* line = LineAt(i);
        lines.emplace_back(line->GetText(), line->GetLength());
    }
    // Taken under the same lock as the lines, so the mark describes exactly this copy.
    if (mark)
        *mark = {m_editCount, m_textSerial.load(), LastLine() + 1};
    return true;
}

QV_TEXT_MARK CQVDocument::GetTextMark()
{
    CSingleLock lock(&m_lock);
    return {m_editCount, m_textSerial.load(), LastLine() + 1};
}

// False means the steps from the mark to the present text cannot be proved complete; the result
// may then be partly filled and must not be applied.
bool CQVDocument::CopyLinesChangedSince(const QV_TEXT_MARK& since, QV_CHANGED_LINES& changed)
{
    const QV_TEXT_MARK mark = since;  // it may be changed.now
    changed = QV_CHANGED_LINES();
    CSingleLock lock(&m_lock);
    const int32_t count = LastLine() + 1;
    changed.now = {m_editCount, m_textSerial.load(), count};
    if (mark.serial == changed.now.serial && mark.edits == m_editCount)
        return mark.lineCount == count;
    // The records cover the latest edits: with 10 edits and 4 records the oldest is 6, and a mark
    // at 8 starts at index 2. The range tests come before back() because they also rule out an
    // empty record list.
    const uint64_t oldest = m_editCount - m_lineEdits.size();
    if (mark.edits < m_editsKnownFrom || mark.edits < oldest || mark.edits >= m_editCount ||
        m_lineEdits.back().serial != changed.now.serial)
        return false;
    // Every change from the mark on must have been recorded: the serials run unbroken from the
    // mark's through each record's before and after.
    uint32_t serial = mark.serial;
    for (size_t i = static_cast<size_t>(mark.edits - oldest); i < m_lineEdits.size(); ++i) {
        if (m_lineEdits[i].before != serial)
            return false;
        serial = m_lineEdits[i].serial;
    }
    // The changed lines, as ranges of the text now: each change moves the ranges after it and
    // joins those it touches.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int32_t lines = mark.lineCount;
    for (size_t i = static_cast<size_t>(mark.edits - oldest); i < m_lineEdits.size(); ++i) {
        const QV_LINE_EDIT& e = m_lineEdits[i].edit;
        const int32_t delta = e.newLast - e.oldLast;
        if (e.first < 0 || e.oldLast < e.first || e.newLast < e.first || e.oldLast >= lines ||
            lines + delta != m_lineEdits[i].lineCount)
            return false;
        std::vector<std::pair<int32_t, int32_t>> next;
        std::pair<int32_t, int32_t> made{e.first, e.newLast};
        for (const auto& r : ranges) {
            if (r.second < e.first - 1) {
                next.push_back(r);
            } else if (r.first > e.oldLast + 1) {
                if (made.first <= made.second) {
                    next.push_back(made);
                    // An empty range marks the new one as already placed, so it is not added
                    // twice.
                    made = {1, 0};
                }
                next.push_back({r.first + delta, r.second + delta});
            } else {
                made.first = std::min(made.first, r.first);
                made.second = std::max(made.second, r.second > e.oldLast ? r.second + delta : e.newLast);
            }
        }
        if (made.first <= made.second)
            next.push_back(made);
        ranges.swap(next);
        lines += delta;
        changed.edits.push_back(e);
    }
    if (lines != count)
        return false;
    // Only the final text of each changed line is copied, under its present index, however many
    // edits touched it.
    for (const auto& r : ranges) {
        for (int32_t i = r.first; i <= r.second && i < count; ++i) {
            const CQVLine* line = LineAt(i);
            changed.lines.emplace_back(i, std::wstring(line->GetText(), line->GetLength()));
        }
    }
    return true;
}

// The lines must be the copy that belongs to the mark the changes were collected from. The edits
// are replayed in order to get the line count and positions right, and only then are the texts
// moved in, since their indexes refer to the final text. False can leave the lines half updated.
bool CQVDocument::ApplyChangedLines(std::vector<std::wstring>& lines, QV_CHANGED_LINES& changed)
{
    for (const QV_LINE_EDIT& e : changed.edits) {
        if (e.first < 0 || e.oldLast < e.first || e.newLast < e.first ||
            static_cast<size_t>(e.oldLast) >= lines.size())
            return false;
        const auto at = lines.begin() + e.first;
        // Lines common to the old and new range stay in place until overwritten: for 3-4 becoming
        // 3-6, two are kept and two blanks go in at 5.
        const int32_t kept = std::min(e.oldLast, e.newLast) - e.first + 1;
        if (e.oldLast > e.newLast)
            lines.erase(at + kept, at + (e.oldLast - e.first + 1));
        else if (e.newLast > e.oldLast)
            lines.insert(at + kept, static_cast<size_t>(e.newLast - e.oldLast), std::wstring());
    }
    if (lines.size() != static_cast<size_t>(changed.now.lineCount))
        return false;
    for (auto& [index, text] : changed.lines) {
        if (index < 0 || static_cast<size_t>(index) >= lines.size())
            return false;
        lines[static_cast<size_t>(index)] = std::move(text);
    }
    return true;
}

void CQVDocument::PickupWordsOfLines(CQVKeywordTable* table, const std::vector<std::wstring>& lines, uint32_t flag)
{
    if (!table)
        return;
    table->Clear();
    table->SetCaseSensitive((flag & 0x100) ? 0 : 1);
    // With bit 0x80 set, wide characters are skipped altogether and only runs of word characters
    // are picked.
    const bool splitJapanese = (flag & 0x80) == 0;
    for (const std::wstring& line : lines) {
        if (!PickLine(table, line.data(), static_cast<int32_t>(line.size()), splitJapanese)) {
            table->Clear();
            return;
        }
    }
}

// Keeps words of 2 to 50 UTF-16 units; a longer one is dropped whole, not cut. A word its bucket
// already finds is not added again.
void CQVDocument::AddPickedWord(CQVKeywordTable* table, const wchar_t* text, int32_t start, int32_t end)
{
    const int32_t length = end - start;
    if (length < kMinWord || length > kMaxWord)
        return;
    int32_t matched = 0;
    if (const CQVKeywordSort* bucket = table->GetBucket(text[start]))
        if (bucket->Find(text + start, length, &matched) >= 0)
            return;
    table->Add(text + start, length);
}

void CQVDocument::PickupWord(CQVKeywordTable* table, int32_t caretLine)
{
    if (!table)
        return;
    const uint32_t flag = Settings()->InputSupportFlag;
    table->Clear();
    table->SetCaseSensitive((flag & 0x100) ? 0 : 1);
    if (!m_path.empty() && GetFileSizeByPath(m_path) > kPickupFileLimit)
        return;
    const bool splitJapanese = (flag & 0x80) == 0;
    std::wstring text;
    for (int32_t i = 0;; ++i) {
        {
            // The UI thread may be editing: each line is copied out under the lock.
            CSingleLock lock(&m_lock);
            // The last line is asked for in each round, because the lock is released between lines
            // and the text may have shrunk.
            if (i > LastLine())
                break;
            // Words found only on the caret's line stay out of the table; a negative caretLine
            // skips no line.
            if (i == caretLine)
                continue;
            CQVLine* line = LineAt(i);
            text.assign(line->GetText(), line->GetLength());
        }
        // Scanned outside the lock, so an edit waits for the copying of one line at most, not for
        // the table lookups.
        if (!PickLine(table, text.data(), static_cast<int32_t>(text.size()), splitJapanese)) {
            table->Clear();
            return;
        }
    }
}
