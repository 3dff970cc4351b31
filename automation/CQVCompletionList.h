// CQVCompletionList: the candidate list of input completion. The buckets of the sources are
// offered in source order; Merge then takes the words of those buckets that begin with the
// prefix, each word once with the kind of the first bucket that offered it, in the order of a
// keyword bucket (CQVKeywordSort::Order). The buckets are sorted already, so the words of a
// bucket that begin with the prefix are one run, found by bisection, and the list is one merge of
// those runs: its cost grows with the matching words (and the logarithms of the buckets' sizes
// and of their number), not with the words of the buckets nor with a sorted insertion of each. The words are copied into word blocks the
// list owns, so the list needs none of its sources once merged.
//
// Threads: a list belongs to the thread that builds and reads it (the popup's UI thread); it has
// no lock. The offered buckets are read only until the merge is whole; the words they belong to
// are held (Hold) until then, and no thread changes words once they are held.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/CQVKeywordSort.h"

class CQVKeywordWords;

// Words longer than this never become candidates.
constexpr int32_t kMaxCandidateLength = 50;

class CQVCompletionList {
public:
    // One candidate: its text (length units, then a terminating zero) and its kind (the value).
    using CQVItem = CQVKeywordSort::CQVItem;

    explicit CQVCompletionList(int32_t caseSensitive = 1);
    ~CQVCompletionList();
    CQVCompletionList(const CQVCompletionList&) = delete;
    CQVCompletionList& operator=(const CQVCompletionList&) = delete;

    // 1: words that differ only in case are two candidates; 0: they are one.
    void SetCaseSensitive(int32_t flag) { m_nCaseSensitive = flag; }
    int32_t IsCaseSensitive() const { return m_nCaseSensitive; }

    // Empties the list, forgets the buckets offered and ends a merge under way.
    void RemoveAll();
    // Keeps the words whose buckets are offered until the merge is done.
    void Hold(std::shared_ptr<const CQVKeywordWords> words) { m_held.push_back(std::move(words)); }
    // Offers a bucket's words as candidates of the kind; a null bucket offers nothing.
    void Offer(const CQVKeywordSort* bucket, int32_t kind);
    // Replaces the list by the offered words that begin with the prefix and forgets the offers.
    // A word is taken when it is at most kMaxCandidateLength long, not shorter than the prefix, and
    // begins with the prefix (exactly when its first character is wide, else with ASCII letters
    // compared without case). Of words that compare equal, the first offered is kept; a word is
    // left out when a word offered before it is listed and is a beginning of it that ends where
    // its character class changes (foo.bar is left out while foo is listed).
    void Merge(const std::wstring& prefix);
    // The same merge in slices, for a long list to show its first rows at once: BeginMerge
    // empties the list and takes over the offers; each MergeMore adds at least count more words
    // (and then those equal to the last but for letter case, so the display order of the rows
    // merged is final) and answers whether the list is whole. The offered words stay held until
    // it is.
    void BeginMerge(const std::wstring& prefix);
    bool MergeMore(int32_t count);
    bool IsMerged() const { return !m_merge; }
    // Ends a merge that cannot go on (memory ran short) with the rows merged so far.
    void StopMerge();

    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // The index-th candidate; null past the end.
    const CQVItem* GetItem(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
    }

private:
    struct Offered {
        const CQVKeywordSort* bucket;
        int32_t kind;
    };
    struct MergeState;

    std::vector<Offered> m_offered;
    std::vector<std::shared_ptr<const CQVKeywordWords>> m_held;  // the offered buckets' words
    std::unique_ptr<MergeState> m_merge;  // while a merge goes on
    std::vector<const CQVItem*> m_items;  // laid out in m_blocks
    CQVKeywordSort::CQVWordBlocks m_blocks;
    int32_t m_nCaseSensitive;
};
