// CQVEditorGrepView: the result-line grammar, the feed, opening results, the colours and
// separators, the context menu and the relayout.
#include "view/CQVEditorGrepView.h"
#include <shlwapi.h>
#include <algorithm>
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "search/CQVGrepFeed.h"
#include "search/FindText.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVMenuTree.h"
#include "settings/CQVSettings.h"
#include "layout/CQVRender.h"

namespace {

// The decimal number of the whole run, as StrToIntExW reads it; false for anything else.
bool ParseLineNumber(const wchar_t* text, size_t length, int32_t& number)
{
    if (length == 0)
        return false;
    // The copy ends the digits with a null, which StrToIntExW needs; in the result line a bracket
    // follows them.
    const std::wstring digits(text, length);
    int value = 0;
    if (!::StrToIntExW(digits.c_str(), STIF_DEFAULT, &value))
        return false;
    number = value;
    return true;
}

// The most units one insert takes: a batch of results may hold more than a length of the
// document's commands can say.
constexpr size_t kInsertUnits = 1024 * 1024;

// Where the piece of text from 'from' ends: at most kInsertUnits on, never between the units of a
// CR LF or of a surrogate pair, so that each piece is text of its own.
size_t PieceEnd(const std::wstring& text, size_t from)
{
    // If the cut would fall between CR and LF, the piece ends one unit earlier and the next begins
    // with the CR. A shortened piece still holds kInsertUnits - 1 units, so a caller's loop moves
    // on.
    size_t end = std::min(text.size(), from + kInsertUnits);
    if (end < text.size() && ((text[end - 1] == L'\r' && text[end] == L'\n') || IS_HIGH_SURROGATE(text[end - 1])))
        --end;
    return end;
}

}  // namespace

// Tries three forms in turn: path(line):text, path(line) and a bare path. The outputs may be null
// and are written only on success, so a caller's old values survive a failure.
bool ParseGrepLine(const wchar_t* text, size_t length, std::wstring* path, int32_t* line, std::wstring* rest,
                   bool checkBarePath)
{
    if (!text)
        return false;
    const std::wstring_view all(text, length);
    const size_t close = all.find(L"):");
    if (close != std::wstring_view::npos) {
        // The "(" nearest before the first "):" (a path may hold parentheses of its own).
        const size_t open = close == 0 ? std::wstring_view::npos : all.rfind(L'(', close - 1);
        int32_t number = 0;
        if (open == std::wstring_view::npos || !ParseLineNumber(text + open + 1, close - open - 1, number))
            return false;
        if (path)
            path->assign(text, open);
        if (line)
            *line = number;
        if (rest)
            rest->assign(text + close + 2, length - close - 2);
        return true;
    }
    // Without a text part the last opening bracket counts, again so that brackets earlier in the
    // path stay part of it.
    const size_t open = all.rfind(L'(');
    const size_t after = open == std::wstring_view::npos ? open : all.find(L')', open);
    if (after != std::wstring_view::npos) {
        int32_t number = 0;
        if (!ParseLineNumber(text + open + 1, after - open - 1, number))
            return false;
        if (path)
            path->assign(text, open);
        if (line)
            *line = number;
        if (rest)
            rest->clear();
        return true;
    }
    const std::wstring whole(text, length);
    if (checkBarePath && (whole.empty() || !::PathFileExistsW(whole.c_str())))
        return false;
    if (path)
        *path = whole;
    if (line)
        *line = 0;
    if (rest)
        rest->clear();
    return true;
}

CQVEditorGrepView::CQVEditorGrepView() = default;

CQVEditorGrepView::~CQVEditorGrepView()
{
    // OnDestroyGrep detaches as well but keeps the pointer, so Detach can run twice for one view
    // and has to allow that.
    if (m_feed)
        m_feed->Detach();
}

void CQVEditorGrepView::SetSearch(std::shared_ptr<CQVGrepFeed> feed, const CQVFindCondition& condition,
                                  const std::wstring& folder)
{
    m_feed = std::move(feed);
    // Kept so that MatchColumn can repeat the search within a single result line.
    m_condition = condition;
    m_folder = folder;
}

