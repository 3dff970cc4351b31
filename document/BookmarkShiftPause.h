// BookmarkShiftPause: keeps a document's bookmarks on their line numbers while a command that
// means the same lines before and after it runs; the earlier setting comes back at its end.
#pragma once
#include "document/CQVDocument.h"

// UI thread of the document, like the commands that use it.
class BookmarkShiftPause {
public:
    explicit BookmarkShiftPause(CQVDocument* document)
        : m_document(document), m_before(document->IsBookmarkShiftSuspended())
    {
        m_document->SetBookmarkShiftSuspended(true);
    }
    ~BookmarkShiftPause() { m_document->SetBookmarkShiftSuspended(m_before); }
    BookmarkShiftPause(const BookmarkShiftPause&) = delete;
    BookmarkShiftPause& operator=(const BookmarkShiftPause&) = delete;

private:
    CQVDocument* m_document;
    bool m_before;
};
