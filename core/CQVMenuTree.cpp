// Menu trees: equality and building from the built-in tables.
#include "core/CQVMenuTree.h"

namespace {

// Built-in tables nest two levels; the bound keeps a malformed table from recursing forever.
constexpr int kMaxMenuDepth = 16;
constexpr int kMaxMenuRows = 999;

void LoadRows(std::vector<CQVMenuTreeItem>& items, const QV_DEFAULT_MENU_ROW* table, int depth)
{
    items.clear();
    if (!table || depth > kMaxMenuDepth)
        return;
    for (int i = 0; i < kMaxMenuRows && table[i].type != QV_MENU_ROW_END; ++i) {
        CQVMenuTreeItem item;
        item.type = table[i].type;
        item.command = table[i].command;
        item.caption = table[i].caption ? table[i].caption : L"";
        LoadRows(item.children, table[i].child, depth + 1);
        items.push_back(std::move(item));
    }
}

}  // namespace

bool CQVMenuTreeItem::operator==(const CQVMenuTreeItem& other) const
{
    return type == other.type && command == other.command && caption == other.caption &&
           children == other.children;
}

void CQVMenuTree::LoadDefaults(const QV_DEFAULT_MENU_ROW* table)
{
    LoadRows(items, table, 0);
}
