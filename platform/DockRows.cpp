// DockRows: rows of docked boxes and their layout arithmetic.
#include "platform/DockRows.h"
#include <algorithm>

namespace dock {
namespace {
// The order in which sides take their rows out of the area: left and right take its whole
// height, top and bottom fit between them.
constexpr int kLayoutOrder[4] = {kDockLeft, kDockRight, kDockTop, kDockBottom};

// Measures from the frame's edge towards the client area. A rectangle 200 wide and 600 high gives
// 200 for a left row and 600 for a top row.
int Across(const RECT& r, int side)
{
    return IsWidthSizedSide(side) ? r.right - r.left : r.bottom - r.top;
}

// The other dimension, the one the boxes of a row share: the same 200 by 600 rectangle gives 600
// for a left row and 200 for a top row.
int Along(const RECT& r, int side)
{
    return IsWidthSizedSide(side) ? r.bottom - r.top : r.right - r.left;
}

// Cuts a strip of `size` pixels off the side of rc and returns it.
RECT CutStrip(RECT& rc, int side, int size)
{
    // rc is changed in place, so repeated calls peel strips from the outside inwards. With rc
    // spanning x 0 to 800, cutting 200 on the left returns 0 to 200 and leaves 200 to 800. The
    // default case is the bottom, side 0.
    RECT strip = rc;
    switch (side & kDockSideMask) {
    case kDockLeft: strip.right = rc.left + size; rc.left = strip.right; break;
    case kDockRight: strip.left = rc.right - size; rc.right = strip.left; break;
    case kDockTop: strip.bottom = rc.top + size; rc.top = strip.bottom; break;
    default: strip.top = rc.bottom - size; rc.bottom = strip.top; break;
    }
    return strip;
}

// Splits a row's rectangle along the side; the piece starts `offset` pixels in.
RECT AlongPiece(const RECT& row, int side, int offset, int length)
{
    // The piece keeps the row's full thickness. Nothing is clipped here: offset and length must
    // already allow for the splitters between boxes.
    RECT r = row;
    if (IsWidthSizedSide(side)) {
        r.top = row.top + offset;
        r.bottom = r.top + length;
    } else {
        r.left = row.left + offset;
        r.right = r.left + length;
    }
    return r;
}

// +1 when moving a row's inner splitter right or down makes the row thicker, else -1.
int GrowDirection(int side)
{
    // Left and top rows lie before their inner splitter, right and bottom rows after it. The side
    // is compared unmasked, so callers pass it already reduced to 0..3.
    return (side == kDockLeft || side == kDockTop) ? 1 : -1;
}
}  // namespace

// Layout skips a row without a shown box completely, so it costs neither its thickness nor a
// splitter.
bool DockRow::HasShown() const
{
    return std::any_of(packages.begin(), packages.end(), [](const DockPackage& p) { return p.shown; });
}

// Null for a hidden box as well as for an undocked one, since Layout records shown boxes only. The
// pointer goes into this result's vector and ends with it.
const DockBoxRect* DockLayoutResult::Find(HWND box) const
{
    for (const DockBoxRect& b : boxes)
        if (b.box == box)
            return &b;
    return nullptr;
}

void DockRows::Dock(HWND box, int side, int thickness, int length)
{
    side &= kDockSideMask;
    std::vector<DockRow>& rows = m_sides[side];
    if (rows.empty()) {
        DockNewRow(box, side, true, thickness, length);
        return;
    }
    // An existing row keeps its own thickness; the argument matters only when the side has no row
    // yet.
    DockRow& row = rows.back();
    // Lengths are kept at 1 or more because Layout divides by their sum.
    row.packages.push_back(DockPackage{box, std::max(length, 1), true, 0.0f});
    // Computed after the append because the new box's length counts in the total. Behind a box of
    // 300, a box of 100 gets 300 / 400 = 0.75.
    row.packages.back().fraction = StoredFraction(row, (int)row.packages.size() - 1);
}

void DockRows::DockAt(HWND box, const DockPlace& place)
{
    if (place.row == kInnermostRow) {
        Dock(box, place.side, place.thickness, place.length);
        return;
    }
    // Every negative row other than kInnermostRow and kNewOuterRow ends up as a new row next to
    // the client area.
    if (place.row < 0) {
        DockNewRow(box, place.side, place.row == kNewOuterRow, place.thickness, place.length);
        return;
    }
    int side = place.side & kDockSideMask;
    std::vector<DockRow>& rows = m_sides[side];
    DockRow* row = RowWithKey(side, place.row);
    if (!row) {
        // Inserting before the first larger key keeps the rows sorted. With keys 0 and 3, a place
        // with row 2 gets a row between them. The keys are deliberately not renumbered here, so
        // the next box stored with row 2 finds the same row.
        auto at = std::find_if(rows.begin(), rows.end(), [&](const DockRow& r) { return r.key > place.row; });
        at = rows.insert(at, DockRow{place.row, std::max(place.thickness, kMinRowSize), {}});
        // The insertion may move the vector's storage, so the row is taken from the iterator that
        // insert returned.
        row = &*at;
    }
    size_t index = 0;
    // The comparison is strict, so a box with an equal fraction goes in front. Among fractions 0,
    // 0.5 and 0.8, a new 0.5 lands at index 1. The place's index is not consulted.
    while (index < row->packages.size() && row->packages[index].fraction < place.fraction)
        ++index;
    row->packages.insert(row->packages.begin() + (std::ptrdiff_t)index,
                         DockPackage{box, std::max(place.length, 1), true, place.fraction});
}

void DockRows::DockNewRow(HWND box, int side, bool outermost, int thickness, int length)
{
    side &= kDockSideMask;
    std::vector<DockRow>& rows = m_sides[side];
    // Key 0 is provisional. Renumber then sets every key of the side to its position, which also
    // closes gaps left by DockAt: keys 0 and 3 behind a new outer row become 1 and 2.
    DockRow row{0, std::max(thickness, kMinRowSize), {DockPackage{box, std::max(length, 1), true, 0.0f}}};
    rows.insert(outermost ? rows.begin() : rows.end(), row);
    Renumber(side);
}

bool DockRows::Remove(HWND box)
{
    // Stops at the first match, so the erased vectors are not walked any further. The remaining
    // boxes keep their stored lengths, and the next Layout spreads the freed room over them. False
    // tells the caller that the box was not docked.
    for (int side = 0; side < 4; ++side) {
        std::vector<DockRow>& rows = m_sides[side];
        for (size_t r = 0; r < rows.size(); ++r) {
            auto& packages = rows[r].packages;
            auto it = std::find_if(packages.begin(), packages.end(),
                                   [&](const DockPackage& p) { return p.box == box; });
            if (it == packages.end())
                continue;
            packages.erase(it);
            if (packages.empty()) {
                rows.erase(rows.begin() + (std::ptrdiff_t)r);
                Renumber(side);
            }
            return true;
        }
    }
    return false;
}

bool DockRows::Contains(HWND box) const
{
    for (const auto& rows : m_sides)
        for (const DockRow& row : rows)
            for (const DockPackage& p : row.packages)
                if (p.box == box)
                    return true;
    return false;
}

// Changes just the flag; rectangles follow with the next Layout. A box that is not docked is
// ignored.
void DockRows::SetShown(HWND box, bool shown)
{
    for (auto& rows : m_sides)
        for (DockRow& row : rows)
            for (DockPackage& p : row.packages)
                if (p.box == box)
                    p.shown = shown;
}

bool DockRows::GetPlace(HWND box, const DockLayoutResult& layout, DockPlace* place) const
{
    // Laid-out sizes win over stored ones because a small area may have squeezed the row. The
    // layout must therefore match the current rows.
    if (const DockBoxRect* laid = layout.Find(box)) {
        *place = laid->place;
        return true;
    }
    // Reached for a hidden box. Its fraction counts the stored lengths of hidden neighbours too,
    // and row is the position in the list, not the key.
    for (int side = 0; side < 4; ++side) {
        const std::vector<DockRow>& rows = m_sides[side];
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t i = 0; i < rows[r].packages.size(); ++i) {
                if (rows[r].packages[i].box != box)
                    continue;
                place->side = side;
                place->row = (int)r;
                place->index = (int)i;
                place->fraction = StoredFraction(rows[r], (int)i);
                place->thickness = rows[r].thickness;
                place->length = rows[r].packages[i].length;
                return true;
            }
        }
    }
    return false;
}

