// CQVKeywordSort: one bucket of a keyword table (and completion's candidate lists): words kept
// sorted so that the word a text position begins with is found by binary search.
#pragma once
#include <cstdint>

#include "base/CQVString.h"
#include "base/GapBuffer.h"
#include "base/Object.h"

class CQVKeywordSort : public Object {
public:
    // One word: its text in a pooled buffer of length + 1 units (zero-terminated), and a value
    // (0 in keyword tables; completion stores the word's kind).
    class CQVItem : public Object {
    public:
        CQVItem(const wchar_t* text, int32_t length, int32_t value);
        ~CQVItem() override;
        CQVItem(const CQVItem&) = delete;
        CQVItem& operator=(const CQVItem&) = delete;

        const wchar_t* GetText() const { return m_pText; }
        int32_t GetLength() const { return m_nLength; }
        int32_t GetValue() const { return m_nValue; }

    private:
        wchar_t* m_pText;
        int32_t m_nLength;
        int32_t m_nValue;
    };

    explicit CQVKeywordSort(int32_t caseSensitive);
    ~CQVKeywordSort() override = default;  // the owning buffer deletes every item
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
    // Deletes every item.
    void RemoveAll() { m_items.Erase(0, m_items.GetSize()); }
    // Deletes the index-th item; out of range does nothing.
    void RemoveAt(int32_t index);

    // The order of two texts (a of la units against b of lb units) in a bucket with this case
    // flag: negative, 0 or positive.
    int Order(const wchar_t* a, int32_t la, const wchar_t* b, int32_t lb) const;

private:
    GapBufferObj<CQVItem> m_items;  // sorted by Order
    int32_t m_nCaseSensitive;       // 1: the bucket tells 'A' from 'a'
    uint8_t m_bTieOrder = 1;        // words differing only in case: the greater code units first
};
