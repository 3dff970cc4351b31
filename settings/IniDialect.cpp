// Reading and writing the text of the settings files' ini dialect.
#include "settings/IniDialect.h"

#include <climits>
#include <cwchar>
#include <utility>

namespace {

bool IsIniBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsSectionHeader(std::wstring_view line) { return line.size() >= 2 && line.front() == L'[' && line.back() == L']'; }

// Written after the count of a list block that holds lines of a header's form (":List@3!"): the
// count was written with the lines and is exact, so those lines are list lines. A reader that
// reads the number alone stops at the mark and counts the same lines.
constexpr wchar_t kExactListMark = L'!';

// Only blanks and tabs count: a full-width space or a stray control character is content.
std::wstring_view TrimIniLine(std::wstring_view line)
{
    size_t begin = 0, end = line.size();
    while (begin < end && IsIniBlank(line[begin]))
        ++begin;
    while (end > begin && IsIniBlank(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

class IniParser {
public:
    explicit IniParser(std::map<std::wstring, QV_PROFILE_SECTION>& sections) : m_sections(sections) {}

    void Line(std::wstring_view line)
    {
        if (line.empty())
            return;
        // A header ends a list block whatever its count says: a count that reaches too far (a
        // list shortened by hand, a damaged count) must not swallow the section that follows.
        // Only a block whose count the writer marked as exact (kExactListMark) takes lines of a
        // header's form as list lines. The count is only a limit: nothing is set aside for it.
        if (m_pending > 0 && !m_exact && IsSectionHeader(line))
            m_pending = 0;
        if (m_pending > 0) {
            m_current.list.push_back(line);
            --m_pending;
            return;
        }
        switch (line[0]) {
        case L'#':
        case L';':
            return;
        case L':':
            if (line.size() >= 7 && line.substr(1, 5) == L"List@") {
                int n = ParseIniInt(std::wstring(line.substr(6)).c_str());
                m_pending = n > 0 ? n : 0;
                m_exact = line.back() == kExactListMark;
            }
            return;
        case L'[': {
            StoreCurrent();
            size_t end = line.size();
            if (end > 1 && line[end - 1] == L']')
                --end;
            m_name = line.substr(1, end - 1);
            return;
        }
        default:
            break;
        }
        if (m_name.empty())
            return;
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            return;
        m_current.keys[std::wstring(line.substr(0, eq))] = line.substr(eq + 1);
    }

    // A last header with an empty name ('[]') must not lose what came before it, so the file
    // counts as having sections when any section was stored.
    bool Finish()
    {
        StoreCurrent();
        return m_stored;
    }

private:
    void StoreCurrent()
    {
        if (!m_name.empty()) {
            m_sections[m_name] = std::move(m_current);
            m_stored = true;
        }
        m_current = QV_PROFILE_SECTION();
        m_pending = 0;
        m_exact = false;
    }

    std::map<std::wstring, QV_PROFILE_SECTION>& m_sections;
    std::wstring m_name;          // current section; empty before the first header
    QV_PROFILE_SECTION m_current;  // keys and list of the current section
    int m_pending = 0;            // list lines still to come in the current ":List@" block
    bool m_exact = false;         // that block's count was marked exact
    bool m_stored = false;
};

}  // namespace

// Cuts the pieces of text into lines: CR, LF, CR LF and LF CR each end one line, also when a
// piece ends between the two characters of a pair.
class QV_INI_PARSER::Lines {
public:
    explicit Lines(std::map<std::wstring, QV_PROFILE_SECTION>& sections) : m_parser(sections) {}

    void Feed(const wchar_t* p, const wchar_t* end)
    {
        if (p < end && m_lastEnd && (*p == L'\r' || *p == L'\n') && *p != m_lastEnd)
            ++p;  // the second half of a pair cut between two pieces
        m_lastEnd = 0;
        while (p < end) {
            const wchar_t* lineEnd = p;
            while (lineEnd < end && *lineEnd != L'\r' && *lineEnd != L'\n')
                ++lineEnd;
            if (lineEnd == end) {
                m_carry.append(p, lineEnd);  // the line goes on in the next piece
                return;
            }
            if (m_carry.empty()) {
                m_parser.Line(TrimIniLine(std::wstring_view(p, size_t(lineEnd - p))));
            } else {
                m_carry.append(p, lineEnd);
                m_parser.Line(TrimIniLine(m_carry));
                m_carry.clear();
            }
            const wchar_t first = *lineEnd;
            p = lineEnd + 1;
            if (p == end)
                m_lastEnd = first;
            else if ((*p == L'\r' || *p == L'\n') && *p != first)
                ++p;
        }
    }

    bool Finish()
    {
        if (!m_carry.empty())
            m_parser.Line(TrimIniLine(m_carry));
        std::wstring().swap(m_carry);
        return m_parser.Finish();
    }

private:
    IniParser m_parser;
    std::wstring m_carry;   // the start of a line that the next piece ends
    wchar_t m_lastEnd = 0;  // the line end that closed the last piece, if it did
};

QV_INI_PARSER::QV_INI_PARSER(std::map<std::wstring, QV_PROFILE_SECTION>& sections)
    : m_lines(new Lines(sections))
{
    sections.clear();
}

QV_INI_PARSER::~QV_INI_PARSER() { delete m_lines; }

void QV_INI_PARSER::Feed(const wchar_t* text, size_t length) { m_lines->Feed(text, text + length); }

bool QV_INI_PARSER::Finish() { return m_lines->Finish(); }

QV_PROFILE_LIST::QV_PROFILE_LIST(std::initializer_list<std::wstring_view> lines)
{
    for (std::wstring_view line : lines)
        push_back(line);
}

QV_PROFILE_LIST::QV_PROFILE_LIST(const std::vector<std::wstring>& lines)
{
    for (const std::wstring& line : lines)
        push_back(line);
}

void QV_PROFILE_LIST::push_back(std::wstring_view line)
{
    if (m_blocks.empty() || m_blocks.back().size() + line.size() + 1 > kBlockUnits)
        m_blocks.emplace_back();
    std::wstring& block = m_blocks.back();
    // A block grows by doubling up to its full size, so that a list of one short line (a file
    // may hold thousands of such sections) costs about its characters, not a whole block. The
    // room is taken exactly: a string that grows itself may take twice what is asked.
    const size_t need = block.size() + line.size() + 1;
    if (need > block.capacity()) {
        std::wstring grown;
        grown.reserve(std::max(need, std::min(kBlockUnits, block.capacity() * 2)));
        grown.append(block);
        block.swap(grown);
    }
    const size_t at = block.size();
    block.append(line);
    for (size_t i = at; i < block.size(); ++i)
        if (block[i] == L'\r' || block[i] == L'\n')
            block[i] = L' ';
    block += L'\n';
    ++m_count;
}

bool ParseIniText(const std::wstring& text, std::map<std::wstring, QV_PROFILE_SECTION>& sections)
{
    QV_INI_PARSER parser(sections);
    parser.Feed(text.data(), text.size());
    return parser.Finish();
}

namespace {

// A line break inside a value would end the line early and turn the rest into keys or section
// headers of its own when the file is read back; each break is written as a blank instead.
std::wstring OneLine(const std::wstring& text)
{
    std::wstring line = text;
    for (wchar_t& c : line)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return line;
}

}  // namespace

std::wstring FormatIniText(const std::map<std::wstring, QV_PROFILE_SECTION>& sections)
{
    std::wstring out;
    bool first = true;
    for (const auto& [name, section] : sections) {
        if (!first)
            out += L"\r\n";
        first = false;
        out += L'[';
        out += OneLine(name);
        out += L"]\r\n";
        for (const auto& [key, value] : section.keys) {
            out += OneLine(key);
            out += L'=';
            out += OneLine(value);
            out += L"\r\n";
        }
        // The reader does not count blank lines: they cannot be carried in a list, and are left
        // out. A line of a header's form ends a list unless its count is marked exact.
        auto carried = [](std::wstring_view line) { return !TrimIniLine(line).empty(); };
        size_t written = 0;
        bool headers = false;
        for (std::wstring_view line : section.list) {
            if (carried(line)) {
                ++written;
                headers = headers || IsSectionHeader(TrimIniLine(line));
            }
        }
        if (written > 0) {
            out += L":List@" + std::to_wstring(written);
            if (headers)
                out += kExactListMark;
            out += L"\r\n";
            for (std::wstring_view line : section.list) {
                if (!carried(line))
                    continue;
                out += line;
                out += L"\r\n";
            }
        }
    }
    return out;
}

int ParseIniInt(const wchar_t* text)
{
    if (!text)
        return 0;
    const wchar_t* p = text;
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r'))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

