// CQVCmdDelete: deletes its range and keeps what it removed for the inverse insert.
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"

// Takes a range out of the document and hands the removed lines to the insert that undoes it,
// whose own inverse is again a delete.
CQVCmdDelete::CQVCmdDelete(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t restoreMark, uint8_t flag2)
    : CQVCmdBase(QV_CMD_DELETE), m_start(start), m_end(end), m_restoreMark(restoreMark), m_flag2(flag2)
{
    if (IsTextPosBefore(end, start)) {
        m_start = end;
        m_end = start;
        m_follow = 0;
    }
}

std::unique_ptr<CQVCmdBase> CQVCmdDelete::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    CQVDocument::NotifyScope scope(document);
    CQVLineVector* removed = wantInverse ? new CQVLineVector : nullptr;
    QV_TEXT_POS end = m_end, outStart;
    document->DeleteRange(m_start, end, &outStart, removed, m_follow);
    // An insert's inverse passes the mark its line had before, so undoing the insert brings that
    // mark back.
    if (m_restoreMark != -1)
        document->SetLineModified(outStart.line, m_restoreMark != 0);
    if (!wantInverse)
        return nullptr;
    // The insert owns removed from here on and starts at outStart, the place the document
    // reported.
    auto inverse = std::make_unique<CQVCmdInsert>(outStart, removed);
    inverse->SetFollow(m_follow);
    inverse->SetFlag2(m_flag2);
    return inverse;
}
