// CQVDocument: separated-value column widths and the text width the views scroll over.
#include <algorithm>
#include "base/ProgramMessages.h"
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentArea.h"
#include "text/CharClass.h"
#include "text/CodeConv.h"

namespace {

// The kind sits in the low three bits of an attribute byte, and the double-quoted kind has all
// three set. A separator of that kind belongs to the cell's text and ends no column.
const uint8_t kAttrKindMask = 7;
const uint8_t kAttrDoubleQuoted = 7;

// Cells of one unit: 0 for the low half of a surrogate pair, 2 for a wide unit, else 1.
int32_t UnitCells(const wchar_t* p)
{
    // A surrogate pair is counted once, at its high half, so the low half must add nothing.
    if (IsLowSurrogate(*p))
        return 0;
    return GetCharClass(p) == QV_CHARCLASS_WIDE ? 2 : 1;
}

}  // namespace

// Counts the unquoted separators in front of the column, so a position on a separator still
// belongs to the cell it ends: in "a,b,c" columns 0 and 1 give 0, column 2 gives 1. The -1 for no
// columns is what MeasureColumns takes as "any column may grow".
int32_t CQVDocument::GetColumnIndex(int32_t line, int32_t column)
{
    if (IsLoading() || m_displayMode == QV_DISPLAY_NORMAL)
        return -1;
    CQVLine* p = GetLine(line);
    if (!p)
        return -1;
    const uint8_t* attrs = GetLineAttributes(line);
    const wchar_t* text = p->GetText();
    int32_t end = std::min(std::max(column, 0), static_cast<int32_t>(p->GetLength()));
    int32_t n = 0;
    for (int32_t i = 0; i < end; ++i) {
        if (text[i] == m_separator && (attrs[i] & kAttrKindMask) != kAttrDoubleQuoted)
            ++n;
    }
    return n;
}

// Walks back from index to just after the nearest unquoted separator, or to the line's start: in
// "ab,cd" index 4 gives 3, and index 2, the separator itself, gives 0. Where there are no cells to
// find, index comes back unchanged.
int32_t CQVDocument::GetCellStart(int32_t line, int32_t index)
{
    if (IsLoading() || m_displayMode == QV_DISPLAY_NORMAL)
        return index;
    CSingleLock lock(&m_lock);
    CQVLine* p = GetLine(line);
    if (!p)
        return index;
    const uint8_t* attrs = GetLineAttributes(line);
    const wchar_t* text = p->GetText();
    int32_t start = std::clamp(index, 0, static_cast<int32_t>(p->GetLength()));
    while (start > 0 &&
           !(text[start - 1] == m_separator && (!attrs || (attrs[start - 1] & kAttrKindMask) != kAttrDoubleQuoted)))
        --start;
    return start;
}

// Lets one line widen the shared column widths; it never narrows them. With column -1 every cell
// may widen its column, otherwise only the given one, apart from new columns and the line's last
// cell. Nobody is notified here: the callers compare m_textWidth or use the result.
bool CQVDocument::MeasureColumns(int32_t index, CQVLine* line, int32_t column)
{
    if (m_displayMode == QV_DISPLAY_NORMAL || m_areas.empty() || !line)
        return false;
    const int32_t f = m_areas.front()->GetCharWidth();
    if (f <= 0)
        return false;  // fonts not made yet: nothing can be measured
    const int32_t length = static_cast<int32_t>(line->GetLength());
    if (length == 0) {
        line->SetColumnCount(1);
        return false;
    }
    // The widths change under the lock: the loader measures at the load's end while views read them.
    CSingleLock lock(&m_lock);
    const uint8_t* attrs = GetLineAttributes(index);
    const wchar_t* text = line->GetText();
    bool changed = false;
    size_t j = 0;
    int32_t sum = 0;
    auto take = [&](bool filtered) {
        // The width is in cells, the separator included, plus one spare: "ab,c" gives 4 and 2, so
        // a text width of 6.
        int32_t width = sum / f + 1;
        if (j >= m_columnWidths.size()) {
            // Cells are taken from left to right, so a missing column is always the next one and
            // lands at index j.
            m_columnWidths.push_back(width);
            m_textWidth += width;
            changed = true;
        } else if ((!filtered || column == -1 || column == static_cast<int32_t>(j)) && m_columnWidths[j] < width) {
            // Only the growth is added, which keeps m_textWidth equal to the sum of the widths.
            m_textWidth += width - m_columnWidths[j];
            m_columnWidths[j] = width;
            changed = true;
        }
        if (changed)
            m_columnStarts.clear();
    };
    for (int32_t i = 0; i < length; ++i) {
        sum += UnitCells(text + i) * f;
        if (text[i] == m_separator && (!attrs || (attrs[i] & kAttrKindMask) != kAttrDoubleQuoted)) {
            take(true);
            ++j;
            sum = 0;
        }
    }
    // Nothing after a closing separator makes no width entry, yet the column still counts: "a,"
    // measures one width and sets a column count of 2.
    if (sum > 0)
        take(false);
    line->SetColumnCount(static_cast<int32_t>(j) + 1);
    return changed;
}

