// Matching, ordering and the order of the sources of completion's candidate list.
#include "automation/QVCompletionCandidates.h"

#include <shlwapi.h>

#include <algorithm>

#include "text/CharClass.h"

namespace {

bool IsAsciiUpper(wchar_t c) { return c >= L'A' && c <= L'Z'; }

// Folds A to Z alone, so words that differ in the case of another letter, such as É and é, do not
// count as twins.
wchar_t FoldLetter(wchar_t c) { return IsAsciiUpper(c) ? static_cast<wchar_t>(c + 32) : c; }

bool IsListedPath(const std::vector<std::wstring>& paths, const std::wstring& path)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::wstring& p) { return ::StrCmpIW(p.c_str(), path.c_str()) == 0; });
}

// Null files mean the source has nothing to offer. A file is passed over when it has no table or
// its path is among paths, since the document sources answer for those words.
void AddWordFiles(CQVCompletionList& list, const std::wstring& prefix, const QV_COMPLETION_WORD_FILES* files,
                  const std::vector<std::wstring>& paths, int32_t kind)
{
    if (!files)
        return;
    for (const QV_COMPLETION_WORD_FILE& file : *files) {
        if (file.words && !IsListedPath(paths, file.path))
            AddNominees(list, prefix, *file.words, kind);
    }
}

}  // namespace

void PrepareCandidateList(CQVCompletionList& list, uint32_t flag)
{
    list.SetCaseSensitive((flag & QV_COMPLETION_IGNORE_CASE) ? 0 : 1);
}

std::vector<int32_t> CandidateDisplayOrder(const CQVCompletionList& list, const std::wstring& prefix)
{
    std::vector<int32_t> order;
    // Starting from an empty order puts the seam at row 0, so every row is ordered.
    ExtendCandidateDisplayOrder(order, list, prefix);
    return order;
}

void ExtendCandidateDisplayOrder(std::vector<int32_t>& order, const CQVCompletionList& list,
                                 const std::wstring& prefix)
{
    const int32_t n = list.GetCount();
    // The seam: rows below it already have a place. The minimum keeps it inside the list should
    // order be longer than the list.
    int32_t from = std::min(static_cast<int32_t>(order.size()), n);
    // The list keeps twins lower case first (greater code units first).
    const bool upperFirst = !prefix.empty() && IsAsciiUpper(prefix[0]);
    auto twins = [&](int32_t a, int32_t b) {
        const CQVCompletionList::CQVItem* x = list.GetItem(a);
        const CQVCompletionList::CQVItem* y = list.GetItem(b);
        if (x->GetLength() != y->GetLength())
            return false;
        for (int32_t k = 0; k < x->GetLength(); ++k) {
            if (FoldLetter(x->GetText()[k]) != FoldLetter(y->GetText()[k]))
                return false;
        }
        return true;
    };
    // A group of twins at the seam is ordered again whole, with the rows that join it.
    if (upperFirst && from < n) {
        // With prefix "T" and rows the, The already ordered as 1, 0, a new row THE puts the seam
        // at 2. It moves back to 0, and the group becomes 2, 1, 0.
        while (from > 0 && twins(from - 1, from))
            --from;
    }
    // Cutting here is sound because reordering stays inside a group: up to a group's start, the
    // entries are exactly the rows before it.
    order.resize(static_cast<size_t>(from));
    for (int32_t i = from; i < n; ++i)
        order.push_back(i);
    if (!upperFirst)
        return;
    for (int32_t i = from; i < n;) {
        int32_t end = i + 1;
        while (end < n && twins(i, end))
            ++end;
        // Twins stand with greater code units first, so reversing the group brings upper case to
        // the front. A group of one is unchanged.
        std::reverse(order.begin() + i, order.begin() + end);
        i = end;
    }
}

void AddNominees(CQVCompletionList& list, const std::wstring& prefix, const CQVKeywordTable& table, int32_t kind)
{
    // Works on a snapshot, which the list can hold on to without needing the table itself.
    AddNominees(list, prefix, table.Snapshot(), kind);
}

