// CQVCmdBlock: a group of commands run as one undo step, undone last member first.
#pragma once
#include <cstdint>
#include <vector>
#include "document/CQVCmdBase.h"

class CQVCmdBlock : public CQVCmdBase {
public:
    // suspend: defer change notices, parsing and outline updates while the group runs.
    explicit CQVCmdBlock(uint8_t suspend = 0);

    void Add(std::unique_ptr<CQVCmdBase> member);
    // Room for members, so that adding that many cannot fail.
    void Reserve(size_t count) { m_members.reserve(count); }
    size_t GetCount() const { return m_members.size(); }
    const CQVCmdBase* GetAt(size_t i) const { return m_members[i].get(); }

    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    bool IsApplicable() const override { return !m_members.empty(); }
    void SetSaveDistance(int n) override;
    void SetFollow(uint8_t flag) override;
    // A group inside a group: the outer one must know whether bookmarks shift.
    bool ChangesLineCount() const override;

private:
    std::vector<std::unique_ptr<CQVCmdBase>> m_members;
    uint8_t m_suspend;
};
