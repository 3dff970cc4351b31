// AutoHideBars: bunches of pinned windows, bar and label geometry.
#include "platform/AutoHideBars.h"
#include <algorithm>

namespace dock {
namespace {
// Keeps the pinned windows of four sides in bunches and computes where their bars, labels, close
// marks and fly-out windows go. Layout runs in two steps: LayoutBars cuts bars off the frame's
// area, then LayoutLabels fills those rectangles with labels, which HitLabel and CloseMarkRect
// take as input. A label refers to its window by side, bunch and entry index, so a layout is out
// of date once windows are added or removed. FlyOutRect works on the area LayoutBars returns.
constexpr int kSideSearchOrder[4] = {kDockTop, kDockBottom, kDockLeft, kDockRight};
constexpr int kLabelStart = 4;  // first label's distance from the bar's start
constexpr int kLabelInset = 2;  // labels keep this far from the bar's long edges
constexpr int kTextMargin = 6;

// A caption of 60 pixels gives 22 + 60 + 6 + 17 = 105; without text the label is just the 22
// pixels of icon room.
int LabelLength(const PinnedEntry& e, bool withText)
{
    return withText ? kLabelIconRoom + e.textWidth + kTextMargin + kCloseMarkRoom : kLabelIconRoom;
}
}  // namespace

bool AutoHideBars::HasLabels(int side) const
{
    for (const Bunch& b : Bunches(side))
        for (const PinnedEntry& e : b.entries)
            if (e.shown)
                return true;
    return false;
}

void AutoHideBars::AddBunch(int side, const std::vector<PinnedEntry>& entries, int active)
{
    // A bunch without entries is never stored; Remove keeps to the same rule.
    if (entries.empty())
        return;
    Bunch bunch;
    bunch.entries = entries;
    // Clamps the index into the list: 7 with three entries becomes 2, and -1 becomes 0.
    bunch.active = std::max(0, std::min(active, (int)entries.size() - 1));
    Bunches(side).push_back(bunch);
}

bool AutoHideBars::AddToBunchOf(HWND beside, const PinnedEntry& entry)
{
    int side = -1, bunch = -1;
    if (!Find(beside, &side, &bunch))
        return false;
    // The new entry goes last, so the bunch's active index still names the same window.
    Bunches(side)[(size_t)bunch].entries.push_back(entry);
    return true;
}

bool AutoHideBars::Remove(HWND host)
{
    for (auto& bunches : m_bars) {
        for (size_t b = 0; b < bunches.size(); ++b) {
            auto& entries = bunches[b].entries;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].host != host)
                    continue;
                entries.erase(entries.begin() + (std::ptrdiff_t)i);
                // The active index follows its window: with three entries and 2 active, removing
                // entry 0 makes it 1. If the active entry itself goes, the next one takes over its
                // index, or the previous one when it was last. Erasing the bunch invalidates the
                // entries reference, so nothing may use it after this point.
                if (entries.empty())
                    bunches.erase(bunches.begin() + (std::ptrdiff_t)b);
                else if (bunches[b].active >= (int)entries.size() || bunches[b].active > (int)i)
                    bunches[b].active = std::max(0, bunches[b].active - 1);
                return true;
            }
        }
    }
    return false;
}

int AutoHideBars::FindSide(HWND host) const
{
    for (int side : kSideSearchOrder)
        for (const Bunch& b : Bunches(side))
            for (const PinnedEntry& e : b.entries)
                if (e.host == host)
                    return side;
    return -1;
}

// side and bunch are written only on a hit, and either may be null. The returned pointer leads
// into the vectors, so it is good only until entries or bunches are added or removed.
PinnedEntry* AutoHideBars::Find(HWND host, int* side, int* bunch)
{
    for (int s = 0; s < 4; ++s) {
        auto& bunches = m_bars[s];
        for (size_t b = 0; b < bunches.size(); ++b) {
            for (PinnedEntry& e : bunches[b].entries) {
                if (e.host != host)
                    continue;
                if (side)
                    *side = s;
                if (bunch)
                    *bunch = (int)b;
                return &e;
            }
        }
    }
    return nullptr;
}

const PinnedEntry* AutoHideBars::Find(HWND host) const
{
    // The cast only shares the search; the non-const Find changes nothing in the bars.
    return const_cast<AutoHideBars*>(this)->Find(host);
}

void AutoHideBars::Activate(HWND host)
{
    int side = -1, bunch = -1;
    if (!Find(host, &side, &bunch))
        return;
    Bunch& b = Bunches(side)[(size_t)bunch];
    for (size_t i = 0; i < b.entries.size(); ++i)
        if (b.entries[i].host == host)
            b.active = (int)i;
}

