// The incremental updates of the four analyses.
#include "outline/QVOutlineUpdate.h"
#include <algorithm>
#include <climits>
#include "outline/QVOutlineTree.h"

namespace {

struct QV_OLD_ITEM {
    CQVOutlineItem* item;
    CQVOutlineItem* parent;
    QVOutlinePath path;
};

// Collects the items from the cursor on while their line is at most last; the cursor stops at
// the first item past them.
std::vector<QV_OLD_ITEM> TakeItemsUpTo(QVOutlineCursor& cursor, int32_t last)
{
    std::vector<QV_OLD_ITEM> items;
    for (; !cursor.AtEnd() && cursor.Current()->line <= last; cursor.Next())
        items.push_back({cursor.Current(), cursor.Parent(), cursor.Path()});
    return items;
}

// Moves every line field above the edit's old last line by the change in line count, for the
// items from the cursor on (the items after the edit).
void ShiftRest(QVOutlineCursor& cursor, const QV_OUTLINE_EDIT& edit)
{
    const int32_t delta = edit.newLast - edit.oldLast;
    if (delta == 0)
        return;
    for (; !cursor.AtEnd(); cursor.Next()) {
        CQVOutlineItem* item = cursor.Current();
        for (int32_t* field : {&item->line, &item->openLine, &item->closeLine}) {
            if (*field > edit.oldLast)
                *field += delta;
        }
    }
}

// Gives an item its new line and that line's stamp, and tells of it when it may show other text
// (another line record, or text changed in its record) or another minor flag; an item that only
// moved with its line is not told of, as the listeners read lines through paths.
void MoveItem(QVOutlineScan& scan, CQVOutlineItem* item, int32_t line, int32_t minor, const QVOutlinePath& path,
              std::vector<QV_OUTLINE_EVENT>& events)
{
    const int32_t stamp = scan.Lines().GetStamp(line);
    item->line = line;
    if (item->minor == minor && item->stamp == stamp)
        return;
    item->minor = minor;
    item->stamp = stamp;
    events.push_back({QV_OUTLINE_EVENT_CHANGED, path});
}

int32_t ChildIndexFor(const CQVOutlineItem* parent, int32_t line)
{
    const auto& kids = parent->children;
    return static_cast<int32_t>(
        std::lower_bound(kids.begin(), kids.end(), line, [](const CQVOutlineItem* c, int32_t l) { return c->line < l; }) -
        kids.begin());
}

// ---- Rules -------------------------------------------------------------------------------------
//
// A line's item depends on the depth the lines above leave (a rule deeper than it is passed
// over), and the depth after an item of level L is L + 1. The lines of the edit are matched
// again from the depth the item before them leaves. The same levels in the same order leave
// the same depth and the same open items, so nothing after the edit changes. One new item Y of
// level L after item P: the depth after it, L + 1, must not exceed P's (a deeper rule could
// then take a later line), so L <= P.level; the next item Z must not become Y's child, so
// Z.level <= L. One item X gone, with P before it: the depth P leaves must not exceed the depth X
// left (X.level >= P.level), and nothing may lose its parent (X childless).

bool UpdateRules(QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                 std::vector<QV_OUTLINE_EVENT>& events)
{
    QVOutlineCursor cursor(root);
    cursor.Seek(edit.first, &CQVOutlineItem::line);
    const QVOutlineChain before = cursor.ChainBefore();
    const CQVOutlineItem* previous = before.size() > 1 ? before.back().item : nullptr;
    const std::vector<QV_OLD_ITEM> old = TakeItemsUpTo(cursor, edit.oldLast);
    const CQVOutlineItem* next = cursor.Current();

    struct Found {
        int32_t line, level;
    };
    std::vector<Found> found;
    int32_t depth = previous ? previous->level + 1 : 0;
    for (int32_t line = edit.first; line <= edit.newLast; ++line) {
        int32_t level = 0;
        if (scan.Counts(line) && scan.MatchAtDepth(line, depth, &level)) {
            found.push_back({line, level});
            depth = level + 1;
        }
    }

    const bool same = old.size() == found.size() &&
                      std::equal(old.begin(), old.end(), found.begin(),
                                 [](const QV_OLD_ITEM& o, const Found& f) { return o.item->level == f.level; });
    if (same) {
        ShiftRest(cursor, edit);
        for (size_t k = 0; k < old.size(); ++k)
            MoveItem(scan, old[k].item, found[k].line, old[k].item->minor, old[k].path, events);
        return true;
    }
    if (old.empty() && found.size() == 1) {
        const int32_t level = found[0].level;
        if (!previous || level > previous->level || (next && next->level > level))
            return false;
        ShiftRest(cursor, edit);
        // before[k] is the open item of level k - 1: Y follows the one of its own level.
        const QV_OUTLINE_LINK& sibling = before[static_cast<size_t>(level) + 1];
        CQVOutlineItem* parent = before[static_cast<size_t>(level)].item;
        CQVOutlineItem* item = scan.MakeItem(found[0].line);
        item->level = level;
        item->minor = level != 0 ? 1 : 0;
        parent->InsertChild(sibling.index + 1, item);
        QVOutlinePath path = PathOfChain(QVOutlineChain(before.begin(), before.begin() + level + 1));
        path.push_back(sibling.index + 1);
        events.push_back({QV_OUTLINE_EVENT_INSERTED, path});
        return true;
    }
    if (old.size() == 1 && found.empty()) {
        CQVOutlineItem* item = old[0].item;
        if (!item->children.empty() || (previous && item->level < previous->level))
            return false;
        ShiftRest(cursor, edit);
        delete old[0].parent->DetachChild(old[0].path.back());
        events.push_back({QV_OUTLINE_EVENT_REMOVED, old[0].path});
        return true;
    }
    return false;
}

// ---- Indentation -------------------------------------------------------------------------------
//
// The items come from the sequence of counted lines (a line 0 of indentation 0 before them): each
// one followed by a deeper one is an item, placed by its indentation among the items before it.
// Around the edit, the counted line before it (p), the counted lines in it and the first
// counted line after it (n) decide which of them are items; n's own item depends only on lines
// after it. The items found there replace the items the tree holds from p's up to n's.

bool UpdateIndent(QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                  std::vector<QV_OUTLINE_EVENT>& events)
{
    struct Counted {
        int32_t line, indent;
    };
    const int32_t last = scan.GetCount() - 1;  // never examined
    Counted start{-1, 0};
    for (int32_t line = edit.first - 1; line >= 0; --line) {
        const int32_t indent = scan.GetIndent(line);
        if (indent >= 0) {
            start = {line, indent};
            break;
        }
    }
    std::vector<Counted> counted{{std::max(start.line, 0), start.indent}};
    for (int32_t line = edit.first; line <= edit.newLast && line < last; ++line) {
        const int32_t indent = scan.GetIndent(line);
        if (indent >= 0)
            counted.push_back({line, indent});
    }
    int32_t after = -1;
    for (int32_t line = edit.newLast + 1; line < last; ++line) {
        const int32_t indent = scan.GetIndent(line);
        if (indent >= 0) {
            after = line;
            counted.push_back({line, indent});
            break;
        }
    }
    std::vector<Counted> found;
    for (size_t k = 0; k + 1 < counted.size(); ++k) {
        if (counted[k + 1].indent > counted[k].indent)
            found.push_back(counted[k]);
    }

    QVOutlineCursor cursor(root);
    cursor.Seek(std::max(start.line, 0), &CQVOutlineItem::line);
    // A counted line 0 that is indented comes after the item of the line 0 before the text.
    if (start.line == 0 && start.indent > 0 && !cursor.AtEnd() && cursor.Current()->line == 0 &&
        cursor.Current()->indent == 0)
        cursor.Next();
    const QVOutlineChain before = cursor.ChainBefore();
    const int32_t afterOld = after >= 0 ? after - (edit.newLast - edit.oldLast) : INT_MAX;
    const std::vector<QV_OLD_ITEM> old = TakeItemsUpTo(cursor, afterOld - 1);
    CQVOutlineItem* next = cursor.Current();
    CQVOutlineItem* nextParent = cursor.Parent();

    auto sameIndent = [](const QV_OLD_ITEM& o, const Counted& f) { return o.item->indent == f.indent; };
    if (old.size() == found.size() && std::equal(old.begin(), old.end(), found.begin(), sameIndent)) {
        ShiftRest(cursor, edit);
        for (size_t k = 0; k < old.size(); ++k)
            MoveItem(scan, old[k].item, found[k].line, 0, old[k].path, events);
        return true;
    }
    const bool insert = found.size() == old.size() + 1;
    if (!insert && old.size() != found.size() + 1)
        return false;
    // The one place where they differ: the rest must match on either side of it.
    size_t at = 0;
    while (at < old.size() && at < found.size() && old[at].item->indent == found[at].indent)
        ++at;
    const size_t skipOld = insert ? 0 : 1, skipFound = insert ? 1 : 0;
    if (!std::equal(old.begin() + static_cast<std::ptrdiff_t>(at + skipOld), old.end(),
                    found.begin() + static_cast<std::ptrdiff_t>(at + skipFound), found.end(), sameIndent))
        return false;
    if (!insert && !old[at].item->children.empty())
        return false;

    // Place the items as a full analysis would, from the root path of the item before them:
    // every kept item must keep its parent, the new one must get no child, and the item after
    // them must keep its parent too.
    std::vector<QV_INDENT_ENTRY> stack;
    for (const QV_OUTLINE_LINK& link : before)
        stack.push_back({link.item == &root ? -1 : link.item->indent, link.item});
    CQVOutlineItem* added = insert ? scan.MakeItem(found[at].line) : nullptr;
    CQVOutlineItem* addedParent = nullptr;
    bool fits = true;
    for (size_t k = 0, o = 0; k < found.size() && fits; ++k) {
        const bool isNew = insert && k == at;
        if (!insert && o == at)
            ++o;  // the item that goes
        CQVOutlineItem* item = isNew ? added : old[o].item;
        CQVOutlineItem* parent = PlaceByIndent(stack, found[k].indent, item);
        if (parent == added && added)
            fits = false;
        else if (isNew)
            addedParent = parent;
        else if (parent != old[o++].parent)
            fits = false;
    }
    if (fits && next && PlaceByIndent(stack, next->indent, next) != nextParent)
        fits = false;
    if (!fits) {
        delete added;
        return false;
    }

    ShiftRest(cursor, edit);
    for (size_t k = 0, o = 0; k < found.size(); ++k) {
        if (insert && k == at)
            continue;
        if (!insert && o == at)
            ++o;
        MoveItem(scan, old[o].item, found[k].line, 0, old[o].path, events);
        ++o;
    }
    if (insert) {
        added->indent = found[at].indent;
        const int32_t index = ChildIndexFor(addedParent, added->line);
        addedParent->InsertChild(index, added);
        // The parent is an item before the new one, so its path is still the one it had.
        QVOutlineCursor parentAt(root);
        QVOutlinePath path;
        if (addedParent != &root) {
            for (parentAt.Seek(addedParent->line, &CQVOutlineItem::line); parentAt.Current() != addedParent;)
                parentAt.Next();
            path = parentAt.Path();
        }
        path.push_back(index);
        events.push_back({QV_OUTLINE_EVENT_INSERTED, path});
    } else {
        delete old[at].parent->DetachChild(old[at].path.back());
        events.push_back({QV_OUTLINE_EVENT_REMOVED, old[at].path});
    }
    return true;
}

// ---- Braces ------------------------------------------------------------------------------------
//
// The blocks depend only on which lines open or close one. When the lines of the edit open and
// close blocks in the same order as before (from the same depth), the blocks stay; their lines
// move. A heading depends on the lines between the lower bound of its search (the line after
// the parent's '{', or the '}' of the block before) and its '{': the headings of every block
// whose search range meets the edit are searched again.

struct QV_BRACE_EVENT {
    int32_t line;
    bool open;
    CQVOutlineItem* item;
};

bool UpdateBraces(QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                  std::vector<QV_OUTLINE_EVENT>& events)
{
    const int32_t first = edit.first, oldLast = edit.oldLast, newLast = edit.newLast;
    auto inEdit = [&](int32_t line) { return line >= first && line <= oldLast; };
    // The blocks still open when the analysis reaches the first line of the edit.
    std::vector<CQVOutlineItem*> open;
    for (CQVOutlineItem* item = &root;;) {
        const auto& kids = item->children;
        const auto it = std::lower_bound(kids.begin(), kids.end(), first,
                                         [](const CQVOutlineItem* c, int32_t l) { return c->openLine < l; });
        if (it == kids.begin())
            break;
        CQVOutlineItem* child = *(it - 1);
        if (child->closeLine != -1 && child->closeLine < first)
            break;
        open.push_back(child);
        item = child;
    }
    std::vector<QV_BRACE_EVENT> was;
    for (CQVOutlineItem* item : open) {
        if (inEdit(item->closeLine))
            was.push_back({item->closeLine, false, item});
    }
    QVOutlineCursor cursor(root);
    cursor.Seek(first, &CQVOutlineItem::openLine);
    std::vector<CQVOutlineItem*> inside;
    for (; !cursor.AtEnd() && cursor.Current()->openLine <= oldLast; cursor.Next()) {
        CQVOutlineItem* item = cursor.Current();
        inside.push_back(item);
        was.push_back({item->openLine, true, item});
        if (inEdit(item->closeLine))
            was.push_back({item->closeLine, false, item});
    }
    std::sort(was.begin(), was.end(), [](const QV_BRACE_EVENT& x, const QV_BRACE_EVENT& y) { return x.line < y.line; });

    std::vector<QV_BRACE_EVENT> now;
    size_t depth = open.size();
    for (int32_t line = first; line <= newLast; ++line) {
        const QV_BRACE_CLASS kind = scan.Classify(line);
        if (kind == QV_BRACE_OPEN) {
            now.push_back({line, true, nullptr});
            ++depth;
        } else if (kind == QV_BRACE_CLOSE && depth > 0) {
            now.push_back({line, false, nullptr});
            --depth;
        }
    }
    if (was.size() != now.size() ||
        !std::equal(was.begin(), was.end(), now.begin(),
                    [](const QV_BRACE_EVENT& x, const QV_BRACE_EVENT& y) { return x.open == y.open; }))
        return false;

    // Lines after the edit move first, while every field still holds a line of the old text.
    const int32_t delta = newLast - oldLast;
    for (const std::vector<CQVOutlineItem*>* group : {&open, &inside}) {
        for (CQVOutlineItem* item : *group) {
            if (item->closeLine > oldLast)
                item->closeLine += delta;
        }
    }
    ShiftRest(cursor, edit);
    for (size_t k = 0; k < was.size(); ++k)
        (was[k].open ? was[k].item->openLine : was[k].item->closeLine) = now[k].line;

    // Headings: every block from the first whose '{' is at or after the edit's first line, while
    // its search range begins no later than the line after the edit.
    QVOutlineCursor walk(root);
    walk.Seek(first, &CQVOutlineItem::openLine);
    for (; !walk.AtEnd(); walk.Next()) {
        CQVOutlineItem* item = walk.Current();
        CQVOutlineItem* parent = walk.Parent();
        const int32_t index = walk.Index();
        const int32_t lowerBound = index > 0 ? parent->children[static_cast<size_t>(index - 1)]->closeLine
                                   : parent == &root ? 0
                                                     : parent->openLine + 1;
        if (lowerBound > newLast + 1)
            break;
        bool identified = false;
        const int32_t heading = scan.FindHeading(item->openLine, lowerBound, &identified);
        MoveItem(scan, item, heading, identified ? 0 : 1, walk.Path(), events);
        scan.SignBraces(*item);
    }
    for (CQVOutlineItem* item : open)
        scan.SignBraces(*item);
    for (CQVOutlineItem* item : inside)
        scan.SignBraces(*item);
    return true;
}

// ---- Tags --------------------------------------------------------------------------------------
//
// Tag items follow their lines: an item on a line the edit removed whole goes; where the edit
// joined its first and last line, the joined line keeps the item of the line whose text it
// begins with; text put in before a line's whole text carries the line's items down with it.

bool UpdateTags(QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                std::vector<QV_OUTLINE_EVENT>& events)
{
    const int32_t first = edit.first, oldLast = edit.oldLast, newLast = edit.newLast;
    const bool headEmpty = edit.startColumn == 0;
    const bool tailEmpty = edit.newEndColumn >= scan.Lines().GetLength(newLast);
    // The joined line's text begins with the last line's tail when the first line's head is gone.
    const bool keepLast = oldLast > first && headEmpty && !tailEmpty;
    const int32_t joinedLine = headEmpty && !tailEmpty ? newLast : first;
    std::vector<CQVOutlineItem*>& items = root.children;
    const auto begin = std::lower_bound(items.begin(), items.end(), first,
                                        [](const CQVOutlineItem* c, int32_t l) { return c->line < l; });
    size_t k = static_cast<size_t>(begin - items.begin());
    std::vector<size_t> gone;
    std::vector<size_t> joined;
    for (; k < items.size() && items[k]->line <= oldLast; ++k) {
        const int32_t line = items[k]->line;
        const bool kept = oldLast == first || (line == first && !keepLast) || (line == oldLast && keepLast);
        (kept ? joined : gone).push_back(k);
    }
    const int32_t delta = newLast - oldLast;
    for (; k < items.size(); ++k)
        items[k]->line += delta;
    // Told before any item goes, so each path is the item's index as it stands.
    for (size_t j : joined)
        MoveItem(scan, items[j], joinedLine, 0, {static_cast<int32_t>(j)}, events);
    // From the last to the first, so that every path is the index the item has when it goes.
    for (size_t g = gone.size(); g-- > 0;) {
        delete root.DetachChild(static_cast<int32_t>(gone[g]));
        events.push_back({QV_OUTLINE_EVENT_REMOVED, {static_cast<int32_t>(gone[g])}});
    }
    return true;
}

}  // namespace

bool UpdateAfterEdit(int32_t type, QVOutlineScan& scan, CQVOutlineItem& root, const QV_OUTLINE_EDIT& edit,
                     std::vector<QV_OUTLINE_EVENT>& events)
{
    if (edit.first < 0 || edit.oldLast < edit.first || edit.newLast < edit.first || edit.newLast >= scan.GetCount())
        return false;
    switch (type) {
    case QV_OUTLINE_TYPE_NORMAL: return UpdateRules(scan, root, edit, events);
    case QV_OUTLINE_TYPE_BRACE: return UpdateBraces(scan, root, edit, events);
    case QV_OUTLINE_TYPE_SPACE: return UpdateIndent(scan, root, edit, events);
    case QV_OUTLINE_TYPE_TAGS: return UpdateTags(scan, root, edit, events);
    default: return false;
    }
}
