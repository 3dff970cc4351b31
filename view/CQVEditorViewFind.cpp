// The view as the end of every find and replace: the searches the dialogs, the search bar and
// the frame send, the explicit highlight, the go-to-line dialog and the web look-up of the
// selection.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "resources/SearchIds.h"
#include "resources/ViewIds.h"
#include "search/QVReplaceRequest.h"
#include "search/RegexEngine.h"
#include "settings/LinkOpening.h"
#include "text/CQVText.h"
#include "view/CQVMacroManager.h"

namespace {

// Blanks, then TABs, off both ends.
std::wstring TrimLookupPiece(std::wstring piece)
{
    // The first pass takes off blanks and the second TABs, so " \tfoo\t " becomes "foo". A piece
    // made up of the character being trimmed ends as an empty string.
    for (wchar_t c : {L' ', L'\t'}) {
        const size_t first = piece.find_first_not_of(c);
        if (first == std::wstring::npos)
            return std::wstring();
        // The count includes both ends: in "  ab " the first other character is at 2 and the last
        // at 3, which gives two characters.
        piece = piece.substr(first, piece.find_last_not_of(c) - first + 1);
    }
    return piece;
}

}  // namespace

// The condition is read in place through the pointer in wParam, so the sender must keep it alive
// until the message returns. An lParam of 1 marks a search made while the text is still being
// typed.
LRESULT CQVEditorView::OnFindMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const auto* condition = reinterpret_cast<const CQVFindCondition*>(wParam);
    if (!condition || !IsLocalRecord(condition))
        return E_POINTER;
    return Find(*condition, lParam == 1);
}

LRESULT CQVEditorView::OnReplaceMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const auto* condition = reinterpret_cast<const CQVFindCondition*>(wParam);
    auto* request = reinterpret_cast<QV_REPLACE_REQUEST*>(lParam);
    // The request travels with the condition: a sender of this process guards the condition.
    if (!condition || !request || !IsLocalRecord(condition))
        return E_POINTER;
    // Replace works on the sender's own request record, so whatever is changed in it is seen by
    // the sender afterwards.
    return Replace(*condition, *request);
}

LRESULT CQVEditorView::OnSetHighlightMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto* condition = reinterpret_cast<const CQVFindCondition*>(wParam);
    if (!condition || !IsLocalRecord(condition))
        return E_POINTER;
    SetHighlight(*condition);
    return 0;
}

LRESULT CQVEditorView::OnFindCommand(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case ID_EDIT_HIGHLIGHT_SELECTION:
        HighlightSelection();
        break;
    case ID_EDIT_CLEAR_HIGHLIGHT:
        ClearHighlight();
        break;
    case ID_EDIT_GO_TO_LINE:
        GoToLineDialog();
        break;
    default:
        // Ids that WebLookup does not know either are ignored there.
        WebLookup(id);
        break;
    }
    return 0;
}

// The cursor does the search; this method adds what belongs to the view: macro recording, the
// host's condition and history, the scrolling to the hit, the highlight and the status message.
int32_t CQVEditorView::Find(const CQVFindCondition& condition, bool incremental)
{
    if (!m_pDocument || !m_pArea || condition.Text.empty())
        return 0;
    CQVMacroManager::GetInstance().RecordFind(condition);
    IQVViewHost* host = GetHost();
    // An incremental search leaves the host's condition and history alone, or every partly typed
    // text would end up in them.
    if (!incremental && host) {
        host->SetFindCondition(condition);
        host->AddFindHistory(condition.Text);
    }
    // The cursor's search may scroll the view; comparing the old top with the new one tells
    // whether it did and which way. A hit that was already on the page moves nothing.
    const int32_t oldTop = m_topLine, oldSubRow = m_topSubRow;
    TakeRegexGivenUp();  // a mark an earlier search left is not this one's
    const int32_t result = m_cursor.Find(condition, incremental);
    if (m_topLine != oldTop || m_topSubRow != oldSubRow) {
        // A hit found further down sits three quarters down the page, one found further up a
        // quarter down, so that the text around it shows.
        const int page = std::max(m_pageRows, 0);
        // Within a wrapped line the top can move by sub-rows alone, so these decide when the line
        // is the same.
        const bool below = m_topLine > oldTop || (m_topLine == oldTop && m_topSubRow > oldSubRow);
        // Whole quarters are used: with 43 rows, page / 4 is 10, which gives row 30 for a hit
        // further down and row 10 for one further up.
        const int rows = below ? 3 * (page / 4) : page / 4;
        int line = m_topLine, subRow = m_topSubRow;
        m_pArea->OffsetRow(rows, &line, &subRow);
        const QV_TEXT_POS& caret = m_cursor.GetCaret();
        ScrollBy(0, m_pArea->GetRowDistance(line, subRow, caret.line, caret.subRow));
    }
    if (condition.Hilight)
        SetHighlight(condition);
    // A search that was stopped proves neither a miss nor a wrap, so it leaves the status line as
    // it is.
    if (host && !(result & QV_FIND_STOPPED)) {
        const std::wstring arrow = condition.Reverse ? L"↑" : L"↓";
        if (!(result & QV_FIND_FOUND))
            host->SetStatusMessage(DescribeFindMiss(arrow, condition.Text, condition.Regexp));
        else if (result & QV_FIND_WRAPPED)
            host->SetStatusMessage(FillPlaceholders(LoadResourceString(IDS_QV_FIND_WRAPPED), {arrow, condition.Text}));
    }
    return result;
}