DockLayoutResult DockRows::Layout(const RECT& area) const
{
    DockLayoutResult result;
    RECT rc = area;
    for (int side : kLayoutOrder) {
        const std::vector<DockRow>& rows = m_sides[side];
        for (size_t r = 0; r < rows.size(); ++r) {
            const DockRow& row = rows[r];
            if (!row.HasShown())
                continue;
            // The row may take what is left after its splitter and the client minimum. In a width
            // of 800 that is 800 - 5 - 32 = 763, so a stored 900 is laid out at 763. The stored
            // value stays, and the row regains its size when the area grows.
            int room = Across(rc, side) - kSplitterSize - kMinClientSize;
            int thickness = std::max(0, std::min(row.thickness, room));
            // The row is cut before its splitter, which puts the splitter on the inner side. Both
            // cuts shrink rc for the rows that follow.
            RECT rowRect = CutStrip(rc, side, thickness);
            DockSplitter rowSplitter{side, (int)r, -1, -1, CutStrip(rc, side, kSplitterSize)};
            result.splitters.push_back(rowSplitter);

            // Shown boxes share the row's length in proportion to their stored lengths.
            int rowLength = Along(rowRect, side);
            std::vector<int> shown;
            long long total = 0;
            for (size_t i = 0; i < row.packages.size(); ++i) {
                if (row.packages[i].shown) {
                    shown.push_back((int)i);
                    total += std::max(row.packages[i].length, 1);
                }
            }
            // Only gaps between shown boxes cost a splitter: three shown boxes in a length of 110
            // share 110 - 10 = 100.
            int room2 = std::max(0, rowLength - kSplitterSize * ((int)shown.size() - 1));
            int offset = 0;
            long long before = 0;
            for (size_t k = 0; k < shown.size(); ++k) {
                const DockPackage& p = row.packages[(size_t)shown[k]];
                // Three equal boxes sharing 100 end at 33, 66 + 5 = 71 and 100 + 10 = 110, which
                // makes them 33, 33 and 34 long. The sums are 64-bit so that the product with the
                // room does not overflow an int.
                before += std::max(p.length, 1);
                // Cumulative rounding: the pieces add up to the room exactly.
                int end = (int)(before * room2 / total) + kSplitterSize * (int)k;
                int length = std::max(0, end - offset);
                DockBoxRect laid;
                laid.box = p.box;
                laid.rect = AlongPiece(rowRect, side, offset, length);
                laid.place = DockPlace{side, (int)r, shown[k],
                                       rowLength > 0 ? (float)offset / (float)rowLength : 0.0f,
                                       thickness, length};
                result.boxes.push_back(laid);
                offset += length;
                if (k + 1 < shown.size()) {
                    // The splitter names its shown neighbours, not adjacent indices: with package
                    // 1 hidden between 0 and 2 it has index 0 and next 2.
                    result.splitters.push_back(DockSplitter{side, (int)r, shown[k], shown[k + 1],
                                                            AlongPiece(rowRect, side, offset, kSplitterSize)});
                    offset += kSplitterSize;
                }
            }
        }
    }
    result.client = rc;
    return result;
}

