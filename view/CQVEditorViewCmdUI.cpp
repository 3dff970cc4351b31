// The view's command states (enabled, checked) and the playback of key-macro records.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <utility>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "platform/CommandProbe.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVSettings.h"
#include "view/CQVMacroManager.h"

namespace {

// [Edit] Flag: copy and cut without a selection take the caret's line.
constexpr int kCopyLineWithoutSelection = 0x04;
constexpr int kCutLineWithoutSelection = 0x10;

int EditFlag() { return CQVSettings::GetInstance()->GetOptions().editFlag; }

// A macro file's message box chooses its buttons, icon and default button among those a box
// has, and nothing else: no box over every window, on another desktop, for a service, with a
// help button or without the focus. Anything it does not name rightly is left out.
UINT MacroMessageStyle(UINT fromFile)
{
    const UINT buttons = fromFile & MB_TYPEMASK;
    const UINT icon = fromFile & MB_ICONMASK;
    const UINT defaultButton = fromFile & MB_DEFMASK;
    UINT style = buttons <= MB_CANCELTRYCONTINUE ? buttons : MB_OK;
    if (icon == MB_ICONERROR || icon == MB_ICONQUESTION || icon == MB_ICONWARNING || icon == MB_ICONINFORMATION)
        style |= icon;
    if (defaultButton <= MB_DEFBUTTON4)
        style |= defaultButton;
    return style;
}

}  // namespace

// ---- Predicates -------------------------------------------------------------------------------

bool CQVEditorView::HasSelection()
{
    if (m_cursor.GetSelMode() == QV_SELMODE_BOX)
        return true;
    return !m_cursor.GetAnchor().IsEqual(m_cursor.GetCaret(), m_cursor.GetSelMode());
}

bool CQVEditorView::IsStreamSelection() { return m_cursor.GetSelMode() == QV_SELMODE_STREAM; }

bool CQVEditorView::CanCopy() { return (EditFlag() & kCopyLineWithoutSelection) || HasSelection(); }

bool CQVEditorView::CanCut() { return (EditFlag() & kCutLineWithoutSelection) || HasSelection(); }

void CQVEditorView::OnUpdateFormat(UINT id, CCmdUI* ui)
{
    CQVFormatManager* manager = CQVFormatManager::GetInstance();
    const int index = static_cast<int>(id) - QV_ID_FORMAT_FIRST;
    const CQVFormat* format = index < 2 ? manager->GetBuiltinFormat(index) : manager->GetRegistered(index - 2);
    // An id past the file types there are (given by a shortcut) has none to switch to.
    ui->Enable(format != nullptr);
    ui->SetCheck(format && format == GetFormat() ? 1 : 0);
}

void CQVEditorView::OnUpdateNeedPath(CCmdUI* ui) { ui->Enable(m_pDocument && !m_pDocument->GetPathName().empty()); }

void CQVEditorView::OnUpdateNeedUrl(CCmdUI* ui)
{
    const QV_TEXT_POS around = HasSelection() ? m_cursor.GetAnchor() : m_cursor.GetCaret();
    QV_TEXT_POS start, end;
    ui->Enable(m_pDocument && m_cursor.FindLinkRange(around, start, end));
}

void CQVEditorView::OnUpdateDisplayMode(UINT, CCmdUI* ui) { ui->Enable(FALSE); }

void CQVEditorView::OnUpdateInputSupport(CCmdUI* ui) { ui->Enable(FALSE); }

void CQVEditorView::OnUpdateAutoInputSupport(CCmdUI* ui)
{
    ui->Enable(FALSE);
    ui->SetCheck(0);
}

// ---- The map --------------------------------------------------------------------------------

