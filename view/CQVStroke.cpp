// CQVStroke: the stroke's pieces and their pixels.
#include "view/CQVStroke.h"

#include <algorithm>
#include <cmath>

namespace {
// Rasterises one-pixel-wide polylines into a 32-bit DIB. AddFigure splits each polyline into
// convex pieces, a band per segment and a miter per outer corner, and AddPiece stores them as edge
// inequalities. Sweep then walks the pixel rows, using RowSpan to find candidate pixels and Mask
// to test their samples, and merges the pieces' sample bits so that overlaps count once. Draw
// blends the result straight away, while Cover keeps it as sample counts that Blend can apply
// again elsewhere. The sweep uses scratch vectors in the object, so it is not for concurrent
// calls.
constexpr int kGrid = 4;  // samples per pixel along each axis when antialiased
// One bit per sample, 0xFFFF for the 4 x 4 grid. A grid of 6 would need 36 bits and no longer fit
// a uint32_t.
constexpr uint32_t kAllSamples = (1u << (kGrid * kGrid)) - 1;
constexpr int kSamples = kGrid * kGrid;
// A miter reaches at most this many half widths from its corner.
constexpr double kMiterLimit = 10.0;
// Aliased, a pixel is sampled this little right of and below its centre: a centre on a top or
// left edge then lies inside, one on a bottom or right edge outside.
constexpr double kNudgeX = 1.0 / 4096.0;
// Much smaller than the sideways nudge, so that on a 45-degree edge the two cannot cancel out and
// leave the centre exactly on the edge.
constexpr double kNudgeY = 1.0 / (4096.0 * 64.0);
// Lengths, sines and height differences below this count as zero, which also keeps them from being
// divided by.
constexpr double kTiny = 1e-9;

int CountSamples(uint32_t mask)
{
    int n = 0;
    // Each step clears the lowest set bit, so 1011 goes to 1010, 1000 and 0 in three steps.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}
}  // namespace

CQVStroke::CQVStroke(double dash, bool antialias) { Reset(dash, antialias); }

void CQVStroke::Reset(double dash, bool antialias)
{
    // Zero stands for solid from here on; DashOn and AddFigure test for it.
    m_dash = dash > 0 ? dash : 0;
    m_antialias = antialias;
    m_pieces.clear();
}

// Stores the polygon as one inequality per edge plus its bounding box. The corners must be convex
// and at most kMaxEdges. The returned reference holds only until the next AddPiece, which may move
// the vector's contents.
CQVStroke::PIECE& CQVStroke::AddPiece(QV_STROKE_POINT anchor, const QV_STROKE_POINT* corners, int count)
{
    PIECE piece;
    double area = 0;
    for (int i = 0; i < count; ++i) {
        const QV_STROKE_POINT& p = corners[i];
        const QV_STROKE_POINT& q = corners[(i + 1) % count];
        // The shoelace sum gives twice the signed area; only its sign is used, to tell which way
        // round the corners run.
        area += p.x * q.y - q.x * p.y;
    }
    // Inside lies left of every edge when the corners run one way round, right when the other.
    const double side = area >= 0 ? 1.0 : -1.0;
    piece.anchor = anchor;
    piece.edgeCount = count;
    piece.upright = true;
    piece.left = piece.right = anchor.x + corners[0].x;
    piece.top = piece.bottom = anchor.y + corners[0].y;
    for (int i = 0; i < count; ++i) {
        const QV_STROKE_POINT& p = corners[i];
        const QV_STROKE_POINT& q = corners[(i + 1) % count];
        piece.corners[i] = p;
        // A level band 10 long has the corners (0, 0.5), (10, 0.5), (10, -0.5), (0, -0.5). Its sum
        // is -20, so side is -1 and the first edge gives a = 0, b = -10, c = 5: inside means dy at
        // most 0.5. The values grow with the edge's length, which does no harm as only their sign
        // matters.
        piece.a[i] = -(q.y - p.y) * side;
        piece.b[i] = (q.x - p.x) * side;
        piece.c[i] = -(piece.a[i] * p.x + piece.b[i] * p.y);
        // One slanting edge is enough to send RowSpan the long way.
        if (piece.a[i] != 0 && piece.b[i] != 0)
            piece.upright = false;
        piece.left = std::min(piece.left, anchor.x + p.x);
        piece.right = std::max(piece.right, anchor.x + p.x);
        piece.top = std::min(piece.top, anchor.y + p.y);
        piece.bottom = std::max(piece.bottom, anchor.y + p.y);
    }
    m_pieces.push_back(piece);
    return m_pieces.back();
}

void CQVStroke::AddFigure(const QV_STROKE_POINT* points, int count)
{
    std::vector<SEGMENT>& segments = m_segments;
    segments.clear();
    double along = 0;
    for (int i = 0; points && i + 1 < count; ++i) {
        const double dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y;
        const double length = std::hypot(dx, dy);
        // Without a length there is no direction to divide out. The segments on either side become
        // neighbours, so the corner between them is still filled.
        if (length < kTiny)
            continue;
        // The last field is the distance already covered: segments 10 and 5 long start at 0 and
        // 10, so the dashes run on across corners.
        segments.push_back(SEGMENT{points[i], points[i + 1], dx / length, dy / length, length, along});
        along += length;
    }
    // Each piece is laid out from a point of the figure: moved a whole number of pixels, a figure
    // covers its pixels' samples as it did before, to the last bit.
    for (const SEGMENT& s : segments) {
        // Half the unit normal: direction (1, 0) gives (0, 0.5), and the band reaches half a pixel
        // to each side.
        const double nx = -s.dirY * 0.5, ny = s.dirX * 0.5;
        const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
        const QV_STROKE_POINT band[4] = {{nx, ny}, {dx + nx, dy + ny}, {dx - nx, dy - ny}, {-nx, -ny}};
        PIECE& piece = AddPiece(s.from, band, 4);
        if (m_dash > 0) {
            piece.dashed = true;
            piece.dirX = s.dirX;
            piece.dirY = s.dirY;
            piece.start = s.start;
        }
    }
    // The outer side of each corner, where the two bands leave a notch.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const SEGMENT& in = segments[i];
        const SEGMENT& out = segments[i + 1];
        // A miter is shown whole or not at all, by the dash state at the corner. With a dash of 4,
        // a corner at distance 10 lies 2 into its period and is filled; one at 5 is in a gap.
        if (!DashOn(out.start))
            continue;
        // The sine of the turn; its sign tells which side is the outer one.
        const double cross = in.dirX * out.dirY - in.dirY * out.dirX;
        if (std::fabs(cross) < kTiny)
            continue;  // straight on, or straight back: no corner to fill
        // The band's edge on the side away from the turn.
        const double flip = cross > 0 ? -1.0 : 1.0;
        // For a turn from (1, 0) to (0, 1), cross is 1 and flip is -1, so the outward normals are
        // (0, -1) and (1, 0). Their sum (1, -1) puts the tip at (0.5, -0.5).
        const double o1x = -in.dirY * flip, o1y = in.dirX * flip;
        const double o2x = -out.dirY * flip, o2y = out.dirX * flip;
        const QV_STROKE_POINT a{o1x * 0.5, o1y * 0.5};
        const QV_STROKE_POINT b{o2x * 0.5, o2y * 0.5};
        const double sx = o1x + o2x, sy = o1y + o2y;
        const double sum = std::hypot(sx, sy);
        if (sum < kTiny)
            continue;
        // The band's edges meet 1 / |o1 + o2| from the corner, along the bisector.
        const QV_STROKE_POINT tip{sx / (sum * sum), sy / (sum * sum)};
        // 2 / sum is the miter's length in half widths. It passes 10 when sum drops below 0.2, at
        // turns of more than about 168 degrees.
        if (2.0 / sum <= kMiterLimit) {
            const QV_STROKE_POINT miter[4] = {{0, 0}, a, tip, b};
            AddPiece(out.from, miter, 4);
            continue;
        }
        // Too sharp: the miter is cut square to the bisector at the limit.
        const double wx = sx / sum, wy = sy / sum;
        const double reach = kMiterLimit * 0.5;
        auto cut = [&](const QV_STROKE_POINT& p) {
            const double from = p.x * wx + p.y * wy;
            const double to = tip.x * wx + tip.y * wy;
            // How far along the line from p to the tip the limit is crossed. The band corner lies
            // less than 0.05 along the bisector and the tip more than 5, so the divisor is
            // positive and t falls between 0 and 1.
            const double t = (reach - from) / (to - from);
            return QV_STROKE_POINT{p.x + (tip.x - p.x) * t, p.y + (tip.y - p.y) * t};
        };
        // Five corners are the most a piece can hold; a further cut would need a larger kMaxEdges.
        const QV_STROKE_POINT miter[5] = {{0, 0}, a, cut(a), cut(b), b};
        AddPiece(out.from, miter, 5);
    }
}

