// CQVOutlineForm: the tree as a mirror of the outline: the nodes behind the tree items, the class
// groups, the filter, loading children on first expansion, the outline's events and selecting
// the item of a path.
#include <algorithm>
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "panes/CQVOutlineForm.h"
#include "search/FindText.h"

namespace {

const wchar_t kEmptyLineCaption[] = L"( 空行 )";
const wchar_t kGlobalGroup[] = L"グローバル";

// These are indexes into the tree's image list: class groups take the first picture, ordinary
// items the second and minor items the third.
enum : int { kGroupImage = 0, kItemImage = 1, kMinorImage = 2 };

// A line's text, copied under the document's lock.
std::wstring OutlineLineText(CQVDocument& document, int32_t line)
{
    // GetItemCaption, IsFiltered and GetClassGroup all read lines through here. The mirror
    // operations call them with the outline's lock held, so the order is the outline's lock first,
    // then the document's.
    CSingleLock lock(document.GetLock());
    const wchar_t* text = document.GetLineText(line);
    const int32_t length = document.GetLineLength(line);
    return text && length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// Sorts by the nodes' places in the list given as lParamSort.
int CALLBACK CompareByListOrder(LPARAM first, LPARAM second, LPARAM list)
{
    // Each comparison searches the list twice, so the cost grows with its length. Null entries
    // take up places but do no harm: in {A, null, B} A is at 0 and B at 2, so A comes first. A
    // node that is not in the list gets the end place and sorts last.
    const auto& nodes = *reinterpret_cast<const std::vector<QV_OUTLINE_NODE*>*>(list);
    auto place = [&nodes](LPARAM node) {
        const auto it = std::find(nodes.begin(), nodes.end(), reinterpret_cast<QV_OUTLINE_NODE*>(node));
        return it - nodes.begin();
    };
    const auto a = place(first), b = place(second);
    return a < b ? -1 : a > b ? 1 : 0;
}

// One minor node among siblings is enough for SortChildren to leave them in outline order. Null
// entries, the hidden items, are skipped.
bool AnyMinor(const std::vector<QV_OUTLINE_NODE*>& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](const QV_OUTLINE_NODE* n) { return n && n->minor; });
}

}  // namespace

// ---- Captions and the filter -------------------------------------------------------------------

std::wstring CQVOutlineForm::GetItemCaption(const CQVOutlineItem& item) const
{
    if (!m_document || !m_outline)
        return kEmptyLineCaption;
    const std::wstring text = OutlineLineText(*m_document, item.line);
    if (text.empty())
        return kEmptyLineCaption;
    std::wstring caption = m_outline->GetCaption(text.c_str(), static_cast<int32_t>(text.size()));
    TrimRun(caption, L'\n');
    TrimRun(caption, L'\t');
    TrimRun(caption, L' ');
    return caption.empty() ? kEmptyLineCaption : caption;
}

// Only the item's own line is tested. An item that fails gets no tree item, so its whole branch is
// absent even when a child's line would match. With no filter text or no document, nothing is
// hidden.
bool CQVOutlineForm::IsFiltered(const CQVOutlineItem& item) const
{
    if (m_filter.empty() || !m_document)
        return false;
    const std::wstring text = OutlineLineText(*m_document, item.line);
    size_t matched = 0;
    return FindTextForward(text.c_str(), text.size(), 0, m_filter.c_str(), m_filter.size(), 0, 0, 1, &matched) ==
           QV_NOT_FOUND;
}

// ---- Tree items and nodes ----------------------------------------------------------------------

QV_OUTLINE_NODE* CQVOutlineForm::NodeOf(HTREEITEM item) const
{
    // Null stands for three cases: no item, a failed query, and a class group, whose lParam is 0.
    // Callers rely on the last one to tell groups from outline items.
    if (!item)
        return nullptr;
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!TreeView_GetItem(m_tree, &data))
        return nullptr;
    return reinterpret_cast<QV_OUTLINE_NODE*>(data.lParam);
}

