// AutoHideBars: the four auto-hide bars of a docking frame: on each side a list of bunches (the
// windows that were pinned together), each a list of pinned windows with their labels, and the
// arithmetic of where the bars and labels go and what a point hits. Plain data.
#pragma once
#include "platform/DockTypes.h"
#include <vector>

namespace dock {
constexpr int kBarThickness = 24;    // a bar with labels
constexpr int kLabelGap = 2;         // between labels of one bunch
constexpr int kBunchGap = 8;         // between bunches
constexpr int kLabelIconRoom = 22;   // icon (16) and its margins
constexpr int kCloseMarkSize = 11;   // the close mark of a label
constexpr int kCloseMarkInset = 2;
constexpr int kCloseMarkRoom = kCloseMarkSize + 2 * kCloseMarkInset + 2;

// Label state bits.
enum : int {
    kLabelHot = 1,            // the pointer is over the label
    kLabelOverClose = 2,      // the pointer is over its close mark
    kLabelCloseRequested = 4, // a close was asked for on it
};

struct PinnedEntry {
    HWND host = nullptr;
    int width = 0;          // pixels across the side when slid out
    int textWidth = 0;      // of its caption, measured by the owner
    int flags = 0;          // label state bits
    bool shown = true;      // a hidden entry keeps its place and draws no label
};

struct Bunch {
    std::vector<PinnedEntry> entries;
    int active = 0;  // the entry whose label shows its text (and close mark)
};

// A label placed by the last layout.
struct LabelRect {
    int side = 0;
    int bunch = 0;
    int entry = 0;
    RECT rect{};
    bool withText = false;
};

class AutoHideBars {
public:
    std::vector<Bunch>& Bunches(int side) { return m_bars[side & kDockSideMask]; }
    const std::vector<Bunch>& Bunches(int side) const { return m_bars[side & kDockSideMask]; }
    bool HasLabels(int side) const;

    // Adds a bunch at the end of a side's bar.
    void AddBunch(int side, const std::vector<PinnedEntry>& entries, int active);
    // Adds a window to the bunch that holds `beside`; false when no bunch holds it.
    bool AddToBunchOf(HWND beside, const PinnedEntry& entry);
    // Takes a window out; an empty bunch goes.
    bool Remove(HWND host);
    // The side whose bar holds the window, looked for in the order 2, 0, 3, 1; -1 when none.
    int FindSide(HWND host) const;
    PinnedEntry* Find(HWND host, int* side = nullptr, int* bunch = nullptr);
    const PinnedEntry* Find(HWND host) const;
    // Makes the window the active entry of its bunch.
    void Activate(HWND host);

    // Cuts the bars that have labels off the area's edges (the left and right bars take its
    // whole height) and returns what is left. bars[side] gets each bar's rectangle (empty when it
    // has no labels).
    RECT LayoutBars(const RECT& area, RECT bars[4]) const;
    // The labels of the bars laid out by LayoutBars.
    std::vector<LabelRect> LayoutLabels(const RECT bars[4]) const;
    // The label under a point, or null.
    static const LabelRect* HitLabel(const std::vector<LabelRect>& labels, POINT pt);
    // The close mark of a label: 11 by 11 pixels at the label's far end, 2 pixels inside it.
    static RECT CloseMarkRect(const LabelRect& label);
    // Where the auto-hide window of a side goes: along the whole inner edge of its bar, `width`
    // pixels into the area the bars leave (clamped to it).
    static RECT FlyOutRect(int side, const RECT& inner, int width);

private:
    std::vector<Bunch> m_bars[4];
};
}  // namespace dock