BOOL CQVEditorView::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    if (!m_pDocument)
        return FALSE;
    // A handler may decline an id by clearing the handled flag.
    auto runHandler = [this](auto handler) {
        SetMsgHandled(TRUE);
        handler();
        return IsMsgHandled();
    };
    switch (id) {
    case ID_EDIT_PASTE:
        ui->Enable(IsClipboardFormatAvailable(CF_OEMTEXT));
        return TRUE;
    case ID_EDIT_CUT:
        ui->Enable(CanCut());
        return TRUE;
    case ID_EDIT_COPY:
    case ID_EDIT_COPY_QUOTED:
        ui->Enable(CanCopy());
        return TRUE;
    case ID_EDIT_CONVERT_UPPER:
    case ID_EDIT_CONVERT_LOWER:
    case ID_EDIT_CONVERT_HALF:
    case ID_EDIT_CONVERT_HIRAGANA:
    case ID_EDIT_CONVERT_KATAKANA:
    case ID_EDIT_CONVERT_TAB_TO_SPACE:
    case ID_EDIT_CONVERT_SPACE_TO_TAB:
    case ID_EDIT_CONVERT_FULL:
        ui->Enable(HasSelection());
        return TRUE;
    // These come with the find commands and the browser look-ups: until their handlers are
    // here, they stay greyed rather than do nothing.
    case ID_EDIT_HIGHLIGHT_SELECTION:
        ui->Enable(IsStreamSelection() && platform::HasCommandHandler(m_hWnd, id));
        return TRUE;
    case ID_EDIT_CLEAR_HIGHLIGHT:
        ui->Enable(!m_highlightCondition.Text.empty());
        return TRUE;
    case ID_EDIT_GO_TO_LINE:
        ui->Enable(TRUE);
        return TRUE;
    case ID_COLUMNS_RECALC:
    case ID_COLUMNS_SET_ALL:
        ui->Enable(m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL);
        return TRUE;
    case ID_COLUMNS_SET: {
        int first = 0, last = 0;
        ui->Enable(m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL && GetSelectedColumnRange(&first, &last));
        return TRUE;
    }
    case ID_EDIT_OPEN_OTHER_EXTENSION:
        ui->Enable(!m_pDocument->GetPathName().empty());
        return TRUE;
    case ID_FILE_SAVE:
        ui->Enable(!m_pDocument->GetUndoList().IsCurrentSaved());
        return TRUE;
    case QV_ID_RECONVERT: {
        // The input method's result is not taken into a read-only document; without an input
        // method, or with none attached to this window, nothing would convert the word.
        bool canConvert = false;
        if (HIMC context = ::ImmGetContext(m_hWnd)) {
            canConvert = ::ImmIsIME(::GetKeyboardLayout(0)) != FALSE;
            ::ImmReleaseContext(m_hWnd, context);
        }
        ui->Enable(canConvert && !m_pDocument->IsReadOnly());
        return TRUE;
    }
    case ID_EDIT_WRITE_PROTECT:
        ui->Enable(TRUE);
        ui->SetCheck(m_pDocument->IsReadOnly() ? 1 : 0);
        return TRUE;
    case ID_EDIT_EOL_CRLF:
    case ID_EDIT_EOL_CR:
    case ID_EDIT_EOL_LF: {
        // The document's line end, as its status-bar pane names it, is the checked one; a
        // document of mixed line ends has none.
        const int32_t kind = id == ID_EDIT_EOL_CRLF ? QV_EOL_CRLF : id == ID_EDIT_EOL_CR ? QV_EOL_CR : QV_EOL_LF;
        ui->Enable(!m_pDocument->IsReadOnly());
        ui->SetRadio(!m_pDocument->GetMixedLineEnds() && m_pDocument->GetDefaultLineEnd() == kind);
        return TRUE;
    }
    case ID_EDIT_UNDO:
        ui->Enable(m_pDocument->CanUndo());
        return TRUE;
    case ID_EDIT_REDO:
        ui->Enable(m_pDocument->CanRedo());
        return TRUE;
    case 33076:
    case 33077:
    case 33079:
    case 33080:
        ui->Enable(HasSelection() && platform::HasCommandHandler(m_hWnd, id));
        return TRUE;
    case ID_DISPLAY_NORMAL:
    case ID_DISPLAY_CSV:
    case ID_DISPLAY_TSV:
        return runHandler([&] { OnUpdateDisplayMode(id, ui); });
    case ID_EDIT_COMPLETION:
        return runHandler([&] { OnUpdateInputSupport(ui); });
    case ID_EDIT_COMPLETION_AUTO:
        return runHandler([&] { OnUpdateAutoInputSupport(ui); });
    default:
        break;
    }
    if (id >= QV_ID_FORMAT_FIRST && id <= QV_ID_FORMAT_LAST && runHandler([&] { OnUpdateFormat(id, ui); }))
        return TRUE;
    if (((id >= ID_REOPEN_FIRST && id <= ID_REOPEN_LAST) || (id >= ID_REOPEN_MORE_FIRST && id <= ID_REOPEN_MORE_LAST)) &&
        runHandler([&] { OnUpdateNeedPath(ui); }))
        return TRUE;
    if (id >= QV_ID_WRAP_NONE && id <= QV_ID_WRAP_WINDOW) {
        const int mode = m_pArea && m_pArea->IsWrapOn() ? m_pArea->GetWrapMode() : 0;
        ui->Enable(TRUE);
        ui->SetCheck(mode == static_cast<int>(id - QV_ID_WRAP_NONE) ? 1 : 0);
        return TRUE;
    }
    if (id >= QV_ID_COPY_URL && id <= QV_ID_OPEN_URL && runHandler([&] { OnUpdateNeedUrl(ui); }))
        return TRUE;
    return FALSE;
}

// ---- Key macros -----------------------------------------------------------------------------

void CQVEditorView::TypeCharRecord(wchar_t ch, bool ctrl, bool shift, bool alt)
{
    m_cursor.TypeChar(ch, ctrl, shift, alt);
}

