// CQVCmdEOL: changes one line's line end, or the document's default and mixed line-end state.
#pragma once
#include <cstdint>
#include "document/CQVCmdBase.h"

class CQVCmdEOL : public CQVCmdBase {
public:
    // line -1: kind is the new default line end and mixed the new mixed state; otherwise kind
    // is the line's new line end and mark the modified mark the line gets.
    CQVCmdEOL(int32_t line, int32_t kind, int32_t mixedOrMark);

    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;

    int32_t GetLine() const { return m_line; }
    int32_t GetLineKind() const { return m_kind; }

protected:
    virtual std::unique_ptr<CQVCmdBase> SetLineKind(CQVDocument* document, bool wantInverse);
    virtual std::unique_ptr<CQVCmdBase> SetDefaults(CQVDocument* document, bool wantInverse);

private:
    int32_t m_line;
    int32_t m_kind;
    int32_t m_mixed;
    int32_t m_mark;
};
