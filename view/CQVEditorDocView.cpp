// The document view: bookmarks, write protection, display modes, insertions and the frame link.
#include "view/CQVEditorDocView.h"

#include <algorithm>

#include "document/CQVBookmarkStore.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVRender.h"
#include "platform/WideFormat.h"
#include "settings/CQVFormat.h"

namespace {

// Completion option word of the format: bit 0 shows the candidates by themselves.
constexpr uint32_t kAutoCompletion = 0x1;

}  // namespace

// ---- Messages --------------------------------------------------------------------------------

void CQVEditorDocView::RecordMacroKey(UINT message, WPARAM wParam)
{
    // The message map calls this ahead of its handlers for every message it gets, so a key is
    // recorded even when a later handler consumes it. Messages other than the two below pass
    // through unrecorded, and without a recorder nothing happens.
    IQVKeyMacroRecorder* recorder = GetKeyMacroRecorder();
    if (!recorder)
        return;
    if (message == WM_KEYDOWN)
        recorder->RecordKeyDown(static_cast<UINT>(wParam));
    else if (message == WM_CHAR)
        recorder->RecordChar(static_cast<wchar_t>(wParam));
}

// Takes the focus before the click is handled further. SetFocus sends WM_SETFOCUS at once, so
// OnSetFocusFirst has run by the time it returns. The FALSE in handled lets the click go on to the
// editor view.
LRESULT CQVEditorDocView::OnLButtonDownFirst(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    handled = FALSE;
    return 0;
}

// Makes this the frame's active view before the editor view sees the focus change; handled stays
// FALSE so that the message still reaches it.
LRESULT CQVEditorDocView::OnSetFocusFirst(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_pFrame)
        m_pFrame->SetActiveView(this);
    handled = FALSE;
    return 0;
}

LRESULT CQVEditorDocView::OnBookmarkCommand(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pDocument)
        return 0;
    switch (id) {
    case ID_BOOKMARK_TOGGLE:
        m_pDocument->ToggleBookmark(m_cursor.GetCaret().line);
        break;
    case ID_BOOKMARK_CLEAR:
        m_pDocument->ClearBookmarks();
        break;
    case ID_BOOKMARK_NEXT:
        GoToNextBookmark();
        break;
    // ID_BOOKMARK_PREV lands here: the message map sends four IDs to this handler and the other
    // three have cases above. A further ID added to the map needs its own case, or it jumps
    // backwards.
    default:
        GoToPrevBookmark();
        break;
    }
    return 0;
}

LRESULT CQVEditorDocView::OnWriteProtect(WORD, WORD, HWND, BOOL&)
{
    if (!m_pDocument)
        return 0;
    // The file is checked while the document is still protected, so a reload can happen before the
    // text becomes editable.
    if (m_pDocument->IsReadOnly()) {
        UserWait asking(*this);  // it may ask whether to read the file again
        m_pDocument->CheckFileChanged();
    }
    // The state is read again rather than remembered from before the check, so the toggle starts
    // from whatever the check left behind.
    m_pDocument->SetReadOnly(!m_pDocument->IsReadOnly());
    // The lock is requested in both directions of the toggle. On failure the document is put back
    // to read-only, so it does not stay writable without its lock, and the root window gets a
    // warning query.
    if (!m_pDocument->LockFile()) {
        m_pDocument->SetReadOnly(true);
        QV_QUERY_RECORD query;
        query.kind = QV_QUERY_LOCK_WARNING;
        query.pAnswer = m_pDocument;
        if (HWND root = ::GetAncestor(m_hWnd, GA_ROOT))
            SendQuery(root, query);
    }
    UpdateFrameTitle();
    UpdateStatusBar();
    return 0;
}

LRESULT CQVEditorDocView::OnDisplayMode(WORD, WORD id, HWND, BOOL&)
{
    if (m_pDocument)
        SetDisplayMode(id);
    return 0;
}

std::wstring CQVEditorDocView::FormatDate(const SYSTEMTIME& time)
{
    // The WORD fields are widened to unsigned to match %u. Month 3 comes out as 03 and hour 9 as
    // 09, so the text has a fixed width for four-digit years; seconds are left out.
    return FormatText(L"%04u/%02u/%02u %02u:%02u", unsigned{time.wYear}, unsigned{time.wMonth}, unsigned{time.wDay},
                      unsigned{time.wHour}, unsigned{time.wMinute});
}

