// CQVOutlineListViewCtrl: the owner-drawn list of a format's outline rules: each row's item data
// is the rule's level, shown as an indent of 5 pixels a level with a small mark before the text.
#pragma once
#include "widgets/CQVListViewCtrl.h"

// Thread: the UI thread of the owning dialog.
class CQVOutlineListViewCtrl : public CQVListViewCtrl {
public:
    static constexpr int kLevelIndent = 5;

    CQVOutlineListViewCtrl();
    ~CQVOutlineListViewCtrl() override;

protected:
    void DrawLeadingMark(HDC dc, int row, int column, RECT& cell) override;

private:
    HIMAGELIST m_marks = nullptr;  // owned; the level mark
};