// The tree control sends this for each item it removes, descendants included, so deleting one item
// frees the nodes of its whole branch. The parent's child list is not touched: whoever deletes a
// tree item must also null or drop its entry there, or a dangling pointer stays behind.
LRESULT CQVOutlineForm::OnDeleteItem(int, NMHDR* header, BOOL&)
{
    auto* node = reinterpret_cast<QV_OUTLINE_NODE*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
    if (!node)
        return 0;  // a class group
    // The group must still be alive here, so groups may be destroyed only after the tree items of
    // their nodes are gone.
    if (node->group) {
        auto& nodes = node->group->nodes;
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    }
    delete node;
    return 0;
}

// Makes the node and its tree item together. Null means hidden or failed, and callers store that
// null in the child list so that list indexes keep matching the outline's. Adding the result to
// the parent's list is the caller's task.
QV_OUTLINE_NODE* CQVOutlineForm::InsertNode(HTREEITEM parent, HTREEITEM after, const CQVOutlineItem& item,
                                            QV_OUTLINE_CLASS_GROUP* group)
{
    if (!m_outline)
        return nullptr;
    // Minor items are never hidden.
    if (!item.minor && IsFiltered(item))
        return nullptr;
    auto node = std::make_unique<QV_OUTLINE_NODE>();
    node->group = group;
    node->stamp = item.stamp;
    node->minor = item.minor;
    node->caption = GetItemCaption(item);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = node->caption.data();
    insert.item.iImage = insert.item.iSelectedImage = item.minor ? kMinorImage : kItemImage;
    // The button comes from the outline's child count, since the children themselves are inserted
    // on first expansion. If the filter then hides them all, FixExpandButton takes the button
    // away.
    insert.item.cChildren = item.children.empty() ? 0 : 1;
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    const HTREEITEM made = TreeView_InsertItem(m_tree, &insert);
    if (!made)
        return nullptr;
    node->item = made;
    if (group)
        group->nodes.push_back(node.get());
    // From here the tree item owns the node, and OnDeleteItem frees it.
    return node.release();
}

void CQVOutlineForm::DeleteNodeItem(QV_OUTLINE_NODE* node)
{
    // The tree's deletion notice frees the node and takes it out of its group.
    if (node && node->item)
        TreeView_DeleteItem(m_tree, node->item);
}

// The mask leaves out TVIF_CHILDREN, so the expand button stays as it was; callers that need it
// changed set it themselves.
void CQVOutlineForm::SetItemLook(QV_OUTLINE_NODE& node, const CQVOutlineItem& item)
{
    node.caption = GetItemCaption(item);
    node.stamp = item.stamp;
    node.minor = item.minor;
    TVITEMW data{};
    data.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    data.hItem = node.item;
    data.pszText = node.caption.data();
    data.iImage = data.iSelectedImage = item.minor ? kMinorImage : kItemImage;
    TreeView_SetItem(m_tree, &data);
}

