// The parser data a format fills, and the factory through which the lexer takes its place.
#include "core/CQVParserData.h"

#include "core/CQVFormat.h"

namespace {
// Creates the parser data for a format and passes keyword-table changes on to that format. A
// factory set beforehand can supply its own object; without one, or when it returns null, Create
// falls back to a plain CQVParserData.
CQVParserData::Factory g_parserFactory = nullptr;
}

void CQVParserData::SetFactory(Factory factory) { g_parserFactory = factory; }

CQVParserData* CQVParserData::Create(CQVFormat* format)
{
    if (g_parserFactory) {
        if (CQVParserData* parser = g_parserFactory(format))
            return parser;
    }
    return new CQVParserData(format);
}

void CQVParserData::SetKeywordGroup(int group, CQVKeywordTable* table)
{
    if (group < 0 || group >= kGroupCount)
        return;
    if (m_groups[group] == table)
        return;
    // The old table must still exist here, since this object is taken off its listeners before the
    // slot changes.
    if (m_groups[group])
        m_groups[group]->RemoveListener(this);
    m_groups[group] = table;
    if (table)
        table->AddListener(this);
}

void CQVParserData::ClearKeywordGroups()
{
    for (CQVKeywordTable*& table : m_groups) {
        if (table)
            table->RemoveListener(this);
        table = nullptr;
    }
}

void CQVParserData::OnKeywordMapChanged()
{
    if (m_pFormat)
        m_pFormat->OnKeywordMapChanged();
}
