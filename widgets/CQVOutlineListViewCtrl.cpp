// CQVOutlineListViewCtrl: the level mark of a rule's row.
#include "widgets/CQVOutlineListViewCtrl.h"
#include "base/WindowHelpers.h"
#include "resources/PaneIds.h"

// Shifts a rule's text right by its level and draws a mark before it; the marks' image list lives
// as long as the control.
CQVOutlineListViewCtrl::CQVOutlineListViewCtrl() : m_marks(CreateImageListFromBitmap(IDB_OUTLINE_LEVEL)) {}

CQVOutlineListViewCtrl::~CQVOutlineListViewCtrl()
{
    if (m_marks)
        ::ImageList_Destroy(m_marks);
}

void CQVOutlineListViewCtrl::DrawLeadingMark(HDC dc, int row, int column, RECT& cell)
{
    if (column != 0)
        return;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    const int level = SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? static_cast<int>(item.lParam) : 0;
    if (level <= 0)
        return;
    int width = 0, height = 0;
    if (m_marks)
        ::ImageList_GetIconSize(m_marks, &width, &height);
    // Level 3 in a cell starting at 10 puts the mark at 25; with a mark 9 wide the text starts at
    // 36.
    const int x = cell.left + kLevelIndent * level;
    if (m_marks)
        ::ImageList_Draw(m_marks, 0, dc, x, (cell.top + cell.bottom - height) / 2, ILD_TRANSPARENT);
    cell.left = x + width + 2;
}
