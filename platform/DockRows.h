// DockRows: where the docked boxes of a frame sit: on each of the four sides a list of rows, each
// row a list of boxes along the side, and the arithmetic that turns that into rectangles with
// 5-pixel splitters between rows, between boxes, and between the rows and the client area.
// Plain data: no window is moved here.
#pragma once
#include "platform/DockTypes.h"
#include <vector>

namespace dock {
constexpr int kSplitterSize = 5;
constexpr int kMinRowSize = 24;     // a row is never laid out thinner
constexpr int kMinLength = 24;      // nor a box shorter, when the row has room
constexpr int kMinClientSize = 32;  // what rows always leave to the client area

// One box in a row. length is its share of the row (pixels when the row last had that length);
// a box that is not shown keeps its place but takes no room.
struct DockPackage {
    HWND box = nullptr;
    int length = 0;
    bool shown = true;
    // Where along the side it was put: a stored place's fraction, else where the stored lengths
    // placed it then. Places applied one by one meet in this order.
    float fraction = 0;
};

// Rows keep the number they were created with (key), so that boxes restored one by one from
// stored places meet in the rows they shared; rows are ordered by key, 0 at the frame's edge.
struct DockRow {
    int key = 0;
    int thickness = 0;
    std::vector<DockPackage> packages;
    bool HasShown() const;
};

// Rows of a DockPlace that name no stored row: the innermost row (a new one when the side has none),
// a new row at the frame's edge, a new row next to the client area.
constexpr int kInnermostRow = -1;
constexpr int kNewOuterRow = -2;
constexpr int kNewInnerRow = -3;

// Where a box sits: side, row (its position among the rows of the side), index in the row, the
// fraction of the side's length where it starts, and its size across and along the side.
struct DockPlace {
    int side = kDockLeft;
    int row = 0;
    int index = 0;
    float fraction = 0;
    int thickness = 0;
    int length = 0;
};

// A splitter of the last layout. index -1: the splitter on the inner side of row `row`; else the
// one between packages index and next of that row.
struct DockSplitter {
    int side = 0;
    int row = 0;
    int index = -1;
    int next = -1;
    RECT rect{};
};

struct DockBoxRect {
    HWND box = nullptr;
    RECT rect{};
    DockPlace place;
};

struct DockLayoutResult {
    RECT client{};
    std::vector<DockBoxRect> boxes;      // shown boxes only
    std::vector<DockSplitter> splitters;
    const DockBoxRect* Find(HWND box) const;
};

class DockRows {
public:
    const std::vector<DockRow>& Rows(int side) const { return m_sides[side & kDockSideMask]; }

    // Appends the box to the innermost row of the side, or starts a row when there is none.
    void Dock(HWND box, int side, int thickness, int length);
    // Puts the box into the row with the place's number (a new row when none has it), before the
    // first box put at or after the place's fraction; or where a negative row says.
    void DockAt(HWND box, const DockPlace& place);
    // Starts a new row at the frame's edge (outermost) or next to the client area.
    void DockNewRow(HWND box, int side, bool outermost, int thickness, int length);
    // Takes the box out; a row left empty goes, and the rows of the side are numbered anew.
    bool Remove(HWND box);
    bool Contains(HWND box) const;
    void SetShown(HWND box, bool shown);

    // The place of a box after the given layout (sizes from it; a box not shown keeps its stored
    // sizes and a fraction from the stored lengths). False when the box is not docked.
    bool GetPlace(HWND box, const DockLayoutResult& layout, DockPlace* place) const;

    // Rectangles for every shown box and splitter inside area (rows of the left and right sides
    // take the area's whole height, those of the top and bottom sides fit between them).
    DockLayoutResult Layout(const RECT& area) const;

    // Moves a splitter of the layout by delta pixels (positive: right or down). The sizes of the
    // boxes it separates become the laid-out ones plus or minus delta, within the minimums.
    void MoveSplitter(const DockSplitter& splitter, const DockLayoutResult& layout, int delta);
    // The furthest a splitter may move each way from where it is (for drag feedback).
    void SplitterRange(const DockSplitter& splitter, const DockLayoutResult& layout, int* lowest,
                       int* highest) const;

private:
    DockRow* RowWithKey(int side, int key);
    void Renumber(int side);
    static float StoredFraction(const DockRow& row, int index);

    std::vector<DockRow> m_sides[4];
};
}  // namespace dock
