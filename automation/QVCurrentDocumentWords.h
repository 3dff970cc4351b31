// The words of the document a completion runs in (every line but the one being typed), kept
// between completions: typing on in one line, or completing again with nothing changed, picks
// no word again, and no pick ever runs on the document's own thread.
//
// Threads. The document's UI thread asks KeptCurrentDocumentWords when a completion starts and,
// when nothing kept holds, copies the document's lines (the copy is all it pays). A completion
// builder of any window hands the copy to PickCurrentDocumentWords. A closing document's thread
// calls ForgetCurrentDocumentWords. One process-wide lock guards what is kept (one entry per
// document); the words are hashed and picked outside it, and a kept table is never changed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/IQVCompletionDocuments.h"

class CQVKeywordTable;

// The document's lines as its thread copied them for one completion; the builder owns them.
struct QV_CURRENT_DOCUMENT_LINES {
    bool usable = false;  // false: over the size limit for words, nothing copied
    std::vector<std::wstring> lines;
};

// The kept words when they were picked from the document in this very state (its id, text
// serial, line count and word flag) skipping the same line; null otherwise.
std::shared_ptr<const CQVKeywordTable> KeptCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine);

// The words of every copied line but skipLine. The kept words are used again when every other
// line is what it was when they were picked; otherwise the words are picked from the copy (which
// may be changed) and kept for the next completion when the document was settled.
std::shared_ptr<const CQVKeywordTable> PickCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine, QV_CURRENT_DOCUMENT_LINES& copy);

// The document closed: what is kept of it goes, and nothing of it is kept again (a pick under
// way or still to come keeps nothing). The closed ids are remembered for the session.
void ForgetCurrentDocumentWords(uint64_t id);
// Whether the document was closed; for keepers of other words of open documents, which may
// call it under their own lock (that lock is taken before this store's).
bool DocumentWordsForgotten(uint64_t id);