int32_t CQVEditorView::Replace(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request)
{
    if (!m_pDocument || condition.Text.empty())
        return 0;
    if (request.record)
        CQVMacroManager::GetInstance().RecordReplace(condition, request);
    // The cursor may narrow the condition (a box replace-all searches forward only).
    CQVFindCondition used = condition;
    const int32_t result = request.replaceAll ? m_cursor.ReplaceAll(used, request) : m_cursor.ReplaceNext(used, request);
    // The highlight follows the caller's condition, not the copy the cursor may have changed. A
    // stream selection that is gone after the replace takes the highlight with it; box mode keeps
    // it.
    if (condition.Hilight) {
        if (m_cursor.GetSelMode() == QV_SELMODE_BOX || m_cursor.HasSelection())
            SetHighlight(condition);
        else
            ClearHighlight();
    }
    return result;
}

void CQVEditorView::SetHighlight(const CQVFindCondition& condition)
{
    const CQVFindCondition& current = m_highlightCondition;
    // Only these four fields are compared. Asking again for the same highlight, even in the other
    // search direction, restarts no timer and repaints nothing.
    if (current.Text == condition.Text && current.MatchCase == condition.MatchCase &&
        current.WordLap == condition.WordLap && current.Regexp == condition.Regexp)
        return;
    m_highlightCondition = condition;
    m_canvasWhole = false;
    // Each change starts the timer again, so quick changes in a row put its work off until they
    // pause.
    RestartTimer(QV_TIMER_HIGHLIGHT);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    TellMarksChanged();
}

// A default condition with empty text stands for no highlight. The lane in the scroll bar is
// emptied here directly, while SetHighlight restarts the timer.
void CQVEditorView::ClearHighlight()
{
    m_highlightCondition = CQVFindCondition();
    m_canvasWhole = false;
    m_vScrollBar.ClearHighlightLane();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    TellMarksChanged();
}

void CQVEditorView::HighlightText(const std::wstring& text)
{
    if (text.empty()) {
        ClearHighlight();
        return;
    }
    CQVFindCondition condition;
    // The host's condition supplies the remaining fields; the four set below make it a plain
    // search without regard to case or word limits.
    if (IQVViewHost* host = GetHost())
        host->GetFindCondition(condition);
    condition.Text = text;
    condition.MatchCase = 0;
    condition.WordLap = 0;
    condition.Regexp = 0;
    SetHighlight(condition);
}

// Works for a stream selection only and takes just its first line. A selection that begins at a
// line's end has an empty first line and changes nothing.
void CQVEditorView::HighlightSelection()
{
    if (!m_pDocument || m_cursor.GetSelMode() != QV_SELMODE_STREAM || !m_cursor.HasSelection())
        return;
    CQVText text;
    m_cursor.GetSelectionStreamText(&text);
    if (text.GetCount() < 1)
        return;
    CQVFindCondition condition;
    condition.Text.assign(text.GetLineText(0), static_cast<size_t>(text.GetLineLength(0)));
    // Unlike HighlightText, the selection is marked only where it stands as a whole word.
    condition.WordLap = 1;
    if (!condition.Text.empty())
        SetHighlight(condition);
}