void DockRows::SplitterRange(const DockSplitter& splitter, const DockLayoutResult& layout,
                             int* lowest, int* highest) const
{
    *lowest = 0;
    *highest = 0;
    // Both limits are already 0, so a splitter whose row or boxes are no longer found cannot be
    // moved.
    int side = splitter.side & kDockSideMask;
    const std::vector<DockRow>& rows = m_sides[side];
    if (splitter.row < 0 || splitter.row >= (int)rows.size())
        return;
    const DockRow& row = rows[(size_t)splitter.row];
    if (splitter.index < 0) {
        // The row's inner splitter: the row may shrink to its minimum or grow until the client
        // area is at its minimum.
        int thickness = 0;
        for (const DockBoxRect& b : layout.boxes)
            if (b.place.side == side && b.place.row == splitter.row)
                thickness = b.place.thickness;
        // For a left row 200 thick beside a client area 500 wide, shrink is 176 and grow is 468,
        // giving -176 to 468. A right row of the same size gets -468 to 176.
        int shrink = std::max(0, thickness - kMinRowSize);
        int grow = std::max(0, Across(layout.client, side) - kMinClientSize);
        if (GrowDirection(side) > 0) {
            *lowest = -shrink;
            *highest = grow;
        } else {
            *lowest = -grow;
            *highest = shrink;
        }
        return;
    }
    if (splitter.index >= (int)row.packages.size() || splitter.next >= (int)row.packages.size())
        return;
    const DockBoxRect* first = layout.Find(row.packages[(size_t)splitter.index].box);
    const DockBoxRect* second = layout.Find(row.packages[(size_t)splitter.next].box);
    if (!first || !second)
        return;
    *lowest = -std::max(0, first->place.length - kMinLength);
    *highest = std::max(0, second->place.length - kMinLength);
}

