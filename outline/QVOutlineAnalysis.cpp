// The outline analyses and their line tests.
#include "outline/QVOutlineAnalysis.h"
#include <algorithm>
#include <cwchar>
#include "text/CharClass.h"

namespace {

bool IsAsciiPunctuation(wchar_t c)
{
    return c < 0x80 && GetCharClass(&c) == QV_CHARCLASS_PUNCT;
}

// Narrows [*begin, *end) by c at both ends.
void TrimBoth(const wchar_t** begin, const wchar_t** end, wchar_t c)
{
    while (*begin < *end && **begin == c)
        ++*begin;
    while (*end > *begin && (*end)[-1] == c)
        --*end;
}

// The position of the first c in the line, or -1.
int32_t FindFirst(const wchar_t* text, int32_t length, wchar_t c)
{
    const wchar_t* p = std::wmemchr(text, c, static_cast<size_t>(length));
    return p ? static_cast<int32_t>(p - text) : -1;
}

}  // namespace

std::shared_ptr<const QV_OUTLINE_SETTINGS> QV_OUTLINE_SETTINGS::From(const QV_DOCUMENT_FORMAT_SETTINGS& format,
                                                                     bool separated)
{
    auto settings = std::make_shared<QV_OUTLINE_SETTINGS>();
    settings->flag = format.OutlineFlag;
    settings->limit = format.OutlineLimit;
    settings->syncLevel = format.SyncLevel;
    // A tab advances to the next multiple of the width; a width below 1 would divide by zero.
    settings->tabWidth = separated ? 1 : std::max(format.TabWidth, 1);
    settings->rules = format.OutlineRules;
    std::vector<std::wstring> patterns;
    for (QV_OUTLINE_RULE& rule : settings->rules) {
        // A negative level would pop more levels than are open.
        rule.level = std::max(rule.level, 0);
        patterns.push_back(rule.pattern);
    }
    settings->compiled = std::make_unique<const CQVRegexRules>(patterns);
    return settings;
}

// ---- Line tests ------------------------------------------------------------------------------

bool QVOutlineScan::MatchAtDepth(int32_t line, int32_t depth, int32_t* level)
{
    const wchar_t* text = m_lines.GetText(line);
    const size_t length = static_cast<size_t>(m_lines.GetLength(line));
    const CQVRegexRules& compiled = *m_settings.compiled;
    for (size_t r = 0; r < m_settings.rules.size(); ++r) {
        if (m_settings.rules[r].level > depth)
            continue;
        size_t start = 0, matched = 0;
        if (!compiled.Match(r, text, length, 0, &start, &matched, &m_scratch))
            continue;
        if (InComment(line, static_cast<int32_t>(start)))
            continue;
        *level = m_settings.rules[r].level;
        return true;
    }
    return false;
}

QV_BRACE_CLASS QVOutlineScan::Classify(int32_t line)
{
    if (!Counts(line))
        return QV_BRACE_NONE;
    const wchar_t* text = m_lines.GetText(line);
    const int32_t length = m_lines.GetLength(line);
    int32_t close = FindFirst(text, length, L'}');
    int32_t open = FindFirst(text, length, L'{');
    // Only the first of each counts: one in a comment is not found, whatever follows it.
    if (close >= 0 && InComment(line, close))
        close = -1;
    if (open >= 0 && InComment(line, open))
        open = -1;
    if (open >= 0)
        return close >= 0 ? QV_BRACE_BOTH : QV_BRACE_OPEN;
    return close >= 0 ? QV_BRACE_CLOSE : QV_BRACE_NONE;
}

int32_t QVOutlineScan::FindHeading(int32_t braceLine, int32_t lowerBound, bool* identified)
{
    *identified = true;
    const CQVRegexRules& compiled = *m_settings.compiled;
    for (int32_t l = braceLine; l >= lowerBound; --l) {
        const wchar_t* text = m_lines.GetText(l);
        const size_t length = static_cast<size_t>(m_lines.GetLength(l));
        for (size_t r = 0; r < compiled.GetCount(); ++r) {
            size_t start = 0, matched = 0;
            if (compiled.Match(r, text, length, 0, &start, &matched, &m_scratch))
                return l;
        }
    }
    {
        std::wstring own(m_lines.GetText(braceLine), static_cast<size_t>(m_lines.GetLength(braceLine)));
        own.erase(std::remove(own.begin(), own.end(), L'{'), own.end());
        const wchar_t* begin = own.data();
        const wchar_t* end = begin + own.size();
        TrimBoth(&begin, &end, L'\t');
        TrimBoth(&begin, &end, L' ');
        if (begin < end && !IsAsciiPunctuation(*begin))
            return braceLine;
    }
    for (int32_t l = braceLine - 1; l >= lowerBound; --l) {
        const int32_t length = m_lines.GetLength(l);
        if (length == 0)
            continue;
        const wchar_t* begin = m_lines.GetText(l);
        const wchar_t* end = begin + length;
        TrimBoth(&begin, &end, L'\t');
        TrimBoth(&begin, &end, L' ');
        if (begin == end)
            return l;
        if (IsAsciiPunctuation(*begin))
            continue;
        *identified = false;
        return l;
    }
    *identified = false;
    return braceLine;
}