LRESULT CQVEditorGrepView::OnCreateGrep(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // A document set before the window is created is used as it is and not owned; otherwise the
    // view makes its own, ahead of the base class's OnCreate.
    const bool made = !m_pDocument;
    if (made) {
        m_ownDocument = std::make_unique<CQVDocument>();
        SetDocument(m_ownDocument.get());
    }
    const LRESULT result = OnCreate(message, wParam, lParam, handled);
    if (made)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    handled = TRUE;
    return result;
}

// Takes things down in order of dependence: the feed, the base view, the area, then the document.
// The area leaves the document before it is freed, and both pointers are cleared before their
// objects go. handled is TRUE because OnDestroy has been called here directly.
LRESULT CQVEditorGrepView::OnDestroyGrep(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (m_feed)
        m_feed->Detach();
    OnDestroy(message, wParam, lParam, handled);
    if (m_pDocument && m_ownArea)
        m_pDocument->RemoveArea(m_ownArea.get());
    AttachArea(nullptr);
    m_ownArea.reset();
    SetDocument(nullptr);
    m_ownDocument.reset();
    handled = TRUE;
    return 0;
}

void CQVEditorGrepView::BindDocument()
{
    if (m_pDocument) {
        // The built-in formats come from the manager: it may not have been asked for yet.
        CQVFormatManager::GetInstance();
        m_pDocument->SetBuiltinFormatIndex(1);
        m_pDocument->ChooseFormat(std::wstring());
        m_pDocument->SetReadOnly(true);
        // The area is made once, so binding again keeps it. The base class binds last, when
        // format, protection and area are in place.
        if (!m_ownArea) {
            m_ownArea = std::make_unique<CQVDocumentArea>(m_pDocument, m_hWnd);
            m_pDocument->AddArea(m_ownArea.get());
            AttachArea(m_ownArea.get());
        }
    }
    CQVEditorView::BindDocument();
}

// Hands the document to the caller, who must then delete it if this view owned it. m_pDocument
// still points to it and OnDestroyGrep uses it again, so the document has to outlive this view's
// window.
CQVDocument* CQVEditorGrepView::DetachDocument()
{
    // A finished search's last text may still wait for this view's timer or the end's post: the
    // document leaves whole.
    if (m_feed && m_feed->IsFinished())
        AppendFeedText();
    CQVDocument* document = m_pDocument;
    if (document && m_ownArea)
        document->RemoveArea(m_ownArea.get());
    m_ownDocument.release();
    return document;
}

// Returns a copy that does not depend on the document's storage; a line out of range or without
// text gives an empty string.
std::wstring CQVEditorGrepView::LineText(int32_t line)
{
    if (!m_pDocument || line < 0 || line >= m_pDocument->GetLineCount())
        return std::wstring();
    const wchar_t* text = m_pDocument->GetLineText(line);
    return text ? std::wstring(text, static_cast<size_t>(m_pDocument->GetLineLength(line))) : std::wstring();
}

void CQVEditorGrepView::AppendFeedText()
{
    if (m_feed && m_pDocument)
        AppendText(m_feed->TakeText());
}

// The feed's message arrives with timerRuns false: it starts the timer and takes the first batch.
// Each tick then takes another, until a batch says there is no more and the timer is stopped.
void CQVEditorGrepView::TakeFeedBatch(bool timerRuns)
{
    if (!m_feed || !m_pDocument) {
        ::KillTimer(m_hWnd, QV_TIMER_FEED);
        return;
    }
    // Without a timer nothing would come back for the remaining batches, so all waiting text is
    // taken at once.
    if (!timerRuns && !::SetTimer(m_hWnd, QV_TIMER_FEED, CQVGrepFeed::kTakeMs, nullptr)) {
        AppendFeedText();
        return;
    }
    CQVGrepFeed::Batch batch = m_feed->TakeBatch();
    if (!batch.more)
        ::KillTimer(m_hWnd, QV_TIMER_FEED);
    AppendText(batch.text);
}

