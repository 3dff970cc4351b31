// CQVOutlineEventer: what an outline tells the panes, bars and frames that show it; the event
// record, the analysis types and the paths that name items.
#pragma once
#include <cstdint>
#include <vector>

// The analysis type, bits 24-31 of a format's outline flag.
enum QV_OUTLINE_TYPE : int32_t {
    QV_OUTLINE_TYPE_NORMAL = 0,  // lines an outline rule matches; the rule's level gives the depth
    QV_OUTLINE_TYPE_BRACE = 1,   // blocks opened by '{' and closed by '}', nested
    QV_OUTLINE_TYPE_SPACE = 2,   // lines followed by a more deeply indented line, nested by indentation
    QV_OUTLINE_TYPE_TAGS = 3,    // the lines the folder's tag file gives for this file, flat
};

// Event kinds.
enum : int32_t {
    QV_OUTLINE_EVENT_REBUILT = 1,   // built from scratch (first build, settings or type changed, a frame joined)
    QV_OUTLINE_EVENT_UPDATED = 2,   // rebuilt after edits the items could not follow
    QV_OUTLINE_EVENT_INSERTED = 3,  // one item was inserted; the path names it
    QV_OUTLINE_EVENT_CHANGED = 4,   // the item may show other text or another minor flag; same shape
    QV_OUTLINE_EVENT_REMOVED = 5,   // one childless item was removed; the path it had
    QV_OUTLINE_EVENT_CLEARED = 6,   // settings or type changed: drop what is shown, a kind 1 follows
};

// Child indexes from the root down; the empty path names the root. Paths, never item
// pointers, name items across threads and to other parts of the program.
using QVOutlinePath = std::vector<int32_t>;

struct QV_OUTLINE_EVENT {
    int32_t kind = 0;
    QVOutlinePath path;  // empty where the kind names no item

    bool operator==(const QV_OUTLINE_EVENT&) const = default;
};

// Kinds 1, 2 and 6 may come on a builder's thread (a document's worker): a listener copies the
// event into its own queue and posts to its window; it must not wait for the UI thread there, as
// the UI thread may be waiting in RemoveEventer for the call to end. Kinds 3 to 5 come on the
// editing thread inside the document's change notice. Events are told after the outline's lock
// is left, so a listener that walks the tree takes the lock itself and checks every path: an
// incremental event may reach it before the rebuild event of a build that ended just before it.
class CQVOutlineEventer {
public:
    virtual ~CQVOutlineEventer() = default;
    virtual void OnOutlineEvent(const QV_OUTLINE_EVENT& event) {}
};
