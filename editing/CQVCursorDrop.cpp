// Drops on the cursor's view: the drop caret while text is dragged over it, text from elsewhere
// inserted, the own selection moved or copied, files handed to the frame.
#include "editing/CQVCursor.h"

#include <memory>
#include <string>
#include <vector>

#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVDropTarget.h"
#include "editing/IQVDroppedFiles.h"
#include "text/CQVText.h"

void CQVCursor::RestoreCaretAfterDrag()
{
    HWND window = m_pView->GetCaretWindow();
    if (!window)
        return;
    if (GetFocus() == window)
        ResetCaret();
    else if (m_caretShown)
        RemoveCaret();
}

int32_t CQVCursor::OnDragLeave()
{
    m_dropCaretActive = 0;
    RestoreCaretAfterDrag();
    return 1;
}

bool CQVCursor::GetDropPosition(POINT point, QV_TEXT_POS& position)
{
    QV_TEXT_POS second;
    if (HitTest(point, position, second) != kHitText)
        return false;
    // An own box lands where the mouse points, in virtual space too; other text goes into the
    // text.
    if (!(m_ownDrag && m_selMode == QV_SELMODE_BOX))
        ClampPosition(position, true);
    position.goalX = position.x;
    return true;
}

bool CQVCursor::IsDropOnSelection(POINT point, const QV_TEXT_POS& position)
{
    // Points above the view and below the last line reach rows the point test does not know.
    if (IsInSelection(point))
        return true;
    if (m_selMode == QV_SELMODE_STREAM)
        return IsStreamSelectedAt(position);
    return m_selMode == QV_SELMODE_BOX && IsBoxSelectedAt(position);
}

int32_t CQVCursor::OnDragOver(POINT point, DWORD keyState, DWORD* effect)
{
    m_dropCaretActive = 1;
    *effect = DROPEFFECT_NONE;
    if (m_pDocument->IsReadOnly())
        return 1;
    QV_TEXT_POS hit;
    if (!GetDropPosition(point, hit))
        return 1;
    m_dropPos = hit;
    if (!m_caretShown)
        ResetCaret();
    NotifyDropPosition(QV_TEXT_POS(m_dropPos));
    PlaceCaret(m_dropPos);
    if (IsDropOnSelection(point, hit))
        return 1;
    *effect = !m_ownDrag || (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return 1;
}

int32_t CQVCursor::OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled)
{
    if (!HasDataFormat(data, CF_HDROP)) {
        *handled = 0;
        return 1;
    }
    // Files are opened by the frame, never read as text here.
    m_dropCaretActive = 0;
    RestoreCaretAfterDrag();
    IQVDroppedFiles* files = GetDroppedFilesHandler();
    if (!files) {
        *effect = DROPEFFECT_NONE;
        return 0;
    }
    return files->OpenDroppedFiles(m_pView->GetCaretWindow(), data, keyState, effect, handled);
}

int32_t CQVCursor::OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect)
{
    m_dropCaretActive = 0;
    if (!m_ownDrag) {
        // As the drag showed it (OnDragOver): text from elsewhere is copied, never moved.
        *effect = DropForeignText(point, text) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return 1;
    }
    m_droppedOnSelf = 1;
    *effect = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    QV_TEXT_POS drop;
    const bool onText = GetDropPosition(point, drop);
    // Onto itself the selection goes nowhere.
    if (!onText || IsDropOnSelection(point, drop) || !CanEditText()) {
        *effect = DROPEFFECT_NONE;
        PlaceCurrentCaret();
        return 1;
    }
    if (m_selMode == QV_SELMODE_BOX)
        DropOwnBox(drop, text, *effect);
    else
        DropOwnStream(drop, text, *effect);
    return 1;
}

bool CQVCursor::DropForeignText(POINT point, const CQVText& text)
{
    QV_TEXT_POS hit;
    const bool onText = GetDropPosition(point, hit);
    bool inserted = false;
    if (onText && CanEditText()) {
        if (m_selMode != QV_SELMODE_NONE)
            ReleaseSelection();
        InsertTextObject(hit, text);
        inserted = true;
    }
    RestoreCaretAfterDrag();
    return inserted;
}

void CQVCursor::DropOwnStream(QV_TEXT_POS drop, const CQVText& text, DWORD effect)
{
    const QV_TEXT_POS start = EarlierEnd(), end = LaterEnd();
    {
        EditingScope editing(this);
        ReleaseSelection();
        if (effect == DROPEFFECT_COPY) {
            InsertTextObject(drop, text);
        } else {
            CQVCmdBlock block;
            auto insert = std::make_unique<CQVCmdInsert>(drop, new CQVText(text));
            auto remove = std::make_unique<CQVCmdDelete>(start, end);
            if (IsTextPosBefore(drop, start)) {
                block.Add(std::move(remove));
                block.Add(std::move(insert));
            } else {
                block.Add(std::move(insert));
                block.Add(std::move(remove));
                // The moved text left from before the drop point: the point moves back by it.
                if (drop.line == end.line) {
                    drop.column = start.column + (drop.column - end.column);
                    drop.line = start.line;
                } else {
                    drop.line -= end.line - start.line;
                }
            }
            Execute(&block);
        }
    }
    MoveCaret(drop, false, true, false);
}

void CQVCursor::DropOwnBox(QV_TEXT_POS drop, const CQVText& text, DWORD effect)
{
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    std::vector<std::wstring> lines;
    for (int32_t i = 0; i < text.GetCount(); ++i)
        lines.emplace_back(text.GetLineText(i) ? text.GetLineText(i) : L"", static_cast<size_t>(text.GetLineLength(i)));
    {
        EditingScope editing(this);
        CQVCmdBlock block;
        std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> removed;
        if (effect != DROPEFFECT_COPY)
            GetBoxRowRanges(topLeft, bottomRight, removed);
        ReleaseSelection();
        // A moved box leaves first; its rows then go in where the text the mouse pointed at
        // stands once the box has left it (a wrapped line may hold several of its rows).
        if (effect != DROPEFFECT_COPY)
            AddBoxDeleteCommands(topLeft, bottomRight, &block);
        InsertBoxLines(drop, lines, true, &block, 0, &removed);
        drop.column = ColumnAfterRemoval(removed, drop.line, drop.column);
        Execute(&block);
    }
    MoveCaret(drop, false, true, false);
}