void CQVEditorGrepView::AppendText(const std::wstring& text)
{
    if (text.empty() || !m_pDocument)
        return;
    CQVDocument& document = *m_pDocument;
    const int32_t last = document.GetLineCount() - 1;
    const QV_TEXT_POS caret = GetCursor().GetCaret();
    // A caret on the last line follows the output; anywhere else it stays. This is decided before
    // inserting, as the last line moves: with 50 lines, a caret on 49 follows and one on 10 does
    // not.
    const bool follow = caret.line >= last;
    for (size_t from = 0; from < text.size();) {
        const size_t to = PieceEnd(text, from);
        // The end is looked up again for each piece, because the piece before it may have added
        // lines.
        const int32_t at = document.GetLineCount() - 1;
        CQVCmdInsert insert(MakeTextPos(document.GetLineLength(at), at), text.c_str() + from,
                            static_cast<int32_t>(to - from));
        // The result is the search's output, not the user's edit: nothing to undo.
        document.ExecuteCommand(&insert, false);
        from = to;
    }
    const int32_t end = document.GetLineCount() - 1;
    if (follow)
        GetCursor().SetPosition(MakeTextPos(document.GetLineLength(end), end), false);
    else
        GetCursor().SetPosition(caret, false);
}

int32_t CQVEditorGrepView::MatchColumn(const std::wstring& text) const
{
    size_t matchLength = 0;
    const size_t at = FindTextForward(text.c_str(), text.size(), 0, m_condition.Text.c_str(), m_condition.Text.size(),
                                      m_condition.MatchCase, m_condition.WordLap, m_condition.Regexp, &matchLength);
    // With no match the file opens at the start of the line.
    return at == QV_NOT_FOUND ? 0 : static_cast<int32_t>(at);
}

bool CQVEditorGrepView::OpenResultLine(int32_t line)
{
    const std::wstring text = LineText(line);
    QV_OPEN_FILE_REQUEST request;
    std::wstring rest;
    if (line < 1 || !ParseGrepLine(text.c_str(), text.size(), &request.path, &request.line, &rest))
        return false;
    // The caret goes to the first match in the line, where the result line shows one.
    request.column = rest.empty() ? 0 : MatchColumn(rest);
    request.text = text;
    if (m_pOwner)
        m_pOwner->OpenGrepResult(request);
    // GetFormatColor colours this line from now on, hence the repaint. True means that the line
    // could be read as a result, not that its file was opened.
    m_hasCurrent = true;
    m_currentLine = line;
    InvalidateAll();
    return true;
}

void CQVEditorGrepView::OpenCaretResult()
{
    OpenResultLine(GetCursor().GetCaret().line);
}

void CQVEditorGrepView::OpenNextResult()
{
    if (!m_pDocument)
        return;
    const int32_t last = m_pDocument->GetLineCount() - 3;
    const int32_t start = m_hasCurrent ? m_currentLine + 1 : 1;
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t from = pass == 0 ? start : 1;
        const int32_t to = pass == 0 ? last : std::min(start - 1, last);
        for (int32_t line = from; line <= to; ++line) {
            if (OpenResultLine(line)) {
                // The caret moves only after a line has opened, so lines that are passed over
                // leave it alone.
                GetCursor().MoveCaret(MakeTextPos(0, line), false, true, false);
                return;
            }
        }
    }
}

void CQVEditorGrepView::OpenPrevResult()
{
    if (!m_pDocument)
        return;
    // The mirror of OpenNextResult: with 10 lines and 3 current, it tries 2 and 1, then 7 down to
    // 3. With no current result it starts at 7.
    const int32_t last = m_pDocument->GetLineCount() - 3;
    const int32_t start = m_hasCurrent ? m_currentLine - 1 : m_pDocument->GetLineCount() - 1;
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t from = pass == 0 ? std::min(start, last) : last;
        const int32_t to = pass == 0 ? 1 : std::max(start + 1, 1);
        for (int32_t line = from; line >= to; --line) {
            if (OpenResultLine(line)) {
                GetCursor().MoveCaret(MakeTextPos(0, line), false, true, false);
                return;
            }
        }
    }
}

