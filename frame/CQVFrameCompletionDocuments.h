// The completion builder's way to the open documents: each main frame's own thread lists its
// documents and picks up their words, so a document is read only by the thread that may close it.
// Also what a closing child leaves to the completion history.
#pragma once
#include "automation/IQVCompletionDocuments.h"

class CQVDocument;

// Stateless: one object serves every frame's popup, on any builder thread.
class CQVFrameCompletionDocuments : public IQVCompletionDocuments {
public:
    static CQVFrameCompletionDocuments& GetInstance();

    void ListDocuments(const void* format, const void* exclude, std::vector<QV_COMPLETION_DOCUMENT>& out,
                       const std::function<bool()>& stopped) override;
    bool PickupWords(const QV_COMPLETION_DOCUMENT& document, int32_t skipLine, CQVKeywordTable& table,
                     const std::function<bool()>& stopped) override;
};

// A document is closing for good on its UI thread: when its format keeps a completion history,
// its words join the history under its path.
void FileClosedDocumentWords(CQVDocument* document);
