// CQVCmdBlock: runs its members in order under one notice; the inverse runs theirs in reverse.
#include "document/CQVCmdBlock.h"
#include <algorithm>
#include "document/CQVDocument.h"

namespace {

// More members than this run as a large change even without the suspend byte: each member
// would otherwise parse, measure and hand to the outline the lines it changed, and a line that
// member after member changes (lines joined onto it one by one) would cost its whole length each
// time. A few members (a typed character with its indentation) keep the outline's own update.
constexpr size_t kLargeGroup = 16;

}  // namespace

CQVCmdBlock::CQVCmdBlock(uint8_t suspend) : CQVCmdBase(QV_CMD_BLOCK), m_suspend(suspend)
{
}

void CQVCmdBlock::Add(std::unique_ptr<CQVCmdBase> member)
{
    if (member)
        m_members.push_back(std::move(member));
}

std::unique_ptr<CQVCmdBase> CQVCmdBlock::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    // Changes that keep the line count must not shift the bookmarks.
    bool keepsLines = std::none_of(m_members.begin(), m_members.end(),
                                   [](const std::unique_ptr<CQVCmdBase>& m) { return m->ChangesLineCount(); });
    struct BookmarkScope {
        CQVDocument* document;
        bool active;
        ~BookmarkScope()
        {
            if (active)
                document->SetBookmarkShiftSuspended(false);
        }
    } bookmarks{document, keepsLines};
    if (keepsLines)
        document->SetBookmarkShiftSuspended(true);

    std::unique_ptr<CQVCmdBlock> inverse = wantInverse ? std::make_unique<CQVCmdBlock>(m_suspend) : nullptr;
    std::vector<std::unique_ptr<CQVCmdBase>> undone;
    {
        CQVDocument::NotifyScope outer(document);
        std::unique_ptr<CQVDocument::NotifyScope> inner;
        if (m_suspend)
            inner = std::make_unique<CQVDocument::NotifyScope>(document);
        CQVDocument::LargeChangeScope large(document, m_suspend != 0 || m_members.size() > kLargeGroup);
        for (auto& member : m_members) {
            std::unique_ptr<CQVCmdBase> u = member->Execute(document, wantInverse);
            if (u)
                undone.push_back(std::move(u));
        }
    }
    if (!inverse)
        return nullptr;
    for (auto it = undone.rbegin(); it != undone.rend(); ++it)
        inverse->Add(std::move(*it));
    return inverse;
}

void CQVCmdBlock::SetSaveDistance(int n)
{
    for (auto& member : m_members)
        member->SetSaveDistance(n);
}

void CQVCmdBlock::SetFollow(uint8_t flag)
{
    for (auto& member : m_members)
        member->SetFollow(flag);
}

bool CQVCmdBlock::ChangesLineCount() const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const std::unique_ptr<CQVCmdBase>& m) { return m->ChangesLineCount(); });
}
