// CQVCmdReplace: runs its delete, then its insert; the inverse swaps the two inverses.
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"

CQVCmdReplace::CQVCmdReplace(const QV_TEXT_POS& start, const QV_TEXT_POS& end, const wchar_t* text, int32_t length,
                             uint8_t follow, uint8_t tab)
    : CQVCmdBase(QV_CMD_REPLACE), m_start(start), m_end(end)
{
    m_delete = std::make_unique<CQVCmdDelete>(start, end, -1, 0);
    // The caller's follow wins over the order of the ends, so both notices agree.
    m_delete->SetFollow(follow);
    m_follow = follow;
    if (text && length > 0) {
        // The delete closes the gap down to the earlier end, so the insert goes there whichever
        // way the range was given: with start at column 9 and end at column 4 of one line, it goes
        // in at 4.
        QV_TEXT_POS at = IsTextPosBefore(end, start) ? end : start;
        m_insert = std::make_unique<CQVCmdInsert>(at, text, length, 0, tab);
        m_insert->SetFollow(follow);
    }
}

CQVCmdReplace::CQVCmdReplace(std::unique_ptr<CQVCmdBase> insertPart, std::unique_ptr<CQVCmdBase> deletePart)
    : CQVCmdBase(QV_CMD_REPLACE), m_insert(std::move(insertPart)), m_delete(std::move(deletePart))
{
}

std::unique_ptr<CQVCmdBase> CQVCmdReplace::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    CQVDocument::NotifyScope scope(document);
    bool keepMark = m_start.line != m_end.line || m_start.column != m_end.column;
    int32_t markLine = IsTextPosBefore(m_end, m_start) ? m_start.line : m_end.line;
    uint8_t mark = 0;
    if (keepMark) {
        CQVLine* p = document->GetLine(markLine);
        keepMark = p != nullptr;
        mark = p && p->HasFlag(QV_LINE_MODIFIED) ? 1 : 0;
    }
    std::unique_ptr<CQVCmdBase> undoDelete, undoInsert;
    if (m_delete)
        undoDelete = m_delete->Execute(document, wantInverse);
    if (keepMark) {
        const int32_t startLine = IsTextPosBefore(m_end, m_start) ? m_end.line : m_start.line;
        document->SetLineModified(startLine, mark != 0);
    }
    if (m_insert)
        undoInsert = m_insert->Execute(document, wantInverse);
    if (!wantInverse)
        return nullptr;
    // Undoing must take the new text out before the old text goes back. Execute runs the delete
    // part first, so the insert's inverse takes that slot and the delete's inverse becomes the
    // insert part.
    return std::make_unique<CQVCmdReplace>(std::move(undoDelete), std::move(undoInsert));
}

void CQVCmdReplace::SetSaveDistance(int n)
{
    if (m_insert)
        m_insert->SetSaveDistance(n);
    if (m_delete)
        m_delete->SetSaveDistance(n);
}

void CQVCmdReplace::SetFollow(uint8_t flag)
{
    m_follow = flag;
    if (m_insert)
        m_insert->SetFollow(flag);
}

bool CQVCmdReplace::ChangesLineCount() const
{
    // Either part is enough: the answer stays true even when one adds as many lines as the other
    // removes.
    return (m_insert && m_insert->ChangesLineCount()) || (m_delete && m_delete->ChangesLineCount());
}
