// CQVKeywordTable: a keyword dictionary for matching at a text position: 256 sorted buckets
// chosen by a word's first unit, a case rule, listeners told when the whole set is replaced;
// with the word files of the keyword library and the ".kwd" export files. Every bucket lays its
// words out in the table's one set of word blocks, freed when the table is cleared.
//
// Threads: a table has no lock. The thread that fills it owns it; a table handed to other
// threads to read (completion's word stores hand out const tables) is not changed again.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/CQVKeywordSort.h"

class CQVKeywordTable;
class TextFileW;

// Told when a table's words are replaced as a whole (CQVKeywordTable::CopyFrom).
class CQVKeywordMapEventer {
public:
    virtual ~CQVKeywordMapEventer() = default;
    virtual void OnKeywordMapChanged() {}
};

class CQVKeywordTable {
public:
    static constexpr int kBucketCount = 256;
    // Word files and keyword files are read in pieces of at most this many units per word.
    static constexpr int32_t kMaxWordPiece = 1024;

    CQVKeywordTable() = default;
    ~CQVKeywordTable();  // listeners are not told
    CQVKeywordTable(const CQVKeywordTable&) = delete;
    CQVKeywordTable& operator=(const CQVKeywordTable&) = delete;

    // Bucket of a word by its first unit: the unit's low byte, with 'A'-'Z' filed under
    // 'a'-'z' in a case-insensitive table (the byte alone counts, so U+0141 shares 'a').
    static int BucketIndex(wchar_t first, bool caseSensitive);
    // The bucket a text starting with `first` is looked up in; null while that bucket is empty.
    CQVKeywordSort* GetBucket(wchar_t first) const { return m_buckets[BucketIndex(first, m_nCaseSensitive != 0)]; }
    CQVKeywordSort* GetBucketAt(int index) const
    {
        return index >= 0 && index < kBucketCount ? m_buckets[index] : nullptr;
    }
    // Lookup at a text position: the bucket of text[0], then its Find. -1 when nothing matches.
    int32_t Match(const wchar_t* text, int32_t length, int32_t* matched) const;

    // Deletes every bucket and frees the words; the count goes to 0; case flag and listeners stay.
    void Clear();
    // Takes a word of length >= 1 whose first unit is a word, punctuation or wide character;
    // drops others silently. A word equal to one already there is dropped too, but counted.
    void Add(const wchar_t* word, int32_t length);
    // S_OK when the word is gone or its bucket never existed; E_FAIL when the bucket has no
    // word of exactly this length matching it. The count is not lowered, and the word's text
    // is freed only with the others (Clear).
    HRESULT Remove(const wchar_t* word, int32_t length);

    // Re-files every word under the new rule (going case-insensitive drops words that then
    // equal an earlier one).
    void SetCaseSensitive(int32_t flag);
    int32_t IsCaseSensitive() const { return m_nCaseSensitive; }
    int32_t GetCount() const { return m_nCount; }

    // Appends every word in table order: buckets 0 to 255, each in its sorted order.
    void GetWords(std::vector<std::wstring>& words) const;
    // Writes every word in table order, each followed by CR LF.
    void WriteWords(TextFileW& writer) const;

    // Replaces the words by copies of the other's (case flag included), then tells the listeners.
    void CopyFrom(const CQVKeywordTable& other);
    bool IsEqual(const CQVKeywordTable& other) const;

    // Library word file: empties the table, then one word per line. A file that cannot be read
    // (or is larger than 16 MB, which no keyword file is) leaves the table empty.
    void LoadWordFile(const std::wstring& path);
    // Keyword file: adds its words without emptying the table; "// CASE=True" and
    // "// CASE=False" set the case flag (words already there are filed again); other "//"
    // lines are comments.
    HRESULT ImportFile(const std::wstring& path);
    // Keyword file in code page 932: "// title", the case line, an empty line, the words.
    // The previous file is replaced only once the new one is complete.
    HRESULT ExportFile(const std::wstring& path, const std::wstring& title) const;
    // The lines ImportFile reads, without file access (exposed for tests and callers with text).
    void ImportLines(const std::vector<std::wstring>& lines);
    void ImportLine(std::wstring_view line);

    void AddListener(CQVKeywordMapEventer* listener);
    void RemoveListener(CQVKeywordMapEventer* listener);

private:
    void AddPieces(const std::wstring& line);

    CQVKeywordSort::CQVWordBlocks m_blocks;          // every bucket's words
    CQVKeywordSort* m_buckets[kBucketCount] = {};    // owned, null while empty
    std::vector<CQVKeywordMapEventer*> m_listeners;  // not owned
    int32_t m_nCaseSensitive = 0;
    int32_t m_nCount = 0;  // every addition that reached a bucket, duplicates included
};
