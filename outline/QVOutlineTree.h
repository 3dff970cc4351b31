// QVOutlineCursor: a position in an item tree for walks in preorder, the order in which the
// analyses make items (ascending lines, and ascending '{' lines for braces).
#pragma once
#include <cstdint>
#include <vector>
#include "outline/CQVOutlineEventer.h"
#include "outline/CQVOutlineItem.h"

// One step of a root path: the item and its index among its parent's children (-1 for the root).
struct QV_OUTLINE_LINK {
    CQVOutlineItem* item;
    int32_t index;
};
using QVOutlineChain = std::vector<QV_OUTLINE_LINK>;

// The path of a chain's last item.
QVOutlinePath PathOfChain(const QVOutlineChain& chain);
// The item that comes last in preorder in the subtree of item (item itself without children).
CQVOutlineItem* LastInSubtree(CQVOutlineItem* item);

// Holds the chain from the root to the current item, so a step costs no search. The tree must
// not change shape while the cursor is used.
class QVOutlineCursor {
public:
    using Key = int32_t CQVOutlineItem::*;

    explicit QVOutlineCursor(CQVOutlineItem& root) : m_chain{{&root, -1}} {}

    // Moves to the first item in preorder whose key is at least value (the end when none).
    // The key must not decrease along the preorder walk.
    void Seek(int32_t value, Key key);
    bool AtEnd() const { return m_chain.size() < 2; }
    CQVOutlineItem* Current() const { return AtEnd() ? nullptr : m_chain.back().item; }
    CQVOutlineItem* Parent() const { return AtEnd() ? nullptr : m_chain[m_chain.size() - 2].item; }
    int32_t Index() const { return m_chain.back().index; }
    const QVOutlineChain& Chain() const { return m_chain; }
    QVOutlinePath Path() const { return PathOfChain(m_chain); }
    // The next item in preorder, or the end.
    void Next();
    // The root path of the item just before the current one in preorder (the tree's last item
    // at the end); only the root when there is none.
    QVOutlineChain ChainBefore() const;

private:
    QVOutlineChain m_chain;  // the root first; only the root at the end
};
