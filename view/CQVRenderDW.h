// CQVRenderDW: the render target that lays text out with DirectWrite on the view's character
// grid, with per-font-height layout caches, and draws it with DirectWrite into a bitmap where GDI
// fills and the back end strokes its own lines and marks.
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "layout/CQVRender.h"
#include "layout/QVLayoutCache.h"
#include "platform/ComPtr.h"
#include "view/CQVDWShared.h"
#include "view/CQVDWriteTextRenderer.h"
#include "view/CQVGlyphInk.h"
#include "view/CQVGlyphInkStore.h"
#include "view/CQVStroke.h"
#include "view/QVDWPreviewSettings.h"

// Failures a test can make this thread's DirectWrite render objects meet (bits, combinable).
enum : uint32_t {
    QV_DW_FAULT_NONE = 0,
    QV_DW_FAULT_TARGET = 1,    // the render target cannot be created
    QV_DW_FAULT_FACTORY2 = 2,  // DirectWrite has no IDWriteFactory2
    QV_DW_FAULT_PARAMS2 = 4,   // rendering parameters have no IDWriteRenderingParams2
    QV_DW_FAULT_LOST = 8,      // every end of a paint reports a lost device
    QV_DW_FAULT_RUN = 16,      // DirectWrite refuses to draw every glyph run
    QV_DW_FAULT_GROW = 32,     // a bigger target cannot be made (a smaller one may stay)
    QV_DW_FAULT_NO_GDI = 64,   // a paint without a target cannot be drawn with GDI either
};

class CQVRenderGDI;

// Threads: a render object belongs to the UI thread of the frame that owns its view; it is used
// for measuring and painting there only and has no lock of its own. The fault bits are per
// thread. The factory is the process's (CQVDWShared.h), shared by the views of every thread and
// free-threaded; the target is the thread's own, so paints of different threads take no lock.
//
// Drawing goes to a bitmap its thread's views share (CQVDWThreadTarget), at least the size of
// the view (rounded up to hundreds of pixels, so a window that grows a little keeps it): glyph
// runs through DirectWrite (below), fills, lines, marks and inversions through GDI on
// the target's memory device context. The end of a paint copies the paint's clip box to the
// paint's device context. GDI keeps to the clip selected into the memory context (the part of
// the window the paint shows, within the clip stack). A glyph run whose ink (its glyphs' pixels as
// the rasteriser inks each alone, CQVGlyphInk) misses its clip (the clip stack within the paint's
// box) is not drawn. An opaque run is blended from its glyphs' kept coverage (CQVGlyphInkStore)
// straight into the target's bits, within its clip, when the target's bitmap is a 32-bit DIB;
// otherwise, and for a run the store cannot draw, DirectWrite's target draws it, without regard
// to the clip, so the pixels its ink reaches outside the clip are kept aside first and put back
// after. A run DirectWrite refuses to draw is counted and logged once. Should the target not be
// made, or not grow for a bigger view (a smaller one then stays), the paint is drawn by a GDI
// back end instead, with the measures of this one (logged once). Lines and marks are strokes 1.0
// wide through pixel centres, drawn straight into the target's bits (CQVStroke): aliased or
// antialiased as SetAntialias last said, solid or dashed. A dotted pen takes dashes of 1.0 when it
// is chosen while antialiasing is off, of 1.5 while it is on, and keeps them until a solid pen is
// chosen. The highlight frame is a vertical gradient in a square one-pixel frame. On a target
// whose bitmap is not a 32-bit DIB, GDI's cosmetic pens stand in for the strokes (aliased, the
// dotted one every other pixel). Fills and inversions are GDI's. Between paints the bitmap keeps
// what earlier paints, perhaps of another view, left there; the device's own clip keeps those pixels
// off the screen. Text and marks wholly outside the clip box are not drawn at all. Should the
// target be lost, it is made again and the window asked to paint once more.
//
// A cached layout is drawn through its layout once per style and set of advances: its glyph
// runs, their ink and its underline are kept with it (and go with it), and later paints draw
// them again directly, one glyph run call per run. A string whose kept ink misses the part the
// paint shows is not drawn. Kept runs of one font face, size and colour drawn one after another
// on one baseline, left to right and within one clip (the strings of one colour in a row), are
// gathered and drawn with one glyph run call, before anything else is drawn. The caches are
// bounded per render object, that is per view: the pool's limits (in strings), and
// kMaxDrawingBytes for the drawings, what is over them going least recently used first; the
// coverages by CQVGlyphInkStore's bounds. The layouts themselves are not counted in bytes. A
// target that could not be made or grown for a size is not tried again until the view's size
// changes, however long that takes: the view draws with GDI meanwhile.
class CQVRenderDW : public CQVRender {
public:
    explicit CQVRenderDW(const QV_DW_PREVIEW_SETTINGS* preview = nullptr);
    ~CQVRenderDW() override;