// Used when an entry may now stand for a different outline item, so its old children cannot be
// kept. The child pointers are dropped from the list first, because deleting the tree items frees
// the nodes they point to.
void CQVOutlineForm::ResetChildren(QV_OUTLINE_NODE& node)
{
    node.loaded = false;
    node.children.clear();
    // Collapsed and marked as never expanded, so that the next expansion loads again.
    TreeView_Expand(m_tree, node.item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    m_tree.DeleteChildren(node.item);
}

// Takes the button away when no child is in the tree. That is right only for a loaded item: one
// that was never expanded has no tree children either and would lose the button that loads them.
void CQVOutlineForm::FixExpandButton(HTREEITEM item) const
{
    if (item && !TreeView_GetChild(m_tree, item))
        m_tree.SetItemChildren(item, 0);
}

// Searches backwards from index - 1 and skips hidden entries and, with a group given, nodes of
// other groups. For {A, null, B} and index 2 it passes the null and returns A's item. With nothing
// shown before the index, the new item goes first under its parent.
HTREEITEM CQVOutlineForm::AfterShown(const std::vector<QV_OUTLINE_NODE*>& nodes, size_t index,
                                     QV_OUTLINE_CLASS_GROUP* group) const
{
    for (size_t i = std::min(index, nodes.size()); i-- > 0;) {
        const QV_OUTLINE_NODE* node = nodes[i];
        if (node && (!group || node->group == group))
            return node->item;
    }
    return TVI_FIRST;
}

// The tree goes first: its deletion notices reach each node's group, so the groups must outlive
// that call. Afterwards the pointers left in the root's list are stale and are cleared.
void CQVOutlineForm::Empty()
{
    if (m_tree.m_hWnd)
        TreeView_DeleteAllItems(m_tree);
    for (auto& [name, group] : m_groups)
        group->nodes.clear();
    m_groups.clear();
    m_root.children.clear();
    m_contextItem = nullptr;
}

// ---- Groups and order --------------------------------------------------------------------------

QV_OUTLINE_CLASS_GROUP* CQVOutlineForm::GetClassGroup(const CQVOutlineItem& item)
{
    // A class not seen before gets a group at once, even if the item then turns out to be hidden.
    // Each caller therefore runs PruneGroups afterwards, which removes a group that received no
    // node.
    const std::wstring text = m_document ? OutlineLineText(*m_document, item.line) : std::wstring();
    std::wstring name = CQVOutline::GetScopeClassName(text.c_str(), static_cast<int32_t>(text.size()));
    if (name.empty())
        name = kGlobalGroup;
    auto found = m_groups.find(name);
    if (found != m_groups.end())
        return found->second.get();
    auto group = std::make_unique<QV_OUTLINE_CLASS_GROUP>();
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = name.data();
    insert.item.iImage = insert.item.iSelectedImage = kGroupImage;
    // The zero marks a class group: NodeOf returns null for it, OnDeleteItem frees nothing and
    // OnItemExpanding loads nothing.
    insert.item.lParam = 0;
    group->item = TreeView_InsertItem(m_tree, &insert);
    QV_OUTLINE_CLASS_GROUP* made = group.get();
    // The name is moved only now, because the insertion above reads its text. The map holds the
    // group by pointer, so the address kept in the nodes stays valid as other groups come and go.
    m_groups.emplace(std::move(name), std::move(group));
    return made;
}

// Must not run between GetClassGroup and the InsertNode that uses its result: a new group has no
// nodes yet and would be deleted while the caller still holds its pointer.
void CQVOutlineForm::PruneGroups()
{
    // The nodes of a group leave it as their tree items go, so a group without nodes shows nothing.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (it->second->nodes.empty()) {
            TreeView_DeleteItem(m_tree, it->second->item);
            it = m_groups.erase(it);
        } else {
            ++it;
        }
    }
}

// Sorts one level only, by the text shown. Just the tree changes: m_root.children stays in outline
// order, so an index in it is not a place in the tree.
void CQVOutlineForm::SortRootChildren()
{
    TreeView_SortChildren(m_tree, TVI_ROOT, FALSE);
}

// With grouping on, the root's tree children are the groups, and they are put in name order
// whether or not sorting is on. The sort setting decides only about the items inside each group.
void CQVOutlineForm::SortGroups()
{
    if (!m_outline || !m_outline->GetGroupByClass())
        return;
    SortRootChildren();
    if (m_outline->GetSort())
        for (auto& [name, group] : m_groups)
            TreeView_SortChildren(m_tree, group->item, FALSE);
}

void CQVOutlineForm::SortChildren(HTREEITEM parent, const std::vector<QV_OUTLINE_NODE*>& nodes)
{
    if (m_outline && m_outline->GetSort() && !AnyMinor(nodes))
        TreeView_SortChildren(m_tree, parent, FALSE);
}

// First puts the tree items back in list order, then sorts by caption if that applies. The first
// step matters when a sibling has become minor: SortChildren then does nothing, and without it the
// earlier caption order would remain.
void CQVOutlineForm::RestoreChildOrder(HTREEITEM parent, const std::vector<QV_OUTLINE_NODE*>& nodes)
{
    TVSORTCB sort{};
    sort.hParent = parent;
    sort.lpfnCompare = &CompareByListOrder;
    sort.lParam = reinterpret_cast<LPARAM>(&nodes);
    TreeView_SortChildrenCB(m_tree, &sort, FALSE);
    SortChildren(parent, nodes);
}

// ---- Filling -----------------------------------------------------------------------------------

