// CQVCmdReplace: a delete and an insert at its start, undone as one step.
#pragma once
#include <cstdint>
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"

class CQVCmdReplace : public CQVCmdBase {
public:
    CQVCmdReplace(const QV_TEXT_POS& start, const QV_TEXT_POS& end, const wchar_t* text, int32_t length,
                  uint8_t follow = 1, uint8_t tab = 0);
    // Takes both parts (either may be null); used for inverses.
    CQVCmdReplace(std::unique_ptr<CQVCmdBase> insertPart, std::unique_ptr<CQVCmdBase> deletePart);

    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    void SetSaveDistance(int n) override;
    void SetFollow(uint8_t flag) override;
    bool ChangesLineCount() const override;

    const CQVCmdBase* GetInsertPart() const { return m_insert.get(); }
    const CQVCmdBase* GetDeletePart() const { return m_delete.get(); }

private:
    std::unique_ptr<CQVCmdBase> m_insert;
    std::unique_ptr<CQVCmdBase> m_delete;
    QV_TEXT_POS m_start, m_end;
};
