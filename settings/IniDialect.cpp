// Reading and writing the text of the settings files' ini dialect.
#include "settings/IniDialect.h"

#include <climits>
#include <cwchar>
#include <utility>

namespace {

bool IsIniBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsSectionHeader(const std::wstring& line) { return line.size() >= 2 && line.front() == L'[' && line.back() == L']'; }

// Only blanks and tabs count: a full-width space or a stray control character is content.
std::wstring TrimIniLine(const wchar_t* begin, const wchar_t* end)
{
    while (begin < end && IsIniBlank(*begin))
        ++begin;
    while (end > begin && IsIniBlank(end[-1]))
        --end;
    return std::wstring(begin, end);
}

class IniParser {
public:
    explicit IniParser(std::map<std::wstring, QV_PROFILE_SECTION>& sections) : m_sections(sections) {}

    void Line(const std::wstring& line)
    {
        if (line.empty()) {
            m_afterBlank = true;
            return;
        }
        const bool afterBlank = std::exchange(m_afterBlank, false);
        // The writer never puts a blank line inside a list and always one before a section, so
        // a header after a blank line is the next section even when the count reaches past it:
        // a list shortened by hand must not swallow the section that follows.
        if (m_pending > 0 && afterBlank && IsSectionHeader(line))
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
            if (line.size() >= 7 && line.compare(1, 5, L"List@") == 0) {
                int n = ParseIniInt(line.c_str() + 6);
                m_pending = n > 0 ? n : 0;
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
        m_current.keys[line.substr(0, eq)] = line.substr(eq + 1);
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
    }

    std::map<std::wstring, QV_PROFILE_SECTION>& m_sections;
    std::wstring m_name;          // current section; empty before the first header
    QV_PROFILE_SECTION m_current;  // keys and list of the current section
    int m_pending = 0;            // list lines still to come in the current ":List@" block
    bool m_stored = false;
    bool m_afterBlank = false;    // the line before this one was empty
};

}  // namespace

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
    const size_t at = m_text.size();
    m_text.append(line);
    for (size_t i = at; i < m_text.size(); ++i)
        if (m_text[i] == L'\r' || m_text[i] == L'\n')
            m_text[i] = L' ';
    m_text += L'\n';
    ++m_count;
}

bool ParseIniText(const std::wstring& text, std::map<std::wstring, QV_PROFILE_SECTION>& sections)
{
    sections.clear();
    IniParser parser(sections);
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    // CR, LF, CR LF and LF CR each end one line: a blank line between two lines is one that
    // holds nothing between two line ends, and it matters inside a list block.
    while (p < end) {
        const wchar_t* lineEnd = p;
        while (lineEnd < end && *lineEnd != L'\r' && *lineEnd != L'\n')
            ++lineEnd;
        parser.Line(TrimIniLine(p, lineEnd));
        p = lineEnd;
        if (p < end) {
            const wchar_t first = *p++;
            if (p < end && (*p == L'\r' || *p == L'\n') && *p != first)
                ++p;
        }
    }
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
        // The reader does not count blank lines, so a blank list line would make the count
        // reach past the list and swallow the next section's header: such lines are left out.
        size_t written = 0;
        for (std::wstring_view line : section.list)
            written += line.find_first_not_of(L" \t") != std::wstring_view::npos;
        if (written > 0) {
            out += L":List@" + std::to_wstring(written) + L"\r\n";
            for (std::wstring_view line : section.list) {
                if (line.find_first_not_of(L" \t") == std::wstring_view::npos)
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