    // The memory the kept drawings of one render object's strings may hold together (each view
    // has its own; the layouts they were drawn from are not counted here).
    static constexpr size_t kMaxDrawingBytes = 8u << 20;

    static void SetFaults(uint32_t faults);
    // Glyph runs DirectWrite refused to draw, over this object's life.
    unsigned GetFailedRuns() const { return m_failedRuns; }
    // Times a target could not be made or grown, over this object's life.
    unsigned GetFailedGrows() const { return m_failedGrows; }
    // The rendering values the last Attach took (from the preview, else from the format).
    QV_DW_PREVIEW_SETTINGS GetRenderingValues() const
    {
        QV_DW_PREVIEW_SETTINGS values;
        values.renderingMode = m_renderingMode;
        values.gamma = m_gamma;
        values.contrast = m_contrast;
        values.clearTypeLevel = m_clearTypeLevel;
        return values;
    }

    // Factories, target and rendering parameters. Negative when any of them cannot be made, when
    // DirectWrite lacks the interfaces it needs, or when it knows no family for the format's
    // font: the view then draws with GDI.
    long Attach(HWND window, CQVFormat* format) override;
    SIZE GetCharCellSize(CQVDocumentArea* area) override;
    void SetOrigin(int x, int y) override;
    // dc receives the paint at EndDraw (its clip box, or everything when it has none); null
    // leaves the result in the bitmap only, until the next paint of a view of the thread.
    void BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc) override;
    void EndDraw() override;
    void SetAntialias(bool on) override;

    // Advances in the area's plain font (style 0), as the GDI back end measures.
    int MeasureChar(const wchar_t* text, int left) override;
    int MeasureRun(const wchar_t* text, int count, int* advances) override;

    void PushClip(const RECT* rect) override;
    void SelectTextColor(COLORREF color) override;
    void SelectFont(int style) override;
    void SelectPen(int kind) override;
    void SelectPenColor(COLORREF color) override;

    void DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void FillRectangle(const RECT* rect, COLORREF color, int alpha) override;
    void DrawHighlightFrame(const RECT* rect) override;
    void InvertRectangle(const RECT* rect) override;
    void DrawPolyline(const POINT* points, int count) override;
    void DrawEolMark(POINT cell, int shape, int width, int height) override;
    void DrawSpaceMark(POINT cell, int width, int height) override;
    void DrawWideSpaceMark(POINT cell, int width, int height) override;
    void DrawControlMark(POINT cell, int width, int height) override;
    void ForgetCharLayout(const wchar_t* text, int length) override;

    // ---- The caches ----
    // The entry of the selected font; fresh (or no entry yet) takes the entry of the selected
    // height, made when missing. Null without a selected font.
    QV_LAYOUT_CACHE_ENTRY* GetFontCache(bool fresh);
    // The cached layout of the string in the selected font, made when missing; null when
    // DirectWrite could not make one. kept (may be null) tells whether the cache keeps it (a
    // string too long for the pool is laid out for this call only).
    ComPtr<IDWriteTextLayout> GetTextLayout(const wchar_t* text, int length, bool* kept = nullptr);
    // The cached advance of the character at text in the plain font; 0 when not cached.
    int LookupCharWidth(const wchar_t* text, int left);
    void MeasureCharIntoCache(const wchar_t* text, int left);

    const QV_DW_CACHE_STATS& GetCacheStats() const { return m_stats; }
    void ResetCacheStats() { m_stats = QV_DW_CACHE_STATS(); }
    // The heights that have an entry, ascending.
    std::vector<int> GetCachedHeights() const;
    size_t GetPooledStringCount() const { return m_pool.GetCount(); }
    // Glyphs whose ink is kept (CQVGlyphInk).
    size_t GetKeptGlyphCount() const { return m_glyphInk.GetGlyphCount(); }
    // Glyph coverages kept for blending runs (CQVGlyphInkStore), and their bytes.
    size_t GetKeptCoverageCount() const { return m_inkStore.GetGlyphCount(); }
    size_t GetKeptCoverageBytes() const { return m_inkStore.GetBytes(); }
    // Runs drawn by blending kept coverages, and through DirectWrite's target, over this object's life.
    uint64_t GetBlendedRuns() const { return m_blendedRuns; }
    uint64_t GetTargetRuns() const { return m_targetRuns; }
    // Off: every run is drawn through DirectWrite's target (for tests and the bench's reference).
    void SetBlending(bool on) { m_bBlending = on; }
    // The memory the kept drawings hold now (QV_RECORDED_STRING::CountBytes).
    size_t GetDrawingBytes() const { return m_drawingBytes; }
    // A smaller bound than kMaxDrawingBytes, for tests.
    void SetDrawingByteLimit(size_t bytes) { m_drawingByteLimit = bytes; }

