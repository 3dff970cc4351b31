// CQVCompletionList: matching a word against the prefix, and the merge of the offered buckets.
#include "automation/CQVCompletionList.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "settings/CQVKeywordTable.h"
#include "text/CharClass.h"

namespace {

bool IsUpperLetter(wchar_t c) { return c >= L'A' && c <= L'Z'; }

wchar_t FoldCandidateLetter(wchar_t c) { return IsUpperLetter(c) ? static_cast<wchar_t>(c + 32) : c; }

// Not ASCII, not half-width katakana, not a control character.
bool IsWideFirst(wchar_t c) { return c >= 0x80 && !(c >= 0xFF61 && c <= 0xFF9F) && !(c >= 0x80 && c < 0xA0); }

bool BeginsWithPrefix(const CQVKeywordSort::CQVItem& item, const std::wstring& prefix)
{
    const int32_t length = item.GetLength();
    if (length > kMaxCandidateLength || length < static_cast<int32_t>(prefix.size()))
        return false;
    const wchar_t* text = item.GetText();
    if (IsWideFirst(text[0]))
        return std::equal(prefix.begin(), prefix.end(), text);
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldCandidateLetter(text[i]) != FoldCandidateLetter(prefix[i]))
            return false;
    }
    return true;
}

// Where a word stands against the run of a bucket's words that begin with the prefix (ASCII
// letters folded): negative before it, 0 in it, positive after it. A bucket's order (folded units
// first, a shorter word before its extensions) keeps the run together, so it is found by
// bisection; the wide words in it that differ in letter case are then left out one by one.
int AgainstPrefix(const CQVKeywordSort::CQVItem& item, const std::wstring& prefix)
{
    const wchar_t* text = item.GetText();
    const size_t length = static_cast<size_t>(item.GetLength());
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (i >= length)
            return -1;  // a beginning of the prefix stands before it
        const wchar_t a = FoldCandidateLetter(text[i]), b = FoldCandidateLetter(prefix[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// The first index of the bucket from which on words stand at or after the run (atOrAfter 0) or
// after it (1).
int32_t FirstFrom(const CQVKeywordSort& bucket, const std::wstring& prefix, int atOrAfter)
{
    int32_t lo = 0, hi = bucket.GetCount();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (AgainstPrefix(*bucket.GetItem(mid), prefix) < atOrAfter)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint64_t FoldedKey(const CQVKeywordSort::CQVItem& item)
{
    const wchar_t* text = item.GetText();
    uint64_t key = 0;
    bool ended = false;  // the comparison ends at the word's end or at a zero unit
    for (int32_t i = 0; i < 4; ++i) {
        ended = ended || i >= item.GetLength() || text[i] == 0;
        key = (key << 16) | (ended ? 0u : FoldCandidateLetter(text[i]));
    }
    return key;
}

// Two words equal but for ASCII letter case (the display order may turn them round).
bool IsTwin(const CQVKeywordSort::CQVItem& a, const CQVKeywordSort::CQVItem& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int32_t i = 0; i < a.GetLength(); ++i) {
        if (FoldCandidateLetter(a.GetText()[i]) != FoldCandidateLetter(b.GetText()[i]))
            return false;
    }
    return true;
}

}  // namespace

// The state of a merge that goes on in slices: the offers, each offer's run and next word, the
// heap of the offers' next words and what decides which of equal words is listed.
struct CQVCompletionList::MergeState {
    // A word met in the merge: its bucket's item, the place it was offered at (the offer's
    // number, then the item's index), which decides which of equal words is kept, and its first
    // four units folded as in CompareNoCase: two words whose keys differ are in the keys' order.
    struct MergeHead {
        uint64_t key;
        uint64_t rank;
        const CQVItem* item;
        size_t offer;
    };

    MergeState(int32_t caseSensitive, const std::wstring& text) : order(caseSensitive), prefix(text) {}

    int Compare(const CQVItem* a, const CQVItem* b) const
    {
        return order.Order(a->GetText(), a->GetLength(), b->GetText(), b->GetLength());
    }
    // A min-heap of the offers' next words, earlier offers first among equal words.
    bool Later(const MergeHead& x, const MergeHead& y) const
    {
        if (x.key != y.key)
            return x.key > y.key;
        const int r = Compare(x.item, y.item);
        return r != 0 ? r > 0 : x.rank > y.rank;
    }
    // The offer's next matching word, or false when it has none left.
    bool HeadOf(size_t o, MergeHead& head)
    {
        const CQVKeywordSort& bucket = *offered[o].bucket;
        int32_t& i = next[o];
        while (i < end[o] && !BeginsWithPrefix(*bucket.GetItem(i), prefix))
            ++i;
        if (i >= end[o])
            return false;
        head.item = bucket.GetItem(i);
        head.key = FoldedKey(*head.item);
        head.rank = (uint64_t(o) << 32) | uint32_t(i);
        head.offer = o;
        // The offer's next word is needed only after the other offers' words before it: read
        // ahead, it is at hand by then (the words lie in the order they were added, not sorted).
        if (++i < end[o])
            __builtin_prefetch(bucket.GetItem(i));
        return true;
    }

    const CQVKeywordSort order;  // the list's order and equality: a bucket's with the list's case rule
    const std::wstring prefix;
    std::vector<Offered> offered;
    std::vector<std::shared_ptr<const CQVKeywordWords>> held;  // let go once merged
    std::vector<int32_t> next, end;
    std::vector<MergeHead> heap;
    std::vector<uint64_t> takenRank;  // of each listed word
    bool inRun = false;
    MergeHead runFirst{};
};

CQVCompletionList::CQVCompletionList(int32_t caseSensitive) : m_nCaseSensitive(caseSensitive) {}

CQVCompletionList::~CQVCompletionList() = default;

void CQVCompletionList::RemoveAll()
{
    m_offered.clear();
    m_held.clear();
    m_merge.reset();
    m_items.clear();
    m_blocks.Clear();
}

void CQVCompletionList::StopMerge() { m_merge.reset(); }

void CQVCompletionList::Offer(const CQVKeywordSort* bucket, int32_t kind)
{
    if (bucket && bucket->GetCount() > 0)
        m_offered.push_back({bucket, kind});
}

void CQVCompletionList::Merge(const std::wstring& prefix)
{
    BeginMerge(prefix);
    MergeMore(INT32_MAX);
}

void CQVCompletionList::BeginMerge(const std::wstring& prefix)
{
    auto merge = std::make_unique<MergeState>(m_nCaseSensitive, prefix);
    merge->offered.swap(m_offered);
    merge->held.swap(m_held);
    m_items.clear();
    m_blocks.Clear();
    MergeState& m = *merge;
    // Each offer's run of words that may begin with the prefix: its next word and its end.
    m.next.assign(m.offered.size(), 0);
    m.end.assign(m.offered.size(), 0);
    for (size_t o = 0; o < m.offered.size(); ++o) {
        if (!prefix.empty()) {
            m.next[o] = FirstFrom(*m.offered[o].bucket, prefix, 0);
            m.end[o] = FirstFrom(*m.offered[o].bucket, prefix, 1);
        } else {
            m.end[o] = m.offered[o].bucket->GetCount();
        }
    }
    m.heap.reserve(m.offered.size());
    for (size_t o = 0; o < m.offered.size(); ++o) {
        MergeState::MergeHead head;
        if (m.HeadOf(o, head))
            m.heap.push_back(head);
    }
    auto later = [&m](const MergeState::MergeHead& x, const MergeState::MergeHead& y) { return m.Later(x, y); };
    std::make_heap(m.heap.begin(), m.heap.end(), later);
    m_merge = std::move(merge);
    if (m_merge->heap.empty())
        m_merge.reset();
}

bool CQVCompletionList::MergeMore(int32_t count)
{
    if (!m_merge)
        return true;
    MergeState& m = *m_merge;
    auto later = [&m](const MergeState::MergeHead& x, const MergeState::MergeHead& y) { return m.Later(x, y); };
    // Whether a word taken before rank is a beginning of the word that ends at a change of its
    // character class. The taken words are sorted, so each beginning is found by bisection.
    auto listedBeginning = [&](const CQVItem& word, uint64_t rank) {
        const wchar_t* text = word.GetText();
        int before = GetCharClass(text);
        for (int32_t d = 1; d < word.GetLength(); ++d) {
            const int here = GetCharClass(text + d);
            const bool changes = here != before;
            before = here;
            if (!changes)
                continue;
            auto at = std::lower_bound(m_items.begin(), m_items.end(), d, [&](const CQVItem* x, int32_t n) {
                return m.order.Order(x->GetText(), x->GetLength(), text, n) < 0;
            });
            if (at != m_items.end() && m.order.Order(text, d, (*at)->GetText(), (*at)->GetLength()) == 0 &&
                m.takenRank[static_cast<size_t>(at - m_items.begin())] < rank)
                return true;
        }
        return false;
    };
    const size_t wanted = m_items.size() + static_cast<size_t>(std::max(count, 0));
    while (!m.heap.empty()) {
        // Enough listed: stop, unless the next word is the last one's twin (equal but for letter
        // case), which the display order may put before it.
        if (m_items.size() >= wanted && (m_items.empty() || !IsTwin(*m.heap.front().item, *m_items.back())))
            return false;
        std::pop_heap(m.heap.begin(), m.heap.end(), later);
        const MergeState::MergeHead head = m.heap.back();
        if (m.HeadOf(head.offer, m.heap.back()))
            std::push_heap(m.heap.begin(), m.heap.end(), later);
        else
            m.heap.pop_back();
        // Equal words come together, the first offered first: only that one can be listed.
        if (m.inRun && head.key == m.runFirst.key && m.Compare(head.item, m.runFirst.item) == 0)
            continue;
        m.inRun = true;
        m.runFirst = head;
        if (listedBeginning(*head.item, head.rank))
            continue;
        // Copied while it is at hand: the list outlives its sources (a file type's keywords
        // may change).
        m_items.push_back(m_blocks.Add(head.item->GetText(), head.item->GetLength(), m.offered[head.offer].kind));
        m.takenRank.push_back(head.rank);
    }
    m_merge.reset();  // the offered words are let go
    return true;
}