bool CQVStroke::DashOn(double distance) const
{
    if (m_dash <= 0)
        return true;
    const double period = 2 * m_dash;
    // Folds the distance into one period. With a dash of 3, 7.5 becomes 1.5 and shows, while 4
    // falls in the gap; floor also brings -1 to 5, where a plain remainder would stay negative.
    const double within = distance - std::floor(distance / period) * period;
    return within < m_dash;
}

bool CQVStroke::Inside(const PIECE& piece, double x, double y) const
{
    const double dx = x - piece.anchor.x, dy = y - piece.anchor.y;
    // A point exactly on an edge counts as inside; in aliased mode the nudge in Mask settles such
    // ties beforehand.
    for (int e = 0; e < piece.edgeCount; ++e)
        if (piece.a[e] * dx + piece.b[e] * dy + piece.c[e] < 0)
            return false;
    // Miters are never marked as dashed, since AddFigure has already decided whether they show.
    return !piece.dashed || DashOn(dx * piece.dirX + dy * piece.dirY + piece.start);
}

uint32_t CQVStroke::Mask(const PIECE& piece, int x, int y) const
{
    if (!m_antialias)
        return Inside(piece, x + 0.5 + kNudgeX, y + 0.5 + kNudgeY) ? kAllSamples : 0;
    // The pixel's corners tell most pixels apart at once: wholly outside an edge, or wholly
    // inside every edge and within one dash or one gap.
    bool whole = true;
    const double dx = x - piece.anchor.x, dy = y - piece.anchor.y;
    for (int e = 0; e < piece.edgeCount; ++e) {
        // The edge's value at the pixel's top left corner. Across the pixel it changes by at most
        // a and b, so adding the negative ones gives the lowest value and the positive ones the
        // highest. With a = 0, b = -10, c = 5 and dy = 0 the range is -5 to 5, and the pixel has
        // to be sampled.
        const double at = piece.a[e] * dx + piece.b[e] * dy + piece.c[e];
        const double low = at + std::min(piece.a[e], 0.0) + std::min(piece.b[e], 0.0);
        const double high = at + std::max(piece.a[e], 0.0) + std::max(piece.b[e], 0.0);
        if (high < 0)
            return 0;
        if (low < 0)
            whole = false;
    }
    if (whole && piece.dashed) {
        const double at = dx * piece.dirX + dy * piece.dirY + piece.start;
        const double low = at + std::min(piece.dirX, 0.0) + std::min(piece.dirY, 0.0);
        const double span = std::fabs(piece.dirX) + std::fabs(piece.dirY);
        const double period = 2 * m_dash;
        // Where the pixel's lowest distance falls in the period. On a level line with a dash of 3,
        // span is 1: from 1.5 the pixel lies wholly in the dash, from 3 wholly in the gap, and
        // from 2.5 it straddles the end and is sampled.
        const double within = low - std::floor(low / period) * period;
        if (within + span < m_dash)
            return kAllSamples;
        if (within >= m_dash && within + span < period)
            return 0;
        whole = false;
    }
    if (whole)
        return kAllSamples;
    uint32_t mask = 0;
    for (int j = 0; j < kGrid; ++j) {
        // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel. The bit order is the same for every
        // piece, which lets Sweep merge masks with a plain OR.
        const double sy = y + (j + 0.5) / kGrid;
        for (int i = 0; i < kGrid; ++i)
            if (Inside(piece, x + (i + 0.5) / kGrid, sy))
                mask |= 1u << (j * kGrid + i);
    }
    return mask;
}

