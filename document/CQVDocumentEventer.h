// CQVDocumentEventer: what a document tells the views, frames and outline that show it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "document/QVTextPos.h"

struct QV_DOCUMENT_OPEN_INFO;

// Progress kinds of OnLoadProgress.
enum {
    QV_LOADPROGRESS_END = 0,       // the load ended after earlier notices
    QV_LOADPROGRESS_LINES = 1,     // lines are there; the caret can be placed from the open info
    QV_LOADPROGRESS_BEGIN = 2,
    QV_LOADPROGRESS_COMPLETE = 3,  // the document may now be read-only
};

// Every slot is empty here, so a listener overrides only what it needs.
class CQVDocumentEventer {
public:
    virtual ~CQVDocumentEventer() = default;
    virtual void OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                               int32_t spill, uint8_t follow, uint8_t flag2) {}
    // lines is empty for a document-wide change.
    virtual void OnLineEndsChanged(const std::vector<int32_t>& lines, int32_t documentWide) {}
    virtual void OnModifiedChanged(int32_t modified) {}
    virtual void OnFormatReset() {}
    virtual void OnWidthChanged() {}
    virtual void OnCleared() {}
    virtual void OnBeforeReload() {}
    virtual void OnSaved() {}
    virtual void OnBookmarkChanged(int32_t line) {}
    virtual void OnBookmarksCleared() {}
    // Called on the loading worker; RemoveEventer waits for a call in progress, so a listener must
    // not wait for the UI thread here (post instead).
    virtual void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info) {}
    virtual HWND GetOwnerWindow() { return nullptr; }
};
