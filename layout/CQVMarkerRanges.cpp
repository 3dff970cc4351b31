// Marker requests, their spans in a line and the first span over a piece of text.
#include "layout/CQVMarkerRanges.h"

#include <algorithm>

#include "search/FindText.h"
#include "settings/CQVFormat.h"
#include "settings/CQVMarkerList.h"

CQVFindCondition GetMarkerCondition(const CQVMarkerItem& marker)
{
    CQVFindCondition condition;
    condition.LoadKeys(marker.condition);
    return condition;
}

namespace {

// Whether two matches of the pattern may overlap: some end of it is also its start. Matches that
// cannot overlap are found alike from any point before them, so a window of the line finds the
// same ones as a search from the line's start. A long pattern is not examined and counts as one
// that may.
bool MayOverlapItself(const CQVFindCondition& c)
{
    const size_t n = c.Text.size();
    if (n > 256)
        return true;
    for (size_t k = 1; k < n; ++k) {
        size_t matched = 0;
        if (FindTextForward(c.Text.c_str() + k, n - k, 0, c.Text.c_str(), n - k, c.MatchCase, 0, 0, &matched) == 0)
            return true;
    }
    return false;
}

// The spans in text order, never overlapping one another nor the end of those before them
// (covered): the span starting first wins, on a tie the earlier request (the stable sort keeps
// the request order), and a later span keeps only what lies past the end of those before it.
// The kept ones are those from first on.
void MergeSpans(std::vector<CQVMarkerRangeList::Span>& spans, size_t first, const wchar_t* covered)
{
    using Span = CQVMarkerRangeList::Span;
    std::stable_sort(spans.begin() + static_cast<std::ptrdiff_t>(first), spans.end(),
                     [](const Span& a, const Span& b) { return a.begin < b.begin; });
    size_t kept = first;
    for (size_t i = first; i < spans.size(); ++i) {
        Span s = spans[i];
        s.begin = std::max(s.begin, covered);
        if (s.begin >= s.end)
            continue;
        covered = s.end;
        spans[kept++] = s;
    }
    spans.resize(kept);
}

}  // namespace

void CQVMarkerRangeList::Add(const CQVFindCondition& condition, int32_t slot)
{
    m_requests.push_back({condition, slot});
    if (condition.Regexp || MayOverlapItself(condition))
        m_windowed = false;
}

void CQVMarkerRangeList::FindInLine(const wchar_t* text, int length)
{
    ClearSpans();
    if (!text || length <= 0)
        return;
    const size_t n = static_cast<size_t>(length);
    for (const Request& r : m_requests) {
        const CQVFindCondition& c = r.condition;
        for (size_t start = 0; start < n;) {
            size_t matched = 0;
            const size_t at = FindTextForward(text, n, start, c.Text.c_str(), c.Text.size(), c.MatchCase, c.WordLap,
                                              c.Regexp, &matched);
            if (at == QV_NOT_FOUND || matched == 0)
                break;
            m_spans.push_back({text + at, text + at + matched, r.slot});
            start = at + matched;
        }
    }
    // The painters take the first span over a piece, so the spans go in text order and must not
    // overlap.
    MergeSpans(m_spans, 0, text);
}

void CQVMarkerRangeList::SetLine(const wchar_t* text, int length)
{
    if (!m_windowed || length <= static_cast<int>(kWindow)) {
        FindInLine(text, length);
        return;
    }
    ClearSpans();
    if (!text || m_requests.empty())
        return;
    m_text = text;
    m_length = static_cast<size_t>(length);
    m_searchedFrom = m_searchedTo = 0;
    m_resume.assign(m_requests.size(), 0);
}

