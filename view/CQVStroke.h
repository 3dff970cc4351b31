// CQVStroke: lines 1.0 wide drawn straight into a 32-bit DIB's pixels, as the DirectWrite back
// end draws its marks and lines: figures (open polylines) with flat ends and mitred corners,
// solid or dashed, aliased or antialiased. GDI has neither antialiased lines nor dashes measured
// in fractions of a pixel, so the back end draws them itself, in the bitmap it draws text into.
//
// Geometry: a point is a place in pixels, a pixel (x, y) is the square from (x, y) to
// (x + 1, y + 1), so a pixel's centre is at (x + 0.5, y + 0.5). A figure's stroke is the band
// 0.5 to each side of its segments, cut square at the figure's two ends. Where two segments meet
// at an angle the outer corner is filled out to where the band's edges meet (a miter), cut off
// at 10 half widths from the corner. A dashed stroke shows dash, hides dash, shows dash and so
// on, measured along each figure from its start; a corner is filled when the dash is on there.
// Segments of no length are left out.
//
// Pixels: aliased, a pixel takes the colour when its centre lies in the stroke; a centre on the
// stroke's edge counts when the edge is a top or a left one, so that abutting figures share no
// pixel. Antialiased, a pixel is blended with the colour as far as 4 x 4 samples spread evenly
// over it lie in the stroke (in sixteenths). The figures of one stroke make one shape: a pixel
// two of them cover is blended once.
//
// Threads: an object is made, drawn and dropped by one thread; it shares nothing.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "view/CQVGlyphInkStore.h"

struct QV_STROKE_POINT {
    double x;
    double y;
};

class CQVStroke {
public:
    // dash: the length of every dash and of every gap, in pixels; 0 (or less) draws solid.
    CQVStroke(double dash, bool antialias);

    // Starts again with no figures (what was allocated stays for the next stroke).
    void Reset(double dash, bool antialias);
    // Adds an open figure through the points; fewer than two points add nothing.
    void AddFigure(const QV_STROKE_POINT* points, int count);
    bool IsEmpty() const { return m_pieces.empty(); }

    // Blends the colour into the pixels of the DIB within clip (pixels), each as far as the
    // stroke covers it; pixels outside clip or outside the DIB are left alone. Row by row: what
    // it holds meanwhile is one row of the DIB's width at most.
    void Draw(const QV_DIB_PIXELS& dib, const RECT& clip, COLORREF color);

    // For a stroke drawn again and again a whole number of pixels apart (a mark in every row):
    // how many of each pixel's 16 samples it covers, row after row over *box, the pixels it
    // may touch. False, with nothing made, when it has no figures or more than maxPixels.
    bool Cover(int maxPixels, RECT* box, std::vector<uint8_t>* coverage);
    // Draws such a coverage, its box placed at box, as Draw would have drawn the stroke.
    static void Blend(const QV_DIB_PIXELS& dib, const RECT& clip, const RECT& box, const std::vector<uint8_t>& coverage,
                      COLORREF color);

private:
    static constexpr int kMaxEdges = 5;
    // A convex part of the stroke: a segment's band (with the dash along it) or a corner's
    // miter (whole), laid out from a point of its figure (the anchor). Inside means every edge's
    // a * dx + b * dy + c >= 0, (dx, dy) being the point less the anchor.
    struct PIECE {
        QV_STROKE_POINT anchor{0, 0};
        int edgeCount = 0;
        double a[kMaxEdges] = {}, b[kMaxEdges] = {}, c[kMaxEdges] = {};
        QV_STROKE_POINT corners[kMaxEdges] = {};  // from the anchor
        double left = 0, top = 0, right = 0, bottom = 0;
        bool upright = false;  // every edge level or plumb: a row's pixels are its box's
        // Dashed: the distance along the figure of a point is (dx, dy) . direction + start.
        bool dashed = false;
        double dirX = 0, dirY = 0, start = 0;
    };

    // Adds a convex polygon given by its corners in order (either way round), from the anchor.
    PIECE& AddPiece(QV_STROKE_POINT anchor, const QV_STROKE_POINT* corners, int count);
    bool DashOn(double distance) const;
    bool Inside(const PIECE& piece, double x, double y) const;
    // The samples of the pixel inside the piece, one bit each (all 16 or none when aliased).
    uint32_t Mask(const PIECE& piece, int x, int y) const;
    // The pixels the piece may touch in the row from y to y + 1: [*from, *to).
    bool RowSpan(const PIECE& piece, int y, int* from, int* to) const;
    // The pixels the stroke may touch.
    RECT GetBox() const;
    // Hands take(x, y, samples) every pixel of within that the stroke covers, row by row.
    template <class Take>
    void Sweep(const RECT& within, Take take);

    double m_dash;
    bool m_antialias;
    std::vector<PIECE> m_pieces;
    // Scratch of AddFigure and Draw, kept from stroke to stroke.
    struct SEGMENT {
        QV_STROKE_POINT from, to;
        double dirX, dirY, length, start;
    };
    std::vector<SEGMENT> m_segments;
    std::vector<size_t> m_order;   // pieces by their tops
    std::vector<size_t> m_active;  // pieces that reach the row being drawn
    std::vector<uint32_t> m_row;   // the samples covered, per pixel of the row
};
