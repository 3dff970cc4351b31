// CQVCmdDelete: deletes a range; its inverse re-inserts the removed pieces and lines.
#pragma once
#include <cstdint>
#include "document/CQVCmdBase.h"
#include "document/QVTextPos.h"

class CQVCmdDelete : public CQVCmdBase {
public:
    // A range given end first is swapped, and then the caret does not follow it.
    CQVCmdDelete(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t restoreMark = -1, uint8_t flag2 = 0);

    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    void SetSaveDistance(int n) override { m_restoreMark = 1; }
    bool ChangesLineCount() const override { return m_end.line != m_start.line; }

    const QV_TEXT_POS& GetStart() const { return m_start; }
    const QV_TEXT_POS& GetEnd() const { return m_end; }
    int32_t GetRestoreMark() const { return m_restoreMark; }

private:
    QV_TEXT_POS m_start, m_end;
    int32_t m_restoreMark;  // -1 leave the start line's modified mark, 0 clear it, 1 set it
    uint8_t m_flag2;        // the range was a selection
};
