// The settings files' own ini dialect: the in-memory records of a file and its sections,
// and the conversions between those records and the text of a file (no file access here).
#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WideFormat.h"

// The list lines of a section in file order, kept as text in blocks in which every line is
// followed by a line feed: a list of millions of short lines costs about its characters, not
// one string object a line, and it grows a block at a time, never by copying all it holds into
// a buffer twice the size. A line break inside a line becomes a blank, as it would in the file.
class QV_PROFILE_LIST {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::wstring_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::wstring_view*;
        using reference = std::wstring_view;
        const_iterator() = default;
        const_iterator(const std::vector<std::wstring>* blocks, size_t block, size_t at)
            : m_blocks(blocks), m_block(block), m_at(at)
        {
        }
        std::wstring_view operator*() const
        {
            const std::wstring& b = (*m_blocks)[m_block];
            return std::wstring_view(b.data() + m_at, b.find(L'\n', m_at) - m_at);
        }
        const_iterator& operator++()
        {
            const std::wstring& b = (*m_blocks)[m_block];
            m_at = b.find(L'\n', m_at) + 1;
            if (m_at == b.size())
                ++m_block, m_at = 0;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_block == o.m_block && m_at == o.m_at; }

    private:
        const std::vector<std::wstring>* m_blocks = nullptr;
        size_t m_block = 0;
        size_t m_at = 0;
    };

    QV_PROFILE_LIST() = default;
    QV_PROFILE_LIST(std::initializer_list<std::wstring_view> lines);
    QV_PROFILE_LIST(const std::vector<std::wstring>& lines);

    void push_back(std::wstring_view line);
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const { return const_iterator(&m_blocks, 0, 0); }
    const_iterator end() const { return const_iterator(&m_blocks, m_blocks.size(), 0); }
    std::vector<std::wstring> ToVector() const
    {
        std::vector<std::wstring> lines;
        lines.reserve(m_count);
        for (std::wstring_view line : *this)
            lines.emplace_back(line);
        return lines;
    }
    operator std::vector<std::wstring>() const { return ToVector(); }

    bool operator==(const QV_PROFILE_LIST& o) const
    {
        return m_count == o.m_count && std::equal(begin(), end(), o.begin());
    }
    bool operator==(const std::vector<std::wstring>& lines) const { return *this == QV_PROFILE_LIST(lines); }

private:
    // Lines shorter than a block are never split between two; a longer one has a block of its own.
    static constexpr size_t kBlockUnits = 16384;
    std::vector<std::wstring> m_blocks;  // each ends with a line feed; none is empty
    size_t m_count = 0;
};

// Keys and values of one section, and its list lines in file order.
// std::wstring orders by unsigned 16-bit units, which is the ordinal order the files are
// written in: 'Item10' before 'Item9', 'Z' before 'a'.
struct QV_PROFILE_SECTION {
    std::map<std::wstring, std::wstring> keys;
    QV_PROFILE_LIST list;

    bool operator==(const QV_PROFILE_SECTION&) const = default;
};

// One settings file as the store caches it.
struct QV_PROFILE_FILE {
    std::map<std::wstring, QV_PROFILE_SECTION> sections;
    int changed = 0;  // 1 while the cache holds changes the disk has not seen
    // True when the sections hold what the disk had (or the disk had no such file). A record
    // that writers built alone gets the file's content merged under its writes before it is
    // read or replaces the file, so a write without a read never drops the file's other keys.
    bool readFromDisk = false;
    // The file existed but could not be read (locked, damaged, too large) when this record was
    // made: its content is merged under the writes once it can be read, and until then it is
    // never replaced by the writes alone.
    bool readFailed = false;
    // Deletions made before the disk's content was merged in, applied to that content then.
    std::set<std::wstring> deletedSections;
    std::set<std::pair<std::wstring, std::wstring>> deletedKeys;  // section, key
    // What this process changed since the file was last written: a write re-reads the disk and
    // lays only these over it, so keys and sections another process wrote meanwhile are kept.
    std::set<std::wstring> changedSections;  // replaced or deleted whole
    std::set<std::pair<std::wstring, std::wstring>> changedKeys;  // section, key (written or deleted)
    std::set<std::wstring> changedLists;
    // Started afresh (StartNewFile): the record replaces the file whole, nothing of it is kept.
    bool replacesWhole = false;
};

// Parses the text of a file piece by piece, as it is read: only what it keeps (the sections,
// and the line being read) is held, never the whole text. Malformed lines are dropped; see the
// .cpp for the line rules.
class QV_INI_PARSER {
public:
    explicit QV_INI_PARSER(std::map<std::wstring, QV_PROFILE_SECTION>& sections);
    ~QV_INI_PARSER();
    QV_INI_PARSER(const QV_INI_PARSER&) = delete;
    QV_INI_PARSER& operator=(const QV_INI_PARSER&) = delete;

    // The next piece of the text; a line or a line end may be cut between two pieces.
    void Feed(const wchar_t* text, size_t length);
    // The end of the text. False when it held no section at all (such a file does not enter
    // the store).
    bool Finish();

private:
    class Lines;
    Lines* m_lines;
};

// Parses a whole text at once (see QV_INI_PARSER).
bool ParseIniText(const std::wstring& text, std::map<std::wstring, QV_PROFILE_SECTION>& sections);

// The text of a file: sections in name order, one empty line between sections, CR LF after
// every line, ":List@n" before a section's list lines (":List@n!" when some of them have a
// header's form, which the reader then keeps in the list). Every name, key, value and list line
// stays on one line (breaks become blanks); blank list lines are left out, so the text always
// reads back with the same sections.
std::wstring FormatIniText(const std::map<std::wstring, QV_PROFILE_SECTION>& sections);

// A key or file name with one number in it, as the numbered keys of the files are built
// ("Item%02d" with 3 gives "Item03").
inline std::wstring NumberedKey(QV_WFORMAT<int> format, int n) { return FormatText(format, n); }

// The decimal conversion every integer value is read with: leading blanks and a sign allowed,
// parsing stops at the first non-digit, no digits gives 0; values beyond int saturate.
int ParseIniInt(const wchar_t* text);
