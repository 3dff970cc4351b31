// The view's scroll state: the first visible row, the scroll bars' ranges and the bottom-most
// top position.
#include "view/CQVEditorView.h"

#include <algorithm>

#include "document/CQVDocument.h"
#include "view/CQVDocumentArea.h"

int32_t CQVEditorView::GetFirstColumn() { return m_hWnd ? ::GetScrollPos(m_hWnd, SB_HORZ) : 0; }

POINT CQVEditorView::GetTextOrigin() { return POINT{m_leftMargin + m_textLeft, m_topMargin + m_rulerHeight}; }

int32_t CQVEditorView::GetVisibleColumns() { return std::max((m_clientWidth - m_textLeft) / std::max(GetCellWidth(), 1), 0); }

bool CQVEditorView::IsCountingRows() const
{
    return m_pArea && m_pArea->IsWrapping() && m_pDocument->GetLoadState() != QV_LOAD_LOADING;
}

int32_t CQVEditorView::GetRowsAbove(int32_t line)
{
    if (!IsCountingRows())
        return line;
    return m_pArea->GetRowDistance(0, 0, line, 0);
}

void CQVEditorView::ScrollRows(int n)
{
    if (!m_pArea)
        return;
    if (n < 0 && m_topLine == 0 && m_topSubRow == 0)
        return;
    m_pArea->OffsetRow(n, &m_topLine, &m_topSubRow);
}

void CQVEditorView::GetEndTopPosition(int page, int32_t* line, int32_t* subRow)
{
    const int32_t lineCount = m_pDocument ? m_pDocument->GetLineCount() : 0;
    *line = std::max(lineCount - 1, 0);
    *subRow = 0;
    if (!m_pArea)
        return;
    *subRow = std::max(m_pArea->GetLineRows(*line) - 1, 0);
    m_pArea->OffsetRow(-(page / 2), line, subRow);
}

void CQVEditorView::UpdateVScrollBar(bool invalidate)
{
    if (!m_pDocument || !m_pArea)
        return;
    const int lineHeight = GetLineHeight();
    if (lineHeight <= 0)
        return;
    const int page = std::max(
        (m_rulerHeight ? m_clientHeight - m_topMargin - m_rulerHeight : m_clientHeight) / lineHeight, 0);
    const int32_t lineCount = m_pDocument->GetLineCount();
    const int32_t total = IsCountingRows() ? m_pArea->GetTotalRows() : lineCount;
    int maximum = total + page / 2;
    if (maximum < page)
        maximum = page - 1;
    if (m_hWnd) {
        const int position = ::GetScrollPos(m_hWnd, SB_VERT);
        if (position > maximum - page + 1) {
            ::SetScrollPos(m_hWnd, SB_VERT, std::max(maximum - page + 1, 0), FALSE);
            GetEndTopPosition(page, &m_topLine, &m_topSubRow);
            if (invalidate)
                ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        if (maximum < page && (m_topLine != 0 || m_topSubRow != 0)) {
            m_topLine = m_topSubRow = 0;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE};
        info.nMin = 0;
        info.nMax = maximum;
        info.nPage = static_cast<UINT>(page);
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
    m_lineCountSeen = lineCount;
    m_totalRows = total;
    m_pageRows = page;
    if (m_topLine > lineCount) {
        m_topLine = std::max(lineCount - 1, 0);
        m_topSubRow = 0;
    }
}

void CQVEditorView::UpdateHScrollBar()
{
    if (!m_hWnd || !m_pArea || !m_pDocument)
        return;
    const int cell = std::max(GetCellWidth(), 1);
    const int page = std::max((m_clientWidth - m_textLeft) / cell, 0);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE};
    ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
    int maximum = m_pArea->IsWrapOn() ? m_pArea->GetWrapColumn()
                                      : std::max(info.nMax, static_cast<int>(m_pDocument->GetTextWidth()));
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
}
