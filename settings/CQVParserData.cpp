// The parser data a format fills, and the factory through which the lexer takes its place.
#include "settings/CQVParserData.h"

#include <algorithm>

#include "settings/CQVFormat.h"
#include "text/CQVLine.h"
#include "text/CodeConv.h"

namespace {
// Keeps a format's keyword tables, comment markers and escape rule behind one lock, and marks
// quoted strings in lines when no registered lexer overrides the parsing. Setters join or leave
// the tables' listener lists as slots change, so a table's change comes back through the parser to
// the format. Readers take shared word and marker sets under the same lock and use them after it
// is released. Line parsing passes a state from each line's end to the next line's start.
CQVParserData::Factory g_parserFactory = nullptr;
}

void CQVParserData::SetFactory(Factory factory) { g_parserFactory = factory; }

CQVParserData* CQVParserData::Create(CQVFormat* format)
{
    // A factory that answers null also ends in the plain parser, so the result is never null.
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
    std::lock_guard<std::mutex> hold(m_groupLock);
    // Setting the table already held must not join its listener list a second time.
    if (m_groups[group] == table)
        return;
    if (m_groups[group])
        m_groups[group]->RemoveListener(this);
    m_groups[group] = table;
    if (table)
        table->AddListener(this);
}

void CQVParserData::SetKeywordGroups(CQVKeywordTable* const (&tables)[kGroupCount])
{
    std::lock_guard<std::mutex> hold(m_groupLock);
    for (int g = 0; g < kGroupCount; ++g) {
        if (m_groups[g] == tables[g])
            continue;
        if (m_groups[g])
            m_groups[g]->RemoveListener(this);
        m_groups[g] = tables[g];
        if (tables[g])
            tables[g]->AddListener(this);
    }
}

// Snapshots are taken under the same lock, so once this returns no GetKeywordWords call is still
// reading a table through a slot.
void CQVParserData::ClearKeywordGroups()
{
    std::lock_guard<std::mutex> hold(m_groupLock);
    for (CQVKeywordTable*& table : m_groups) {
        if (table)
            table->RemoveListener(this);
        table = nullptr;
    }
}

QV_KEYWORD_GROUPS CQVParserData::GetKeywordWords() const
{
    QV_KEYWORD_GROUPS words;
    std::lock_guard<std::mutex> hold(m_groupLock);
    for (int g = 0; g < kGroupCount; ++g) {
        if (m_groups[g])
            words.groups[g] = m_groups[g]->Snapshot();
    }
    return words;
}

void CQVParserData::SetCommentMarkers(std::shared_ptr<const QV_COMMENT_MARKERS> markers)
{
    // The old set goes when the last reader lets go of it, outside the lock.
    std::lock_guard<std::mutex> hold(m_groupLock);
    // The swap leaves the old set in the parameter, which outlives the lock guard; assigning to
    // the member could free it under the lock.
    m_markers.swap(markers);
}

std::shared_ptr<const QV_COMMENT_MARKERS> CQVParserData::GetCommentMarkers() const
{
    static const auto none = std::make_shared<const QV_COMMENT_MARKERS>();
    std::lock_guard<std::mutex> hold(m_groupLock);
    return m_markers ? m_markers : none;
}

void CQVParserData::OnKeywordMapChanged()
{
    if (m_pFormat)
        m_pFormat->OnKeywordMapChanged();
}

uint32_t CQVParserData::ScanString(const wchar_t* t, uint32_t n, uint32_t p, bool escape)
{
    const wchar_t quote = t[p];
    uint32_t q = p + 1;
    bool jumped = false;
    while (q < n && t[q] != quote) {
        // A backslash in the last unit is stepped over singly, so q never passes n. In "a\"b" the
        // scan jumps from 2 to 4 and stops at the closing quote, 5.
        if (!jumped && escape && t[q] == L'\\' && q + 1 < n) {
            q += 2;
            jumped = true;
            continue;
        }
        ++q;
        jumped = false;
    }
    return std::min(q, n);
}

void CQVParserData::MarkString(uint8_t* attrs, uint32_t p, uint32_t q, uint8_t kind)
{
    const uint32_t between = q - p - 1;
    // The count sits in the upper five bits, hence the cap of 31. For "abc" at 0, q is 4 and the
    // opening quote gets 3 << 3 | 7 = 0x1F.
    attrs[p] = static_cast<uint8_t>((std::min<uint32_t>(between, 31) << 3) | kind);
    for (uint32_t i = p + 1; i < q; ++i)
        attrs[i] = kind;
}

int CQVParserData::ParseLine(CQVLine* line, int state)
{
    line->SetParserState(static_cast<uint8_t>(state & 0xF3));
    const uint32_t n = line->GetLength();
    const wchar_t* t = line->GetText();
    uint8_t* attrs = line->EnsureAttributes();
    bool combining = false;
    // The combining test runs at the places the scan stops at, until one is found.
    auto stop = [&](uint32_t at) {
        if (!combining && IsCombiningChar(t + at, n - at))
            combining = true;
    };
    // The low two bits equal to 2 mean the line starts in a block comment; bits 4 to 7 hold its
    // marker index. State 0x32 gives index 3, attribute 0x1D on every unit, and 0x32 again as the
    // result.
    const bool inside = (state & 3) == 2;
    const int index = (state >> 4) & 15;
    uint32_t p = 0;
    if (inside) {
        const uint8_t h = static_cast<uint8_t>((std::min(index, 31) << 3) | 5);
        for (; p < n; ++p) {
            stop(p);
            attrs[p] = h;
        }
    }
    while (p < n) {
        stop(p);
        const wchar_t quote = t[p];
        if (quote != L'\'' && quote != L'"') {
            attrs[p++] = 0;
            continue;
        }
        const uint32_t q = ScanString(t, n, p, m_nEscape != 0);
        MarkString(attrs, p, q, quote == L'\'' ? 6 : 7);
        // An unclosed string ends with its line: the result is 0, so the next line starts outside
        // it.
        if (q >= n)
            break;
        stop(q);
        attrs[q] = 0;  // the closing quote
        p = q + 1;
    }
    // Both flags are cleared first, so exactly one of them is set afterwards, whatever an earlier
    // parse left.
    line->ClearFlags(QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED);
    line->AddFlags(combining ? QV_LINE_COMBINING : QV_LINE_COMBINING_CHECKED);
    return inside ? ((index << 4) | 2) : 0;
}
