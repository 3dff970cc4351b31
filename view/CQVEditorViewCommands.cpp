// The view's editing commands: the table of commands that each run one operation of the cursor,
// repeated paste, the separated-value column widths and reloading with another character code.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <functional>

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
    // "12px" gives "12"; "px12" and an empty answer give an empty string.
    size_t n = 0;
    while (n < text.size() && text[n] >= L'0' && text[n] <= L'9')
        ++n;
    return text.substr(0, n);
}

// A whole-number answer, capped where int32 ends so that a long row of digits is no overflow.
int ParseCount(const std::wstring& digits)
{
    // The cap is tested after each digit, so value never grows far beyond int32 and long long
    // cannot overflow: "2147483648" passes the limit at its last digit and gives 2147483647. An
    // empty string gives 0. The input must hold digits only, as LeadingDigits returns them.
    long long value = 0;
    for (wchar_t c : digits) {
        value = value * 10 + (c - L'0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

}  // namespace

// Looks a command up without running it: an empty function means the id is not handled here. That
// lets OnEditCommand answer a probe and run a command from the same table. The actions capture
// this, so they must not outlive the view.
std::function<void()> CQVEditorView::EditCommandAction(UINT id)
{
    // Each action reads the caret when it runs.
    switch (id) {
    case ID_EDIT_CONVERT_UPPER:
    case ID_EDIT_CONVERT_LOWER:
    case ID_EDIT_CONVERT_HALF:
        // The conversion's number is the id's distance from ID_EDIT_CONVERT_UPPER, so renumbering
        // these ids changes what runs. Full width is passed as 3 outright, and the group that
        // starts with ID_EDIT_CONVERT_HIRAGANA counts on from 4.
        return [this, id] { m_cursor.ConvertSelection(static_cast<int32_t>(id - ID_EDIT_CONVERT_UPPER)); };
    case ID_EDIT_CONVERT_FULL:
        return [this] { m_cursor.ConvertSelection(3); };
    case ID_EDIT_CONVERT_HIRAGANA:
    case ID_EDIT_CONVERT_KATAKANA:
    case ID_EDIT_CONVERT_TAB_TO_SPACE:
    case ID_EDIT_CONVERT_SPACE_TO_TAB:
        return [this, id] { m_cursor.ConvertSelection(static_cast<int32_t>(id - ID_EDIT_CONVERT_HIRAGANA) + 4); };
    case ID_EDIT_COMMENT:
        return [this] { m_cursor.CommentSelection(); };
    case ID_EDIT_UNCOMMENT:
        return [this] { m_cursor.UncommentSelection(); };
    case ID_EDIT_SELECT_LINE:
        return [this] { m_cursor.SelectLine(); };
    case ID_EDIT_DELETE_CHAR:
        return [this] { m_cursor.Delete(); };
    case ID_EDIT_DELETE_LINE:
        return [this] { m_cursor.DeleteLine(); };
    case ID_EDIT_COPY_QUOTED:
        return [this] { m_cursor.CopyQuoted(); };
    case ID_EDIT_DUPLICATE_LINE:
        return [this] { m_cursor.DuplicateLine(); };
    case ID_EDIT_RULED_UP:
        return [this] { m_cursor.DrawRuledLineUp(); };
    case ID_EDIT_RULED_DOWN:
        return [this] { m_cursor.DrawRuledLineDown(); };
    case ID_EDIT_RULED_LEFT:
        return [this] { m_cursor.DrawRuledLineLeft(); };
    case ID_EDIT_RULED_RIGHT:
        return [this] { m_cursor.DrawRuledLineRight(); };
    case ID_EDIT_EOL_CRLF:
        return [this] { m_cursor.ConvertLineEnds(QV_EOL_CRLF); };
    case ID_EDIT_EOL_CR:
        return [this] { m_cursor.ConvertLineEnds(QV_EOL_CR); };
    case ID_EDIT_EOL_LF:
        return [this] { m_cursor.ConvertLineEnds(QV_EOL_LF); };
    case 33945:
    case 33946:
    case 33947:
    case 33948:
    case 33949:
    case 33950:
        // The ids are mapped onto one row of unit numbers: 33945 to 33950 give 0 to 5, 33263 and
        // 33264 give 6 and 7, 33295 and 33296 give 10 and 11, and the bracket is 12.
        return [this, id] { m_cursor.MoveByUnit(static_cast<int>(id - 33945), false); };
    case 33263:
    case 33264:
        return [this, id] { m_cursor.MoveByUnit(static_cast<int>(id - 33263) + 6, false); };
    case 33295:
    case 33296:
        return [this, id] { m_cursor.MoveByUnit(static_cast<int>(id - 33295) + 10, false); };
    case ID_EDIT_GO_BRACKET:
        return [this] { m_cursor.MoveByUnit(12, false); };
    case ID_EDIT_SELECT_TO_BRACKET:
        return [this] { m_cursor.MoveByUnit(12, true); };
    case ID_EDIT_NEW_LINE:
        return [this] { m_cursor.NewLine(); };
    case ID_EDIT_DELETE_BACK:
        // In a read-only document this does nothing, yet the command still counts as handled.
        return [this] {
            if (m_pDocument && !m_pDocument->IsReadOnly())
                m_cursor.DeleteBackward(false);
        };
    case ID_EDIT_SELECT_WORD:
        return [this] { m_cursor.SelectWord(m_cursor.GetCaret()); };
    case 34231:
    case 34232:
        return [this, id] {
            QV_TEXT_POS target = MakeTextPos(0, 0);
            if (id == 34232 && m_pDocument) {
                target.line = std::max(m_pDocument->GetLineCount() - 1, 0);
                target.column = m_pDocument->GetLineLength(target.line);
            }
            m_cursor.MoveCaret(target, true, true, false);
        };
    case 34233:
    case 34234:
        return [this, id] {
            // Moves by rows pass false as MoveCaret's third argument, here and in the page moves
            // below, where the other extending moves pass true.
            m_cursor.MoveCaret(m_cursor.MoveByRows(WithGoal(m_cursor.GetCaret()), id == 34233 ? -1 : 1), true, false, false);
        };
    case 34235:
    case 34236:
    case 34237:
    case 34238:
        return [this, id] {
            // 34235 and 34236 step one character back and forward, 34237 and 34238 one word back
            // and forward.
            const bool byWord = id >= 34237;
            const int step = (id == 34235 || id == 34237) ? -1 : 1;
            m_cursor.MoveCaret(m_cursor.MoveHorizontally(WithGoal(m_cursor.GetCaret()), step, byWord, byWord), true, true, false);
        };
    case 34239:
    case 34240:
        return [this, id] {
            m_cursor.MoveCaret(m_cursor.MoveByRows(WithGoal(m_cursor.GetCaret()), id == 34239 ? -m_pageRows : m_pageRows), true,
                             false, false);
        };
    case 34241:
        return [this] { m_cursor.MoveCaret(m_cursor.GetHomePosition(WithGoal(m_cursor.GetCaret())), true, true, false); };
    case 34242:
        return [this] {
            const QV_TEXT_POS at = m_cursor.GetCaret();
            QV_TEXT_POS target = WithGoal(at);
            // Without wrapping, or with separated values, the end is that of the whole line. In
            // wrapped text it is the character at the wrap column of the caret's own sub-row, so
            // the caret stays on its row.
            if (!m_pArea || !m_pArea->IsWrapping() || m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL) {
                target.column = m_pDocument->GetLineLength(at.line);
            } else {
                target.column = m_pArea->GetCharIndex(at.line, at.subRow, m_pArea->GetWrapColumn(), false);
            }
            m_cursor.MoveCaret(target, true, true, false);
        };
    case ID_EDIT_COPY:
        return [this] { m_cursor.Copy(); };
    case ID_EDIT_CUT:
        return [this] { m_cursor.Cut(); };
    case ID_EDIT_PASTE:
        return [this] { m_cursor.Paste(); };
    case ID_EDIT_SELECT_ALL:
        return [this] { m_cursor.SelectAll(); };
    case ID_EDIT_PASTE_REPEAT:
        return [this] { PasteRepeated(); };
    case ID_COLUMNS_SET_ALL:
        return [this] { SetAllColumnsWidth(); };
    case ID_COLUMNS_SET:
        return [this] { SetSelectedColumnsWidth(); };
    default:
        break;
    }
    if ((id >= ID_REOPEN_FIRST && id <= ID_REOPEN_LAST) || (id >= ID_REOPEN_MORE_FIRST && id <= ID_REOPEN_MORE_LAST))
        return [this, id] { ReloadWithCode(id); };
    return nullptr;
}

LRESULT CQVEditorView::OnEditCommand(UINT message, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The low word of wParam is the command id. With no document or no action, handled is cleared
    // so that the command can go on to another handler.
    const std::function<void()> action = m_pDocument ? EditCommandAction(LOWORD(wParam)) : nullptr;
    if (!action) {
        handled = FALSE;
        return 0;
    }
    // A probe learns that the command is handled here; it runs nothing.
    if (platform::IsCommandProbe(message))
        return 1;
    action();
    return 0;
}

void CQVEditorView::PasteRepeated()
{
    std::wstring answer;
    if (!AskText(IDS_VIEW_PASTE_REPEAT, LoadResourceString(IDS_VIEW_REPEAT_COUNT_ASK), answer))
        return;
    const std::wstring digits = LeadingDigits(answer);
    // The whole answer must be a number: "3x" pastes nothing, unlike a column width, where the
    // leading digits are enough.
    if (digits.empty() || digits != answer)
        return;
    const int count = ParseCount(digits);
    IQVViewHost* host = GetHost();
    const bool suppressed = host && host->IsStatusSuppressed();
    // The hint about Escape has to be set before the status is suppressed. If it was suppressed
    // already, the hint is left out and that state is restored after the loop.
    if (host && !suppressed)
        host->SetStatusPaneText(QV_PANE_MESSAGE, LoadResourceString(IDS_VIEW_ESCAPE_STOPS));
    if (host)
        host->SetStatusSuppressed(true);
    for (int i = 0; i < count; ++i) {
        // The loop handles no keyboard messages while it runs, so Escape is read from the key's
        // present state, which is negative while the key is down. It is tested before each paste,
        // since the count may be as high as 2147483647.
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
    // An answer with a digit further on but none in front parses as 0 and becomes width 1: "12px"
    // gives 12, while "0", "-5" and "x12" give 1. On Cancel, *width is left untouched.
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
    // The range includes both ends, hence the count less one. The widths must be set before
    // Relayout, and the layout renewed before the repaint.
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
    // A stream selection that does not cover everything is kept by its characters. A box, or a
    // selection of the whole document, is replaced by the columns whose width was set.
    const bool stream = m_cursor.GetSelMode() == QV_SELMODE_STREAM && !m_cursor.IsAllSelected();
    if (stream) {
        // The widths moved the ends' display columns: the same characters are selected again.
        const QV_TEXT_POS a = m_cursor.GetAnchor();
        const QV_TEXT_POS c = m_cursor.GetCaret();
        // The new positions are made from column and line alone, so no display x from before the
        // change is carried over.
        m_cursor.SetSelection(MakeTextPos(a.column, a.line), MakeTextPos(c.column, c.line));
    } else {
        SelectColumns(first, last);
    }
    Relayout();
    InvalidateAll();
}

// The choices do not follow the order of the ids (33155 gives 6, 33157 gives 4), so they cannot be
// had by subtraction. An id not listed gives 0.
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
    const std::wstring& path = m_pDocument->GetPathName();
    // A document without a path has no file to read again.
    if (path.empty())
        return;
    // The question names the file, and its default answer keeps the changes.
    if (!m_pDocument->GetUndoList().IsCurrentSaved() &&
        AskUser(L"\"" + path + L"\"\n" + LoadResourceString(IDS_VIEW_RELOAD_DISCARD), IDS_CONFIRM_CAPTION,
                MB_ICONQUESTION | MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
        return;
    m_pDocument->Reload(GetReloadChoice(id));
    m_pDocument->SetReloadAnswer(0);
}