private:
    bool EnsureFactories();
    // The thread's target, made or grown when missing or too small for the view; when it is not
    // the one this object last drew on, what was made on that one goes.
    HRESULT EnsureTarget();

    // Lets go of the target.
    void DiscardTarget();
    // The paint's settings on the shared target's device context: origin, clip, text drawing.
    void ApplyTargetState();
    // Selects into the memory context the part the paint shows, within the clip stack.
    void ApplyClip();
    // Solid, or dashed as antialiasing is now (see the class's comment); nothing when unchanged.
    void SetDotted(bool dotted);
    // The clip of what the paint draws now, in target pixels: the clip stack within the paint's
    // box and the bitmap; false when nothing can show.
    bool GetDrawClip(RECT* clip) const;
    // An open polyline of the view's pixels, stroked through their centres.
    struct FIGURE {
        const POINT* points;
        int count;
    };
    // Strokes the figures, moved by at, with the pen as one shape.
    void Stroke(const FIGURE* figures, int count, POINT at);
    // The stand-in for Stroke on a target that is not a 32-bit DIB.
    void StrokeWithGdi(const FIGURE* figures, int count, POINT at);
    // Strokes a mark of a kind (0 to 2 line ends by shape, 3 space, 4 wide space, 5 control) in
    // its cell: drawn once per kind, cell size and pen into a coverage that every later mark like
    // it is blended from.
    void StrokeMark(POINT cell, int kind, const QV_MARK_SHAPE& shape, int width, int height);
    // Lays the string out in the selected style (at 0, 0) to learn its runs, their ink and its
    // underline.
    void Record(IDWriteTextLayout* layout, const wchar_t* text, int length, const int* advances,
                QV_RECORDED_STRING& out);
    // Draws a recorded string with its rectangle's top left at rect's, when its ink shows.
    void Replay(const QV_RECORDED_STRING& drawn, const RECT& rect);
    // Draws a glyph run (target pixels) within m_runClip, alpha 255 opaque; knownInk (target
    // pixels) may be null.
    void DrawRun(float left, float baseline, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run, COLORREF color,
                 BYTE alpha, const RECT* knownInk);
    // The pixels (target pixels) the run's ink may cover when drawn with its baseline at x, y,
    // including the reach of ClearType's filter: from its glyphs' kept pixels, else (a run they
    // cannot tell) from DirectWrite's analysis of the run; false when neither can tell.
    bool InkBounds(float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run, RECT* ink);
    // The rendering mode the target draws the run in: the parameters' own, or the font's
    // recommendation for them; never DEFAULT or OUTLINE.
    DWRITE_RENDERING_MODE ResolveRendering(DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run) const;
    // Adds a kept run (drawn in color, its ink known and not empty; places in target pixels) to
    // the gathered runs, drawing those first when it cannot join them.
    void QueueRun(const QV_RECORDED_RUN& run, float left, float baseline, COLORREF color, const RECT& ink);
    // Draws the gathered runs, if any; everything that draws otherwise calls it first.
    void FlushRuns();
    // A filled line (view coordinates) within m_runClip.
    void PaintUnderline(float left, float top, float right, float bottom, COLORREF color);
    // False when the rectangle (view coordinates, before the origin) lies wholly outside the
    // paint's clip box, with room for ink that overhangs its cell.
    bool MayShow(const RECT& rect) const;
    HRESULT ApplyRenderingParams();
    // The part (client pixels) of the paint's device that shows what is drawn.
    void FindPaintRects(HDC dc);
    void CopyToDevice();
    bool IsDrawing() const { return m_bDrawing && m_target; }
    // Starts the paint on the GDI back end, which then takes every drawing call until EndDraw;
    // false when it cannot (no device to draw on).
    bool BeginGdiPaint(CQVDocumentArea* area, CQVFormat* format, HDC dc);

    // The family DirectWrite knows for a GDI face: the face itself, else the family GDI draws the
    // face with (a substitute or a localised name). Empty when DirectWrite has neither.
    std::wstring ResolveFamily(const LOGFONTW& font);
    // The entry of a font, made with its own text format (and measured) when missing.
    QV_LAYOUT_CACHE_ENTRY* GetEntry(const LOGFONTW& font);
    void MeasureEntryCell(QV_LAYOUT_CACHE_ENTRY& entry);
    // The entry MeasureChar and MeasureRun use: the plain font's.
    QV_LAYOUT_CACHE_ENTRY* GetMeasureCache();
    // The entry's layout of the string, made (and cached) when missing; *made tells which.
    // kept (may be null) receives the cache's slot, null when the cache does not keep it.
    ComPtr<IDWriteTextLayout> GetEntryLayout(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length,
                                             bool* made = nullptr, QV_KEPT_LAYOUT** kept = nullptr);
    // The selected font's layout of the string and its slot in the cache (null when not kept).
    ComPtr<IDWriteTextLayout> GetKeptLayout(const wchar_t* text, int length, QV_KEPT_LAYOUT** kept);
    ComPtr<IDWriteTextLayout> CreateLayout(const QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length);
    // Removes an entry; pooled text that no other entry needs goes with it.
    void DropEntry(std::map<int, std::unique_ptr<QV_LAYOUT_CACHE_ENTRY>>::iterator it);
    // Advances of the string through the measuring renderer, one per unit (see QV_DW_CALC_CONTEXT).
    bool Measure(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length, std::vector<float>& out);
    // A measured advance in whole pixels; one that is twice the cell is two cells.
    static int WidthOf(const QV_LAYOUT_CACHE_ENTRY& entry, float natural);
    int LookupWidth(const QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int left) const;
    void MeasureIntoCache(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int left);
    // Drops entries of heights the paint did not use, and pooled text no entry needs any more.
    void EvictUnusedHeights();
    // Lets the pooled string go, with the layouts of every entry keyed by it and their drawings.
    void DropString(std::wstring_view pooled);
    // Lets the least recently used strings go, never keep (the string just drawn), until the
    // drawings fit their bound.
    void TrimDrawings(std::wstring_view keep);
    // Drops a slot's drawings from the count (the slot itself is the caller's).
    void UncountDrawings(const QV_KEPT_LAYOUT& kept);


    const QV_DW_PREVIEW_SETTINGS* m_pPreview;
    HWND m_hWnd = nullptr;
    int m_renderingMode = 0;
    float m_gamma = 1.8f, m_contrast = 0.5f, m_clearTypeLevel = 0.5f;

    ComPtr<IDWriteFactory> m_dwrite;
    ComPtr<IDWriteFactory2> m_dwrite2;
    ComPtr<IDWriteRenderingParams> m_renderingParams;
    // The thread's shared target, and the target and generation this object last drew on.
    CQVDWThreadTarget* m_shared = nullptr;
    unsigned m_generation = 0;
    ComPtr<IDWriteBitmapRenderTarget> m_target;
    HDC m_dc = nullptr;  // the target's memory device context while a paint draws

    COLORREF m_textColor = 0;
    bool m_bTextColorChosen = false;
    // The pen: its colour (nothing is stroked before one is chosen) and its dashes (0: solid).
    COLORREF m_penColor = 0;
    bool m_bPenChosen = false;
    bool m_bDotted = false;
    double m_dash = 0;
    bool m_bAntialias = true;
    // GDI's stand-in pen, made for the colour and style it was last needed in.
    HPEN m_gdiPen = nullptr;
    COLORREF m_gdiPenColor = 0;
    bool m_bGdiPenDotted = false;
    CQVStroke m_stroke{0, false};  // scratch for Stroke
    struct KEPT_MARK {
        int kind, width, height;
        double dash;
        bool antialias;
        RECT box;  // the pixels it covers, relative to its cell
        std::vector<uint8_t> coverage;
    };
    // Few kinds and sizes come in a view; the oldest goes when a new one finds the list full.
    static constexpr size_t kMaxKeptMarks = 16;
    // A mark larger than this is stroked each time instead.
    static constexpr int kMaxKeptMarkPixels = 128 * 128;
    std::vector<KEPT_MARK> m_keptMarks;
    std::vector<QV_STROKE_POINT> m_strokePoints;
    std::vector<POINT> m_gdiPoints;  // scratch for StrokeWithGdi
    HRGN m_clipRgn = nullptr;  // the paint's shown part in target pixels; null: the whole bitmap
    HRGN m_selectedClip = nullptr;  // a copy of what ApplyClip last selected into m_dc
    RECT m_runClip{0, 0, 0, 0};  // the glyph runs' clip during DrawString, target pixels
    // Runs gathered for one glyph run call: their font, colour, baseline, clip and ink (target
    // pixels), where the next may start (endX), and their glyphs one after the other.
    struct GATHERED_RUNS {
        bool active = false;
        ComPtr<IDWriteFontFace> fontFace;
        float fontEmSize = 0.0f;
        DWRITE_MEASURING_MODE mode = DWRITE_MEASURING_MODE_NATURAL;
        COLORREF color = 0;
        float x = 0.0f, y = 0.0f, endX = 0.0f;
        RECT clip{0, 0, 0, 0};
        RECT ink{0, 0, 0, 0};
        std::vector<UINT16> glyphs;
        std::vector<float> advances;
        std::vector<DWRITE_GLYPH_OFFSET> offsets;  // empty while no run has any
    } m_gathered;

    // The selected font (its text format is its cache entry's).
    std::wstring m_face;
    int m_height = 0;
    bool m_underline = false, m_bold = false, m_italic = false;
    int m_style = -1;
    int m_cellWidth = 0, m_cellHeight = 0;
    float m_textYOffset = 0.0f;

    // The caches. Entries are keyed by pixel height; m_current is the selected font's entry and
    // m_measure the plain font's, both pointing into m_cache or null.
    std::map<int, std::unique_ptr<QV_LAYOUT_CACHE_ENTRY>> m_cache;
    QV_LAYOUT_CACHE_ENTRY* m_current = nullptr;
    QV_LAYOUT_CACHE_ENTRY* m_measure = nullptr;
    std::set<int> m_usedHeights;
    QV_STRING_POOL m_pool;
    size_t m_drawingBytes = 0;
    size_t m_drawingByteLimit = kMaxDrawingBytes;
    std::map<std::wstring, std::wstring> m_families;
    std::vector<float> m_scratch;
    CQVGlyphInk m_glyphInk;  // pixels of the factory's font faces' glyphs
    CQVGlyphInkStore m_inkStore;  // coverages of those glyphs, blended into the target's bits
    QV_DIB_PIXELS m_dib;  // the target's bits while a paint draws; empty: runs go through the target
    // The bits of the thread target of that generation, as last looked for (empty: not a DIB).
    QV_DIB_PIXELS m_dibSeen;
    unsigned m_dibGeneration = 0;
    const CQVDWThreadTarget* m_dibShared = nullptr;
    bool m_bBlending = true;
    DWRITE_GRID_FIT_MODE m_gridFit = DWRITE_GRID_FIT_MODE_DEFAULT;  // the parameters' own
    uint64_t m_blendedRuns = 0, m_targetRuns = 0;
    QV_DW_CACHE_STATS m_stats;

    bool m_bDrawing = false;
    // The back end a paint without a target is drawn with, made the first time one is needed.
    std::unique_ptr<CQVRenderGDI> m_gdi;
    bool m_bGdiPaint = false;
    bool m_bGdiWarned = false;
    unsigned m_failedRuns = 0;
    bool m_bRunWarned = false, m_bGrowWarned = false, m_bBoundsWarned = false;
    bool m_bTargetFailed = false;  // the last pass found no target (the window was invalidated once)
    // The size (rounded as asked of the thread target) a target could not be made or grown to,
    // and what that gave; empty: none.
    SIZE m_failedNeed{0, 0};
    HRESULT m_failedResult = S_OK;
    unsigned m_failedGrows = 0;  // attempts that failed, for GetFailedGrows
    HDC m_paintDC = nullptr;
    RECT m_paintBox{0, 0, 0, 0};  // the paint's clip box in client pixels; empty: everything
    // The parts of the paint box the device shows (client pixels); empty: everything.
    std::vector<RECT> m_paintRects;
    bool m_bWarned = false;
};
