// CQVOutlineItem: one item of an outline, standing for one line of the text, with the items
// under it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "base/Object.h"

// The braces of one line in order of appearance, '{' and '}' each as itself, comments included.
// Lines hold few braces, so the short-string room of the string keeps it off the heap.
using QVBraceSignature = std::string;

// A record of the analysis that made it (fields as the outline's analyses fill them) that owns
// its children; children are in ascending line order. Deleting an item deletes its subtree
// without recursion, so a deeply nested text cannot exhaust the stack. An item belongs to the
// tree of one outline and is read and changed under that outline's lock.
class CQVOutlineItem final : public Object {
public:
    CQVOutlineItem(int32_t line, int32_t stamp) : line(line), stamp(stamp) {}
    ~CQVOutlineItem() override { ClearChildren(); }
    CQVOutlineItem(const CQVOutlineItem&) = delete;
    CQVOutlineItem& operator=(const CQVOutlineItem&) = delete;

    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    // Null for an index outside the children.
    CQVOutlineItem* GetChild(int32_t index) const
    {
        return index >= 0 && index < GetChildCount() ? children[static_cast<size_t>(index)] : nullptr;
    }
    void AppendChild(CQVOutlineItem* child) { children.push_back(child); }
    void InsertChild(int32_t index, CQVOutlineItem* child);
    // Takes the child out without deleting it.
    CQVOutlineItem* DetachChild(int32_t index);
    // Deletes every descendant.
    void ClearChildren();
    // Exchanges the children of two items (whole subtrees, in constant time).
    void SwapChildren(CQVOutlineItem& other) noexcept { children.swap(other.children); }

    int32_t line;            // the line the item shows and a jump goes to; -1 for the root
    int32_t openLine = -1;   // brace type: the line of the '{' that opens the item's block
    int32_t closeLine = -1;  // brace type: the line of the matching '}'; -1 while unclosed
    int32_t stamp;           // the change stamp of line's record when the item was made or changed
    int32_t indent = 0;      // indentation type: the indentation width of line in columns
    int32_t minor = 0;       // 1: shown with the second image and left out of the outline bar
    int32_t level = 0;       // rules type: the level of the rule that made the item
    QVBraceSignature lineBraces, openBraces, closeBraces;  // brace type only
    std::vector<CQVOutlineItem*> children;                 // owned
};
