// The levels of an ordered list of outline rules: the rules form blocks, each starting with a
// rule of level 0 and going one level deeper with every rule after it up to the next level-0 rule.
// Every operation here keeps that form.
#pragma once
#include <cstddef>
#include <vector>

#include "settings/IQVDocumentFormat.h"

using QV_OUTLINE_RULES = std::vector<QV_OUTLINE_RULE>;

// Inserts at position (clamped to the end): as the head of a new block when root, else one level
// below the rule before it, pushing the rest of its block one level deeper.
void InsertOutlineRule(QV_OUTLINE_RULES& rules, size_t position, bool root, QV_OUTLINE_RULE rule);
// Removes the rule; the rest of its block moves one level up (the next rule heads the block when
// the head went).
void RemoveOutlineRule(QV_OUTLINE_RULES& rules, size_t position);
// The position after the block that starts at start.
size_t OutlineBlockEnd(const QV_OUTLINE_RULES& rules, size_t start);
// Whether the block at position can move up (-1) or down (+1): it must start there (level 0) and
// have a block on that side.
bool CanMoveOutlineBlock(const QV_OUTLINE_RULES& rules, size_t position, int direction);
// Moves the block past its neighbour block; answers the block's new first position, or the old
// one when it cannot move.
size_t MoveOutlineBlock(QV_OUTLINE_RULES& rules, size_t position, int direction);
