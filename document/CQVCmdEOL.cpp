// CQVCmdEOL: line-end changes of one line or of the document-wide defaults.
#include "document/CQVCmdEOL.h"
#include "document/CQVDocument.h"

// Gives one line a new line end and modified mark, or, for line -1, gives the document a new
// default and mixed state. Both branches collect the old values and return them in another command
// of this class, so undo and redo run the same code.
CQVCmdEOL::CQVCmdEOL(int32_t line, int32_t kind, int32_t mixedOrMark)
    : CQVCmdBase(QV_CMD_EOL), m_line(line), m_kind(kind), m_mixed(line == -1 ? mixedOrMark : 0),
      m_mark(line == -1 ? 0 : mixedOrMark)
{
}

std::unique_ptr<CQVCmdBase> CQVCmdEOL::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document || m_kind < QV_EOL_NONE || m_kind > QV_EOL_CR)
        return nullptr;
    CQVDocument::NotifyScope scope(document);
    return m_line == -1 ? SetDefaults(document, wantInverse) : SetLineKind(document, wantInverse);
}

std::unique_ptr<CQVCmdBase> CQVCmdEOL::SetLineKind(CQVDocument* document, bool wantInverse)
{
    CQVLine* line = m_line >= 0 && m_line < document->GetLineCount() ? document->GetLine(m_line) : nullptr;
    if (!line)
        return nullptr;  // a line that is gone changes nothing and needs no undo
    // Must be read before SetLineModified overwrites it: an unmarked line changed with mark 1
    // yields an inverse with mark 0, which clears the mark again.
    int32_t oldMark = line->HasFlag(QV_LINE_MODIFIED) ? 1 : 0;
    document->SetLineModified(m_line, m_mark != 0);
    int32_t oldKind = document->SetLineEnd(m_line, m_kind);
    if (!wantInverse)
        return nullptr;
    return std::make_unique<CQVCmdEOL>(m_line, oldKind, oldMark);
}

std::unique_ptr<CQVCmdBase> CQVCmdEOL::SetDefaults(CQVDocument* document, bool wantInverse)
{
    int32_t oldDefault = document->GetDefaultLineEnd();
    int32_t oldMixed = document->GetMixedLineEnds();
    document->SetMixedLineEnds(m_mixed);
    document->NotifyLineEndsChanged(-1, 1);
    document->SetDefaultLineEnd(m_kind);
    document->NotifyLineEndsChanged(-1, 1);
    if (!wantInverse)
        return nullptr;
    // With line -1 the constructor stores the third argument as the mixed state, not as a mark.
    return std::make_unique<CQVCmdEOL>(-1, oldDefault, oldMixed);
}