// Gives a range that may be too wide but should not be too narrow: Mask rejects extra pixels,
// whereas a pixel left out here is never tested.
bool CQVStroke::RowSpan(const PIECE& piece, int y, int* from, int* to) const
{
    const double top = y, bottom = y + 1.0;
    if (piece.bottom < top || piece.top > bottom)
        return false;
    if (piece.upright) {
        *from = static_cast<int>(std::floor(piece.left));
        *to = static_cast<int>(std::floor(piece.right)) + 1;
        return true;
    }
    double left = 0, right = 0;
    bool any = false;
    auto take = [&](double px) {
        left = any ? std::min(left, px) : px;
        right = any ? std::max(right, px) : px;
        any = true;
    };
    // The polygon within the row is bounded by its edges' parts within the row.
    for (int e = 0; e < piece.edgeCount; ++e) {
        const QV_STROKE_POINT& from = piece.corners[e];
        const QV_STROKE_POINT& to = piece.corners[(e + 1) % piece.edgeCount];
        const QV_STROKE_POINT p{piece.anchor.x + from.x, piece.anchor.y + from.y};
        const QV_STROKE_POINT q{piece.anchor.x + to.x, piece.anchor.y + to.y};
        // A level edge has no height to divide by, so both its ends are taken when it lies in the
        // row.
        if (std::fabs(q.y - p.y) < kTiny) {
            if (p.y >= top && p.y <= bottom) {
                take(p.x);
                take(q.x);
            }
            continue;
        }
        // The stretch of the edge inside the row, as fractions of its length. An edge from y = 2
        // to y = 6 crosses the row from 3 to 4 between 0.25 and 0.5; one running upwards gives
        // them in reverse, hence the swap.
        double t0 = (top - p.y) / (q.y - p.y), t1 = (bottom - p.y) / (q.y - p.y);
        if (t0 > t1)
            std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        // After clamping to the edge's own ends, a reversed range means the edge does not reach
        // this row.
        if (t0 > t1)
            continue;
        take(p.x + (q.x - p.x) * t0);
        take(p.x + (q.x - p.x) * t1);
    }
    if (!any)
        return false;
    *from = static_cast<int>(std::floor(left));
    *to = static_cast<int>(std::floor(right)) + 1;
    return true;
}

