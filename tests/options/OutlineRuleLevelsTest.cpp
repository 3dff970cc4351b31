// Outline rule levels stay 0, 1, 2, ... within each block under every list operation.
#include <gtest/gtest.h>

#include <string>

#include "options/OutlineRuleLevels.h"

namespace {

// "a0 b1 c0": patterns with their levels.
QV_OUTLINE_RULES Rules(std::initializer_list<std::pair<const wchar_t*, int>> items)
{
    // Levels are stored as given, without renumbering, so callers must pass a list that already
    // has no gaps.
    QV_OUTLINE_RULES rules;
    for (const auto& [pattern, level] : items)
        rules.push_back({level, pattern, L""});
    return rules;
}

// Writes each rule as its pattern and level, parted by spaces: {a, 0}, {b, 1} gives "a0 b1", and
// no rules give an empty text. Display forms are left out, so a change to one would go unnoticed
// here.
std::wstring Show(const QV_OUTLINE_RULES& rules)
{
    std::wstring text;
    for (const QV_OUTLINE_RULE& rule : rules)
        text += (text.empty() ? L"" : L" ") + rule.pattern + std::to_wstring(rule.level);
    return text;
}

}  // namespace

TEST(OutlineRuleLevels, EveryOperationKeepsTheBlocksNumberedWithoutGaps)
{
    // Three blocks, each opened by a level 0 rule: a b c at indexes 0 to 2, d e at 3 and 4, f
    // alone at 5.
    const QV_OUTLINE_RULES start = Rules({{L"a", 0}, {L"b", 1}, {L"c", 2}, {L"d", 0}, {L"e", 1}, {L"f", 0}});
    struct Case {
        const char* what;
        std::function<size_t(QV_OUTLINE_RULES&)> run;
        const wchar_t* after;
        // Means something for the moves only, since the insert and remove cases return a fixed 0.
        // A move answers where the block's head ends up: a goes from 0 to 2 once d e stand before
        // it, and a refused move gives back the index it got.
        size_t answer;
    } cases[] = {
        {"insert a child pushes the chain down", [](QV_OUTLINE_RULES& r) { InsertOutlineRule(r, 1, false, {0, L"x", L""}); return size_t(0); },
         L"a0 x1 b2 c3 d0 e1 f0", 0},
        {"insert a root at the end", [](QV_OUTLINE_RULES& r) { InsertOutlineRule(r, 99, true, {5, L"x", L""}); return size_t(0); },
         L"a0 b1 c2 d0 e1 f0 x0", 0},
        {"remove the head promotes the next", [](QV_OUTLINE_RULES& r) { RemoveOutlineRule(r, 0); return size_t(0); },
         L"b0 c1 d0 e1 f0", 0},
        {"remove a middle rule lifts the rest", [](QV_OUTLINE_RULES& r) { RemoveOutlineRule(r, 1); return size_t(0); },
         L"a0 c1 d0 e1 f0", 0},
        {"remove past the end", [](QV_OUTLINE_RULES& r) { RemoveOutlineRule(r, 6); return size_t(0); },
         L"a0 b1 c2 d0 e1 f0", 0},
        {"move a block up", [](QV_OUTLINE_RULES& r) { return MoveOutlineBlock(r, 3, -1); }, L"d0 e1 a0 b1 c2 f0", 0},
        {"move a block down", [](QV_OUTLINE_RULES& r) { return MoveOutlineBlock(r, 0, 1); }, L"d0 e1 a0 b1 c2 f0", 2},
        {"move the last block down", [](QV_OUTLINE_RULES& r) { return MoveOutlineBlock(r, 5, 1); }, L"a0 b1 c2 d0 e1 f0", 5},
        {"move the first block up", [](QV_OUTLINE_RULES& r) { return MoveOutlineBlock(r, 0, -1); }, L"a0 b1 c2 d0 e1 f0", 0},
        {"a child does not move", [](QV_OUTLINE_RULES& r) { return MoveOutlineBlock(r, 1, 1); }, L"a0 b1 c2 d0 e1 f0", 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no case depends on the order of the table.
        QV_OUTLINE_RULES rules = start;
        const size_t answer = c.run(rules);
        EXPECT_EQ(Show(rules), c.after) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
    // Block d has a neighbour on both sides; index 4 is the child e, and f is already the last
    // block.
    EXPECT_TRUE(CanMoveOutlineBlock(start, 3, -1));
    EXPECT_TRUE(CanMoveOutlineBlock(start, 3, 1));
    EXPECT_FALSE(CanMoveOutlineBlock(start, 4, -1));
    EXPECT_FALSE(CanMoveOutlineBlock(start, 5, 1));
}