LRESULT CQVEditorDocView::OnInsertText(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pDocument)
        return 0;
    std::wstring text;
    if (id == ID_INSERT_DATE) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        text = FormatDate(now);
    } else {
        const std::wstring& path = m_pDocument->GetPathName();
        // For C:\work\a.txt the last backslash is at 7, so substr(8) gives a.txt. With no
        // backslash, npos + 1 wraps to 0 and the whole path is taken. A document without a path
        // gives its untitled name instead.
        text = path.empty() ? m_pDocument->GetUntitledName() : path.substr(path.find_last_of(L'\\') + 1);
    }
    m_cursor.InsertText(text.c_str(), static_cast<int32_t>(text.size()), false, false);
    return 0;
}

LRESULT CQVEditorDocView::OnCompletion(WORD, WORD id, HWND, BOOL&)
{
    // Posted rather than called, so the completion request is handled after this command has
    // returned.
    if (id == ID_COMPLETION) {
        ::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, 1, 0);
        return 0;
    }
    if (CQVFormat* format = GetFormat()) {
        // Only the automatic bit of this value is used. The record keeps its own other bits: with
        // settings 0x5 and a record of 0x9, flag is 0x4 and the record becomes 0x8.
        const uint32_t flag = format->GetDocumentSettings()->InputSupportFlag ^ kAutoCompletion;
        format->SaveField([flag](CQVFormatRecord& record) {
            record.InputSupportFlag = (record.InputSupportFlag & ~kAutoCompletion) | (flag & kAutoCompletion);
        });
    }
    return 0;
}

// ---- Bookmarks --------------------------------------------------------------------------------

void CQVEditorDocView::GoToBookmarkLine(int32_t line)
{
    // A bookmark past the end lands on the last line: with 10 lines, 12 becomes 9. The inner max
    // keeps the upper bound at 0 for an empty document, as std::clamp needs bounds in order.
    QV_TEXT_POS target = MakeTextPos(0, std::clamp(line, 0, std::max(m_pDocument->GetLineCount() - 1, 0)));
    // The caret's goalX is carried over, so a jump to column 0 does not change it.
    target.goalX = m_cursor.GetCaret().goalX;
    m_cursor.MoveCaret(target, false, false, false);
}

void CQVEditorDocView::GoToNextBookmark()
{
    // The empty list is ruled out first because the searches take GetCount() - 1 as their last
    // index.
    CQVBookmarkList* list = m_pDocument ? m_pDocument->GetBookmarkEntry() : nullptr;
    if (!list || list->GetCount() == 0)
        return;
    int32_t index = 0;
    // With no bookmark after the caret the search wraps to the first one: for bookmarks on 3, 10
    // and 20 and the caret on 20, the jump goes to 3.
    if (!list->FindNext(m_cursor.GetCaret().line, 0, list->GetCount() - 1, &index))
        index = 0;
    GoToBookmarkLine(list->GetAt(index));
}

void CQVEditorDocView::GoToPrevBookmark()
{
    CQVBookmarkList* list = m_pDocument ? m_pDocument->GetBookmarkEntry() : nullptr;
    if (!list || list->GetCount() == 0)
        return;
    int32_t index = 0;
    // The second search runs only if the first finds nothing before the caret. Starting from the
    // line count, it wraps to the last bookmark: for 3, 10 and 20 and the caret on 3, the jump
    // goes to 20.
    if (!list->FindInsertPos(m_cursor.GetCaret().line, 0, list->GetCount() - 1, &index) &&
        !list->FindInsertPos(m_pDocument->GetLineCount(), 0, list->GetCount() - 1, &index))
        return;
    GoToBookmarkLine(list->GetAt(index));
}

void CQVEditorDocView::OnBookmarkChanged(int32_t line)
{
    CQVEditorView::OnBookmarkChanged(line);
    RepaintGutter(line);
}

void CQVEditorDocView::OnBookmarksCleared()
{
    CQVEditorView::OnBookmarksCleared();
    // -1 takes the place of a line number, since the marks to remove may be on any line.
    RepaintGutter(-1);
}