void CQVEditorView::GoToLineDialog()
{
    if (!m_pDocument)
        return;
    // Lines are counted from 0 inside and from 1 for the user; the same string carries the
    // suggestion in and the answer out.
    std::wstring answer = std::to_wstring(m_cursor.GetCaret().line + 1);
    if (!AskText(IDS_QV_GOTO_LINE_TITLE, LoadResourceString(IDS_QV_GOTO_LINE_PROMPT), answer))
        return;
    // Decimal as wcstol reads it; 0, negative numbers and no number at all go to the first line.
    const long number = std::wcstol(answer.c_str(), nullptr, 10);
    const int32_t line = number > 1 ? static_cast<int32_t>(std::min<long>(number - 1, INT32_MAX)) : 0;
    GoToLineColumn(line, 0);
}

// Collects the selection piece by piece, one for each line or each box row, and joins the pieces
// with single blanks, so that line breaks and indentation do not get into the look-up.
std::wstring CQVEditorView::GetLookupText()
{
    if (!m_pDocument || !m_pArea || !m_cursor.HasSelection())
        return std::wstring();
    // Stream: by line and column; a box: its top and bottom rows, its left and right cells.
    QV_TEXT_POS first = m_cursor.GetAnchor(), last = m_cursor.GetCaret();
    const bool box = m_cursor.GetSelMode() == QV_SELMODE_BOX;
    // A box is put in order by its rows alone; its left and right edges are sorted where they are
    // used, as the anchor may be on either side.
    const bool swap = box ? (last.line < first.line || (last.line == first.line && last.subRow < first.subRow))
                          : (last.line < first.line || (last.line == first.line && last.column < first.column));
    if (swap)
        std::swap(first, last);
    std::vector<std::wstring> pieces;
    {
        TextLock lock(m_pDocument);
        for (int32_t line = first.line; line <= last.line && line < m_pDocument->GetLineCount(); ++line) {
            const wchar_t* text = m_pDocument->GetLineText(line);
            const int32_t length = m_pDocument->GetLineLength(line);
            if (box) {
                // The upper bound is exclusive: the last line ends with the box's bottom row,
                // earlier lines run through all their rows. In a line wrapped into 3 rows, a box
                // starting at sub-row 1 and ending further down takes rows 1 and 2.
                const int32_t rows = line == last.line ? last.subRow + 1 : m_pArea->GetLineRows(line);
                for (int32_t row = line == first.line ? first.subRow : 0; row < rows; ++row) {
                    const int32_t left = m_pArea->GetCharIndex(line, row, std::min(first.x, last.x), false);
                    const int32_t right = m_pArea->GetCharIndex(line, row, std::max(first.x, last.x), false);
                    // Both edges fall on the same character where the row has no text inside the
                    // box; such a row adds no piece.
                    if (right > left)
                        pieces.emplace_back(text + left, text + right);
                }
                continue;
            }
            // Columns are held to the line's length, since a position may lie past its end.
            const int32_t from = line == first.line ? std::min(first.column, length) : 0;
            const int32_t to = line == last.line ? std::min(last.column, length) : length;
            if (to > from)
                pieces.emplace_back(text + from, text + to);
        }
    }
    std::wstring joined;
    for (std::wstring& piece : pieces) {
        piece = TrimLookupPiece(piece);
        if (piece.empty())
            continue;
        // The blank goes only between pieces that are left after trimming: "foo ", "" and " bar"
        // give "foo bar".
        if (!joined.empty())
            joined += L' ';
        joined += piece;
    }
    return joined;
}

// An unknown id returns before the selection is read, and an empty selection, or one of blanks
// only, opens nothing.
void CQVEditorView::WebLookup(UINT id)
{
    int kind;
    switch (id) {
    case 33076: kind = QV_WEB_LOOKUP_GOOGLE_JA; break;
    case 33077: kind = QV_WEB_LOOKUP_GOOGLE_ALL; break;
    case 33079: kind = QV_WEB_LOOKUP_YAHOO_DICT; break;
    case 33080: kind = QV_WEB_LOOKUP_EIJIRO; break;
    default: return;
    }
    const std::wstring text = GetLookupText();
    if (!text.empty())
        OpenWebLookup(m_hWnd, kind, text);
}
