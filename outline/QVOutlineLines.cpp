// The snapshot a builder copies and the live lines of the editing thread.
#include "outline/QVOutlineLines.h"
#include <algorithm>
#include "base/SingleLock.h"
#include "document/CQVDocument.h"

// Appends to the member arrays and clears none of them, so it needs a snapshot that has not been
// taken before. After a false return the arrays may hold only the first slices.
bool QVOutlineSnapshot::Take(CQVDocument& document, bool comments, const std::function<bool()>& stop)
{
    int32_t count = 0;
    for (int32_t first = 0;; first += kLinesPerHold) {
        if (stop && stop())
            return false;
        // Lives for one pass of the loop, so stop is asked while this lock is not held.
        CSingleLock lock(document.GetLock());
        if (first == 0) {
            m_serial = document.GetTextSerial();
            count = document.GetLineCount();
            // The text's size, summed in the same hold: the copy then needs no reallocation.
            size_t units = 0;
            for (int32_t i = 0; i < count; ++i)
                units += static_cast<size_t>(document.GetLineLength(i));
            m_text.reserve(units);
            if (comments)
                m_comment.reserve(units);
            m_stamps.reserve(static_cast<size_t>(count));
            m_offsets.reserve(static_cast<size_t>(count) + 1);
            if (comments)
                m_beginsInComment.reserve(static_cast<size_t>(count));
        } else if (document.GetTextSerial() != m_serial) {
            // The line count was read only in the first hold; an equal serial is what keeps it
            // valid for the later slices.
            return false;
        }
        // With 10000 lines the slices are 0 to 4095, 4096 to 8191 and 8192 to 9999. With no lines,
        // last is 0 and the first pass returns true.
        const int32_t last = std::min(count, first + kLinesPerHold);
        for (int32_t i = first; i < last; ++i) {
            const CQVLine* p = document.GetLine(i);
            const size_t length = p ? p->GetLength() : 0;
            const uint8_t* attributes = comments && length ? document.ReadLineAttributes(i) : nullptr;
            if (p)
                m_text.insert(m_text.end(), p->GetText(), p->GetText() + length);
            // Records the end of this line, which is also the start of the next: lengths 3, 0 and
            // 5 give offsets 0, 3, 3, 8.
            m_offsets.push_back(m_text.size());
            m_stamps.push_back(p ? p->GetStamp() : 0);
            if (comments) {
                // Read after the attributes: reading them brings the carried state up to date.
                m_beginsInComment.push_back(p && p->GetParserState() != 0 ? 1 : 0);
                // One mark per text unit, even without attributes, so that m_offsets serves both
                // arrays.
                for (size_t k = 0; k < length; ++k)
                    m_comment.push_back(attributes && IsCommentAttribute(attributes[k]) ? 1 : 0);
            }
        }
        if (last == count)
            return true;
    }
}

bool QVOutlineSnapshot::IsCommentAt(int32_t line, int32_t column)
{
    // The marks of all lines form one run, so a column past this line would read the mark of a
    // later one.
    if (m_comment.empty() || column < 0 || column >= GetLength(line))
        return false;
    return m_comment[m_offsets[static_cast<size_t>(line)] + static_cast<size_t>(column)] != 0;
}

int32_t QVOutlineLiveLines::GetCount()
{
    return m_document.GetLineCount();
}

const wchar_t* QVOutlineLiveLines::GetText(int32_t line)
{
    const wchar_t* text = m_document.GetLineText(line);
    return text ? text : L"";
}

int32_t QVOutlineLiveLines::GetLength(int32_t line)
{
    return m_document.GetLineLength(line);
}

int32_t QVOutlineLiveLines::GetStamp(int32_t line)
{
    const CQVLine* p = m_document.GetLine(line);
    return p ? p->GetStamp() : 0;
}

bool QVOutlineLiveLines::BeginsInComment(int32_t line)
{
    // Called for its effect on the parser state read below; the attributes themselves are not
    // used.
    m_document.ReadLineAttributes(line);
    const CQVLine* p = m_document.GetLine(line);
    return p && p->GetParserState() != 0;
}

bool QVOutlineLiveLines::IsCommentAt(int32_t line, int32_t column)
{
    // Checked first, so the index into the attributes stays inside the line.
    if (column < 0 || column >= m_document.GetLineLength(line))
        return false;
    const uint8_t* attributes = m_document.ReadLineAttributes(line);
    return attributes && IsCommentAttribute(attributes[column]);
}