// Walks the bookmarks and the document lines side by side, adding up the height of the lines in
// between. The list must be in ascending line order, because the walk does not go back.
void CQVEditorDocView::PaintGutterMarks(HDC, const RECT& clip)
{
    CQVBookmarkList* list = m_pDocument ? m_pDocument->GetBookmarkEntry() : nullptr;
    CQVFormat* format = GetPaintFormat();
    if (!list || !format || !m_pRender || m_textLeft <= 0 || list->GetCount() == 0)
        return;
    const int pitch = GetLineHeight();
    const int height = m_pArea->GetLineHeight();
    const int cell = GetCellWidth();
    const bool edited = format->IsColorFlagSet(QV_ITEM_EDITED_LINE, 1);
    m_pRender->SelectTextColor(format->IsColorFlagSet(QV_ITEM_BOOKMARK, 1) ? format->GetTextColor(QV_ITEM_BOOKMARK)
                                                                            : RGB(255, 255, 255));
    int32_t index = 0;
    // Searching from one line above the top lets a bookmark on the top line itself count. If
    // nothing is found, there is no mark to paint from here down.
    if (!list->FindNext(m_topLine - 1, 0, list->GetCount() - 1, &index))
        return;
    // -1 matches neither style, so the first marked line selects its font; later lines do so only
    // when the style changes.
    int style = -1;
    // Top edge of the top line's first row, which lies above the text area when the view starts
    // inside a wrapped line. With margin 2, ruler 20, pitch 18 and sub-row 1, y is 4.
    int y = m_topMargin + m_rulerHeight - m_topSubRow * pitch;
    int32_t line = m_topLine;
    const int32_t lineCount = m_pDocument->GetLineCount();
    for (; index < list->GetCount(); ++index) {
        const int32_t marked = list->GetAt(index);
        if (marked < line)
            continue;
        // A wrapped line counts with all its rows. The walk stops at the bottom of the clip, so
        // lines below it are not measured.
        for (; line < marked && line < lineCount && y < clip.bottom; ++line)
            y += pitch * m_pArea->GetLineRows(line);
        if (line >= lineCount || y >= clip.bottom)
            break;
        if (y + height > clip.top) {
            const RECT frame{0, y, m_textLeft, y + height};
            m_pRender->DrawHighlightFrame(&frame);
            if (edited) {
                const int wanted = IsLineModified(line) ? 1 : 0;
                if (wanted != style)
                    m_pRender->SelectFont(style = wanted);
            }
            const std::wstring number = std::to_wstring(line + 1);
            const int length = static_cast<int>(number.size());
            // Right-aligns the number within the digit cells, with one cell to spare. With 4
            // digits, cell 8 and the number 57, the rectangle runs from 20 to 44 and the digits
            // start at 20.
            const RECT r{cell / 2 + (m_lineNumberDigits - length) * cell, y, cell / 2 + (m_lineNumberDigits + 1) * cell,
                         y + height};
            DrawCells(*m_pRender, r, number, cell);
        }
    }
}

bool CQVEditorDocView::IsLineModified(int line)
{
    const CQVLine* record = m_pDocument ? m_pDocument->GetLine(line) : nullptr;
    return record && record->HasFlag(QV_LINE_MODIFIED);
}

// ---- Display modes -------------------------------------------------------------------------------

