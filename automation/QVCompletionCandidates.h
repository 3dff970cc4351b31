// The candidate list of input completion: which words of the sources enabled for a file type
// begin with the typed prefix, in which order they stand and which source each is shown with.
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/CQVCompletionList.h"
#include "settings/CQVKeywordTable.h"

// The completion flag word of a format ([InputSupport] Flag).
enum : uint32_t {
    QV_COMPLETION_AUTO_SHOW = 0x01,
    QV_COMPLETION_KEYWORDS = 0x02,
    QV_COMPLETION_THIS_DOCUMENT = 0x04,
    QV_COMPLETION_OPEN_DOCUMENTS = 0x08,
    QV_COMPLETION_HISTORY = 0x10,
    QV_COMPLETION_DICTIONARIES = 0x20,
    QV_COMPLETION_TAGS = 0x40,
    QV_COMPLETION_NO_JAPANESE = 0x80,
    QV_COMPLETION_IGNORE_CASE = 0x100,
};

// The source a candidate came from; also the index of its picture.
enum QV_COMPLETION_KIND : int32_t {
    QV_COMPLETION_KIND_KEYWORD = 0,
    QV_COMPLETION_KIND_DOCUMENT = 1,
    QV_COMPLETION_KIND_OPEN_DOCUMENT = 2,
    QV_COMPLETION_KIND_HISTORY = 3,
    QV_COMPLETION_KIND_DICTIONARY = 4,
    QV_COMPLETION_KIND_TAG = 5,  // 5 to 8: the four tag groups
    QV_COMPLETION_KIND_COUNT = 9,
};

// A word table a store hands out: the table never changes once handed out, so a reader may hold
// it while the store goes on; the file or document path it came from.
struct QV_COMPLETION_WORD_FILE {
    std::wstring path;
    std::shared_ptr<const CQVKeywordTable> words;
};
using QV_COMPLETION_WORD_FILES = std::vector<QV_COMPLETION_WORD_FILE>;

// Everything one build of the list reads; nothing in it is changed by the build.
struct QV_COMPLETION_SOURCES {
    uint32_t flag = 0;
    bool classContext = false;
    // The file type's keyword groups as they stood when the build began (null: no such group).
    std::shared_ptr<const CQVKeywordWords> keywords[10];
    const CQVKeywordTable* current = nullptr;
    std::vector<const CQVKeywordTable*> openDocuments;
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> history;
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> dictionaries;
    // The current document's path, then those of the other open documents: their words come
    // through those sources, not as history or dictionary (compared ignoring case).
    std::vector<std::wstring> paths;
    const CQVKeywordTable* tags[4] = {};
};

// Sets the list's case for the flag word: case-sensitive unless the flag ignores case.
void PrepareCandidateList(CQVCompletionList& list, uint32_t flag);
// The order the list is shown in, as indexes into it: the list's own order, except that words
// equal but for letter case (kept apart in a case-sensitive list) stand upper case first after a
// prefix that begins with an upper-case ASCII letter, lower case first otherwise.
std::vector<int32_t> CandidateDisplayOrder(const CQVCompletionList& list, const std::wstring& prefix);
// The same order carried on over the rows the list has gained since order was made (rows are
// only ever added at its end): costs the rows added and the group of twins at the seam.
void ExtendCandidateDisplayOrder(std::vector<int32_t>& order, const CQVCompletionList& list,
                                 const std::wstring& prefix);
// Makes the list of the matching words of the enabled sources (CQVCompletionList::Merge), offered
// in source order, so a word keeps the kind of the first source that has it. stage, when given,
// follows the source being offered (0 keyword groups, 1 this document, 2 open documents,
// 3 history, 4 dictionaries, 5 tags; the tags are 0 for a class), so a failure can name it; the
// list then holds the words of the sources offered before the failure. With first, only that
// many are merged (at least; CQVCompletionList::MergeMore goes on).
void CreateNomineeList(CQVCompletionList& list, const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources,
                       int* stage = nullptr, int32_t first = INT32_MAX);
// Offers the buckets of one table that may hold matching words, with the given kind: for a
// prefix the bucket of its first character (and of that character's other case in a
// case-sensitive table); for an empty prefix the buckets of the ASCII letters. The list holds
// the words it was offered until its next merge is done.
void AddNominees(CQVCompletionList& list, const std::wstring& prefix, std::shared_ptr<const CQVKeywordWords> words,
                 int32_t kind);
// The same with the table's words as they stand.
void AddNominees(CQVCompletionList& list, const std::wstring& prefix, const CQVKeywordTable& table, int32_t kind);
