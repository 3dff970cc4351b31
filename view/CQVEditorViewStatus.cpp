// The status-bar panes the active view writes: caret position, the code of the character at the
// caret, macro recording, insert mode, the document's character code and line end, and the size
// of the selection in the message pane.
#include "view/CQVEditorView.h"

#include <algorithm>

#include "base/CQVExceptionDlg.h"
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"

// Works out the texts of the status-bar panes and passes them to the view's host. UpdateStatusBar
// refreshes the caret, mode and document panes through their Show methods; these send the text
// through SetPaneText, which drops it unless this view is the host's active one. The message pane
// is filled apart from that: ShowSelection picks a text by selection mode, and a host that
// suppresses status messages keeps it unchanged. The host is the one set on the view, or else the
// one the registered finder returns for its window.
bool HasByteOrderMark(int32_t charCode)
{
    return charCode == QV_CP_UTF8_BOM || charCode == QV_CP_UTF16LE_BOM || charCode == QV_CP_UTF16BE_BOM ||
           charCode == QV_CP_UTF32LE_BOM || charCode == QV_CP_UTF32BE_BOM;
}

namespace {

// One finder serves the whole process. While it is null, a view without a host of its own finds
// none and its panes stay as they are.
QV_VIEW_HOST_FINDER g_hostFinder = nullptr;

// Units a line end takes in the text by its kind.
int LineEndLength(int32_t kind)
{
    // A kind not listed here, such as a line without an end, adds nothing to the count.
    switch (kind) {
    case QV_EOL_CRLF:
    case QV_EOL_LFCR:
        return 2;
    case QV_EOL_LF:
    case QV_EOL_CR:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void SetViewHostFinder(QV_VIEW_HOST_FINDER finder) { g_hostFinder = finder; }

IQVViewHost* FindViewHost(HWND view) { return g_hostFinder && view ? g_hostFinder(view) : nullptr; }

// A host set on the view itself goes before the finder.
IQVViewHost* CQVEditorView::GetHost() const { return m_pHost ? m_pHost : FindViewHost(m_hWnd); }

// Several views can share a host, so a view in the background must not write over the panes of the
// active one.
void CQVEditorView::SetPaneText(int paneId, const std::wstring& text)
{
    IQVViewHost* host = GetHost();
    if (host && m_hWnd && host->GetActiveView() == m_hWnd)
        host->SetStatusPaneText(paneId, text);
}

void CQVEditorView::UpdateStatusBar()
{
    IQVViewHost* host = GetHost();
    // SetPaneText makes the same test. Making it here first saves building texts that would be
    // dropped.
    if (!host || !m_hWnd || host->GetActiveView() != m_hWnd)
        return;
    // One try covers the whole row, so a pane that throws leaves those after it unfilled.
    try {
        ShowPosition();
        ShowCharCode();
        ShowMacroState();
        ShowInsertMode();
        ShowDocumentCode();
        ShowLineEnd();
    } catch (...) {
        // A status bar that cannot be filled is not worth losing the user's work over.
        ReportCaughtException(L"CQVEditorView::UpdateStatusBar", GetActiveWindow());
    }
}

// ---- Pane texts ----------------------------------------------------------------------------------

std::wstring CQVEditorView::GetPositionText()
{
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    return FillNumbers(LoadResourceString(IDS_VIEW_POSITION), {caret.line + 1, caret.x + 1});
}

// Gives the code of the character after the caret, or of the line end when the caret stands behind
// the last character. The result is empty during loading, past the last line and at the end of the
// text.
std::wstring CQVEditorView::GetCharCodeText()
{
    if (!m_pDocument || m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        return std::wstring();
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    // Held until the return, because the pointer from GetLineText is read while the code is
    // formatted.
    CSingleLock lock(m_pDocument->GetLock());
    const int32_t lineCount = m_pDocument->GetLineCount();
    if (caret.line >= lineCount)
        return std::wstring();
    const int32_t length = m_pDocument->GetLineLength(caret.line);
    if (caret.column < length) {
        const wchar_t* text = m_pDocument->GetLineText(caret.line);
        // The whole rest of the line is passed, not one unit, since a character can take two
        // UTF-16 units.
        return FormatCharCodeText(text + caret.column, static_cast<size_t>(length - caret.column),
                                  m_pDocument->GetCharCode());
    }
    // The last line has no line end after it, so there is no code to show.
    if (caret.line == lineCount - 1)
        return std::wstring();
    int32_t kind = m_pDocument->GetLineEnd(caret.line);
    // A line that is not the last but has no end recorded shows the document's default line end.
    if (kind == QV_EOL_NONE)
        kind = m_pDocument->GetDefaultLineEnd();
    switch (kind) {
    case QV_EOL_CRLF:
        return L"0x0D0A";
    case QV_EOL_LF:
        return L"0x0A";
    case QV_EOL_CR:
        return L"0x0D";
    default:
        return std::wstring();
    }
}

std::wstring CQVEditorView::GetInsertModeText()
{
    // Read-only goes before the typing mode, since insert or overwrite says nothing about a text
    // that cannot be typed into.
    if (m_pDocument && m_pDocument->IsReadOnly())
        return LoadResourceString(IDS_VIEW_READ_ONLY);
    return LoadResourceString(m_cursor.IsOverwrite() ? IDS_VIEW_OVERWRITE : IDS_VIEW_INSERT);
}

std::wstring CQVEditorView::GetDocumentCodeText()
{
    if (!m_pDocument)
        return std::wstring();
    const int32_t id = m_pDocument->GetCharCode();
    const bool mark = HasByteOrderMark(id);
    static const UINT kPlain[] = {IDS_VIEW_CODE_SJIS, IDS_VIEW_CODE_EUC,     IDS_VIEW_CODE_JIS,
                                  IDS_VIEW_CODE_UTF8, IDS_VIEW_CODE_UTF7,    IDS_VIEW_CODE_UTF16,
                                  IDS_VIEW_CODE_UTF16BE, IDS_VIEW_CODE_UTF32, IDS_VIEW_CODE_UTF32BE};
    // Both tables follow the order of GetCharCodeIndex and must stay in step. The codes without a
    // marked form repeat their plain name here.
    static const UINT kMarked[] = {IDS_VIEW_CODE_SJIS,      IDS_VIEW_CODE_EUC,         IDS_VIEW_CODE_JIS,
                                   IDS_VIEW_CODE_UTF8_BOM,  IDS_VIEW_CODE_UTF7,        IDS_VIEW_CODE_UTF16_BOM,
                                   IDS_VIEW_CODE_UTF16BE_BOM, IDS_VIEW_CODE_UTF32_BOM, IDS_VIEW_CODE_UTF32BE_BOM};
    const int32_t choice = m_pDocument->GetCharCodeIndex();
    // The index counts from 1, so 0 and anything above 9 give an empty text before the tables are
    // read. Index 4 with a mark takes kMarked[3], the UTF-8 name with its mark.
    if (choice < 1 || choice > 9)
        return std::wstring();
    return LoadResourceString((mark ? kMarked : kPlain)[choice - 1]);
}

std::wstring CQVEditorView::GetLineEndText()
{
    if (!m_pDocument)
        return std::wstring();
    // Asked first, because a document with mixed line ends still has a default, and naming that
    // one alone would mislead.
    if (m_pDocument->GetMixedLineEnds())
        return LoadResourceString(IDS_VIEW_LINE_END_MIXED);
    switch (m_pDocument->GetDefaultLineEnd()) {
    case QV_EOL_CRLF:
        return L"CR+LF";
    case QV_EOL_LF:
        return L"LF";
    case QV_EOL_CR:
        return L"CR";
    default:
        return std::wstring();
    }
}

// Needs a document, which it reads without a test. Anchor and caret are put in text order first,
// so selecting backwards gives the same count.
std::wstring CQVEditorView::GetStreamSelectionText()
{
    QV_TEXT_POS first = m_cursor.GetAnchor();
    QV_TEXT_POS last = m_cursor.GetCaret();
    if (IsTextPosBefore(last, first))
        std::swap(first, last);
    if (first.line == last.line && first.column == last.column)
        return LoadResourceString(IDS_IDLE_MESSAGE);
    int64_t characters = 0;
    {
        CSingleLock lock(m_pDocument->GetLock());
        const int32_t lineCount = m_pDocument->GetLineCount();
        for (int32_t line = first.line; line <= last.line && line < lineCount; ++line) {
            const int32_t from = line == first.line ? first.column : 0;
            // With abc, CR+LF and de, a selection from column 1 of the first line to column 1 of
            // the second counts 2 + 2 + 1 = 5.
            const int32_t to = line == last.line ? last.column : m_pDocument->GetLineLength(line);
            // An end before the start, as with a column past the line's length, counts as 0 and
            // takes nothing off the sum.
            characters += std::max(to - from, 0);
            // The line end after the last selected line lies outside the selection.
            if (line < last.line)
                characters += LineEndLength(m_pDocument->GetLineEnd(line));
        }
    }
    // The sum is kept in 64 bits and cut to what the message's int can hold.
    const int count = static_cast<int>(std::min<int64_t>(characters, INT32_MAX));
    if (first.column == 0 && last.column == 0)
        return FillNumbers(LoadResourceString(IDS_VIEW_LINES_SELECTED), {count, last.line - first.line});
    return FillNumbers(LoadResourceString(IDS_VIEW_CHARS_SELECTED), {count});
}

std::wstring CQVEditorView::GetBoxSelectionText()
{
    QV_TEXT_POS top = m_cursor.GetAnchor();
    QV_TEXT_POS bottom = m_cursor.GetCaret();
    // Only the rows are ordered here. The lower corner may lie to the left of the upper one, which
    // is why the width is an absolute value.
    if (CompareRowOrder(bottom, top) < 0)
        std::swap(top, bottom);
    const int width = std::abs(bottom.x - top.x);
    int rows = 1;
    if (m_pArea) {
        CSingleLock lock(m_pDocument->GetLock());
        const int32_t last = std::max(m_pDocument->GetLineCount() - 1, 0);
        // A corner below the text moves to the last row of the last line, so the distance is taken
        // between rows that exist.
        if (bottom.line > last) {
            bottom.line = last;
            bottom.subRow = m_pArea->GetLineRows(last) - 1;
        }
        // Both end rows belong to the box: corners on the same row give 0 + 1 = 1. Without an area
        // the count stays 1.
        rows = m_pArea->GetRowDistance(top.line, top.subRow, bottom.line, bottom.subRow) + 1;
    }
    return FillNumbers(LoadResourceString(IDS_VIEW_BOX_SELECTED), {width, rows});
}

// ---- Panes ---------------------------------------------------------------------------------------

void CQVEditorView::ShowPosition() { SetPaneText(QV_PANE_POSITION, GetPositionText()); }

void CQVEditorView::ShowCharCode()
{
    // Nothing is written while the text is being read: the pane keeps what it showed.
    if (m_pDocument && m_pDocument->GetLoadState() != QV_LOAD_LOADING)
        SetPaneText(QV_PANE_CHAR_CODE, GetCharCodeText());
}

void CQVEditorView::ShowMacroState()
{
    IQVViewHost* host = GetHost();
    // An empty text clears the pane once recording has ended.
    SetPaneText(QV_PANE_RECORDING,
                host && host->IsRecordingKeyMacro() ? LoadResourceString(IDS_VIEW_RECORDING) : std::wstring());
}

void CQVEditorView::ShowInsertMode() { SetPaneText(QV_PANE_INSERT_MODE, GetInsertModeText()); }

void CQVEditorView::ShowDocumentCode() { SetPaneText(QV_PANE_DOCUMENT_CODE, GetDocumentCodeText()); }

void CQVEditorView::ShowLineEnd() { SetPaneText(QV_PANE_LINE_END, GetLineEndText()); }

void CQVEditorView::ShowStreamSelection()
{
    // The suppression is asked before the text is built, so a long selection is not counted for
    // nothing.
    IQVViewHost* host = GetHost();
    if (host && !host->IsStatusSuppressed())
        SetPaneText(QV_PANE_MESSAGE, GetStreamSelectionText());
}

void CQVEditorView::ShowBoxSelection()
{
    IQVViewHost* host = GetHost();
    if (host && !host->IsStatusSuppressed())
        SetPaneText(QV_PANE_MESSAGE, GetBoxSelectionText());
}

void CQVEditorView::ShowIdle()
{
    IQVViewHost* host = GetHost();
    if (host && !host->IsStatusSuppressed())
        SetPaneText(QV_PANE_MESSAGE, LoadResourceString(IDS_IDLE_MESSAGE));
}

void CQVEditorView::ShowSelection()
{
    // A mode that is neither stream nor box puts the idle message back, which replaces the size of
    // an earlier selection.
    switch (m_cursor.GetSelMode()) {
    case QV_SELMODE_STREAM:
        ShowStreamSelection();
        break;
    case QV_SELMODE_BOX:
        ShowBoxSelection();
        break;
    default:
        ShowIdle();
        break;
    }
}
