// Text from outside (a paste, a clipboard history entry) put in at the cursor, by the kind of
// copy it came from: ordinary text, a box, or whole lines. Each is one undo step that replaces
// the selection.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>
#include <string>

#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"
#include "text/CQVText.h"

namespace {

// The text ends at its first NUL.
std::wstring TextOf(const wchar_t* text, int32_t count)
{
    if (!text || count <= 0)
        return std::wstring();
    const wchar_t* end = std::find(text, text + count, L'\0');
    return std::wstring(text, end);
}

}  // namespace

bool CQVCursor::TakeSelection(QV_TEXT_POS& start, QV_TEXT_POS& end, CQVCmdBlock* block,
                              std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>* boxRanges)
{
    const bool selected = HasSelection() || m_selState == QV_SELSTATE_BOX;
    const bool box = m_selMode == QV_SELMODE_BOX;
    start = end = m_caret;
    if (box) {
        GetBoxCorners(start, end);
    } else if (selected) {
        start = EarlierEnd();
        end = LaterEnd();
    }
    if (m_selMode != QV_SELMODE_NONE)
        ReleaseSelection();
    if (!selected)
        return false;
    if (box) {
        AddBoxDeleteCommands(start, end, block);
        if (boxRanges && end.x > start.x)
            GetBoxRowRanges(start, end, *boxRanges);
    } else
        block->Add(std::make_unique<CQVCmdDelete>(start, end));
    return true;
}

void CQVCursor::InsertStreamText(const wchar_t* text, int32_t count)
{
    const std::wstring s = TextOf(text, count);
    const bool oneLine = s.find_first_of(L"\r\n") == std::wstring::npos;
    if (oneLine && m_selMode == QV_SELMODE_BOX && (HasSelection() || m_selState == QV_SELSTATE_BOX) &&
        m_anchor.line != m_caret.line)
        InsertIntoBoxRows(text, count);
    else
        ReplaceSelectionByText(text, count);
}

void CQVCursor::ReplaceSelectionByText(const wchar_t* text, int32_t count)
{
    CQVCmdBlock block;
    QV_TEXT_POS start, end;
    TakeSelection(start, end, &block);
    const std::wstring s = TextOf(text, count);
    if (!s.empty()) {
        auto lines = std::make_unique<CQVText>();
        lines->SetText(s.c_str(), static_cast<int32_t>(s.size()));
        MatchLineEnds(*lines, start.line);
        block.Add(std::make_unique<CQVCmdInsert>(start, lines.release()));
    }
    Execute(&block);
}

void CQVCursor::InsertIntoBoxRows(const wchar_t* text, int32_t count)
{
    const std::wstring s = TextOf(text, count);
    InsertIntoBox(s.c_str(), static_cast<int32_t>(s.size()), false);
}

void CQVCursor::InsertBoxText(const wchar_t* text, int32_t count)
{
    const bool stream = m_selMode == QV_SELMODE_STREAM;
    CQVCmdBlock block;
    QV_TEXT_POS start, end;
    std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> removed;
    const bool selected = TakeSelection(start, end, &block, &removed);
    const std::wstring s = TextOf(text, count);
    CQVText rows;
    rows.SetText(s.c_str(), static_cast<int32_t>(s.size()));
    std::vector<std::wstring> lines;
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        lines.emplace_back(rows.GetLineText(i) ? rows.GetLineText(i) : L"", static_cast<size_t>(rows.GetLineLength(i)));
    // A box over a wrapped line leaves several rows of it before the rows go in.
    InsertBoxLines(start, lines, true, &block, selected && stream ? end.line - start.line : 0, &removed);
    Execute(&block);
}

void CQVCursor::InsertLines(const wchar_t* text, int32_t count)
{
    CQVCmdBlock block;
    QV_TEXT_POS start, end;
    TakeSelection(start, end, &block);
    std::wstring s = TextOf(text, count);
    // Whole lines go above the caret line; without a line end of its own (the document's last
    // line was copied) the text would join that line.
    if (s.empty() || (s.back() != L'\r' && s.back() != L'\n'))
        s += GetEolText(m_pDocument->GetDefaultLineEnd());
    auto lines = std::make_unique<CQVText>();
    lines->SetText(s.c_str(), static_cast<int32_t>(s.size()));
    MatchLineEnds(*lines, start.line);
    const int32_t added = lines->GetCount();
    block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(0, start.line), lines.release()));
    if (!Execute(&block))
        return;
    // The caret stays with its own text, which moved down by the lines put in above it.
    MoveCaret(MakeTextPos(start.column, start.line + added), false, true, false);
}

void CQVCursor::MatchLineEnds(CQVText& text, int32_t line)
{
    if (!(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::editFlag) & QV_EDIT_PASTE_MATCH_EOL))
        return;
    const int32_t above = line > 0 ? GetWrittenLineEnd(line - 1) : QV_EOL_NONE;
    SetLineEnds(text, above != QV_EOL_NONE ? above : m_pDocument->GetDefaultLineEnd());
}
