// IQVFolderFindHost: what the find-in-folder dialog asks of the main frame besides what every
// find dialog asks: the search itself, the active document's folder, the frame's result views
// and whether it has a document open.
#pragma once
#include <string>
#include <vector>
#include "search/IQVFindHost.h"

// The two fixed targets of a folder search, at the top of the target list in this order.
extern const wchar_t* const kQVTargetActiveDocument;  // "現在のドキュメント"
extern const wchar_t* const kQVTargetAllDocuments;    // "すべての開かれているドキュメント"

// Called on the frame's UI thread only.
class IQVFolderFindHost : public IQVFindHost {
public:
    // Starts the search of the condition (the dialog is hidden already).
    virtual void FindInFolder(const CQVFindCondition& condition) = 0;
    // The folder of the active child's document; empty without one.
    virtual std::wstring GetActiveDocumentFolder() const = 0;
    // The captions of the frame's result views in its order, and the current one's (empty
    // without one).
    virtual std::vector<std::wstring> GetGrepViewTitles() = 0;
    virtual std::wstring GetActiveGrepViewTitle() = 0;
    virtual bool HasDocumentWindow() = 0;

protected:
    ~IQVFolderFindHost() = default;
};
