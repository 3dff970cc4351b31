// CQVOutlineItem: child list changes and the deletion of a subtree.
#include "outline/CQVOutlineItem.h"

void CQVOutlineItem::InsertChild(int32_t index, CQVOutlineItem* child)
{
    if (index < 0 || index > GetChildCount())
        index = GetChildCount();
    children.insert(children.begin() + index, child);
}

CQVOutlineItem* CQVOutlineItem::DetachChild(int32_t index)
{
    CQVOutlineItem* child = GetChild(index);
    if (child)
        children.erase(children.begin() + index);
    return child;
}

void CQVOutlineItem::ClearChildren()
{
    // Every item's children are taken out before it is deleted, so each destructor finds none.
    std::vector<CQVOutlineItem*> pending;
    pending.swap(children);
    while (!pending.empty()) {
        CQVOutlineItem* item = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), item->children.begin(), item->children.end());
        item->children.clear();
        delete item;
    }
}
