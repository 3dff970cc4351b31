// CQVKeywordTable: a keyword dictionary for matching at a text position: 256 sorted buckets
// chosen by a word's first unit, a case rule, listeners told when the whole set is replaced;
// with the word files of the keyword library and the ".kwd" export files. The words live in a
// CQVKeywordWords: every bucket lays its words out in its one set of word blocks.
//
// Threads: one thread at a time changes a table (its owner: the thread that fills it; for a file
// type's keyword groups, the UI thread whose format dialog stores them). Any thread may read a
// table through Snapshot(): the words as they stand, never changed while a reader holds them. A
// change made while a snapshot is held goes into a copy, which then replaces the words under the
// table's lock; otherwise the words are changed in place under that lock. The whole-table
// readers (CopyFrom's source, IsEqual, GetWords, WriteWords, ExportFile) read a snapshot, so any
// thread may call them, e.g. a second window's format dialog copying a table the first one is
// storing. The bucket readers (Words, GetBucket, Match, IsCaseSensitive, GetCount) and the
// listener list belong to the owner's thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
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

// The words of a keyword table at one moment. Once handed out by CQVKeywordTable::Snapshot it
// is never changed, so any thread may read it for as long as it holds it.
class CQVKeywordWords {
public:
    explicit CQVKeywordWords(int32_t caseSensitive = 0) : m_nCaseSensitive(caseSensitive) {}
    ~CQVKeywordWords();
    CQVKeywordWords(const CQVKeywordWords&) = delete;
    CQVKeywordWords& operator=(const CQVKeywordWords&) = delete;

    // The bucket a text starting with `first` is looked up in; null while that bucket is empty.
    const CQVKeywordSort* GetBucket(wchar_t first) const;
    const CQVKeywordSort* GetBucketAt(int index) const;
    // Lookup at a text position: the bucket of text[0], then its Find. -1 when nothing matches.
    int32_t Match(const wchar_t* text, int32_t length, int32_t* matched) const;
    int32_t IsCaseSensitive() const { return m_nCaseSensitive; }
    int32_t GetCount() const { return m_nCount; }
    // Appends every word: buckets 0 to 255, each in its sorted order.
    void GetWords(std::vector<std::wstring>& words) const;

private:
    friend class CQVKeywordTable;
    void Clear();
    void Add(const wchar_t* word, int32_t length);
    HRESULT Remove(const wchar_t* word, int32_t length);
    void CopyFrom(const CQVKeywordWords& other);
    // Re-files every word under the new rule.
    void SetCaseSensitive(int32_t flag);

    CQVKeywordSort::CQVWordBlocks m_blocks;        // every bucket's words
    CQVKeywordSort* m_buckets[256] = {};           // owned, null while empty
    int32_t m_nCaseSensitive;
    int32_t m_nCount = 0;  // every addition that reached a bucket, duplicates included
};

class CQVKeywordTable {
public:
    static constexpr int kBucketCount = 256;
    // Word files and keyword files are read in pieces of at most this many units per word.
    static constexpr int32_t kMaxWordPiece = 1024;

    CQVKeywordTable();
    ~CQVKeywordTable() = default;  // listeners are not told
    CQVKeywordTable(const CQVKeywordTable&) = delete;
    CQVKeywordTable& operator=(const CQVKeywordTable&) = delete;

    // Bucket of a word by its first unit: the unit's low byte, with 'A'-'Z' filed under
    // 'a'-'z' in a case-insensitive table (the byte alone counts, so U+0141 shares 'a').
    static int BucketIndex(wchar_t first, bool caseSensitive);
    // The words as they stand, for any thread: they never change while held.
    std::shared_ptr<const CQVKeywordWords> Snapshot() const;
    // The current words, for the owner's thread.
    const CQVKeywordWords& Words() const { return *m_words; }

    // The bucket a text starting with `first` is looked up in; null while that bucket is empty.
    const CQVKeywordSort* GetBucket(wchar_t first) const { return m_words->GetBucket(first); }
    const CQVKeywordSort* GetBucketAt(int index) const { return m_words->GetBucketAt(index); }
    // Lookup at a text position: the bucket of text[0], then its Find. -1 when nothing matches.
    int32_t Match(const wchar_t* text, int32_t length, int32_t* matched) const
    {
        return m_words->Match(text, length, matched);
    }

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
    int32_t IsCaseSensitive() const { return m_words->IsCaseSensitive(); }
    int32_t GetCount() const { return m_words->GetCount(); }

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
    // Runs the change on the words: in place while no snapshot holds them, else on a copy that
    // then replaces them.
    template <class Change>
    void Edit(Change change);
    // Makes the words the table's (a change built on words of its own).
    void Replace(std::shared_ptr<CQVKeywordWords> words);
    // A copy of the current words, to build a change on.
    std::shared_ptr<CQVKeywordWords> Copy() const;
    static void AddPieces(CQVKeywordWords& words, std::wstring_view line);
    static void ImportInto(CQVKeywordWords& words, std::wstring_view line);

    mutable std::mutex m_lock;                 // guards m_words; held while words change in place
    std::shared_ptr<CQVKeywordWords> m_words;  // never null
    std::vector<CQVKeywordMapEventer*> m_listeners;  // not owned; the owner's thread
};