RECT CQVStroke::GetBox() const
{
    if (m_pieces.empty())
        return RECT{0, 0, 0, 0};
    double left = m_pieces[0].left, top = m_pieces[0].top, right = m_pieces[0].right, bottom = m_pieces[0].bottom;
    for (const PIECE& piece : m_pieces) {
        left = std::min(left, piece.left);
        top = std::min(top, piece.top);
        right = std::max(right, piece.right);
        bottom = std::max(bottom, piece.bottom);
    }
    // A stroke far off the pixels a view can have is kept within reach of an int.
    auto pixel = [](double v) { return static_cast<LONG>(std::clamp(std::floor(v), -1e9, 1e9)); };
    // Right and bottom are exclusive, so the last pixel touched gets one added. The clamp also
    // keeps the box's width and height, at most 2,000,000,001, within a LONG.
    return RECT{pixel(left), pixel(top), pixel(right) + 1, pixel(bottom) + 1};
}

template <class Take>
void CQVStroke::Sweep(const RECT& within, Take take)
{
    const int x0 = within.left, x1 = within.right, y0 = within.top, y1 = within.bottom;
    if (x0 >= x1 || y0 >= y1)
        return;
    m_order.resize(m_pieces.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    // Sorted by top, the pieces can be taken in with a single index that only moves forward.
    std::sort(m_order.begin(), m_order.end(), [this](size_t a, size_t b) { return m_pieces[a].top < m_pieces[b].top; });
    m_active.clear();
    // Masks start at zero and are cleared again as each row is handed out, so the buffer needs no
    // refill between rows.
    m_row.assign(static_cast<size_t>(x1 - x0), 0);
    size_t next = 0;
    for (int y = y0; y < y1; ++y) {
        // Pieces come in as the rows reach their tops and go once the rows pass their bottoms.
        for (; next < m_order.size() && m_pieces[m_order[next]].top <= y + 1.0; ++next)
            m_active.push_back(m_order[next]);
        // Also drops pieces that lie wholly above the first row, which the loop before has just
        // let in.
        m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                      [&](size_t i) { return m_pieces[i].bottom < y; }),
                       m_active.end());
        // Starts as an empty range, so a row that no piece touches is passed over.
        int rowFrom = x1, rowTo = x0;
        for (size_t i : m_active) {
            const PIECE& piece = m_pieces[i];
            int from = 0, to = 0;
            if (!RowSpan(piece, y, &from, &to))
                continue;
            from = std::max(from, x0);
            to = std::min(to, x1);
            for (int x = from; x < to; ++x) {
                uint32_t& mask = m_row[static_cast<size_t>(x - x0)];
                // A pixel already full cannot gain anything, so the costly test is skipped.
                if (mask != kAllSamples)
                    mask |= Mask(piece, x, y);
            }
            rowFrom = std::min(rowFrom, from);
            rowTo = std::max(rowTo, to);
        }
        for (int x = rowFrom; x < rowTo; ++x) {
            uint32_t& mask = m_row[static_cast<size_t>(x - x0)];
            // The count is taken only after all pieces are merged; blending piece by piece would
            // darken or lighten the overlaps twice.
            const int k = CountSamples(mask);
            mask = 0;
            if (k > 0)
                take(x, y, k);
        }
    }
}