void CQVOutlineForm::FillTopLevel()
{
    // Expects an empty root list, which Rebuild ensures through Empty. One entry is added per
    // outline item, null for a hidden one, so that entry i always stands for top-level item i.
    if (!m_outline)
        return;
    const bool group = m_outline->GetGroupByClass();
    for (const CQVOutlineItem* item : m_outline->GetRoot()->children) {
        QV_OUTLINE_CLASS_GROUP* g = group ? GetClassGroup(*item) : nullptr;
        m_root.children.push_back(InsertNode(g ? g->item : TVI_ROOT, TVI_LAST, *item, g));
    }
    if (group) {
        PruneGroups();
        SortGroups();
    } else if (m_outline->GetSort()) {
        SortRootChildren();
    }
}

// The outline stays locked from emptying to refilling, so it cannot change halfway, and redrawing
// is off so that the empty tree is not painted. The lock's block ends before the caret's item is
// selected.
void CQVOutlineForm::Rebuild()
{
    if (!m_outline) {
        Empty();
        return;
    }
    {
        CSingleLock lock(m_outline->GetLock());
        m_tree.SetRedraw(FALSE);
        Empty();
        FillTopLevel();
        m_tree.SetRedraw(TRUE);
    }
    ReselectCaretItem();
}

// Needs the outline's lock and a node that is already in its parent's list, since GetNodePath
// finds it there. If the outline has no item at that path, the node counts as loaded with no
// children and loses its button.
void CQVOutlineForm::LoadChildren(QV_OUTLINE_NODE& node)
{
    node.loaded = true;
    node.children.clear();
    const CQVOutlineItem* item = m_outline->GetItemFromPath(GetNodePath(node.item));
    if (item)
        for (const CQVOutlineItem* child : item->children)
            node.children.push_back(InsertNode(node.item, TVI_LAST, *child, nullptr));
    FixExpandButton(node.item);
    SortChildren(node.item, node.children);
}

// Runs before the branch opens, so the children are in place when it does. Returning 0 lets the
// expansion go on. A loaded node is left alone, and a class group leaves before the lock is taken.
LRESULT CQVOutlineForm::OnItemExpanding(int, NMHDR* header, BOOL&)
{
    const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
    if (!(change->action & TVE_EXPAND) || !m_outline)
        return 0;
    QV_OUTLINE_NODE* node = reinterpret_cast<QV_OUTLINE_NODE*>(change->itemNew.lParam);
    if (!node || node->loaded)
        return 0;
    CSingleLock lock(m_outline->GetLock());
    LoadChildren(*node);
    return 0;
}

// ---- Paths -------------------------------------------------------------------------------------

QVOutlinePath CQVOutlineForm::GetNodePath(HTREEITEM item) const
{
    // Climbs from the item to the top and puts each index in front. Indexes come from the child
    // lists and not from tree places, so sorting and grouping do not affect them: the first item
    // shown in a group may have the path {7}. A node missing from its parent's list gives an empty
    // path.
    QVOutlinePath path;
    while (item) {
        QV_OUTLINE_NODE* node = NodeOf(item);
        if (!node)
            break;  // a class group, or no item
        const HTREEITEM parent = TreeView_GetParent(m_tree, item);
        QV_OUTLINE_NODE* parentNode = NodeOf(parent);
        // A top-level item has either no parent or a class group above it. Both give a null parent
        // node, and then the root's list is the one to search.
        const auto& list = parentNode ? parentNode->children : m_root.children;
        const auto at = std::find(list.begin(), list.end(), node);
        if (at == list.end())
            return {};
        path.insert(path.begin(), static_cast<int32_t>(at - list.begin()));
        if (!parentNode)
            break;
        item = parent;
    }
    return path;
}

// An empty path gives the root. Null means either a hidden item at the end of the path, with
// parentOut set, or a path that leaves the loaded nodes, with parentOut untouched. The root is
// exempt from the loaded test because its list is filled without setting that flag.
QV_OUTLINE_NODE* CQVOutlineForm::NodeAt(const QVOutlinePath& path, QV_OUTLINE_NODE** parentOut) const
{
    QV_OUTLINE_NODE* node = const_cast<QV_OUTLINE_NODE*>(&m_root);
    QV_OUTLINE_NODE* parent = nullptr;
    for (int32_t index : path) {
        if (!node || (node != &m_root && !node->loaded) || index < 0 ||
            static_cast<size_t>(index) >= node->children.size())
            return nullptr;
        parent = node;
        node = node->children[static_cast<size_t>(index)];
    }
    if (parentOut)
        *parentOut = parent;
    return node;
}

