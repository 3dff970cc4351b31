// The view's highlights beyond its window: the timers that follow typing and the caret, the
// word at the caret that the auto marker shows, and the background scan whose hits become the
// scroll bar's marks.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <cwctype>

#include "text/CharClass.h"
#include "settings/CQVFormat.h"
#include "document/CQVDocument.h"
#include "view/CQVHighlightWorker.h"
#include "view/IQVViewHost.h"

void CQVEditorView::RestartTimer(UINT_PTR id)
{
    if (!m_hWnd)
        return;
    // A burst of events restarts the wait, so the work runs once after the last of them.
    ::KillTimer(m_hWnd, id);
    ::SetTimer(m_hWnd, id, 100, nullptr);
}

std::shared_ptr<const QV_HIGHLIGHT_REQUEST> CQVEditorView::MakeHighlightRequest()
{
    auto request = std::make_shared<QV_HIGHLIGHT_REQUEST>();
    request->highlight = m_highlightCondition;
    request->autoWord = m_autoCondition;
    request->selection = m_selectionCondition;
    const CQVFormat* format = GetFormat();
    if (!format)
        return request;
    const CQVMarkerList& markers = format->GetRecord().Markers;
    auto marker = [format](const CQVMarkerItem& item, int32_t slot) {
        QV_HIGHLIGHT_REQUEST::Marker m;
        m.condition = GetMarkerCondition(item);
        m.colour = format->GetBackColor(slot);
        m.enabled = item.enabled != 0;
        return m;
    };
    request->autoMarker = marker(markers.GetAutoMarker(), CQVMarkerRanges::kAutoSlot);
    request->selectMarker = marker(markers.GetSelectMarker(), CQVMarkerRanges::kSelectSlot);
    for (const CQVMarkerItem& item : markers.GetItems())
        request->markers.push_back(marker(item, item.color));
    request->highlightColour = format->GetBackColor(CQVMarkerRanges::kHighlightSlot);
    return request;
}

void CQVEditorView::StartHighlightWorker()
{
    if (!m_pDocument || m_pDocument->GetLoadState() == QV_LOAD_LOADING || !m_vScrollBar.IsEnabled())
        return;
    if (!m_pHighlightWorker) {
        CQVVScrollBar* bar = &m_vScrollBar;
        m_pHighlightWorker = std::make_unique<CQVHighlightWorker>(
            m_pDocument, [bar](int lane, const std::vector<QV_TRACK_MARK>& marks) { bar->SetLaneMarks(lane, marks); });
        // Each next slice goes through this thread's queue, so that a paint waiting for the
        // document lock gets it between two slices, and waits until keys have rested
        // (ContinueHighlightScan); a busy document is tried again later.
        m_pHighlightWorker->SetUiCallback([this](int ask) {
            {
                std::lock_guard<std::mutex> guard(m_queueLock);
                m_eventQueue.push_back(std::make_unique<Event>(
                    ask == CQVHighlightWorker::QV_ASK_NEXT_SLICE ? QV_VIEW_EVENT_HIGHLIGHT_SLICE
                                                                 : QV_VIEW_EVENT_HIGHLIGHT_LATER));
            }
            ::PostMessageW(m_hWnd, WM_QV_RUN_EVENT, 0, 0);
        });
    }
    // The worker reads only this copy; the view's own conditions stay the UI thread's.
    m_pHighlightWorker->Publish(MakeHighlightRequest());
    m_pHighlightWorker->Start();
}

void CQVEditorView::ContinueHighlightScan()
{
    if (!m_pHighlightWorker || !m_hWnd)
        return;
    // While keys come, a scan of the whole document (a new word at the caret in a long text)
    // goes no further than the slice each change starts; the rest follows once they rest, so
    // that a key costs what it changed, not what the document holds.
    const ULONGLONG quiet = ::GetTickCount64() - m_lastStirTick;
    if (quiet >= kScanRestMs) {
        m_pHighlightWorker->ContinueScan();
        return;
    }
    ::KillTimer(m_hWnd, QV_TIMER_HIGHLIGHT);
    ::SetTimer(m_hWnd, QV_TIMER_HIGHLIGHT, static_cast<UINT>(kScanRestMs - quiet), nullptr);
}

void CQVEditorView::PauseHighlightWorker()
{
    if (m_pHighlightWorker && m_pHighlightWorker->Pause())
        RestartTimer(QV_TIMER_HIGHLIGHT);
}

void CQVEditorView::StopHighlightWorker()
{
    if (m_pHighlightWorker)
        m_pHighlightWorker->Shutdown();
}

