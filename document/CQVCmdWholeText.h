// CQVCmdWholeText: the whole text of a document replaced by stored lines as one undo step (what
// a reload leaves in the history); its inverse stores the text it replaced.
#pragma once
#include <memory>
#include "document/CQVCmdBase.h"

class CQVLineVector;

class CQVCmdWholeText : public CQVCmdBase {
public:
    // The lines and pieces a delete of the whole text removes (first and last as pieces), owned
    // from now on.
    explicit CQVCmdWholeText(CQVLineVector* lines);
    ~CQVCmdWholeText() override;

    // Puts the stored lines in place of the document's text, which the inverse then holds. The
    // caret does not follow, and the bookmarks keep their line numbers, as over a reload.
    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    void SetSaveDistance(int n) override;
    bool ChangesLineCount() const override { return true; }

private:
    explicit CQVCmdWholeText(std::unique_ptr<CQVCmdBase> insert);

    std::unique_ptr<CQVCmdBase> m_insert;  // inserts the stored lines at the start; spent once run
};