// Goes down the path, loading branches up to the sync level and beyond that following only those
// already loaded. With level 2, no grouping and the path {3, 1, 4}, item 3 is expanded and its
// child 1 reached; index 4 is followed only if that child is loaded, otherwise the child is
// selected. An empty path means the first item.
void CQVOutlineForm::SelectPath(QVOutlinePath path)
{
    if (!m_outline || !m_tree.m_hWnd)
        return;
    if (path.empty())
        path = {0};
    const bool group = m_outline->GetGroupByClass();
    // A class group takes up one level of the tree, so with grouping on the items may go one level
    // less deep.
    const int32_t depth = m_outline->GetSyncLevel() - (group ? 1 : 0);
    QV_OUTLINE_NODE* node = &m_root;
    int32_t i = 0;
    for (int32_t index : path) {
        if (!(i < depth || (node != &m_root && node->loaded)))
            break;
        if (index < 0 || static_cast<size_t>(index) >= node->children.size())
            break;
        QV_OUTLINE_NODE* entry = node->children[static_cast<size_t>(index)];
        if (!entry) {
            // The item is hidden: its class group is opened, and nothing is selected.
            if (group) {
                CSingleLock lock(m_outline->GetLock());
                // Expanding a group loads nothing, so OnItemExpanding does not ask for the lock
                // held here. If all items of the class are hidden, GetClassGroup makes a group
                // just for this call and PruneGroups removes it again.
                if (const CQVOutlineItem* top = m_outline->GetRoot()->GetChild(path[0]))
                    TreeView_Expand(m_tree, GetClassGroup(*top)->item, TVE_EXPAND);
                PruneGroups();
            }
            TreeView_SelectItem(m_tree, nullptr);
            return;
        }
        node = entry;
        ++i;
        // Expanding makes OnItemExpanding fill node->children, which the next round of the loop
        // reads.
        if (!node->loaded && i < depth)
            TreeView_Expand(m_tree, node->item, TVE_EXPAND);
    }
    // The node is still the root when not even the first index could be followed; the selection is
    // then cleared.
    TreeView_SelectItem(m_tree, node == &m_root ? nullptr : node->item);
    ::PostMessageW(m_tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
}

// ---- Applying the outline's events -------------------------------------------------------------

void CQVOutlineForm::UpdateTopLevel()
{
    // Compares the root list with the outline place by place and does not look for moved items. If
    // X is inserted before A, B and C, the first three entries are rewritten as X, A and B, and a
    // new one is added for C.
    if (!m_outline)
        return;
    const bool grouping = m_outline->GetGroupByClass();
    const auto& items = m_outline->GetRoot()->children;
    for (size_t i = 0; i < items.size(); ++i) {
        const CQVOutlineItem& item = *items[i];
        QV_OUTLINE_CLASS_GROUP* g = grouping ? GetClassGroup(item) : nullptr;
        const HTREEITEM parent = g ? g->item : TVI_ROOT;
        const bool shown = item.minor || !IsFiltered(item);
        if (i >= m_root.children.size()) {
            m_root.children.push_back(InsertNode(parent, TVI_LAST, item, g));
            continue;
        }
        QV_OUTLINE_NODE*& node = m_root.children[i];
        if (!node) {
            if (shown)
                node = InsertNode(parent, AfterShown(m_root.children, i, g), item, g);
            continue;
        }
        // Comparing group pointers is valid because groups are pruned only after the loop, so none
        // is freed while nodes still refer to it.
        if (node->group != g || !shown) {
            // Another class, or now hidden: the old tree item goes, and a new one comes in its group.
            DeleteNodeItem(node);
            node = nullptr;
            if (shown)
                node = InsertNode(parent, AfterShown(m_root.children, i, g), item, g);
            continue;
        }
        // A stamp alone cannot tell lines never edited apart: the caption is compared as well.
        if (node->stamp != item.stamp || node->minor != item.minor || node->caption != GetItemCaption(item)) {
            SetItemLook(*node, item);
            ResetChildren(*node);
        }
        // Must follow ResetChildren, which removes the tree children. After a reset the node is no
        // longer loaded, so the recursion below is skipped and the children come with the next
        // expansion.
        m_tree.SetItemChildren(node->item, item.children.empty() ? 0 : 1);
        if (node->loaded)
            UpdateChildren(*node, item);
    }
    while (m_root.children.size() > items.size()) {
        DeleteNodeItem(m_root.children.back());
        m_root.children.pop_back();
    }
    // Runs without grouping as well: if grouping was just switched off, each node has moved from
    // its group to the root, and the emptied groups are removed here.
    PruneGroups();
    if (grouping)
        SortGroups();
    else if (m_outline->GetSort())
        SortRootChildren();
}

// Does for one loaded branch what UpdateTopLevel does for the root, without groups. It recurses
// only into loaded children; the others just get their button set and read the outline when first
// expanded.
void CQVOutlineForm::UpdateChildren(QV_OUTLINE_NODE& node, const CQVOutlineItem& item)
{
    const auto& items = item.children;
    for (size_t j = 0; j < items.size(); ++j) {
        const CQVOutlineItem& child = *items[j];
        const bool shown = child.minor || !IsFiltered(child);
        if (j >= node.children.size()) {
            node.children.push_back(InsertNode(node.item, TVI_LAST, child, nullptr));
            continue;
        }
        QV_OUTLINE_NODE*& entry = node.children[j];
        if (!entry) {
            if (shown)
                entry = InsertNode(node.item, AfterShown(node.children, j, nullptr), child, nullptr);
            continue;
        }
        if (!shown) {
            DeleteNodeItem(entry);
            entry = nullptr;
            continue;
        }
        if (entry->stamp != child.stamp || entry->minor != child.minor || entry->caption != GetItemCaption(child)) {
            SetItemLook(*entry, child);
            ResetChildren(*entry);
        }
        m_tree.SetItemChildren(entry->item, child.children.empty() ? 0 : 1);
        if (entry->loaded)
            UpdateChildren(*entry, child);
    }
    while (node.children.size() > items.size()) {
        DeleteNodeItem(node.children.back());
        node.children.pop_back();
    }
    // The caller set this button from the outline's child count; if the filter hides all the
    // children, it has to go again.
    FixExpandButton(node.item);
    SortChildren(node.item, node.children);
}

// For {2, 0, 5} this is the node at {2, 0}, for {3} the root. The node may be unloaded, which
// InsertAtPath needs to know.
QV_OUTLINE_NODE* CQVOutlineForm::ParentNodeOf(const QVOutlinePath& path) const
{
    if (path.empty())
        return nullptr;
    const QVOutlinePath parentPath(path.begin(), path.end() - 1);
    return parentPath.empty() ? const_cast<QV_OUTLINE_NODE*>(&m_root) : NodeAt(parentPath, nullptr);
}

// The index must name an existing entry, though that entry may be null. ParentNodeOf has already
// turned away an empty path, so reading path.back() is valid here.
QV_OUTLINE_NODE* CQVOutlineForm::ListingParentOf(const QVOutlinePath& path) const
{
    QV_OUTLINE_NODE* parent = ParentNodeOf(path);
    if (!parent || (parent != &m_root && !parent->loaded) || path.back() < 0 ||
        static_cast<size_t>(path.back()) >= parent->children.size())
        return nullptr;
    return parent;
}

// Expects the outline to hold the new item already, since its text and minor flag are read from
// there.
void CQVOutlineForm::InsertAtPath(const QVOutlinePath& path)
{
    const CQVOutlineItem* item = path.empty() ? nullptr : m_outline->GetItemFromPath(path);
    QV_OUTLINE_NODE* parent = item ? ParentNodeOf(path) : nullptr;
    if (!parent)
        return;
    if (parent != &m_root && !parent->loaded) {
        // The child comes when the parent is first expanded.
        m_tree.SetItemChildren(parent->item, 1);
        return;
    }
    auto& list = parent->children;
    // The index is kept within the list: in a list of 4, -1 becomes 0 and 9 becomes 4, which
    // appends.
    const size_t index = std::min(static_cast<size_t>(std::max(path.back(), 0)), list.size());
    const bool grouping = parent == &m_root && m_outline->GetGroupByClass();
    QV_OUTLINE_NODE* node;
    if (grouping) {
        QV_OUTLINE_CLASS_GROUP* g = GetClassGroup(*item);
        node = InsertNode(g->item, AfterShown(list, index, g), *item, g);
    } else {
        const HTREEITEM parentItem = parent == &m_root ? TVI_ROOT : parent->item;
        const HTREEITEM after = index >= list.size() ? TVI_LAST : AfterShown(list, index, nullptr);
        node = InsertNode(parentItem, after, *item, nullptr);
    }
    // A hidden item's null is inserted too; without it, all later siblings would be one index off
    // from the outline.
    list.insert(list.begin() + static_cast<ptrdiff_t>(index), node);
    if (grouping) {
        PruneGroups();
        SortGroups();
    } else if (parent == &m_root) {
        if (m_outline->GetSort())
            SortRootChildren();
    } else {
        FixExpandButton(parent->item);
        SortChildren(parent->item, list);
    }
}

// Handles one changed item, which may keep its place, change class, become hidden or become
// visible. A change of class is a deletion followed by an insertion: the first block nulls the
// entry, and the last branch then fills it under the new group.
void CQVOutlineForm::UpdateAtPath(const QVOutlinePath& path)
{
    const CQVOutlineItem* item = path.empty() ? nullptr : m_outline->GetItemFromPath(path);
    QV_OUTLINE_NODE* parent = item ? ListingParentOf(path) : nullptr;
    if (!parent)
        return;
    const size_t index = static_cast<size_t>(path.back());
    QV_OUTLINE_NODE*& node = parent->children[index];
    const bool top = parent == &m_root;
    const bool grouping = top && m_outline->GetGroupByClass();
    const bool shown = item->minor || !IsFiltered(*item);
    QV_OUTLINE_CLASS_GROUP* g = grouping ? GetClassGroup(*item) : nullptr;
    if (node && (!shown || node->group != g)) {
        const HTREEITEM parentItem = top ? nullptr : parent->item;
        DeleteNodeItem(node);
        node = nullptr;
        if (parentItem)
            FixExpandButton(parentItem);
    }
    if (node) {
        // Unlike in UpdateTopLevel, the path names this very item, so its loaded children are
        // kept.
        SetItemLook(*node, *item);
        if (grouping)
            RestoreChildOrder(g->item, g->nodes);
        else
            RestoreChildOrder(top ? TVI_ROOT : parent->item, parent->children);
    } else if (shown) {
        if (!top) {
            // The button may have been taken away while all children were hidden, so it is set
            // again before the child goes in.
            m_tree.SetItemChildren(parent->item, 1);
            node = InsertNode(parent->item, AfterShown(parent->children, index, nullptr), *item, nullptr);
            SortChildren(parent->item, parent->children);
        } else {
            node = InsertNode(g ? g->item : TVI_ROOT, AfterShown(parent->children, index, g), *item, g);
        }
    }
    if (grouping) {
        PruneGroups();
        SortGroups();
    } else if (top && m_outline->GetSort()) {
        SortRootChildren();
    }
}

// Works from the mirror alone and does not ask the outline for the item. The entry is erased even
// when it is null, so that later siblings move down one index: after removing {2}, the former {3}
// is {2}.
void CQVOutlineForm::RemoveAtPath(const QVOutlinePath& path)
{
    QV_OUTLINE_NODE* parent = ListingParentOf(path);
    if (!parent)
        return;
    const size_t index = static_cast<size_t>(path.back());
    QV_OUTLINE_NODE* node = parent->children[index];
    parent->children.erase(parent->children.begin() + static_cast<ptrdiff_t>(index));
    if (!node)
        return;
    DeleteNodeItem(node);
    if (parent == &m_root)
        PruneGroups();
    else
        FixExpandButton(parent->item);
}
