// IQVFolderReplaceHost: what the replace-in-folder dialog asks of the main frame besides what the
// find-in-folder dialog asks: the replace itself.
#pragma once
#include <string>
#include "search/IQVFolderFindHost.h"

// Called on the frame's UI thread only.
class IQVFolderReplaceHost : public IQVFolderFindHost {
public:
    // Starts the replace of the condition's matches by the replacement (the dialog is hidden
    // already): in a folder tree, or in the open documents for the two fixed targets.
    virtual void ReplaceInFolder(const CQVFindCondition& condition, const std::wstring& replacement) = 0;

protected:
    ~IQVFolderReplaceHost() = default;
};
