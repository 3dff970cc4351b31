// CQVMarkerRanges: what one view highlights in the line being painted. Before each paint the
// view hands over its three conditions (the explicit highlight, the selected text, the word at
// the caret) and the record is rebuilt from them and the format's markers; for every painted
// line the spans of each request are found, and the painters ask for the first span over each
// piece of text.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "document/QVTextPos.h"
#include "search/CQVFindCondition.h"

class CQVFormat;
struct CQVMarkerItem;

// The find condition a marker stands for: its stored keys read with the usual defaults.
CQVFindCondition GetMarkerCondition(const CQVMarkerItem& marker);

// One list of highlight requests and the spans they give in the current line.
class CQVMarkerRangeList {
public:
    struct Request {
        CQVFindCondition condition;
        int32_t slot;  // the colour slot painted for it
    };
    // end is exclusive; both point into the line's text.
    struct Span {
        const wchar_t* begin;
        const wchar_t* end;
        int32_t slot;
    };

    // Removes the requests.
    void Clear()
    {
        m_requests.clear();
        m_windowed = true;
    }
    void Add(const CQVFindCondition& condition, int32_t slot);
    const std::vector<Request>& GetRequests() const { return m_requests; }
    // The spans not yet passed by the queries.
    std::span<const Span> GetSpans() const
    {
        return std::span<const Span>(m_spans).subspan(std::min(m_first, m_spans.size()));
    }
    void ClearSpans()
    {
        m_spans.clear();
        m_first = 0;
        m_text = nullptr;
        m_length = 0;
    }

    // The spans of every request in the line, in text order and never overlapping: each request
    // is searched from the line start; where spans overlap, the one starting first wins (on a tie
    // the earlier request) and the other is cut to start where it ends, or dropped when nothing is
    // left. An empty match counts as none.
    void FindInLine(const wchar_t* text, int length);
    // The same spans for a line being painted: a short line is searched whole at once, a long one
    // only around the pieces asked about, so that painting the end of a long line does not search
    // all of it. Only plain requests whose matches can never overlap each other give the same
    // spans that way; a list with another kind is searched whole.
    void SetLine(const wchar_t* text, int length);    // The first span over the piece [p, p + n): its offset from p (0 when it covers p), its
    // length inside the piece and its slot. Spans that end before p are passed for good, so the
    // list is consumed as painting moves along the line, each span once.
    bool QueryFirstSpan(const wchar_t* p, int n, int* offset, int* length, int* slot);

    // Units searched ahead of a piece in a long line, and the line length up to which a line is
    // searched whole.
    static constexpr size_t kWindow = 1024;

private:
    // Searches a long line's text so that every match starting before to is known, starting
    // afresh at from when the text asked about lies well past what was searched.
    void Reach(size_t from, size_t to);

    std::vector<Request> m_requests;
    // Per request, where its search in the long line goes on.
    std::vector<size_t> m_resume;
    bool m_windowed = true;  // every request can be searched in windows
    // The long line searched in windows (null when none): its part searched so far.
    const wchar_t* m_text = nullptr;
    size_t m_length = 0;
    size_t m_searchedFrom = 0;
    size_t m_searchedTo = 0;
    // In text order, never overlapping: their ends grow as their starts do.
    std::vector<Span> m_spans;
    size_t m_first = 0;  // the spans before it ended before a piece asked about
};

// Threads: the view's UI thread, while it paints under the document lock.
class CQVMarkerRanges {
public:
    // The colour slots of the built-in requests.
    static constexpr int32_t kHighlightSlot = 19;
    static constexpr int32_t kAutoSlot = 44;
    static constexpr int32_t kSelectSlot = 45;

    // The view's conditions, copied in before every rebuild.
    CQVFindCondition highlight;
    CQVFindCondition selection;
    CQVFindCondition autoWord;

    // Rebuilds the four request lists from the conditions and the format's markers; the caret's
    // line will show no automatic-marker spans.
    void Rebuild(const QV_TEXT_POS& caret, const CQVFormat& format);
    // Finds the spans of a line, once per line.
    void SetLine(int32_t line, const wchar_t* text, int length);
    // The next SetLine finds the spans again, also for the same line (painting consumed them).
    void ForgetLine() { m_nLine = -1; }

    int32_t GetCurrentLine() const { return m_nLine; }
    CQVMarkerRangeList& GetHighlightList() { return m_highlight; }
    CQVMarkerRangeList& GetMarkerList() { return m_markers; }
    CQVMarkerRangeList& GetSelectionList() { return m_selection; }
    CQVMarkerRangeList& GetAutoList() { return m_auto; }

private:
    int32_t m_nLine = -1;
    QV_TEXT_POS m_caret;
    CQVMarkerRangeList m_highlight;
    CQVMarkerRangeList m_markers;
    CQVMarkerRangeList m_selection;
    CQVMarkerRangeList m_auto;
};
