// CQVDocument: its bookmark list in the store, the shift of the list under text changes and
// the move or copy of the list when the document is saved under a new name.
#include "document/CQVDocument.h"
#include <vector>
#include "document/CQVBookmarkStore.h"

CQVBookmarkList* CQVDocument::GetBookmarkEntry()
{
    if (!m_path.empty())
        return CQVBookmarkStore::GetInstance()->GetList(m_path);
    if (!m_untitledName.empty())
        return CQVBookmarkStore::GetInstance()->GetUntitledList(m_untitledName);
    return nullptr;
}

void CQVDocument::SetBookmark(int32_t line)
{
    if (CQVBookmarkList* list = GetBookmarkEntry())
        list->Insert(line);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnBookmarkChanged(line);
}

void CQVDocument::ToggleBookmark(int32_t line)
{
    if (CQVBookmarkList* list = GetBookmarkEntry())
        list->Toggle(line);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnBookmarkChanged(line);
}

void CQVDocument::ClearBookmarks()
{
    if (CQVBookmarkList* list = GetBookmarkEntry())
        list->Clear();
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnBookmarksCleared();
}

// Only a list that exists moves: a document whose bookmarks nobody has asked for has none
// (the views ask for the list when they open the document).
// The list moves with the change notices the listeners get (merged while a command runs), so
// that a pasted block is judged as one insertion, not line by line.
void CQVDocument::ShiftBookmarks(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd)
{
    CQVBookmarkStore* store = m_bookmarkShiftSuspended ? nullptr : CQVBookmarkStore::FindInstance();
    if (!store)
        return;
    CQVBookmarkList* list = !m_path.empty()           ? store->FindList(m_path)
                            : !m_untitledName.empty() ? store->FindUntitledList(m_untitledName)
                                                      : nullptr;
    if (list)
        list->OnTextChanged(this, start, oldEnd, newEnd);
}

void CQVDocument::CarryBookmarks(const std::wstring& newPath)
{
    const std::wstring former = m_path.empty() ? m_untitledName : m_path;
    CQVBookmarkStore* store = CQVBookmarkStore::FindInstance();
    if (!store || former.empty() || former == newPath)
        return;
    if (store->MoveUntitledList(former, newPath) == 0 || store->CopyList(former, newPath) == 0)
        return;
    // The document has no bookmarks: neither has the new path, whatever file was there before.
    if (CQVBookmarkList* list = store->FindList(newPath))
        list->Clear();
}
