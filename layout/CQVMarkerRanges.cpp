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
    // overlap: the span starting first wins, on a tie the earlier request (the stable sort keeps
    // the request order), and a later span keeps only what lies past the end of those before it.
    std::stable_sort(m_spans.begin(), m_spans.end(),
                     [](const Span& a, const Span& b) { return a.begin < b.begin; });
    const wchar_t* covered = text;
    size_t kept = 0;
    for (Span s : m_spans) {
        s.begin = std::max(s.begin, covered);
        if (s.begin >= s.end)
            continue;
        covered = s.end;
        m_spans[kept++] = s;
    }
    m_spans.resize(kept);
}

bool CQVMarkerRangeList::QueryFirstSpan(const wchar_t* p, int n, int* offset, int* length, int* slot)
{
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
    m_highlight.FindInLine(text, length);
    m_selection.FindInLine(text, length);
    m_markers.FindInLine(text, length);
    if (line == m_caret.line)
        m_auto.ClearSpans();
    else
        m_auto.FindInLine(text, length);
}
