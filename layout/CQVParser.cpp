// The lexer: comment markers, quoted strings and the block-comment state of a line; keyword
// groups; URLs; indentation.
#include "layout/CQVParser.h"

#include <algorithm>
#include <cwchar>

#include "settings/CQVKeyword.h"
#include "text/CQVLine.h"
#include "text/CodeConv.h"

namespace {

CQVParserData* CreateParser(CQVFormat* format) { return new CQVParser(format); }

uint8_t Numbered(int n, int kind) { return static_cast<uint8_t>((std::min(n, 31) << 3) | kind); }

// The index of the first marker of the list fully present at t[p], or -1.
int MatchMarker(const CQVKeyword* list, const wchar_t* t, uint32_t n, uint32_t p, uint32_t* length)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CQVKeyword::CQVItem* item = list->GetItem(i);
        const uint32_t m = static_cast<uint32_t>(item->GetLength());
        if (m > 0 && m <= n - p && std::wmemcmp(t + p, item->GetText(), m) == 0) {
            *length = m;
            return i;
        }
    }
    return -1;
}

// Ordered as they are tried.
const wchar_t* const kUrlPrefixes[] = {L"file://", L"ftp://", L"http://", L"https://", L"mailto:", L"tp://", L"ttp://"};

// Full-width and ideographic punctuation that ends a URL written in Japanese text.
const wchar_t kUrlStops[] = {0x3000, 0xFF09, 0x3011, 0x300D, 0x300F, 0xFF1E, 0xFF0C, 0x3001, 0x3002, 0xFF0F};

bool ContinuesUrl(wchar_t c)
{
    if (c >= 0x80)
        return std::find(std::begin(kUrlStops), std::end(kUrlStops), c) == std::end(kUrlStops);
    if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))
        return true;
    return c != 0 && std::wcschr(L"!#$%&+-./:;=?\\_~@", c) != nullptr;
}

// The first units of a format's comment markers: a unit that is none of them (and no quote)
// starts no marker, so the lexer passes it without asking the marker lists.
class MarkerStarts {
public:
    MarkerStarts(const CQVKeyword* a, const CQVKeyword* b)
    {
        Add(a);
        Add(b);
    }
    bool MayStart(wchar_t c) const
    {
        if (m_many)
            return true;
        for (int i = 0; i < m_count; ++i)
            if (m_units[i] == c)
                return true;
        return false;
    }

private:
    void Add(const CQVKeyword* list)
    {
        for (int i = 0; list && i < list->GetCount() && !m_many; ++i) {
            const CQVKeyword::CQVItem* item = list->GetItem(i);
            if (item->GetLength() <= 0 || MayStart(item->GetText()[0]))
                continue;
            if (m_count == kMax)
                m_many = true;
            else
                m_units[m_count++] = item->GetText()[0];
        }
    }

    static constexpr int kMax = 8;
    wchar_t m_units[kMax] = {};
    int m_count = 0;
    bool m_many = false;
};

}  // namespace

CQVParser::CQVParser(CQVFormat* format) : CQVParserData(format) {}

void CQVParser::Register() { CQVParserData::SetFactory(&CreateParser); }

