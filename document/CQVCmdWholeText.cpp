// CQVCmdWholeText: a delete of the whole text and an insert of the stored lines in its place.
#include "document/CQVCmdWholeText.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/BookmarkShiftPause.h"
#include "document/CQVDocument.h"

CQVCmdWholeText::CQVCmdWholeText(CQVLineVector* lines)
    : CQVCmdWholeText(std::make_unique<CQVCmdInsert>(MakeTextPos(0, 0), lines))
{
}

CQVCmdWholeText::CQVCmdWholeText(std::unique_ptr<CQVCmdBase> insert)
    : CQVCmdBase(QV_CMD_WHOLE_TEXT), m_insert(std::move(insert))
{
    m_follow = 0;
    if (m_insert)
        m_insert->SetFollow(0);
}

CQVCmdWholeText::~CQVCmdWholeText() = default;

std::unique_ptr<CQVCmdBase> CQVCmdWholeText::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document || !m_insert)
        return nullptr;
    // Line numbers mean the same lines before and after a reload: bookmarks stay where they are.
    BookmarkShiftPause bookmarks(document);
    CQVDocument::NotifyScope scope(document);
    const int32_t last = document->GetLineCount() - 1;
    CQVCmdDelete all(MakeTextPos(0, 0), MakeTextPos(document->GetLineLength(last), last));
    all.SetFollow(0);
    std::unique_ptr<CQVCmdBase> taken = all.Execute(document, wantInverse);
    std::unique_ptr<CQVCmdBase> insert = std::move(m_insert);
    insert->Execute(document, false);
    if (!wantInverse)
        return nullptr;
    return std::unique_ptr<CQVCmdBase>(new CQVCmdWholeText(std::move(taken)));
}

void CQVCmdWholeText::SetSaveDistance(int n)
{
    if (m_insert)
        m_insert->SetSaveDistance(n);
}