void CQVMarkerRangeList::Reach(size_t from, size_t to)
{
    to = std::min(to, m_length);
    if (from < m_searchedFrom || from > m_searchedTo + kWindow) {
        // Well past what was searched (a paint resumed further on), or before it: a window of
        // its own. A match reaching from up to a pattern's length before it shows there.
        m_spans.clear();
        m_first = 0;
        m_searchedFrom = m_searchedTo = from;
        for (size_t i = 0; i < m_requests.size(); ++i)
            m_resume[i] = from - std::min(from, m_requests[i].condition.Text.size() - 1);
    }
    if (to <= m_searchedTo)
        return;
    to = std::min(m_length, std::max(to, m_searchedTo + kWindow));
    const size_t before = m_spans.size();
    for (size_t i = 0; i < m_requests.size(); ++i) {
        const CQVFindCondition& c = m_requests[i].condition;
        // Every match starting before to, and the units after it that a whole-word match looks at.
        const size_t limit = std::min(m_length, to + c.Text.size() + 2);
        size_t start = m_resume[i];
        while (start < to) {
            size_t matched = 0;
            const size_t at = FindTextForward(m_text, limit, start, c.Text.c_str(), c.Text.size(), c.MatchCase,
                                              c.WordLap, 0, &matched);
            if (at == QV_NOT_FOUND || matched == 0 || at >= to)
                break;
            m_spans.push_back({m_text + at, m_text + at + matched, m_requests[i].slot});
            start = at + matched;
        }
        m_resume[i] = std::max(start, to);
    }
    // Every span found before starts before the new ones.
    MergeSpans(m_spans, before, before > 0 ? m_spans[before - 1].end : m_text);
    m_searchedTo = to;
}

bool CQVMarkerRangeList::QueryFirstSpan(const wchar_t* p, int n, int* offset, int* length, int* slot)
{
    if (m_text && p >= m_text && n > 0)
        Reach(static_cast<size_t>(p - m_text), static_cast<size_t>(p - m_text) + static_cast<size_t>(n));
    const wchar_t* e = p + n;
    while (m_first < m_spans.size() && m_spans[m_first].end < p)
        ++m_first;
    // A span that ends exactly at p is kept; the first that starts at or past the piece's end
    // ends the search, as every later one starts later still.
    for (size_t i = m_first; i < m_spans.size() && m_spans[i].begin < e; ++i) {
        const Span& s = m_spans[i];
        if (s.begin <= p && p < s.end) {
            *offset = 0;
            *length = static_cast<int>(std::min(s.end, e) - p);
        } else if (p <= s.begin) {
            *offset = static_cast<int>(s.begin - p);
            *length = static_cast<int>(std::min(s.end, e) - s.begin);
        } else {
            continue;  // ends exactly at p
        }
        *slot = s.slot;
        return true;
    }
    return false;
}

void CQVMarkerRanges::Rebuild(const QV_TEXT_POS& caret, const CQVFormat& format)
{
    const CQVMarkerList& markers = format.GetRecord().Markers;
    const CQVMarkerItem autoMarker = markers.GetAutoMarker();
    const CQVMarkerItem selectMarker = markers.GetSelectMarker();
    m_caret = caret;
    m_nLine = -1;

    m_highlight.Clear();
    if (!highlight.Text.empty())
        m_highlight.Add(highlight, kHighlightSlot);

    // The built-in markers lend their case and whole-word rules to the view's texts.
    auto addBuiltin = [](CQVMarkerRangeList& list, const CQVMarkerItem& marker, const CQVFindCondition& text,
                         int32_t slot) {
        list.Clear();
        if (!marker.enabled || text.Text.empty())
            return;
        const CQVFindCondition rules = GetMarkerCondition(marker);
        CQVFindCondition c = text;
        c.MatchCase = rules.MatchCase;
        c.WordLap = rules.WordLap;
        list.Add(c, slot);
    };
    addBuiltin(m_auto, autoMarker, autoWord, kAutoSlot);
    addBuiltin(m_selection, selectMarker, selection, kSelectSlot);

    m_markers.Clear();
    // A copy: the search bar of another frame may change the list meanwhile.
    for (const CQVMarkerItem& marker : markers.GetItems()) {
        if (!marker.enabled)
            continue;
        CQVFindCondition c = GetMarkerCondition(marker);
        if (!c.Text.empty())
            m_markers.Add(c, marker.color);
    }
}

void CQVMarkerRanges::SetLine(int32_t line, const wchar_t* text, int length)
{
    if (line == m_nLine)
        return;
    m_nLine = line;
    m_highlight.SetLine(text, length);
    m_selection.SetLine(text, length);
    m_markers.SetLine(text, length);
    if (line == m_caret.line)
        m_auto.ClearSpans();
    else
        m_auto.SetLine(text, length);
}
