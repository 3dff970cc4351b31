// The text renderers the DirectWrite back end hands to a layout's Draw: one puts glyph runs on
// the character grid (colour glyphs layer by layer) and hands them to a painter, one only
// measures. Both live on the stack of the call that uses them.
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <memory>
#include <vector>

#include "layout/QVLayoutCache.h"

// A glyph run whose advances are its own: the grid advances of its text when the caller gave
// them, DirectWrite's natural ones otherwise.
class CQVGlyphRunCopy {
public:
    // advances (one per unit of the whole string of length units) may be null; description may
    // be null, and then glyph i is taken for the unit after the previous glyph's, stepping over
    // combining marks.
    CQVGlyphRunCopy(const DWRITE_GLYPH_RUN& run, const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                    const int* advances, const wchar_t* text, int length);
    const DWRITE_GLYPH_RUN& GetRun() const { return m_run; }
    float GetAdvanceSum() const { return m_sum; }
    const std::vector<float>& GetAdvances() const { return m_advances; }

private:
    // One cluster (units sharing their first glyph) takes the grid sum of its units: its glyphs
    // keep their natural spacing and the last one absorbs the difference.
    bool CopyByClusters(const DWRITE_GLYPH_RUN_DESCRIPTION& description, const int* advances, int length);
    void CopyByUnits(int start, const int* advances, const wchar_t* text, int length);

    DWRITE_GLYPH_RUN m_run;
    std::vector<float> m_advances;
    float m_sum = 0.0f;
};

// Where the draw renderer put a glyph run: the underline spans the places of all runs.
struct QV_DW_RUN_PLACE {
    float gridX;
    float width;
};

// Where the draw renderer's glyph runs and underline go. Coordinates are the layout's (the
// painter adds its own origin).
class IQVGlyphRunPainter {
public:
    // alpha: how much of the colour covers what lies under the glyphs (255: all of it).
    virtual void PaintGlyphRun(float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run,
                               COLORREF color, BYTE alpha) = 0;
    virtual void PaintUnderline(float left, float top, float right, float bottom, COLORREF color) = 0;

protected:
    ~IQVGlyphRunPainter() = default;
};

// Keeps the runs and the underline handed to it, in the coordinates it gets them in. A run in
// textColor (the colour the draw was given) is kept as one in the text colour of the moment.
class CQVGlyphRunRecorder final : public IQVGlyphRunPainter {
public:
    CQVGlyphRunRecorder(QV_RECORDED_STRING& out, COLORREF textColor) : m_out(out), m_textColor(textColor) {}
    void PaintGlyphRun(float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run, COLORREF color,
                       BYTE alpha) override;
    void PaintUnderline(float left, float top, float right, float bottom, COLORREF color) override;

private:
    QV_RECORDED_STRING& m_out;
    COLORREF m_textColor;
};

// What DrawString hands to the draw renderer.
struct QV_DW_DRAW_CONTEXT {
    COLORREF textColor = 0;
    float underlineXOffset = 0.5f;
    float yOffset = 0.0f;
    // The layout's origin: runs after the first start at the grid sum of the units before them.
    float originX = 0.0f;
    const int* advances = nullptr;
    const wchar_t* text = nullptr;
    int length = 0;
    std::unique_ptr<CQVGlyphRunCopy> copy;
    std::vector<QV_DW_RUN_PLACE> places;
    // The first underline DirectWrite asked for: where it goes and how thick.
    bool underlined = false;
    float underlineY = 0.0f;
    float underlineThickness = 0.0f;
};

// What the measuring renderer writes: one value per unit of the measured string. A cluster of
// one character (with its low surrogate and combining marks) gives its natural advance at its
// first unit and 0 at the others; a cluster of several characters (a ligature) gives -1 at each,
// since no single character's width can be read from it.
struct QV_DW_CALC_CONTEXT {
    float* advances = nullptr;
    int length = 0;
};

// The COM part: reference count, pixel snapping (identity, one pixel per DIP: the painter places
// runs in whole pixels), and E_NOTIMPL for what a subclass does not draw.
class CQVDWriteTextRendererBase : public IDWriteTextRenderer {
public:
    CQVDWriteTextRendererBase() = default;
    virtual ~CQVDWriteTextRendererBase() = default;
    CQVDWriteTextRendererBase(const CQVDWriteTextRendererBase&) = delete;
    CQVDWriteTextRendererBase& operator=(const CQVDWriteTextRendererBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void* context, BOOL* disabled) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) override;

    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                           IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline,
                                            IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT x, FLOAT y,
                                                const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object,
                                               BOOL sideways, BOOL rightToLeft, IUnknown* effect) override;

private:
    LONG m_nRef = 1;
};

// Hands the runs to the painter with the advances of a QV_DW_DRAW_CONTEXT. factory2 may be null:
// colour glyphs are then drawn as plain glyphs.
class CQVDWriteTextRendererDraw : public CQVDWriteTextRendererBase {
public:
    CQVDWriteTextRendererDraw(IQVGlyphRunPainter* painter, IDWriteFactory2* factory2)
        : m_pPainter(painter), m_pFactory2(factory2)
    {
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                           IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline,
                                            IUnknown* effect) override;
    // After the layout's Draw: one underline under every run drawn.
    void FinishUnderline(const QV_DW_DRAW_CONTEXT& context);

private:
    // Whether the run had colour layers (and so was drawn here).
    bool DrawColorLayers(QV_DW_DRAW_CONTEXT& context, float x, float y, DWRITE_MEASURING_MODE mode,
                         const DWRITE_GLYPH_RUN& run);

    IQVGlyphRunPainter* m_pPainter;
    IDWriteFactory2* m_pFactory2;
};

// Writes advances into a QV_DW_CALC_CONTEXT instead of drawing.
class CQVDWriteTextRendererCalc : public CQVDWriteTextRendererBase {
public:
    using CQVDWriteTextRendererBase::CQVDWriteTextRendererBase;
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                           IUnknown* effect) override;
};

// The whole-pixel size of a measured length: a fraction of a thousandth or less is dropped, so
// that 8.0000001 stays 8.
int CeilPixels(float value);