// The way for columns to become narrower: the widths are reset, then every line is measured again.
// For a single column the result tells whether its width ended up different from before.
bool CQVDocument::UpdateColumnWidths(int32_t column)
{
    if (m_displayMode == QV_DISPLAY_NORMAL)
        return false;
    int32_t before = 0;
    {
        CSingleLock lock(&m_lock);
        if (column == -1) {
            m_columnWidths.clear();
            m_textWidth = 0;
        } else {
            if (column < 0 || static_cast<size_t>(column) >= m_columnWidths.size())
                return false;
            before = m_columnWidths[column];
            // The column drops to width 1, so a former width of 8 takes 7 off the sum.
            m_textWidth -= before - 1;
            m_columnWidths[column] = 1;
        }
        m_columnStarts.clear();
    }
    bool changed = false;
    int32_t count = GetLineCount();
    // The call stands left of the "||" so that it runs for every line; the other way round,
    // measuring would stop at the first change.
    for (int32_t i = 0; i < count; ++i)
        changed = MeasureColumns(i, GetLine(i), column) || changed;
    CSingleLock lock(&m_lock);
    return column == -1 ? changed : m_columnWidths[column] != before;
}

bool CQVDocument::UpdateColumnWidthsInRange(int32_t first, int32_t last, int32_t column)
{
    // A large change measures the lines it changed once, at its end (MeasureLargeChange).
    if (m_displayMode == QV_DISPLAY_NORMAL || IsLoading() || m_parseSuspend > 0)
        return false;
    // Remembered so that the listeners hear of a new width once for the whole range, not once for
    // each line.
    int32_t oldWidth = m_textWidth;
    bool changed = false;
    first = std::max(first, 0);
    last = std::min(last, LastLine());
    for (int32_t i = first; i <= last; ++i)
        changed = MeasureColumns(i, LineAt(i), column) || changed;
    if (m_textWidth != oldWidth)
        NotifyWidthChanged();
    if (changed)
        PostToViewWindows(WM_QV_REDRAW, 0);
    return changed;
}

std::vector<int32_t> CQVDocument::GetColumnWidths()
{
    // The copy is made under the lock, so the caller can walk it while another thread measures.
    CSingleLock lock(&m_lock);
    return m_columnWidths;
}

int32_t CQVDocument::GetColumnWidth(int32_t column)
{
    CSingleLock lock(&m_lock);
    return column >= 0 && static_cast<size_t>(column) < m_columnWidths.size() ? m_columnWidths[column] : 0;
}

// A column equal to the count is allowed and gives the right edge of the last one: widths 4 and 2
// give 0, 4 and 6.
int32_t CQVDocument::GetColumnX(int32_t column)
{
    CSingleLock lock(&m_lock);
    if (column < 0 || static_cast<size_t>(column) > m_columnWidths.size())
        return 0;
    MakeColumnStarts();
    return m_columnStarts[static_cast<size_t>(column)];
}

// Builds the running sums on demand; the caller holds m_lock. Only the size tells whether they are
// current, so whoever changes a width must clear m_columnStarts, or old positions stay in use.
void CQVDocument::MakeColumnStarts()
{
    if (m_columnStarts.size() == m_columnWidths.size() + 1)
        return;
    m_columnStarts.resize(m_columnWidths.size() + 1);
    m_columnStarts[0] = 0;
    for (size_t i = 0; i < m_columnWidths.size(); ++i)
        m_columnStarts[i + 1] = m_columnStarts[i] + m_columnWidths[i];
}

// Finds the first column whose end is not left of x. With widths 4 and 2, x = 4 gives 0, x = 5
// gives 1, and x = 7 gives 2, the column count, for a place past the last column.
int32_t CQVDocument::FindColumnEndingFrom(int32_t x)
{
    CSingleLock lock(&m_lock);
    MakeColumnStarts();
    // Column i ends where column i + 1 starts; the widths are never negative, so the ends rise.
    const auto ends = m_columnStarts.begin() + 1;
    return static_cast<int32_t>(std::lower_bound(ends, m_columnStarts.end(), x) - ends);
}

