// CQVGlyphInk: where a shaped glyph run may leave ink, told from the black boxes of its glyphs in
// the font face's design metrics, without rasterising the run. The boxes are kept per face and
// glyph, so a new string of glyphs already seen costs a few additions per glyph.
//
// Threads: an object belongs to the render object that holds it and is used on that object's
// thread only; it has no lock. The font faces it keeps are DirectWrite's, free-threaded.
#pragma once
#include <windows.h>
#include <dwrite.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/ComPtr.h"

class CQVGlyphInk {
public:
    // At most this many glyph boxes are kept; over it every face starts again.
    static constexpr size_t kMaxGlyphs = 1u << 16;

    // The pixels the run (baseline origin at x, y; pixels of the surface it is drawn on) may
    // cover: each glyph's black box at its place (advances and offsets), widened for a simulated
    // bold or slant, for hinting and for ClearType's filter, so never less than a rasteriser
    // inks. An empty rectangle when no glyph has ink (spaces). False when it cannot tell: a
    // sideways or right-to-left run, no advances, or a face that gives no metrics.
    bool Bounds(float x, float y, const DWRITE_GLYPH_RUN& run, RECT* ink);

    // Lets every kept face and box go (the faces' factory is about to change).
    void Clear();
    size_t GetGlyphCount() const { return m_glyphs; }

private:
    // A glyph's black box in ems from its origin, y down; empty when it has no ink.
    struct BOX {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool empty = true;
    };
    struct FACE {
        ComPtr<IDWriteFontFace> face;
        float unitsPerEm = 0;
        DWRITE_FONT_SIMULATIONS simulations = DWRITE_FONT_SIMULATIONS_NONE;
        std::unordered_map<UINT16, BOX> boxes;
    };

    // The kept face, made (with its units and simulations) when missing; null when the face
    // gives no metrics.
    FACE* FindFace(IDWriteFontFace* face);
    // Reads the boxes of the run's glyphs the face does not keep yet.
    bool AddBoxes(FACE& face, const DWRITE_GLYPH_RUN& run);

    std::vector<FACE> m_faces;  // few: the faces of the fonts a view draws with
    size_t m_glyphs = 0;        // boxes kept over all faces
    std::vector<UINT16> m_missing;
    std::vector<DWRITE_GLYPH_METRICS> m_metrics;
};
