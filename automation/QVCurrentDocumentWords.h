// The words of the document a completion runs in (every line but the one being typed), kept
// between completions: typing on in one line, or completing again with nothing changed, picks
// no word again, and no pick ever runs on the document's own thread.
//
// Threads. The document's UI thread asks KeptCurrentDocumentWords when a completion starts and,
// when nothing kept holds, CopyCurrentDocumentLines: the lines changed since the text kept of the
// document at the last completion, or the whole text when that cannot be told (the copy is all
// it pays). A completion builder of any window hands the copy to PickCurrentDocumentWords, which
// brings the kept text up to date and keeps it for the next completion. A closing document's
// thread calls ForgetCurrentDocumentWords. One process-wide lock guards what is kept (one entry
// per document); the text is brought up to date and the words are hashed and picked outside it,
// and a kept table is never changed. The text is kept only for the few documents completed in
// most recently; the others keep their words and copy their whole text at their next completion.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/IQVCompletionDocuments.h"
#include "document/CQVDocument.h"

class CQVKeywordTable;

// The document's text as its thread copied it for one completion; the builder owns it.
struct QV_CURRENT_DOCUMENT_LINES {
    bool usable = false;  // false: over the size limit for words, nothing copied
    // whole: lines holds every line. Otherwise lines holds the text kept of the document at
    // the last completion, taken from the store for this request, and changed the lines
    // changed since, which the builder applies to it.
    bool whole = true;
    std::vector<std::wstring> lines;
    QV_CHANGED_LINES changed;
    QV_TEXT_MARK mark;  // where a whole copy stands in the document's changes
};

// The kept words when they were picked from the document in this very state (its id, text
// serial, line count and word flag) skipping the same line; null otherwise.
std::shared_ptr<const CQVKeywordTable> KeptCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine);

// On the document's thread: what the builder needs of its text. Costs what changed since the
// last completion in it (the whole text the first time, after a load or after many changes).
void CopyCurrentDocumentLines(CQVDocument& document, const QV_COMPLETION_DOCUMENT& state,
                              QV_CURRENT_DOCUMENT_LINES& copy);

// The words of every line but skipLine. The kept words are used again when every other line is
// what it was when they were picked; otherwise the words are picked from the text (which may be
// changed) and, with the text, kept for the next completion when the document was settled.
std::shared_ptr<const CQVKeywordTable> PickCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine, QV_CURRENT_DOCUMENT_LINES& copy);

// The document closed: what is kept of it goes, and nothing of it is kept again (a pick under
// way or still to come keeps nothing). The closed ids are remembered for the session.
void ForgetCurrentDocumentWords(uint64_t id);
// Whether the document was closed; for keepers of other words of open documents, which may
// call it under their own lock (that lock is taken before this store's).
bool DocumentWordsForgotten(uint64_t id);
// The memory held by the text kept of the document (0 when none is kept); for measuring.
uint64_t KeptCurrentDocumentTextBytes(uint64_t id);
