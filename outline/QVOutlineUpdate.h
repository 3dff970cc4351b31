// The incremental updates: after an edit, the items of an outline follow the text without a
// full analysis wherever the result provably equals what a full analysis would give.
#pragma once
#include <cstdint>
#include <vector>
#include "outline/CQVOutlineEventer.h"
#include "outline/QVOutlineAnalysis.h"

// An edit as the document reports it: lines first..oldLast of the text before it are lines
// first..newLast of the text after it; the rest of the text only moved.
struct QV_OUTLINE_EDIT {
    int32_t first = 0;
    int32_t oldLast = 0;
    int32_t newLast = 0;
    int32_t startColumn = 0;   // where the change begins on line first
    int32_t newEndColumn = 0;  // where the new text ends on line newLast
};

// Each analysis re-reads only the lines the edit touched (and, for indentation and headings,
// the nearest lines that decide about them), compares the items it finds there with the items
// the tree holds for them, and patches the tree when the difference leaves every other item
// where a full analysis would put it: items move to their new lines, take their lines' new
// stamps and may change their minor flag (one CHANGED each when they may show other text), and
// for rules and indentation one item may come or go (INSERTED, REMOVED). Tag items come from
// the tag file, not from the text: they follow their lines. Answers false, with the tree as it
// was, when it cannot; the caller then rebuilds. Events are in the order a listener applies
// them, each path naming the item in the tree as the events before it left it.
bool UpdateAfterEdit(int32_t type, QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                     std::vector<QV_OUTLINE_EVENT>& events);
