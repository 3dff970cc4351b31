// The preorder cursor over an item tree.
#include "outline/QVOutlineTree.h"
#include <algorithm>

QVOutlinePath PathOfChain(const QVOutlineChain& chain)
{
    QVOutlinePath path;
    for (size_t k = 1; k < chain.size(); ++k)
        path.push_back(chain[k].index);
    return path;
}

CQVOutlineItem* LastInSubtree(CQVOutlineItem* item)
{
    while (!item->children.empty())
        item = item->children.back();
    return item;
}

namespace {

// Extends a chain down the last children to the last item of its last item's subtree.
void DescendLast(QVOutlineChain& chain)
{
    for (CQVOutlineItem* item = chain.back().item; !item->children.empty(); item = item->children.back())
        chain.push_back({item->children.back(), item->GetChildCount() - 1});
}

}  // namespace

void QVOutlineCursor::Seek(int32_t value, Key key)
{
    m_chain.resize(1);
    for (CQVOutlineItem* item = m_chain[0].item;;) {
        const std::vector<CQVOutlineItem*>& kids = item->children;
        const auto it = std::lower_bound(kids.begin(), kids.end(), value,
                                         [key](const CQVOutlineItem* child, int32_t v) { return child->*key < v; });
        const int32_t k = static_cast<int32_t>(it - kids.begin());
        // The child before may hold later items with a large enough key: they come first.
        if (k > 0 && LastInSubtree(kids[static_cast<size_t>(k - 1)])->*key >= value) {
            item = kids[static_cast<size_t>(k - 1)];
            m_chain.push_back({item, k - 1});
            continue;
        }
        // Below the root the loop only descends into a subtree that holds such an item.
        if (k < static_cast<int32_t>(kids.size()))
            m_chain.push_back({kids[static_cast<size_t>(k)], k});
        else
            m_chain.resize(1);
        return;
    }
}

void QVOutlineCursor::Next()
{
    if (AtEnd())
        return;
    CQVOutlineItem* item = m_chain.back().item;
    if (!item->children.empty()) {
        m_chain.push_back({item->children.front(), 0});
        return;
    }
    while (m_chain.size() > 1) {
        const QV_OUTLINE_LINK link = m_chain.back();
        m_chain.pop_back();
        CQVOutlineItem* parent = m_chain.back().item;
        if (link.index + 1 < parent->GetChildCount()) {
            m_chain.push_back({parent->children[static_cast<size_t>(link.index + 1)], link.index + 1});
            return;
        }
    }
}

QVOutlineChain QVOutlineCursor::ChainBefore() const
{
    QVOutlineChain chain = m_chain;
    if (AtEnd()) {
        DescendLast(chain);
        return chain;
    }
    const QV_OUTLINE_LINK link = chain.back();
    chain.pop_back();
    if (link.index > 0) {
        chain.push_back({chain.back().item->children[static_cast<size_t>(link.index - 1)], link.index - 1});
        DescendLast(chain);
    }
    return chain;
}