QVBraceSignature QVOutlineScan::GetSignature(int32_t line)
{
    QVBraceSignature signature;
    if (line < 0 || line >= m_lines.GetCount())
        return signature;
    const wchar_t* text = m_lines.GetText(line);
    const int32_t length = m_lines.GetLength(line);
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] == L'{' || text[i] == L'}')
            signature += static_cast<char>(text[i]);
    }
    return signature;
}

void QVOutlineScan::SignBraces(CQVOutlineItem& item)
{
    item.lineBraces = GetSignature(item.line);
    item.openBraces = GetSignature(item.openLine);
    item.closeBraces = GetSignature(item.closeLine);
}

int32_t QVOutlineScan::GetIndent(int32_t line)
{
    if (!Counts(line))
        return -1;
    const wchar_t* text = m_lines.GetText(line);
    const int32_t length = m_lines.GetLength(line);
    const int32_t tab = m_settings.tabWidth;
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] == L' ')
            ++width;
        else if (text[i] == L'\t')
            width = (width / tab + 1) * tab;
        else
            return InComment(line, i) ? -1 : width;
    }
    return width;
}

// ---- Analyses --------------------------------------------------------------------------------

bool BuildByRules(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop)
{
    // chain[k] is the open item of level k - 1 (chain[0] the root); the depth is one less than
    // its size, so a rule of level L can only go under an item of level L - 1.
    std::vector<CQVOutlineItem*> chain{&root};
    const int32_t count = scan.GetCount();
    for (int32_t line = 0; line < count; ++line) {
        if (stop && stop())
            return false;
        if (!scan.Counts(line))
            continue;
        int32_t level = 0;
        if (!scan.MatchAtDepth(line, static_cast<int32_t>(chain.size()) - 1, &level))
            continue;
        CQVOutlineItem* item = scan.MakeItem(line);
        item->minor = level != 0 ? 1 : 0;
        item->level = level;
        chain.resize(static_cast<size_t>(level) + 1);
        chain.back()->AppendChild(item);
        chain.push_back(item);
    }
    return true;
}

bool BuildByBraces(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop)
{
    // The open blocks, outermost first, each with the lower bound of the heading search of its
    // next child: the line after its '{' at first, then the '}' line of its last child block.
    // Kept on the heap, so any depth of nesting fits.
    struct Frame {
        CQVOutlineItem* item;
        int32_t lowerBound;
    };
    std::vector<Frame> open{{&root, 0}};
    const int32_t count = scan.GetCount();
    for (int32_t line = 0; line < count; ++line) {
        if (stop && stop())
            return false;
        switch (scan.Classify(line)) {
        case QV_BRACE_CLOSE:
            if (open.size() > 1) {
                CQVOutlineItem* item = open.back().item;
                item->closeLine = line;
                scan.SignBraces(*item);
                open.pop_back();
                open.back().lowerBound = line;
            }
            break;
        case QV_BRACE_OPEN: {
            bool identified = false;
            const int32_t heading = scan.FindHeading(line, open.back().lowerBound, &identified);
            CQVOutlineItem* item = scan.MakeItem(heading);
            item->openLine = line;
            item->minor = identified ? 0 : 1;
            open.back().item->AppendChild(item);
            open.push_back({item, line + 1});
            break;
        }
        default:
            break;
        }
    }
    // Blocks still open at the end keep closeLine -1.
    for (size_t k = open.size(); k-- > 1;)
        scan.SignBraces(*open[k].item);
    return true;
}

CQVOutlineItem* PlaceByIndent(std::vector<QV_INDENT_ENTRY>& stack, int32_t indent, CQVOutlineItem* item)
{
    if (stack.back().indent < indent) {
        CQVOutlineItem* parent = stack.back().item;
        stack.push_back({indent, item});
        return parent;
    }
    // The first entry from the top whose indentation is at most the item's: the item becomes
    // its sibling (a child of the entry below it), or a child of the root when it is the root.
    size_t j = stack.size() - 1;
    while (stack[j].indent > indent)
        --j;
    const size_t parentIndex = j == 0 ? 0 : j - 1;
    stack.resize(parentIndex + 1);
    stack.push_back({indent, item});
    return stack[parentIndex].item;
}

bool BuildByIndent(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop)
{
    std::vector<QV_INDENT_ENTRY> stack{{-1, &root}};
    // The text starts as if after a line 0 of indentation 0: an indented first counted line
    // makes an item of line 0 with indentation 0.
    int32_t previous = 0, width = 0;
    // The last line is never examined: nothing below it could make it a heading.
    const int32_t last = scan.GetCount() - 1;
    for (int32_t line = 0; line < last; ++line) {
        if (stop && stop())
            return false;
        const int32_t indent = scan.GetIndent(line);
        if (indent < 0)
            continue;
        if (indent > width) {
            CQVOutlineItem* item = scan.MakeItem(previous);
            item->indent = width;
            PlaceByIndent(stack, width, item)->AppendChild(item);
        }
        previous = line;
        width = indent;
    }
    return true;
}

void BuildFromTags(QVOutlineScan& scan, CQVOutlineItem& root, const std::vector<int32_t>& lines)
{
    const int32_t count = scan.GetCount();
    for (int32_t number : lines) {
        // Line numbers start at 1; a tag without one (0) names no line.
        if (number >= 1 && number - 1 < count)
            root.AppendChild(scan.MakeItem(number - 1));
    }
}