namespace {
void BlendPixel(BYTE* p, int k, BYTE blue, BYTE green, BYTE red)
{
    // Full cover writes the colour itself and skips the arithmetic.
    if (k >= kSamples) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        return;
    }
    // Weighted in sixteenths, with half a step added for rounding: black over 255 with k = 4 gives
    // (255 * 12 + 8) / 16 = 191. The fourth byte of the pixel is left as it was.
    p[0] = static_cast<BYTE>((p[0] * (kSamples - k) + blue * k + kSamples / 2) / kSamples);
    p[1] = static_cast<BYTE>((p[1] * (kSamples - k) + green * k + kSamples / 2) / kSamples);
    p[2] = static_cast<BYTE>((p[2] * (kSamples - k) + red * k + kSamples / 2) / kSamples);
}

// The part of rect within clip and the DIB; empty when there is none.
RECT WithinDib(const RECT& rect, const RECT& clip, const QV_DIB_PIXELS& dib)
{
    const RECT bounds{0, 0, dib.width, dib.height};
    RECT within{};
    if (!IntersectRect(&within, &rect, &clip) || !IntersectRect(&within, &within, &bounds))
        return RECT{0, 0, 0, 0};
    return within;
}
}  // namespace

void CQVStroke::Draw(const QV_DIB_PIXELS& dib, const RECT& clip, COLORREF color)
{
    if (m_pieces.empty() || !dib.top)
        return;
    const BYTE blue = GetBValue(color), green = GetGValue(color), red = GetRValue(color);
    // The area is cut to the clip and the DIB before the sweep, so dib.At is asked only for pixels
    // that exist.
    Sweep(WithinDib(GetBox(), clip, dib), [&](int x, int y, int k) { BlendPixel(dib.At(x, y), k, blue, green, red); });
}

bool CQVStroke::Cover(int maxPixels, RECT* box, std::vector<uint8_t>* coverage)
{
    const RECT b = GetBox();
    // Worked out in 64 bits, since a box may be some two billion pixels each way. The limit is
    // checked before anything is allocated, and a refusal leaves both outputs untouched.
    const int64_t pixels = static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
    if (m_pieces.empty() || pixels > maxPixels)
        return false;
    *box = b;
    coverage->assign(static_cast<size_t>(pixels), 0);
    const LONG width = b.right - b.left;
    Sweep(b, [&](int x, int y, int k) {
        (*coverage)[static_cast<size_t>((y - b.top) * width + (x - b.left))] = static_cast<uint8_t>(k);
    });
    return true;
}

void CQVStroke::Blend(const QV_DIB_PIXELS& dib, const RECT& clip, const RECT& box,
                      const std::vector<uint8_t>& coverage, COLORREF color)
{
    const LONG width = box.right - box.left;
    // Coverage is read by box position, so its size must match the box exactly or nothing is
    // drawn.
    if (!dib.top || width <= 0 || coverage.size() != static_cast<size_t>(width) * (box.bottom - box.top))
        return;
    const RECT within = WithinDib(box, clip, dib);
    const BYTE blue = GetBValue(color), green = GetGValue(color), red = GetRValue(color);
    for (LONG y = within.top; y < within.bottom; ++y) {
        // Found afresh for each row, as the visible part may be narrower than the box. In a box 10
        // wide at (5, 5), a visible part starting at (7, 8) begins at 3 * 10 + 2 = 32.
        const uint8_t* k = coverage.data() + static_cast<size_t>((y - box.top) * width + (within.left - box.left));
        for (LONG x = within.left; x < within.right; ++x, ++k)
            if (*k)
                BlendPixel(dib.At(x, y), *k, blue, green, red);
    }
}
