// Which parts of the text change their selected look when a move extends the selection: one or
// two ranges for a stream, four steps for a box. A report's repaint flag is 0 where the listener
// need not repaint (the range lost its selection or only its frame moved).
#include "editing/CQVCursor.h"

#include <cstdlib>

#include "layout/CQVDocumentArea.h"

namespace {

// -1, 0 or 1: where x lies from the anchor's x.
int Side(int32_t x, int32_t anchorX) { return x < anchorX ? -1 : x > anchorX ? 1 : 0; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// How the caret's row moved relative to the anchor's row.
enum class RowMove { Grow, Shrink, Cross };

RowMove ClassifyRows(int oldRows, int newRows)
{
    if (oldRows != 0 && newRows != 0 && Sign(oldRows) != Sign(newRows))
        return RowMove::Cross;
    return std::abs(newRows) > std::abs(oldRows) ? RowMove::Grow : RowMove::Shrink;
}

}  // namespace

void CQVCursor::Report(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t repaint)
{
    m_reports.push_back({start, end, repaint});
}

void CQVCursor::SendRangeReports()
{
    std::vector<RangeReport> reports;
    reports.swap(m_reports);
    const int32_t mode = m_selMode;
    for (const RangeReport& r : reports) {
        for (CQVCursorEventer* e : std::vector<CQVCursorEventer*>(m_eventers))
            e->OnRangeChanged(r.start, r.end, mode, r.repaint);
    }
}

void CQVCursor::ReportBand(const QV_TEXT_POS& from, const QV_TEXT_POS& to, int32_t repaint)
{
    const int rows = m_pArea->GetRowDistance(to.line, to.subRow, from.line, from.subRow);
    if (rows == 0)
        return;
    // The row next to from's row on to's side: from to, the distance less one.
    QV_TEXT_POS start = to;
    m_pArea->OffsetRow(rows - Sign(rows), &start.line, &start.subRow);
    start.x = m_anchor.x;
    Report(start, to, repaint);
}

void CQVCursor::ReportStreamRepaint(const QV_TEXT_POS& old, const QV_TEXT_POS& now)
{
    if (now.IsEqual(old, QV_SELMODE_STREAM))
        return;
    const int oldSide = CompareStreamOrder(old, m_anchor);
    const int newSide = CompareStreamOrder(now, m_anchor);
    if ((oldSide > 0 && newSide <= 0) || (oldSide < 0 && newSide >= 0)) {
        Report(old, now, 0);
        Report(m_anchor, now, 1);
        return;
    }
    // Same side of the anchor: the selection grew when the caret went on past its old place.
    const bool grew = oldSide == 0 || CompareStreamOrder(now, old) == oldSide;
    Report(old, now, grew ? 1 : 0);
}

void CQVCursor::ReportBoxCrossing(const QV_TEXT_POS& old, const QV_TEXT_POS& now)
{
    const int oldSide = Side(old.x, m_anchor.x);
    const int newSide = Side(now.x, m_anchor.x);
    if (oldSide != 0 && (newSide == -oldSide || newSide == 0))
        Report(m_anchor, old, 0);
}

void CQVCursor::ReportBoxZeroWidth(const QV_TEXT_POS& old, const QV_TEXT_POS& now)
{
    const QV_TEXT_POS& a = m_anchor;
    const bool oldAtAnchor = old.IsEqual(a, QV_SELMODE_BOX);
    const bool newAtAnchor = now.IsEqual(a, QV_SELMODE_BOX);
    if (oldAtAnchor && !newAtAnchor) {
        if (m_selState != QV_SELSTATE_BOX_EMPTY) {
            if (now.x != a.x)
                Report(a, a, 0);
            else
                ReportBand(a, now, 1);
            return;
        }
    } else {
        if (old.x == a.x && now.x == a.x && CompareRowOrder(old, a) != 0 && CompareRowOrder(old, now) != 0) {
            ReportRowBands(old, now, true);
            return;
        }
        if (!newAtAnchor) {
            if (old.x != a.x) {
                if (now.x == a.x)
                    Report(a, now, 1);
                return;
            }
        } else if (!oldAtAnchor) {
            if (old.x != a.x)
                Report(now, now, 1);
            else
                Report(old, now, 0);
            return;
        }
        if (old.x != now.x) {
            Report(a, old, 0);
            return;
        }
        if (old.x == a.x)
            return;
    }
    if (now.x == a.x)
        Report(a, now, 1);
}

void CQVCursor::ReportBoxRows(const QV_TEXT_POS& old, const QV_TEXT_POS& now)
{
    const QV_TEXT_POS& a = m_anchor;
    if (CompareRowOrder(old, now) == 0 || now.x == a.x || old.x == a.x)
        return;
    // A caret that also crossed the anchor's x is covered by the column step.
    ReportRowBands(old, now, Side(old.x, a.x) == Side(now.x, a.x));
}

void CQVCursor::ReportRowBands(const QV_TEXT_POS& old, const QV_TEXT_POS& now, bool reportGrowth)
{
    const QV_TEXT_POS& a = m_anchor;
    const int oldRows = m_pArea->GetRowDistance(a.line, a.subRow, old.line, old.subRow);
    const int newRows = m_pArea->GetRowDistance(a.line, a.subRow, now.line, now.subRow);
    switch (ClassifyRows(oldRows, newRows)) {
    case RowMove::Grow:
        if (reportGrowth)
            ReportBand(old, now, 1);
        break;
    case RowMove::Shrink:
        ReportBand(now, old, 0);
        break;
    case RowMove::Cross:
        ReportBand(a, old, 0);
        ReportBand(a, now, 1);
        break;
    }
}

void CQVCursor::ReportBoxColumns(const QV_TEXT_POS& old, const QV_TEXT_POS& now)
{
    const QV_TEXT_POS& a = m_anchor;
    if (old.x == now.x || now.x == a.x)
        return;
    const int oldSide = Side(old.x, a.x);
    if (oldSide != 0 && Side(now.x, a.x) == -oldSide) {
        Report(a, now, 1);
        return;
    }
    // The strip between the old and the new x over the rows from the anchor to the caret.
    QV_TEXT_POS start = a;
    start.x = old.x;
    const bool widened = std::abs(now.x - a.x) > std::abs(old.x - a.x);
    Report(start, now, widened ? 1 : 0);
}
