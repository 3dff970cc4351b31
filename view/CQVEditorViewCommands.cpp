// The view's editing commands: the table of commands that each run one operation of the cursor,
// repeated paste, the separated-value column widths and reloading with another character code.
#include "view/CQVEditorView.h"

#include <algorithm>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormat.h"

namespace {

// The extending moves keep the anchor and make the caret's x its remembered x first.
QV_TEXT_POS WithGoal(QV_TEXT_POS position)
{
    position.goalX = position.x;
    return position;
}

// The digits an answer starts with.
std::wstring LeadingDigits(const std::wstring& text)
{
    size_t n = 0;
    while (n < text.size() && text[n] >= L'0' && text[n] <= L'9')
        ++n;
    return text.substr(0, n);
}

// A whole-number answer, capped where int32 ends so that a long row of digits is no overflow.
int ParseCount(const std::wstring& digits)
{
    long long value = 0;
    for (wchar_t c : digits) {
        value = value * 10 + (c - L'0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

}  // namespace

bool CQVEditorView::RunEditCommand(UINT id)
{
    CQVCursor& cursor = m_cursor;
    const QV_TEXT_POS caret = cursor.GetCaret();
    switch (id) {
    case ID_EDIT_CONVERT_UPPER:
    case ID_EDIT_CONVERT_LOWER:
    case ID_EDIT_CONVERT_HALF:
        cursor.ConvertSelection(static_cast<int32_t>(id - ID_EDIT_CONVERT_UPPER));
        return true;
    case ID_EDIT_CONVERT_FULL:
        cursor.ConvertSelection(3);
        return true;
    case ID_EDIT_CONVERT_HIRAGANA:
    case ID_EDIT_CONVERT_KATAKANA:
    case ID_EDIT_CONVERT_TAB_TO_SPACE:
    case ID_EDIT_CONVERT_SPACE_TO_TAB:
        cursor.ConvertSelection(static_cast<int32_t>(id - ID_EDIT_CONVERT_HIRAGANA) + 4);
        return true;
    case ID_EDIT_COMMENT:
        cursor.CommentSelection();
        return true;
    case ID_EDIT_UNCOMMENT:
        cursor.UncommentSelection();
        return true;
    case ID_EDIT_SELECT_LINE:
        cursor.SelectLine();
        return true;
    case ID_EDIT_DELETE_CHAR:
        cursor.Delete();
        return true;
    case ID_EDIT_DELETE_LINE:
        cursor.DeleteLine();
        return true;
    case ID_EDIT_COPY_QUOTED:
        cursor.CopyQuoted();
        return true;
    case ID_EDIT_DUPLICATE_LINE:
        cursor.DuplicateLine();
        return true;
    case ID_EDIT_RULED_UP:
        cursor.DrawRuledLineUp();
        return true;
    case ID_EDIT_RULED_DOWN:
        cursor.DrawRuledLineDown();
        return true;
    case ID_EDIT_RULED_LEFT:
        cursor.DrawRuledLineLeft();
        return true;
    case ID_EDIT_RULED_RIGHT:
        cursor.DrawRuledLineRight();
        return true;
    case ID_EDIT_EOL_CRLF:
        cursor.ConvertLineEnds(QV_EOL_CRLF);
        return true;
    case ID_EDIT_EOL_CR:
        cursor.ConvertLineEnds(QV_EOL_CR);
        return true;
    case ID_EDIT_EOL_LF:
        cursor.ConvertLineEnds(QV_EOL_LF);
        return true;
    case 33945:
    case 33946:
    case 33947:
    case 33948:
    case 33949:
    case 33950:
        cursor.MoveByUnit(static_cast<int>(id - 33945), false);
        return true;
    case 33263:
    case 33264:
        cursor.MoveByUnit(static_cast<int>(id - 33263) + 6, false);
        return true;
    case 33295:
    case 33296:
        cursor.MoveByUnit(static_cast<int>(id - 33295) + 10, false);
        return true;
    case ID_EDIT_GO_BRACKET:
        cursor.MoveByUnit(12, false);
        return true;
    case ID_EDIT_SELECT_TO_BRACKET:
        cursor.MoveByUnit(12, true);
        return true;
    case ID_EDIT_NEW_LINE:
        cursor.NewLine();
        return true;
    case ID_EDIT_DELETE_BACK:
        if (m_pDocument && !m_pDocument->IsReadOnly())
            cursor.DeleteBackward(false);
        return true;
    case ID_EDIT_SELECT_WORD:
        cursor.SelectWord(caret);
        return true;
    case 34231:
    case 34232: {
        QV_TEXT_POS target = MakeTextPos(0, 0);
        if (id == 34232 && m_pDocument) {
            target.line = std::max(m_pDocument->GetLineCount() - 1, 0);
            target.column = m_pDocument->GetLineLength(target.line);
        }
        cursor.MoveCaret(target, true, true, false);
        return true;
    }
    case 34233:
    case 34234:
        cursor.MoveCaret(cursor.MoveByRows(WithGoal(caret), id == 34233 ? -1 : 1), true, false, false);
        return true;
    case 34235:
    case 34236:
    case 34237:
    case 34238: {
        const bool byWord = id >= 34237;
        const int step = (id == 34235 || id == 34237) ? -1 : 1;
        cursor.MoveCaret(cursor.MoveHorizontally(WithGoal(caret), step, byWord, byWord), true, true, false);
        return true;
    }
    case 34239:
    case 34240:
        cursor.MoveCaret(cursor.MoveByRows(WithGoal(caret), id == 34239 ? -m_pageRows : m_pageRows), true, false,
                         false);
        return true;
    case 34241:
        cursor.MoveCaret(cursor.GetHomePosition(WithGoal(caret)), true, true, false);
        return true;
    case 34242: {
        QV_TEXT_POS target = WithGoal(caret);
        if (!m_pArea || !m_pArea->IsWrapping() || m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL) {
            target.column = m_pDocument->GetLineLength(caret.line);
        } else {
            target.column = m_pArea->GetCharIndex(caret.line, caret.subRow, m_pArea->GetWrapColumn(), false);
        }
        cursor.MoveCaret(target, true, true, false);
        return true;
    }
    case ID_EDIT_COPY:
        cursor.Copy();
        return true;
    case ID_EDIT_CUT:
        cursor.Cut();
        return true;
    case ID_EDIT_PASTE:
        cursor.Paste();
        return true;
    case ID_EDIT_SELECT_ALL:
        cursor.SelectAll();
        return true;
    default:
        return false;
    }
}

LRESULT CQVEditorView::OnEditCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const UINT id = LOWORD(wParam);
    if (!m_pDocument) {
        handled = FALSE;
        return 0;
    }
    if (id == ID_EDIT_PASTE_REPEAT)
        PasteRepeated();
    else if (id == ID_COLUMNS_SET_ALL)
        SetAllColumnsWidth();
    else if (id == ID_COLUMNS_SET)
        SetSelectedColumnsWidth();
    else if ((id >= ID_REOPEN_FIRST && id <= ID_REOPEN_LAST) || (id >= ID_REOPEN_MORE_FIRST && id <= ID_REOPEN_MORE_LAST))
        ReloadWithCode(id);
    else if (!RunEditCommand(id))
        handled = FALSE;
    return 0;
}

void CQVEditorView::PasteRepeated()
{
    std::wstring answer;
    if (!AskText(IDS_VIEW_PASTE_REPEAT, LoadResourceString(IDS_VIEW_REPEAT_COUNT_ASK), answer))
        return;
    const std::wstring digits = LeadingDigits(answer);
    if (digits.empty() || digits != answer)
        return;
    const int count = ParseCount(digits);
    IQVViewHost* host = GetHost();
    const bool suppressed = host && host->IsStatusSuppressed();
    if (host && !suppressed)
        host->SetStatusPaneText(QV_PANE_MESSAGE, LoadResourceString(IDS_VIEW_ESCAPE_STOPS));
    if (host)
        host->SetStatusSuppressed(true);
    for (int i = 0; i < count; ++i) {
        if (GetAsyncKeyState(VK_ESCAPE) < 0)
            break;
        ::SendMessageW(m_hWnd, WM_COMMAND, ID_EDIT_PASTE, 0);
    }
    if (host) {
        host->SetStatusSuppressed(suppressed);
        host->ResetStatusMessage();
    }
}

int CQVEditorView::AskColumnWidth(int* width)
{
    std::wstring answer;
    if (!AskText(IDS_CONFIRM_CAPTION, LoadResourceString(IDS_VIEW_COLUMN_WIDTH_ASK), answer))
        return IDCANCEL;
    // An answer with no digit at all counts as Cancel; otherwise its leading number is the width.
    if (answer.find_first_of(L"1234567890") == std::wstring::npos)
        return IDCANCEL;
    const int value = ParseCount(LeadingDigits(answer));
    *width = value <= 0 ? 1 : value;
    return IDOK;
}

void CQVEditorView::SetAllColumnsWidth()
{
    if (m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL)
        return;
    int width = 0;
    if (AskColumnWidth(&width) != IDOK)
        return;
    m_pDocument->SetColumnWidths(0, m_pDocument->GetColumnCount() - 1, width);
    Relayout();
    InvalidateAll();
}

void CQVEditorView::SetSelectedColumnsWidth()
{
    if (m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL)
        return;
    int first = 0, last = 0;
    if (!GetSelectedColumnRange(&first, &last))
        return;
    int width = 0;
    if (AskColumnWidth(&width) != IDOK)
        return;
    m_pDocument->SetColumnWidths(first, last, width);
    const bool stream = m_cursor.GetSelMode() == QV_SELMODE_STREAM && !m_cursor.IsAllSelected();
    if (stream) {
        // The widths moved the ends' display columns: the same characters are selected again.
        const QV_TEXT_POS a = m_cursor.GetAnchor();
        const QV_TEXT_POS c = m_cursor.GetCaret();
        m_cursor.SetSelection(MakeTextPos(a.column, a.line), MakeTextPos(c.column, c.line));
    } else {
        SelectColumns(first, last);
    }
    Relayout();
    InvalidateAll();
}

int32_t CQVEditorView::GetReloadChoice(UINT id)
{
    switch (id) {
    case 33152: return 1;
    case 33153: return 2;
    case 33154: return 3;
    case 33155: return 6;
    case 33156: return 7;
    case 33157: return 4;
    case 33158: return 5;
    case 33811: return 8;
    case 33812: return 9;
    default: return 0;
    }
}

void CQVEditorView::ReloadWithCode(UINT id)
{
    if (m_pDocument->GetPathName().empty())
        return;
    if (!m_pDocument->GetUndoList().IsCurrentSaved() &&
        AskUser(LoadResourceString(IDS_VIEW_RELOAD_DISCARD), IDS_CONFIRM_CAPTION, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    m_pDocument->Reload(GetReloadChoice(id));
    m_pDocument->SetReloadAnswer(0);
}