// Each cut narrows rc for the next, so the order decides who owns the corners. For an area of 800
// by 600 with labels left and top, the left bar is 0,0 to 24,600, the top bar 24,0 to 800,24, and
// 24,0 moves down to 24,24 as the corner of what is left.
RECT AutoHideBars::LayoutBars(const RECT& area, RECT bars[4]) const
{
    RECT rc = area;
    for (int side = 0; side < 4; ++side)
        bars[side] = RECT{};
    // Left and right first, so that they take the whole height.
    if (HasLabels(kDockLeft)) {
        bars[kDockLeft] = RECT{rc.left, rc.top, rc.left + kBarThickness, rc.bottom};
        rc.left += kBarThickness;
    }
    if (HasLabels(kDockRight)) {
        bars[kDockRight] = RECT{rc.right - kBarThickness, rc.top, rc.right, rc.bottom};
        rc.right -= kBarThickness;
    }
    if (HasLabels(kDockTop)) {
        bars[kDockTop] = RECT{rc.left, rc.top, rc.right, rc.top + kBarThickness};
        rc.top += kBarThickness;
    }
    if (HasLabels(kDockBottom)) {
        bars[kDockBottom] = RECT{rc.left, rc.bottom - kBarThickness, rc.right, rc.bottom};
        rc.bottom -= kBarThickness;
    }
    // An area too small for its bars would come out inverted: 40 pixels wide with bars on both
    // sides gives left 24 and right 16. It becomes empty instead.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

std::vector<LabelRect> AutoHideBars::LayoutLabels(const RECT bars[4]) const
{
    std::vector<LabelRect> labels;
    for (int side = 0; side < 4; ++side) {
        const RECT& bar = bars[side];
        // LayoutBars leaves an empty rectangle for a side without labels.
        if (bar.right <= bar.left || bar.bottom <= bar.top)
            continue;
        bool vertical = IsWidthSizedSide(side);
        int offset = kLabelStart;
        const auto& bunches = Bunches(side);
        for (size_t b = 0; b < bunches.size(); ++b) {
            const Bunch& bunch = bunches[b];
            bool placed = false;
            for (size_t i = 0; i < bunch.entries.size(); ++i) {
                const PinnedEntry& e = bunch.entries[i];
                // A hidden entry takes no room, but the index still counts it, so LabelRect::entry
                // stays a valid index into the bunch.
                if (!e.shown)
                    continue;
                // In a bunch of several windows only the active one shows its caption.
                bool withText = bunch.entries.size() == 1 || (int)i == bunch.active;
                int length = LabelLength(e, withText);
                LabelRect label;
                label.side = side;
                label.bunch = (int)b;
                label.entry = (int)i;
                label.withText = withText;
                if (vertical)
                    label.rect = RECT{bar.left + kLabelInset, bar.top + offset, bar.right - kLabelInset,
                                      bar.top + offset + length};
                else
                    label.rect = RECT{bar.left + offset, bar.top + kLabelInset, bar.left + offset + length,
                                      bar.bottom - kLabelInset};
                labels.push_back(label);
                offset += length + kLabelGap;
                placed = true;
            }
            // The last label has already added kLabelGap, so just the difference is added. Two
            // icon labels lie at 4 to 26 and 28 to 50, offset is then 52, and 6 more starts the
            // next bunch at 58, 8 pixels on. A bunch with all entries hidden leaves no gap.
            if (placed)
                offset += kBunchGap - kLabelGap;
        }
    }
    return labels;
}

const LabelRect* AutoHideBars::HitLabel(const std::vector<LabelRect>& labels, POINT pt)
{
    // The result points into the caller's vector and lives no longer than it. PtInRect leaves out
    // the right and bottom edges.
    for (const LabelRect& l : labels)
        if (::PtInRect(&l.rect, pt))
            return &l;
    return nullptr;
}

// The mark is centred across the bar and sits at the end of the label along it. A top label from
// 4,2 to 109,22 gets its mark at 96,6 to 107,17.
RECT AutoHideBars::CloseMarkRect(const LabelRect& label)
{
    const RECT& r = label.rect;
    RECT mark{};
    if (IsWidthSizedSide(label.side)) {
        mark.left = r.left + ((r.right - r.left) - kCloseMarkSize) / 2;
        mark.bottom = r.bottom - kCloseMarkInset;
        mark.top = mark.bottom - kCloseMarkSize;
    } else {
        mark.top = r.top + ((r.bottom - r.top) - kCloseMarkSize) / 2;
        mark.right = r.right - kCloseMarkInset;
        mark.left = mark.right - kCloseMarkSize;
    }
    if (IsWidthSizedSide(label.side))
        mark.right = mark.left + kCloseMarkSize;
    else
        mark.bottom = mark.top + kCloseMarkSize;
    return mark;
}

RECT AutoHideBars::FlyOutRect(int side, const RECT& inner, int width)
{
    RECT r = inner;
    int across = IsWidthSizedSide(side) ? inner.right - inner.left : inner.bottom - inner.top;
    // The width is held between 0 and the room available: asking for 1000 in an area 776 across
    // gives 776.
    width = std::max(0, std::min(width, across));
    // The edge next to the bar stays fixed and the opposite one moves, so the window grows
    // inwards.
    switch (side & kDockSideMask) {
    case kDockLeft: r.right = r.left + width; break;
    case kDockRight: r.left = r.right - width; break;
    case kDockTop: r.bottom = r.top + width; break;
    default: r.top = r.bottom - width; break;
    }
    return r;
}
}  // namespace dock