void CQVDocument::SetColumnWidth(int32_t column, int32_t width)
{
    SetColumnWidths(column, column, width);
}

void CQVDocument::SetColumnWidths(int32_t first, int32_t last, int32_t width)
{
    // Refusing negative widths keeps the column ends rising, which the binary search in
    // FindColumnEndingFrom relies on.
    if (first < 0 || last < first || width < 0)
        return;
    int32_t old;
    {
        CSingleLock lock(&m_lock);
        // Columns not measured yet are added with width 0: widths 4 and 2 with column 4 set to 10
        // become 4, 2, 0, 0, 10.
        if (static_cast<size_t>(last) >= m_columnWidths.size())
            m_columnWidths.resize(static_cast<size_t>(last) + 1, 0);
        std::fill(m_columnWidths.begin() + first, m_columnWidths.begin() + last + 1, width);
        m_columnStarts.clear();
        old = m_textWidth;
        m_textWidth = 0;
        for (int32_t w : m_columnWidths)
            m_textWidth += w;
    }
    if (m_textWidth != old)
        NotifyWidthChanged();
    PostToViewWindows(WM_QV_REDRAW, 0);
}

int32_t CQVDocument::GetColumnCount()
{
    CSingleLock lock(&m_lock);
    return static_cast<int32_t>(m_columnWidths.size());
}

void CQVDocument::SetDisplayMode(int32_t mode)
{
    if (mode < QV_DISPLAY_NORMAL || mode > QV_DISPLAY_TSV || mode == m_displayMode)
        return;
    // Indexed by the mode, so the order must follow the display constants; the range check above
    // guards the access.
    static const wchar_t separators[] = {0, L',', L'\t'};
    {
        CSingleLock lock(&m_lock);
        m_displayMode = mode;
        m_separator = separators[mode];
    }
    if (!DeferToLoadEnd(QV_LOADEND_WIDTHS)) {
        // Both are called whatever the mode: each returns at once when the mode is not its own.
        UpdateColumnWidths(-1);
        UpdateLineWidths();
    }
    PostToViewWindows(WM_QV_REDRAW, 0);
}

int32_t CQVDocument::DisplayWidth(const CQVLine* line)
{
    return CountCells(line->GetText(), line->GetLength(), Settings()->TabWidth);
}

void CQVDocument::UpdateLineWidth(int32_t line)
{
    if (m_displayMode != QV_DISPLAY_NORMAL || m_areas.empty())
        return;
    int32_t width;
    {
        CSingleLock lock(&m_lock);
        CQVLine* p = GetLine(line);
        if (!p)
            return;
        width = DisplayWidth(p);
    }
    // Called after the lock is released, since it may run the listeners.
    WidenText(width);
}

void CQVDocument::UpdateLineWidths()
{
    if (m_displayMode != QV_DISPLAY_NORMAL || m_areas.empty())
        return;
    // The caller owns the text (the UI thread, or the loader at the load's end): the lines are
    // read without the lock, which guards only the width.
    const int32_t tab = Settings()->TabWidth;
    int32_t widest = 0;
    for (int32_t i = 0; i <= LastLine(); ++i) {
        const CQVLine* p = LineAt(i);
        widest = std::max(widest, CountCells(p->GetText(), p->GetLength(), tab));
    }
    WidenText(widest);
}

// The width only grows here: shortening the longest line leaves it as it is. During a load it is
// taken without a notice.
void CQVDocument::WidenText(int32_t width)
{
    if (m_displayMode != QV_DISPLAY_NORMAL || m_areas.empty())
        return;
    bool wider;
    {
        CSingleLock lock(&m_lock);
        wider = TakeWidth(width);
    }
    if (wider && !IsLoading())
        NotifyWidthChanged();
}

// The caller holds m_lock. One cell more than the line is kept: 80 cells make 81, and another line
// of 80 changes nothing.
bool CQVDocument::TakeWidth(int32_t width)
{
    if (m_textWidth >= width + 1)
        return false;
    m_textWidth = width + 1;
    return true;
}

void CQVDocument::NotifyWidthChanged()
{
    // Goes over a copy, so a listener may add or remove itself during the call without upsetting
    // the loop.
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnWidthChanged();
}