void CQVEditorGrepView::ShowContextMenu(POINT screen, HWND host)
{
    CQVMenuTree tree;
    CQVSettings::GetInstance()->CopyMenuTree(tree, 3);
    HMENU menu = tree.CreateMenu();
    if (menu && m_pOwner) {
        // TPM_RETURNCMD gives the chosen command back instead of posting it, and 0 when the menu
        // is dismissed.
        const UINT command = m_pOwner->TrackGrepMenu(menu, TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON, screen.x, screen.y);
        if (command)
            m_pOwner->RunGrepViewCommand(this, command);
    }
    if (host)
        ::SetWindowPos(host, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::ReleaseCapture();
    // Tracking a menu does not free it, so it is destroyed here once the command has run.
    if (menu)
        ::DestroyMenu(menu);
}

void CQVEditorGrepView::RelayoutGrep()
{
    CQVDocumentArea* area = m_ownArea.get();
    CQVFormat* format = GetFormat();
    if (area && format) {
        int column = area->GetWrapColumn();
        if (area->GetWrapMode() == 2) {
            const int cell = std::max(GetCellWidth(), 1);
            const int margin = static_cast<int>((CQVSettings::GetInstance()->GetOptions().margin >> 16) & 0xFFFF);
            // With a client width of 800, text starting at 40, a margin of 10 and cells of 10, the
            // column is 750 / 10 - 1 = 74. A very narrow window still gets 10, and cell is at
            // least 1 to keep the division valid.
            column = std::max((GetClientWidth() - GetTextLeft() - margin) / cell - 1, 10);
        } else if (area->GetWrapMode() == 1) {
            column = format->GetDocumentSettings()->LineLimit;
        }
        // Every window position change comes through here, so the costly new wrapping is done only
        // when the column really differs.
        if (column != area->GetWrapColumn()) {
            area->SetWrapColumn(column);
            if (m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL && area->IsWrapOn())
                area->RecalcAll(true);
        }
    }
    if (m_pDocument && !m_pDocument->IsLoadRunning())
        Relayout();
}

COLORREF CQVEditorGrepView::GetFormatColor(int item, int line)
{
    // The current result's colour replaces that of each other item on its line; highlights keep
    // theirs so that they stay visible.
    if (m_hasCurrent && line == m_currentLine && item != QV_ITEM_HIGHLIGHT)
        return CQVEditorView::GetFormatColor(QV_ITEM_CURRENT_RESULT, line);
    return CQVEditorView::GetFormatColor(item, line);
}

int CQVEditorGrepView::GetLinePrefixLength(int line)
{
    if (line <= 0 || !m_pDocument || line >= m_pDocument->GetLineCount())
        return 0;
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int32_t length = m_pDocument->GetLineLength(line);
    if (!text)
        return 0;
    const std::wstring_view view(text, static_cast<size_t>(length));
    // Uses the same first "):" as ParseGrepLine, so prefix and text split at one place. For
    // a.txt(12):int x it is at 8 and the prefix is 10 long.
    const size_t at = view.find(L"):");
    return at == std::wstring_view::npos ? 0 : static_cast<int>(at + 2);
}

void CQVEditorGrepView::PaintColumnGuides()
{
    CQVFormat* format = GetPaintFormat();
    CQVRender* render = GetRender();
    if (!format || !render || !m_pDocument || !format->IsColorFlagSet(QV_ITEM_ROW_GUIDE, 1))
        return;
    render->SelectPen(12);
    render->SelectPenColor(format->GetBackColor(QV_ITEM_ROW_GUIDE));
    const RECT clip = render->GetClip();
    const POINT origin = render->GetOrigin();
    const int pitch = GetLineHeight();
    CQVDocumentArea* area = m_ownArea.get();
    int y = GetTopMargin() + GetRulerHeight() - pitch * GetTopSubRow() - 1;
    int32_t line = GetTopLine();
    if (line == 0) {
        y += pitch * (area ? area->GetLineRows(0) : 1);
        line = 1;
    }
    const int32_t count = m_pDocument->GetLineCount();
    std::wstring previous, path;
    for (; y < clip.bottom && line < count - 1; ++line) {
        const wchar_t* text = m_pDocument->GetLineText(line);
        path.clear();
        // The paint pass asks no file system: a bare line is its own path here.
        if (!text || !ParseGrepLine(text, static_cast<size_t>(m_pDocument->GetLineLength(line)), &path, nullptr, nullptr, false))
            path.clear();
        // A separator marks where the path changes, so results from one file form a group. The
        // first line shown gets one too, since the line above it is not compared.
        if (line == GetTopLine() || path != previous)
            render->DrawLine(GetTextLeft() - 1 - origin.x, y, clip.right - origin.x, y);
        previous = path;
        y += pitch * (area ? area->GetLineRows(line) : 1);
    }
}

LRESULT CQVEditorGrepView::OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    RelayoutGrep();
    handled = FALSE;
    return 0;
}