void CQVEditorDocView::RefreshFrame()
{
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The CSV and TSV commands are toggles: choosing the mode already shown returns to normal. Needs a
// document, which OnDisplayMode checks before calling.
void CQVEditorDocView::SetDisplayMode(WORD id)
{
    const int32_t current = m_pDocument->GetDisplayMode();
    if (id == ID_MODE_NORMAL) {
        m_pDocument->SetDisplayMode(QV_DISPLAY_NORMAL);
    } else if (id == ID_MODE_CSV) {
        m_pDocument->SetDisplayMode(current == QV_DISPLAY_CSV ? QV_DISPLAY_NORMAL : QV_DISPLAY_CSV);
    } else {
        // The same characters stay selected across the switch: the ends go through character
        // indexes, since their display columns change with the columns.
        const int32_t mode = m_cursor.GetSelMode();
        QV_TEXT_POS first = m_cursor.GetAnchor();
        QV_TEXT_POS second = m_cursor.GetCaret();
        const bool selected = HasSelection();
        if (mode == QV_SELMODE_BOX) {
            QV_TEXT_POS a = first, b = second;
            const bool aFirst = a.line < b.line || (a.line == b.line && a.subRow <= b.subRow);
            first = aFirst ? a : b;
            second = aFirst ? b : a;
            const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
            first.x = left;
            second.x = right;
        } else if (second.line < first.line || (second.line == first.line && second.column < first.column)) {
            std::swap(first, second);
        }
        // The character indexes must be read before the mode changes, while x and subRow still
        // belong to the old layout.
        first.column = m_pArea->GetCharIndex(first.line, first.subRow, first.x, false);
        second.column = m_pArea->GetCharIndex(second.line, second.subRow, second.x, false);
        m_pDocument->SetDisplayMode(current == QV_DISPLAY_TSV ? QV_DISPLAY_NORMAL : QV_DISPLAY_TSV);
        // Turns a character index back into a position of the new layout. Line and column are
        // clamped first, so the area is asked about a place that exists.
        auto convert = [this](QV_TEXT_POS p) {
            p.line = std::clamp(p.line, 0, std::max(m_pDocument->GetLineCount() - 1, 0));
            p.column = std::clamp(p.column, 0, m_pDocument->GetLineLength(p.line));
            int x = 0, subRow = 0;
            m_pArea->GetDisplayPos(p.line, p.column, &x, &subRow);
            p.x = x;
            p.subRow = subRow;
            p.goalX = x;
            return p;
        };
        first = convert(first);
        second = convert(second);
        if (mode == QV_SELMODE_BOX) {
            m_cursor.SelectBox(first, second);
        } else if (selected) {
            // The notification names the old anchor and caret, so it has to come before
            // SetSelection replaces them.
            m_cursor.NotifyRangeChanged(m_cursor.GetAnchor(), m_cursor.GetCaret(), mode, 1);
            m_cursor.SetSelection(first, second);
        } else {
            m_cursor.MoveCaret(first, false, true, false);
        }
    }
    // The layout is redone for the new columns before the repaint is requested, and the frame
    // follows last.
    Relayout();
    InvalidateAll();
    RefreshFrame();
}

// ---- Overrides -------------------------------------------------------------------------------

void CQVEditorDocView::OnFinalMessage(HWND hWnd)
{
    CQVEditorView::OnFinalMessage(hWnd);
    // The last view of an untitled document takes its bookmarks with it: no file keeps them.
    if (m_pDocument && m_pDocument->GetViewWindows().empty() && m_pDocument->GetPathName().empty())
        if (CQVBookmarkStore* store = CQVBookmarkStore::FindInstance())
            store->RemoveUntitledList(m_pDocument->GetUntitledName());
}

void CQVEditorDocView::OnUpdateDisplayMode(UINT id, CCmdUI* ui)
{
    const int32_t mode = m_pDocument ? m_pDocument->GetDisplayMode() : QV_DISPLAY_NORMAL;
    // The subtraction needs the QV_DISPLAY values to count from 0 in the order of the command IDs:
    // ID_MODE_CSV is 33194, which gives 1. Without a document, normal is checked.
    ui->SetCheck(mode == static_cast<int32_t>(id - ID_MODE_NORMAL) ? 1 : 0);
    ui->Enable(TRUE);
}

void CQVEditorDocView::OnUpdateInputSupport(CCmdUI* ui) { ui->Enable(TRUE); }

void CQVEditorDocView::OnUpdateAutoInputSupport(CCmdUI* ui)
{
    ui->Enable(TRUE);
    const CQVFormat* format = GetFormat();
    ui->SetCheck(format && (format->GetDocumentSettings()->InputSupportFlag & kAutoCompletion) ? 1 : 0);
}

void CQVEditorDocView::GoToLineColumn(int32_t line, int32_t column)
{
    const int32_t topLine = m_topLine, topSubRow = m_topSubRow;
    CQVEditorView::GoToLineColumn(line, column);
    // An unchanged top position means the target was already in view, and the text is left where
    // it is.
    if (!m_pArea || (topLine == m_topLine && topSubRow == m_topSubRow))
        return;
    SCROLLINFO info{sizeof info, SIF_PAGE};
    GetScrollInfo(m_hWnd, SB_VERT, &info);
    int32_t markLine = m_topLine, markSubRow = m_topSubRow;
    // The mark is the row where the caret should end up. With a page of 40 rows it is 10 below the
    // top; a caret 25 rows down is 15 past it, so the view scrolls by 15. If the page cannot be
    // read it stays 0 and the caret goes to the top row.
    m_pArea->OffsetRow(static_cast<int>(info.nPage) / 4, &markLine, &markSubRow);
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    const int rows = m_pArea->GetRowDistance(markLine, markSubRow, caret.line, caret.subRow);
    ScrollBy(0, rows);
}

void CQVEditorDocView::UpdateFrameTitle()
{
    if (m_pFrame)
        m_pFrame->UpdateTitle();
}

bool CQVEditorDocView::IsActiveView()
{
    // GetActiveWindow covers this thread's windows only. An active dialog is its own root, so the
    // view does not count as active while one is in front.
    HWND active = ::GetActiveWindow();
    HWND root = active ? ::GetAncestor(active, GA_ROOT) : nullptr;
    if (!root || root != ::GetAncestor(m_hWnd, GA_ROOT))
        return false;
    return !m_pFrame || m_pFrame->GetActiveView() == this;
}

void CQVEditorDocView::OnModifiedChanged(int32_t modified)
{
    CQVEditorView::OnModifiedChanged(modified);
    UpdateFrameTitle();
}

void CQVEditorDocView::OnCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t before)
{
    CQVEditorView::OnCaretMoved(position, unchanged, before);
    // Both notifications are left out when before is non-zero; the base class gets the call either
    // way.
    if (!before && m_pFrame)
        m_pFrame->OnViewCaretMoved(position);
    if (!before && m_hWnd) {
        // Views that are not the host's active one must not overwrite the selection it reflects.
        if (IQVViewHost* host = GetHost(); host && host->GetActiveView() == m_hWnd)
            host->ReflectViewSelection(m_pDocument, m_cursor);
    }
}
