// CQVKeywordSort: one bucket of a keyword table: words kept sorted so that the word a text
// position begins with is found by binary search.
//
// Threads: a bucket has no lock. The thread that fills it owns it; once the words it belongs to
// are handed to other threads to read (CQVKeywordTable::Snapshot), nobody changes it.
#pragma once
#include <cstdint>
#include <memory>

#include "base/CQVString.h"
#include "base/GapBuffer.h"
#include "base/Object.h"

class CQVKeywordSort : public Object {
public:
    // One word, laid out in word blocks: its length and value (0 in keyword tables), then its
    // text of length + 1 units (zero-terminated). An item stays where it is until its blocks go.
    class CQVItem {
    public:
        CQVItem(const CQVItem&) = delete;
        CQVItem& operator=(const CQVItem&) = delete;

        const wchar_t* GetText() const { return reinterpret_cast<const wchar_t*>(this + 1); }
        int32_t GetLength() const { return m_nLength; }
        int32_t GetValue() const { return m_nValue; }

    private:
        friend class CQVKeywordSort;
        CQVItem(int32_t length, int32_t value) : m_nLength(length), m_nValue(value) {}
        int32_t m_nLength;
        int32_t m_nValue;
    };

    // The blocks words are laid out in, one after another: a word costs its text and 8 bytes
    // instead of an allocation of its own. Words are only added; the blocks go as a whole (Clear,
    // or the owner's end). A keyword table gives all its buckets its one set of blocks; a
    // bucket made alone keeps its own. The blocks belong to whoever changes their words.
    class CQVWordBlocks {
    public:
        CQVWordBlocks() = default;
        ~CQVWordBlocks() { Clear(); }
        CQVWordBlocks(const CQVWordBlocks&) = delete;
        CQVWordBlocks& operator=(const CQVWordBlocks&) = delete;

        // Lays out a copy of the word (length >= 1).
        const CQVItem* Add(const wchar_t* text, int32_t length, int32_t value);
        // Frees every block: every item laid out in them goes.
        void Clear();

    private:
        struct Block {
            Block* next;
            size_t size;  // bytes after the header
            size_t used;
        };
        Block* m_pHead = nullptr;  // the block being filled, then the earlier ones
        size_t m_nTotal = 0;       // bytes of every block
    };

    // blocks: where the words are laid out (the owner keeps them as long as the bucket); null
    // gives the bucket blocks of its own.
    explicit CQVKeywordSort(int32_t caseSensitive, CQVWordBlocks* blocks = nullptr);
    ~CQVKeywordSort() override = default;
    CQVKeywordSort(const CQVKeywordSort&) = delete;
    CQVKeywordSort& operator=(const CQVKeywordSort&) = delete;

    // Inserts the word at its sorted place; a word that compares equal to one already there is
    // dropped (returns false). A null text or a length below 1 inserts nothing.
    bool Insert(const wchar_t* text, int32_t length, int32_t value);

    // The index of the word the text begins with that ends where the text's character class
    // changes (or at the text's end), the longest reachable one; -1 when none. length is how
    // far the text may be read.
    int32_t Find(const wchar_t* text, int32_t length, int32_t* matched) const;
    // From the match at index k, the last following word that is a longer match; -1 if none.
    int32_t FindLonger(const wchar_t* text, int32_t length, int32_t k, int32_t* matched) const;

    // A copy of the index-th word; empty past the end.
    CQVString GetAt(int32_t index) const;
    // The index-th item without a copy; null past the end.
    const CQVItem* GetItem(int32_t index) const;
    int32_t GetCount() const { return int32_t(m_items.GetSize()); }

    // Takes the other bucket's case flag and copies of its items, in order.
    void CopyFrom(const CQVKeywordSort& other);
    // 0 when both have the same case flag and the same words in the same order, else 1.
    int Compare(const CQVKeywordSort& other) const;

    int32_t IsCaseSensitive() const { return m_nCaseSensitive; }
    void SetCaseSensitive(int32_t flag) { m_nCaseSensitive = flag; }
    // Takes every item out of the list; a bucket with blocks of its own frees them too.
    void RemoveAll();
    // Takes the index-th item out of the list (its text stays in the blocks until they go); out
    // of range does nothing.
    void RemoveAt(int32_t index);

    // The order of two texts (a of la units against b of lb units) in a bucket with this case
    // flag: negative, 0 or positive.
    int Order(const wchar_t* a, int32_t la, const wchar_t* b, int32_t lb) const;

private:
    CQVWordBlocks& Blocks();

    GapBuffer<const CQVItem*> m_items;  // sorted by Order; laid out in m_pBlocks
    CQVWordBlocks* m_pBlocks;           // the owner's, or m_ownBlocks
    std::unique_ptr<CQVWordBlocks> m_ownBlocks;
    int32_t m_nCaseSensitive;       // 1: the bucket tells 'A' from 'a'
    uint8_t m_bTieOrder = 1;        // words differing only in case: the greater code units first
};
