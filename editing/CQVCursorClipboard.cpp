// The clipboard commands at the cursor: copy, cut, paste, quoted copy and link copy.
#include "editing/CQVCursor.h"

#include <string>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "platform/WaitCursor.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"
#include "text/CQVText.h"

namespace {

int EditFlags() { return CQVSettings::GetInstance()->GetOption(&CQVOptionSet::editFlag); }

}  // namespace

// Passes the result of a clipboard write through, telling the view first when it failed, so the
// commands can return it directly.
bool CQVCursor::Written(bool written)
{
    if (!written)
        m_pView->OnClipboardUnavailable();
    return written;
}

// Takes the selection if there is one, else the caret line if optionBit is set in the edit flags.
// Otherwise it returns false and leaves the text untouched. lineCopy tells the caller which of the
// two it got.
bool CQVCursor::GetCopyText(CQVText* text, int optionBit, bool* lineCopy)
{
    *lineCopy = false;
    if (HasSelection()) {
        GetSelectionText(text);
        return true;
    }
    if (!(EditFlags() & optionBit))
        return false;
    // The caret line with its line end (the last line has none).
    *lineCopy = true;
    CSingleLock lock(LineLock());
    m_pDocument->GetRangeText(MakeTextPos(0, m_caret.line), MakeTextPos(0, m_caret.line + 1), text);
    return true;
}

bool CQVCursor::Copy()
{
    WaitCursor wait;
    CQVText text;
    bool lineCopy = false;
    if (!GetCopyText(&text, QV_EDIT_COPY_LINE, &lineCopy))
        return false;
    if (EditFlags() & QV_EDIT_COPY_CRLF)
        SetLineEnds(text, QV_EOL_CRLF);
    // The selection mode may still say box when nothing is selected, so a line copy is kept from
    // being marked as a box.
    const bool box = !lineCopy && m_selMode == QV_SELMODE_BOX;
    return Written(CQVClipboard::SetText(m_pView->GetCaretWindow(), text, box, lineCopy));
}

bool CQVCursor::Cut()
{
    if (!CanEditText())
        return false;
    WaitCursor wait;
    CQVText text;
    bool lineCopy = false;
    if (!GetCopyText(&text, QV_EDIT_CUT_LINE, &lineCopy))
        return false;
    // The text leaves the document only once the clipboard holds it.
    if (!Written(CQVClipboard::SetText(m_pView->GetCaretWindow(), text, m_selMode == QV_SELMODE_BOX, false)))
        return false;
    // Without a selection the text came from the caret line, so that whole line is deleted.
    if (lineCopy)
        return DeleteLine();
    DeleteSelectionContents();
    return true;
}

// Returns false when the text can't be edited, the clipboard can't be opened or it holds no text.
// Only the failed opening is reported to the view.
bool CQVCursor::Paste()
{
    if (!CanEditText())
        return false;
    std::wstring text;
    bool box = false, lines = false;
    {
        CQVClipboard clipboard;
        if (!clipboard.Open(m_pView->GetCaretWindow())) {
            m_pView->OnClipboardUnavailable();
            return false;
        }
        const wchar_t* p = nullptr;
        int32_t count = 0;
        clipboard.GetText(&p, &count);
        if (count == 0)
            return false;
        // The text is copied out because it is inserted after this scope has closed the clipboard.
        text.assign(p, static_cast<size_t>(count));
        box = clipboard.HasFormat(kBoxCopyFormat);
        // The box format wins when both are present; with neither, the text goes in as a plain
        // stream.
        lines = !box && clipboard.HasFormat(kLineCopyFormat);
        // Closed before the document changes: the listeners of the edit may want the clipboard.
    }
    const int32_t count = static_cast<int32_t>(text.size());
    if (box)
        InsertBoxText(text.c_str(), count);
    else if (lines)
        InsertLines(text.c_str(), count);
    else
        InsertStreamText(text.c_str(), count);
    return true;
}

// Puts a > in front of each line. Lines "a", "b" and an empty last one become ">a" and ">b", each
// with its line end; a text that is just one empty line still gives ">".
bool CQVCursor::CopyQuoted()
{
    WaitCursor wait;
    CQVText text;
    bool lineCopy = false;
    if (!GetCopyText(&text, QV_EDIT_COPY_LINE, &lineCopy))
        return false;
    const bool crlf = (EditFlags() & QV_EDIT_COPY_CRLF) != 0;
    const int32_t count = text.GetCount();
    std::wstring quoted;
    for (int32_t i = 0; i < count; ++i) {
        // A text that ends with a line break adds no quoted empty line.
        if (i == count - 1 && i > 0 && text.GetLineLength(i) == 0)
            break;
        quoted += L'>';
        quoted.append(text.GetLineText(i) ? text.GetLineText(i) : L"", static_cast<size_t>(text.GetLineLength(i)));
        // The last line gets no line end; the others get CR LF or keep their own, by the option.
        if (i + 1 < count)
            quoted += crlf ? L"\r\n" : GetEolText(text.GetLineEol(i));
    }
    return Written(CQVClipboard::SetString(m_pView->GetCaretWindow(), quoted));
}

// Looks for the link at the anchor when there is a selection or the state is box, else at the
// caret. Returns false, leaving the clipboard alone, when no link is found there.
bool CQVCursor::CopyLink()
{
    const QV_TEXT_POS& at = HasSelection() || m_selState == QV_SELSTATE_BOX ? m_anchor : m_caret;
    QV_TEXT_POS start, end;
    if (!FindLinkRange(at, start, end))
        return false;
    CQVText text;
    {
        // The lock covers only the reading of the document, not the clipboard write.
        CSingleLock lock(LineLock());
        m_pDocument->GetRangeText(start, end, &text);
    }
    if (EditFlags() & QV_EDIT_COPY_CRLF)
        SetLineEnds(text, QV_EOL_CRLF);
    return Written(CQVClipboard::SetText(m_pView->GetCaretWindow(), text, m_selMode == QV_SELMODE_BOX, false));
}