void CQVEditorView::DeliverKey(const QV_KEY_MACRO_RECORD& record)
{
    // Into the view itself, never into the system's input: another window that has the
    // foreground by the time the macro plays must not receive the keys. The recorded modifiers
    // are the thread's key state while the view takes the key and while it is translated into
    // its character (posted to the view as typing would): a key posted bare would be read with
    // whatever keys are held later, and a recorded Ctrl+Q would type "q".
    const UINT key = static_cast<UINT>(record.number) & 0xFF;
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    const bool alt = (record.modifiers & QV_MACRO_ALT) != 0;
    const LPARAM context = alt ? (static_cast<LPARAM>(1) << 29) : 0;
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | context;
    const LPARAM up = down | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    BYTE held[256] = {};
    const bool haveState = GetKeyboardState(held) != FALSE;
    BYTE state[256];
    std::copy(std::begin(held), std::end(held), std::begin(state));
    const std::pair<int, int32_t> modifiers[] = {
        {VK_CONTROL, QV_MACRO_CTRL}, {VK_SHIFT, QV_MACRO_SHIFT}, {VK_MENU, QV_MACRO_ALT}};
    for (const auto& [virtualKey, flag] : modifiers)
        state[virtualKey] = (record.modifiers & flag) ? 0x80 : 0;
    if (haveState)
        SetKeyboardState(state);
    const UINT message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const MSG pressed{m_hWnd, message, key, down, 0, {0, 0}};
    ::SendMessageW(m_hWnd, pressed.message, pressed.wParam, pressed.lParam);
    ::TranslateMessage(&pressed);
    ::SendMessageW(m_hWnd, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
    if (haveState)
        SetKeyboardState(held);
}

bool CQVEditorView::PlayMacroRecord(const QV_KEY_MACRO_RECORD& record)
{
    const bool ctrl = (record.modifiers & QV_MACRO_CTRL) != 0;
    const bool shift = (record.modifiers & QV_MACRO_SHIFT) != 0;
    const bool alt = (record.modifiers & QV_MACRO_ALT) != 0;
    switch (record.type) {
    case QV_MACRO_KEY:
        if (!HandleKey(static_cast<UINT>(record.number), ctrl, shift, alt, 0))
            DeliverKey(record);
        return true;
    case QV_MACRO_CHAR:
        TypeCharRecord(static_cast<wchar_t>(record.number), ctrl, shift, alt);
        return true;
    case QV_MACRO_TEXT:
        m_cursor.InsertText(record.text.c_str(), static_cast<int32_t>(record.text.size()), false, false);
        return true;
    case QV_MACRO_TIME: {
        wchar_t buffer[128] = {};
        const time_t now = time(nullptr);
        struct tm local {};
        if (!IsSafeMacroTimeFormat(record.text) || localtime_s(&local, &now) != 0 ||
            wcsftime(buffer, 128, record.text.c_str(), &local) == 0)
            buffer[0] = L'\0';
        m_cursor.InsertText(buffer, static_cast<int32_t>(wcslen(buffer)), false, false);
        return true;
    }
    case QV_MACRO_ASK: {
        std::wstring answer;
        if (AskText(IDR_MAINFRAME, record.text, answer) && !answer.empty())
            m_cursor.InsertText(answer.c_str(), static_cast<int32_t>(answer.size()), false, false);
        return true;
    }
    case QV_MACRO_MESSAGE: {
        const UINT style = MacroMessageStyle(static_cast<UINT>(record.number));
        const int answer = AskUser(record.text, IDR_MAINFRAME, style);
        const UINT buttons = style & MB_TYPEMASK;
        if ((buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL) && answer == IDCANCEL)
            return false;
        if (buttons == MB_YESNO && answer == IDNO)
            return false;
        return true;
    }
    case QV_MACRO_VARIABLE: {
        CQVMacroUserData& texts = CQVMacroManager::GetInstance().GetUserData();
        std::wstring value;
        if (!texts.Get(record.text, value)) {
            if (!AskText(IDR_MAINFRAME, record.text2, value) || value.empty())
                return true;
            texts.Set(record.text, value);
        }
        m_cursor.InsertText(value.c_str(), static_cast<int32_t>(value.size()), false, false);
        return true;
    }
    case QV_MACRO_CLEAR:
        if (record.text.empty())
            CQVMacroManager::GetInstance().GetUserData().RemoveAll();
        else
            CQVMacroManager::GetInstance().GetUserData().Remove(record.text);
        return true;
    case QV_MACRO_FIND:
    case QV_MACRO_REPLACE:
    case QV_MACRO_REPLACE_ALL: {
        CQVFindCondition condition;
        condition.Text = record.text;
        condition.MatchCase = (record.number & QV_MACRO_FIND_CASE) ? 1 : 0;
        condition.WordLap = (record.number & QV_MACRO_FIND_WORD) ? 1 : 0;
        condition.Regexp = (record.number & QV_MACRO_FIND_REGEXP) ? 1 : 0;
        condition.Loop = (record.number & QV_MACRO_FIND_LOOP) ? 1 : 0;
        condition.Reverse = (record.number & QV_MACRO_FIND_REVERSE) ? 1 : 0;
        condition.Hilight = 0;
        if (record.type == QV_MACRO_FIND) {
            m_cursor.Find(condition, false);
            return true;
        }
        QV_REPLACE_REQUEST request;
        request.text = record.text2;
        request.replaceAll = record.type == QV_MACRO_REPLACE_ALL ? 1 : 0;
        if (request.replaceAll)
            m_cursor.ReplaceAll(condition, request);
        else
            m_cursor.ReplaceNext(condition, request);
        return true;
    }
    default:
        return true;
    }
}
