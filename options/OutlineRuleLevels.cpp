// Outline rule levels under insertion, removal and block moves.
#include "options/OutlineRuleLevels.h"

#include <algorithm>

namespace {

// Keeps the levels of a flat rule list in step when rules are inserted, removed or moved. A level
// of 0 is the only mark of where a block starts, so each loop here stops at the next 0 or at the
// end of the list. This helper recounts the rest of a block from the rule at position, whose own
// level must already be right.
void RenumberAfter(QV_OUTLINE_RULES& rules, size_t position)
{
    for (size_t i = position + 1; i < rules.size() && rules[i].level != 0; ++i)
        rules[i].level = rules[i - 1].level + 1;
}

}  // namespace

void InsertOutlineRule(QV_OUTLINE_RULES& rules, size_t position, bool root, QV_OUTLINE_RULE rule)
{
    position = std::min(position, rules.size());
    // The first rule of the list is made a head even when root is false. In a block 0, 1, 2, an
    // insert at 1 gives 0, 1, 2, 3, or with root 0, 0, 1, 2: the block is split.
    rule.level = root || position == 0 ? 0 : rules[position - 1].level + 1;
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(position), std::move(rule));
    RenumberAfter(rules, position);
}

void RemoveOutlineRule(QV_OUTLINE_RULES& rules, size_t position)
{
    if (position >= rules.size())
        return;
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(position));
    // The test reads the level before it is lowered, so a rule going from 1 to 0 does not end the
    // loop.
    for (size_t i = position; i < rules.size() && rules[i].level != 0; ++i)
        rules[i].level -= 1;
}

size_t OutlineBlockEnd(const QV_OUTLINE_RULES& rules, size_t start)
{
    size_t end = std::min(start + 1, rules.size());
    while (end < rules.size() && rules[end].level != 0)
        ++end;
    return end;
}

bool CanMoveOutlineBlock(const QV_OUTLINE_RULES& rules, size_t position, int direction)
{
    if (position >= rules.size() || rules[position].level != 0)
        return false;
    return direction < 0 ? position > 0 : OutlineBlockEnd(rules, position) < rules.size();
}

size_t MoveOutlineBlock(QV_OUTLINE_RULES& rules, size_t position, int direction)
{
    if (!CanMoveOutlineBlock(rules, position, direction))
        return position;
    const size_t end = OutlineBlockEnd(rules, position);
    QV_OUTLINE_RULES block(rules.begin() + static_cast<std::ptrdiff_t>(position),
                           rules.begin() + static_cast<std::ptrdiff_t>(end));
    size_t target;
    if (direction < 0) {
        target = position - 1;
        while (target > 0 && rules[target].level != 0)
            --target;
    } else {
        // The target counts positions after the erase below. For blocks 0, 1 and 0, 1, 2 with the
        // first moving down, the neighbour ends at 5, and 5 - 2 = 3 is the end of the three rules
        // left.
        target = OutlineBlockEnd(rules, end) - block.size();
    }
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(position),
                rules.begin() + static_cast<std::ptrdiff_t>(end));
    for (size_t i = 0; i < block.size(); ++i)
        block[i].level = static_cast<int32_t>(i);
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(target), block.begin(), block.end());
    return target;
}