void AddNominees(CQVCompletionList& list, const std::wstring& prefix, std::shared_ptr<const CQVKeywordWords> words,
                 int32_t kind)
{
    if (!words)
        return;
    const CQVKeywordWords& table = *words;
    // The reference above is taken first because the move empties words; from here the list's hold
    // keeps the buckets alive.
    list.Hold(std::move(words));
    const bool caseSensitive = table.IsCaseSensitive() != 0;
    if (prefix.empty()) {
        // A bucket's index is the letter's code, so c - 32 is the upper-case one: 97 for a gives
        // 65 for A. A case-insensitive table is asked for its lower-case buckets alone.
        for (wchar_t c = L'a'; c <= L'z'; ++c) {
            if (caseSensitive)
                list.Offer(table.GetBucketAt(c - 32), kind);
            list.Offer(table.GetBucketAt(c), kind);
        }
        return;
    }
    const wchar_t first = prefix[0];
    list.Offer(table.GetBucket(first), kind);
    if (caseSensitive && GetCharClass(&first) == QV_CHARCLASS_WORD) {
        // T (0x54) gives 0x74, and t gives 0x54. Clearing bit 0x20 can leave a character as it
        // was, as with the underscore (0x5F); the comparison below keeps the first character's own
        // bucket from being offered twice.
        const int other = IsAsciiUpper(first) ? (first + 32) : ((first & 0xFF) & ~0x20);
        if (other != CQVKeywordTable::BucketIndex(first, true))
            list.Offer(table.GetBucketAt(other), kind);
    }
}

namespace {

void OfferSources(CQVCompletionList& list, const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources,
                  int& reached)
{
    // The stage moves on before each source is tried, even a disabled one, so an exception leaves
    // the number of the source that raised it. In a class context it stays 0 and tags are the one
    // source.
    reached = 0;
    const uint32_t f = sources.flag;
    if (!sources.classContext) {
        if (f & QV_COMPLETION_KEYWORDS) {
            for (const auto& group : sources.keywords)
                AddNominees(list, prefix, group, QV_COMPLETION_KIND_KEYWORD);
        }
        reached = 1;
        if ((f & QV_COMPLETION_THIS_DOCUMENT) && sources.current)
            AddNominees(list, prefix, *sources.current, QV_COMPLETION_KIND_DOCUMENT);
        reached = 2;
        if (f & QV_COMPLETION_OPEN_DOCUMENTS) {
            for (const CQVKeywordTable* table : sources.openDocuments) {
                if (table)
                    AddNominees(list, prefix, *table, QV_COMPLETION_KIND_OPEN_DOCUMENT);
            }
        }
        reached = 3;
        if (f & QV_COMPLETION_HISTORY)
            AddWordFiles(list, prefix, sources.history.get(), sources.paths, QV_COMPLETION_KIND_HISTORY);
        reached = 4;
        if (f & QV_COMPLETION_DICTIONARIES)
            AddWordFiles(list, prefix, sources.dictionaries.get(), sources.paths, QV_COMPLETION_KIND_DICTIONARY);
        reached = 5;
    }
    if (f & QV_COMPLETION_TAGS) {
        for (int32_t g = 0; g < 4; ++g) {
            // Group g is shown with kind 5 + g, so group 2 gets 7; a null group is skipped.
            if (sources.tags[g])
                AddNominees(list, prefix, *sources.tags[g], QV_COMPLETION_KIND_TAG + g);
        }
    }
}

}  // namespace

void CreateNomineeList(CQVCompletionList& list, const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources,
                       int* stage, int32_t first)
{
    int ignored = 0;
    int& reached = stage ? *stage : ignored;
    try {
        OfferSources(list, prefix, sources, reached);
    } catch (...) {
        // The limit in first is not applied on this path, and the caller still receives the
        // original exception once the merge is done.
        list.Merge(prefix);  // what was offered before the failure
        throw;
    }
    // BeginMerge must come before MergeMore, which later calls can repeat to bring in the rows
    // beyond first.
    list.BeginMerge(prefix);
    list.MergeMore(first);
}