// On gaining the focus, the window two levels up has its frame recalculated. The click itself goes
// on to the editor view.
LRESULT CQVEditorGrepView::OnLButtonDownGrep(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (::GetFocus() != m_hWnd) {
        ::SetFocus(m_hWnd);
        if (HWND host = ::GetParent(::GetParent(m_hWnd)))
            ::SetWindowPos(host, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    handled = FALSE;
    return 0;
}

LRESULT CQVEditorGrepView::OnDoubleClick(UINT, WPARAM, LPARAM, BOOL&)
{
    // The first click of the pair has already placed the caret, so its line is the one clicked.
    OpenCaretResult();
    return 0;
}

LRESULT CQVEditorGrepView::OnForwardMessage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (!msg || msg->message != WM_KEYDOWN || (msg->wParam != VK_PRIOR && msg->wParam != VK_NEXT))
        return 0;
    // A negative key state means the key is down: only Ctrl with Page Up or Page Down goes on,
    // without Shift or Alt. That key returns 1, even if there is no owner to act on it.
    if (::GetKeyState(VK_CONTROL) >= 0 || ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_MENU) < 0)
        return 0;
    if (m_pOwner)
        m_pOwner->ActivateNextGrepView(msg->wParam == VK_NEXT);
    return 1;
}

LRESULT CQVEditorGrepView::OnKeyDownGrep(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    // Enter opens the result at the caret, F4 and Shift+F4 the next and previous result.
    handled = FALSE;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
    // Keys taken here set handled, which keeps them from the editor view. Enter with Ctrl is left
    // to it, while Shift makes no difference to Enter.
    if (key == VK_RETURN && !ctrl) {
        OpenCaretResult();
        handled = TRUE;
    } else if (key == VK_F4 && !ctrl) {
        shift ? OpenPrevResult() : OpenNextResult();
        handled = TRUE;
    }
    return 0;
}

LRESULT CQVEditorGrepView::OnPaneMenu(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The casts to short keep the sign of screen positions left of or above the main monitor:
    // 0xFFF6 is -10, not 65526.
    ShowContextMenu(POINT{static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam))},
                    reinterpret_cast<HWND>(lParam));
    return 0;
}

LRESULT CQVEditorGrepView::OnSplitUpdate(UINT, WPARAM, LPARAM, BOOL&)
{
    RelayoutGrep();
    return 0;
}

LRESULT CQVEditorGrepView::OnGrepOutput(UINT, WPARAM, LPARAM, BOOL&)
{
    TakeFeedBatch(false);
    return 0;
}

LRESULT CQVEditorGrepView::OnTimerGrep(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    // Timers with other IDs belong to the editor view and are passed on.
    if (id != QV_TIMER_FEED) {
        handled = FALSE;
        return 0;
    }
    TakeFeedBatch(true);
    return 0;
}

LRESULT CQVEditorGrepView::OnNextPrev(WORD, WORD id, HWND, BOOL&)
{
    id == ID_NEXT_RESULT ? OpenNextResult() : OpenPrevResult();
    return 0;
}