void CQVEditorView::UpdateAutoMarker()
{
    const CQVFormat* format = GetFormat();
    if (!m_pDocument || !format)
        return;
    CQVFindCondition candidate = GetMarkerCondition(format->GetRecord().Markers.GetAutoMarker());
    const QV_TEXT_POS caret = m_cursor.GetCaret();
    if (!m_cursor.HasSelection() && m_cursor.GetSelState() != QV_SELSTATE_BOX_EMPTY) {
        QV_TEXT_POS at = caret;
        {
            TextLock lock(m_pDocument);
            const wchar_t* text = m_pDocument->GetLineText(caret.line);
            const int32_t length = m_pDocument->GetLineLength(caret.line);
            // A caret just after a word takes that word.
            if (text && at.column > 0 && at.column <= length && GetCharClass(text + at.column - 1) == QV_CHARCLASS_WORD &&
                (at.column == length || GetCharClass(text + at.column) != QV_CHARCLASS_WORD))
                --at.column;
        }
        std::wstring word = m_cursor.GetWordAt(at);
        const size_t first = word.find_first_not_of(L" \t\u3000");
        const size_t last = word.find_last_not_of(L" \t\u3000");
        word = first == std::wstring::npos ? std::wstring() : word.substr(first, last - first + 1);
        candidate.Text = word;
    }
    // Punctuation alone ("->", "==") is no word to mark.
    if (std::all_of(candidate.Text.begin(), candidate.Text.end(),
                    [](const wchar_t& c) { return GetCharClass(&c) == QV_CHARCLASS_PUNCT; }))
        candidate.Text.clear();
    if (candidate.Text != m_autoCondition.Text) {
        const std::wstring old = m_autoCondition.Text;
        m_autoCondition = candidate;
        m_canvasWhole = false;
        InvalidateLinesWith(old, candidate.Text, candidate.Regexp != 0);
        // The caret's line is drawn without the marker: the line it leaves next must be drawn
        // again, so it is remembered here as well.
        if (caret.line != m_autoMarkerCaret.line) {
            InvalidateLine(m_autoMarkerCaret.line);
            InvalidateLine(caret.line);
        }
        m_autoMarkerCaret = caret;
        RestartTimer(QV_TIMER_HIGHLIGHT);
        TellMarksChanged();
        return;
    }
    const bool lineLeft = caret.line != m_autoMarkerCaret.line;
    if (lineLeft) {
        InvalidateLine(m_autoMarkerCaret.line);
        InvalidateLine(caret.line);
    }
    m_autoMarkerCaret = caret;
    if (lineLeft)
        TellMarksChanged();
}

void CQVEditorView::InvalidateLine(int32_t line)
{
    if (!m_hWnd || !m_pDocument || !m_pArea)
        return;
    TextLock lock(m_pDocument);
    if (line < 0 || line >= m_pDocument->GetLineCount())
        return;
    const int top = GetLineTop(line);
    if (top <= INT_MIN / 2 || top >= INT_MAX / 2)
        return;
    // The gutter too: its number of the line may be marked.
    const RECT band{0, top, m_clientWidth, top + m_pArea->GetLineRows(line) * GetLineHeight()};
    ::InvalidateRect(m_hWnd, &band, FALSE);
}

void CQVEditorView::InvalidateLinesWith(const std::wstring& first, const std::wstring& second, bool pattern)
{
    if (!m_hWnd || !m_pDocument || !m_pArea)
        return;
    if (pattern) {
        // What an expression matches is not known without matching it.
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    auto fold = [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); };
    auto holds = [&](const wchar_t* text, int32_t length, const std::wstring& word) {
        if (word.empty() || !text)
            return false;
        const wchar_t* end = text + length;
        return std::search(text, end, word.begin(), word.end(),
                           [&](wchar_t a, wchar_t b) { return fold(a) == fold(b); }) != end;
    };
    TextLock lock(m_pDocument);
    // The visible lines only, so the cost follows the window, not the document. Any case of a
    // word counts: the marker may or may not match case, and one row too many costs little.
    const int32_t lineCount = m_pDocument->GetLineCount();
    const int lineHeight = GetLineHeight();
    int y = m_topMargin + m_rulerHeight - m_topSubRow * lineHeight;
    for (int32_t line = m_topLine; line < lineCount && y < m_clientHeight; ++line) {
        const int height = m_pArea->GetLineRows(line) * lineHeight;
        const wchar_t* text = m_pDocument->GetLineText(line);
        const int32_t length = m_pDocument->GetLineLength(line);
        if (holds(text, length, first) || holds(text, length, second)) {
            const RECT band{0, y, m_clientWidth, y + height};
            ::InvalidateRect(m_hWnd, &band, FALSE);
        }
        y += height;
    }
}

void CQVEditorView::ClearAutoMarker()
{
    if (m_autoCondition.Text.empty())
        return;
    m_autoCondition.Text.clear();
    m_canvasWhole = false;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    RestartTimer(QV_TIMER_HIGHLIGHT);
    TellMarksChanged();
}

void CQVEditorView::HighlightText(const CQVFindCondition& condition)
{
    m_highlightCondition = condition;
    m_canvasWhole = false;
    if (condition.Text.empty())
        m_vScrollBar.ClearHighlightLane();
    InvalidateAll();
    RestartTimer(QV_TIMER_HIGHLIGHT);
    TellMarksChanged();
}

void CQVEditorView::TellMarksChanged()
{
    if (!m_hWnd)
        return;
    if (IQVViewHost* host = GetHost())
        host->ViewMarksChanged(this);
}

void CQVEditorView::CopyHighlights(const CQVEditorView& other)
{
    m_selectionCondition = other.m_selectionCondition;
    m_autoCondition = other.m_autoCondition;
    m_autoMarkerCaret = other.m_autoMarkerCaret;
    m_highlightCondition = other.m_highlightCondition;
    RestartTimer(QV_TIMER_HIGHLIGHT);
}