void DockRows::MoveSplitter(const DockSplitter& splitter, const DockLayoutResult& layout, int delta)
{
    int lowest = 0, highest = 0;
    SplitterRange(splitter, layout, &lowest, &highest);
    // lowest is never above 0 and highest never below it, so the clamp is well defined and a delta
    // of 0 stays 0.
    delta = std::max(lowest, std::min(highest, delta));
    int side = splitter.side & kDockSideMask;
    std::vector<DockRow>& rows = m_sides[side];
    if (splitter.row < 0 || splitter.row >= (int)rows.size())
        return;
    DockRow& row = rows[(size_t)splitter.row];
    if (splitter.index < 0) {
        for (const DockBoxRect& b : layout.boxes) {
            if (b.place.side == side && b.place.row == splitter.row) {
                // Starts from the laid-out thickness, so a squeezed row moves from where it is
                // seen. A right row 200 thick moved by +30 becomes 170.
                row.thickness = std::max(kMinRowSize, b.place.thickness + GrowDirection(side) * delta);
                break;
            }
        }
        return;
    }
    // Every shown box of the row takes its laid-out length, so that only the two beside the
    // splitter change on screen.
    for (DockPackage& p : row.packages)
        if (const DockBoxRect* laid = layout.Find(p.box))
            p.length = std::max(1, laid->place.length);
    if (splitter.index < (int)row.packages.size() && splitter.next < (int)row.packages.size()) {
        // One box gains what the other loses: 300 and 200 with a delta of 40 become 340 and 160.
        // The sum is unchanged, so the next Layout leaves the other boxes where they are.
        row.packages[(size_t)splitter.index].length = std::max(1, row.packages[(size_t)splitter.index].length + delta);
        row.packages[(size_t)splitter.next].length = std::max(1, row.packages[(size_t)splitter.next].length - delta);
    }
}

// Searches by key, which can differ from the position after DockAt. The pointer is good until a
// row of the side is inserted or erased.
DockRow* DockRows::RowWithKey(int side, int key)
{
    for (DockRow& row : m_sides[side & kDockSideMask])
        if (row.key == key)
            return &row;
    return nullptr;
}

void DockRows::Renumber(int side)
{
    std::vector<DockRow>& rows = m_sides[side & kDockSideMask];
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].key = (int)i;
}

// Hidden boxes count and splitters do not, unlike the fraction Layout computes. Lengths 100 and
// 300 give the second box 0.25.
float DockRows::StoredFraction(const DockRow& row, int index)
{
    long long total = 0, before = 0;
    for (size_t i = 0; i < row.packages.size(); ++i) {
        long long length = std::max(row.packages[i].length, 1);
        total += length;
        if ((int)i < index)
            before += length;
    }
    return total > 0 ? (float)((double)before / (double)total) : 0.0f;
}
}  // namespace dock