int CQVParser::ParseLine(CQVLine* line, int state)
{
    line->SetParserState(static_cast<uint8_t>(state & 0xF3));
    const uint32_t n = line->GetLength();
    const wchar_t* t = line->GetText();
    uint8_t* attrs = line->EnsureAttributes();
    bool combining = false;
    bool inside = (state & 3) == 2;
    int index = (state >> 4) & 15;
    wchar_t open = 0;  // the quote of a string whose closing quote the scan stopped at
    // One marker set for the whole line: the format may replace it meanwhile.
    const std::shared_ptr<const QV_COMMENT_MARKERS> markers = GetCommentMarkers();
    const CQVKeyword* lineComments = &markers->lineComments;
    const CQVKeyword* blockStarts = &markers->blockStarts;
    const bool escape = m_nEscape != 0;
    const MarkerStarts starts(lineComments, blockStarts);
    uint32_t p = 0;
    while (p < n) {
        if (!inside) {
            // A run of units that start no marker and no string is plain text.
            uint32_t q = p;
            for (; q < n; ++q) {
                const wchar_t c = t[q];
                if (c == L'\'' || c == L'"' || starts.MayStart(c))
                    break;
                if (!combining && c >= 0x300 && IsCombiningChar(t + q, n - q))
                    combining = true;
            }
            if (q > p) {
                std::fill(attrs + p, attrs + q, QV_ATTR_PLAIN);
                p = q;
                continue;
            }
        }
        // The combining test runs at the places the scan stops at, until one is found.
        if (!combining && IsCombiningChar(t + p, n - p))
            combining = true;
        uint32_t m = 0;
        if (inside) {
            const uint8_t h = Numbered(index, QV_ATTR_BLOCK_COMMENT);
            const CQVKeyword::CQVItem* end = markers->blockEnds.GetItem(index);
            m = end ? static_cast<uint32_t>(end->GetLength()) : 0;
            if (m > 0 && m <= n - p && std::wmemcmp(t + p, end->GetText(), m) == 0) {
                std::fill(attrs + p, attrs + p + m - 1, h);
                attrs[p + m - 1] = QV_ATTR_BLOCK_COMMENT_END;
                inside = false;
                p += m;
            } else {
                attrs[p++] = h;
            }
            continue;
        }
        const int lineMarker = MatchMarker(lineComments, t, n, p, &m);
        if (lineMarker >= 0) {
            attrs[p] = Numbered(lineMarker, QV_ATTR_LINE_COMMENT_START);
            std::fill(attrs + p + 1, attrs + n, Numbered(lineMarker, QV_ATTR_LINE_COMMENT));
            break;
        }
        const int blockMarker = MatchMarker(blockStarts, t, n, p, &m);
        if (blockMarker >= 0) {
            attrs[p] = Numbered(blockMarker, QV_ATTR_BLOCK_COMMENT_START);
            std::fill(attrs + p + 1, attrs + p + m, Numbered(blockMarker, QV_ATTR_BLOCK_COMMENT));
            inside = true;
            index = blockMarker;
            open = 0;
            p += m;
            continue;
        }
        if (open && t[p] == open) {
            attrs[p++] = QV_ATTR_PLAIN;  // the closing quote
            open = 0;
            continue;
        }
        if (t[p] == L'\'' || t[p] == L'"') {
            const uint32_t q = ScanString(t, n, p, escape);
            MarkString(attrs, p, q, t[p] == L'\'' ? QV_ATTR_SQUOTE : QV_ATTR_DQUOTE);
            // An unclosed string ends with the line.
            open = q < n ? t[p] : 0;
            p = q;
            continue;
        }
        attrs[p++] = QV_ATTR_PLAIN;
    }
    line->ClearFlags(QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED);
    line->AddFlags(combining ? QV_LINE_COMBINING : QV_LINE_COMBINING_CHECKED);
    // The state keeps four bits of the index: a comment opened by start marker 17 reads as 1.
    return inside ? (((index & 15) << 4) | 2) : 0;
}

int GetMarkedLength(const CQVKeyword& markers, int number, const wchar_t* text, int available)
{
    if (!text || available <= 0)
        return 0;
    const uint32_t n = static_cast<uint32_t>(available);
    if (const CQVKeyword::CQVItem* named = markers.GetItem(number)) {
        const uint32_t m = static_cast<uint32_t>(named->GetLength());
        if (m > 0 && m <= n && std::wmemcmp(text, named->GetText(), m) == 0)
            return static_cast<int>(m);
    }
    uint32_t m = 0;
    return MatchMarker(&markers, text, n, 0, &m) >= 0 ? static_cast<int>(m) : 0;
}

bool CQVParser::MatchKeyword(const wchar_t* text, int count, int* group, int* length) const
{
    return MatchKeyword(GetKeywordWords(), text, count, group, length);
}

bool CQVParser::MatchKeyword(const QV_KEYWORD_GROUPS& words, const wchar_t* text, int count, int* group, int* length)
{
    *group = -1;
    if (!text || count <= 0)
        return false;
    for (int g = 0; g < kGroupCount; ++g) {
        const CQVKeywordWords* table = words.groups[g].get();
        int32_t matched = 0;
        if (table && table->Match(text, count, &matched) >= 0) {
            *group = g;
            *length = matched;
            return true;
        }
    }
    return false;
}

bool MatchUrl(const wchar_t* text, int count, int* length)
{
    if (!text || count <= 0)
        return false;
    for (const wchar_t* prefix : kUrlPrefixes) {
        const int m = static_cast<int>(std::wcslen(prefix));
        if (m > count || std::wmemcmp(text, prefix, static_cast<size_t>(m)) != 0)
            continue;
        int end = m;
        while (end < count && ContinuesUrl(text[end]))
            ++end;
        *length = end;
        return true;
    }
    return false;
}

std::wstring GetLineIndent(const CQVLine* line)
{
    if (!line)
        return std::wstring();
    const wchar_t* t = line->GetText();
    const uint32_t n = line->GetLength();
    uint32_t k = 0;
    while (k < n && (t[k] == L'\t' || t[k] == L' ' || t[k] == 0x3000))
        ++k;
    return std::wstring(t, k);
}
