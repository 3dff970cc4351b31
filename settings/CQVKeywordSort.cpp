// CQVKeywordSort: sorted keyword bucket, its order, insertion and the match at a text position.
#include "settings/CQVKeywordSort.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/CharClass.h"

namespace {

// Keeps words sorted and looks up the one a text begins with by binary search. Insert and Find
// both decide through Order, which depends on the case flag, so a bucket that holds words must
// keep its flag. The list holds only pointers; the words lie in blocks that are either the owner's
// or made by Blocks for the first word. Find hands a match to FindLonger, which walks on through
// the words right behind it.
inline unsigned Fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? unsigned(c) + 0x20 : unsigned(c); }

// Case-insensitive comparison of the first la units of a against b; b reads as 0 past lb, and
// a terminating zero in both ends the comparison, as C strings do.
int CompareNoCase(const wchar_t* a, int32_t la, const wchar_t* b, int32_t lb)
{
    for (int32_t i = 0; i < la; ++i) {
        unsigned ca = Fold(a[i]);
        unsigned cb = i < lb ? Fold(b[i]) : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

// Both texts must hold n units; Order calls it only for equal lengths.
int CompareExact(const wchar_t* a, const wchar_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return unsigned(a[i]) < unsigned(b[i]) ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

// Needs i >= 1 and a unit at i, since it compares the units on both sides of the boundary: for
// "formula" and i = 3, 'r' with 'm'.
inline bool SameClass(const wchar_t* text, int32_t i) { return GetCharClass(text + i - 1) == GetCharClass(text + i); }

}  // namespace

// ---- CQVWordBlocks ----

const CQVKeywordSort::CQVItem* CQVKeywordSort::CQVWordBlocks::Add(const wchar_t* text, int32_t length, int32_t value)
{
    // Items follow one another at 4-byte steps (their alignment); blocks grow with the words up
    // to 64 KB, so a small table stays small and a large one wastes at most part of one block.
    const size_t bytes = (sizeof(CQVItem) + (size_t(length) + 1) * sizeof(wchar_t) + 3) & ~size_t(3);
    if (!m_pHead || m_pHead->size - m_pHead->used < bytes) {
        // With short words the first three blocks are 512 bytes each and the fourth is 768, half
        // of the 1536 so far. A word too big for that size gets a block of exactly its own size.
        const size_t size = std::max(bytes, std::clamp(m_nTotal / 2, size_t(512), size_t(64 * 1024)));
        Block* block = static_cast<Block*>(::operator new(sizeof(Block) + size));
        block->next = m_pHead;
        block->size = size;
        block->used = 0;
        m_pHead = block;
        m_nTotal += size;
    }
    char* at = reinterpret_cast<char*>(m_pHead + 1) + m_pHead->used;
    m_pHead->used += bytes;
    CQVItem* item = new (at) CQVItem(length, value);
    wchar_t* copy = reinterpret_cast<wchar_t*>(item + 1);
    std::memcpy(copy, text, size_t(length) * sizeof(wchar_t));
    copy[length] = 0;
    return item;
}

void CQVKeywordSort::CQVWordBlocks::Clear()
{
    while (Block* block = m_pHead) {
        m_pHead = block->next;
        ::operator delete(block);
    }
    m_nTotal = 0;
}

// ---- CQVKeywordSort ----

CQVKeywordSort::CQVKeywordSort(int32_t caseSensitive, CQVWordBlocks* blocks)
    : m_pBlocks(blocks), m_nCaseSensitive(caseSensitive)
{
}

CQVKeywordSort::CQVWordBlocks& CQVKeywordSort::Blocks()
{
    if (!m_pBlocks) {
        m_ownBlocks = std::make_unique<CQVWordBlocks>();
        m_pBlocks = m_ownBlocks.get();
    }
    return *m_pBlocks;
}

void CQVKeywordSort::RemoveAll()
{
    // The list is emptied first because its pointers lead into the blocks. Blocks of the owner are
    // left alone: they hold the words of other buckets too.
    m_items.Remove(0, m_items.GetSize());
    if (m_ownBlocks)
        m_ownBlocks->Clear();
}

// Compares without case first, then breaks a tie by exact units if the bucket tells case or a
// starts with a wide character. With case, "if" comes before "iF", as the greater unit goes first;
// without it the two give 0, so Insert drops the second.
int CQVKeywordSort::Order(const wchar_t* a, int32_t la, const wchar_t* b, int32_t lb) const
{
    const int c = GetCharClass(a);
    int r = CompareNoCase(a, la, b, lb);
    if (m_nCaseSensitive || c == QV_CHARCLASS_WIDE) {
        if (r == 0) {
            if (la != lb)
                r = la < lb ? -1 : 1;
            else
                r = m_bTieOrder ? CompareExact(b, a, la) : CompareExact(a, b, la);
        }
    }
    if (la == lb || r != 0) return r;
    return la < lb ? -1 : 1;  // a prefix comes before its extensions
}

bool CQVKeywordSort::Insert(const wchar_t* text, int32_t length, int32_t value)
{
    if (!text || length < 1) return false;
    const int32_t n = GetCount();
    int32_t place = 0;
    if (n > 0) {
        int32_t lo = 0, hi = n - 1;
        while (lo < hi) {
            int32_t mid = (lo + hi) / 2;
            const CQVItem* item = m_items[uint32_t(mid)];
            int r = Order(text, length, item->GetText(), item->GetLength());
            if (r == 0) return false;
            if (r > 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        // hi may have gone below lo (to -1 at most); the item at lo still decides the side.
        if (lo >= n) lo = n - 1;
        if (lo < 0) lo = 0;
        const CQVItem* item = m_items[uint32_t(lo)];
        int r = Order(text, length, item->GetText(), item->GetLength());
        if (r == 0) return false;
        place = r > 0 ? lo + 1 : lo;
    }
    // Laid out only after every test for an equal word, as the blocks cannot give back a single
    // word.
    m_items.Insert(uint32_t(place), Blocks().Add(text, length, value));
    return true;
}

int32_t CQVKeywordSort::Find(const wchar_t* text, int32_t length, int32_t* matched) const
{
    const int32_t n = GetCount();
    if (!text || length < 1 || n == 0) return -1;
    int32_t lo = 0, hi = n - 1;
    while (hi >= lo) {
        const int32_t mid = (lo + hi) / 2;
        const CQVItem* item = m_items[uint32_t(mid)];
        const int32_t d = item->GetLength();
        const int32_t m = d < length ? d : length;
        // Cut to the shorter length, so 0 means that one of the two begins with the other; the
        // lengths then tell which.
        const int r = Order(text, m, item->GetText(), m);
        if (r > 0) {
            lo = mid + 1;
        } else if (r == 0 && d < length) {
            // The word would end inside a run of one class ('for' in 'formula'): look further on.
            if (SameClass(text, d)) {
                lo = mid + 1;
                continue;
            }
            int32_t k = FindLonger(text, length, mid, matched);
            if (k >= 0) return k;
            if (matched) *matched = d;
            return mid;
        } else if (r == 0 && d == length) {
            if (matched) *matched = d;
            return mid;
        } else {
            // Also taken when the word is longer than the text and begins with it: anything short
            // enough to match sorts before it.
            hi = mid - 1;
        }
    }
    return -1;
}

int32_t CQVKeywordSort::FindLonger(const wchar_t* text, int32_t length, int32_t k, int32_t* matched) const
{
    int32_t found = -1, foundLength = 0;
    const int32_t n = GetCount();
    // Longer words with the same beginning sort behind the word at k, so the walk goes forward and
    // ends at the first word that does not fit.
    for (int32_t j = k + 1; j < n; ++j) {
        const CQVItem* item = m_items[uint32_t(j)];
        const int32_t e = item->GetLength();
        if (e > length || Order(text, e, item->GetText(), e) != 0) break;
        if (e < length && SameClass(text, e)) break;
        found = j;
        foundLength = e;
        if (e == length) break;
    }
    // Left untouched on a miss; Find then stores the length of its own shorter match.
    if (found >= 0 && matched) *matched = foundLength;
    return found;
}

CQVString CQVKeywordSort::GetAt(int32_t index) const
{
    const CQVItem* item = GetItem(index);
    return item ? CQVString(item->GetText(), item->GetLength()) : CQVString();
}

const CQVKeywordSort::CQVItem* CQVKeywordSort::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[uint32_t(index)];
}

void CQVKeywordSort::RemoveAt(int32_t index)
{
    if (index >= 0 && index < GetCount()) m_items.Remove(uint32_t(index), 1);
}

void CQVKeywordSort::CopyFrom(const CQVKeywordSort& other)
{
    // RemoveAll below would empty the source as well.
    if (&other == this) return;
    RemoveAll();
    m_nCaseSensitive = other.m_nCaseSensitive;
    for (int32_t i = 0; i < other.GetCount(); ++i) {
        const CQVItem* item = other.m_items[uint32_t(i)];
        // Appended without a search: the source is already in order under the case flag just taken
        // over.
        m_items.Append(Blocks().Add(item->GetText(), item->GetLength(), item->GetValue()));
    }
}

int CQVKeywordSort::Compare(const CQVKeywordSort& other) const
{
    if (m_nCaseSensitive != other.m_nCaseSensitive || GetCount() != other.GetCount()) return 1;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const CQVItem* a = m_items[uint32_t(i)];
        const CQVItem* b = other.m_items[uint32_t(i)];
        // Texts must agree unit for unit even in a bucket that ignores case, so "If" and "if" make
        // the buckets differ. The values take no part.
        if (a->GetLength() != b->GetLength() ||
            std::memcmp(a->GetText(), b->GetText(), size_t(a->GetLength()) * sizeof(wchar_t)) != 0)
            return 1;
    }
    return 0;
}
