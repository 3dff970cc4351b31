// CQVRenderGDI: the render target that draws an editor view with GDI into a back buffer and
// copies it to the window once per paint.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "layout/CQVRender.h"

class CQVCharWidthCache;
class CQVMemoryDC;

// Threads: the UI thread of the view that owns it. The fonts, pens and character widths it uses
// are shared (the GDI cache, the format) and safe to read from every UI thread.
class CQVRenderGDI : public CQVRender {
public:
    CQVRenderGDI();
    ~CQVRenderGDI() override;

    long Attach(HWND window, CQVFormat* format) override;
    // Keeps the back buffer while its size is the new size rounded up to whole hundreds.
    void Resize(int cx, int cy) override;
    void SetOrigin(int x, int y) override;
    SIZE GetCharCellSize(CQVDocumentArea* area) override;
    void BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc) override;
    void EndDraw() override;
    int MeasureChar(const wchar_t* text, int left) override;
    int MeasureRun(const wchar_t* text, int count, int* advances) override;
    void PushClip(const RECT* rect) override;
    void SelectTextColor(COLORREF color) override;
    void SelectFont(int style) override;
    void SelectPen(int kind) override;
    void DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void FillRectangle(const RECT* rect, COLORREF color, int alpha) override;
    void DrawHighlightFrame(const RECT* rect) override;
    void InvertRectangle(const RECT* rect) override;
    void DrawEolMark(POINT cell, int shape, int width, int height) override;
    void DrawSpaceMark(POINT cell, int width, int height) override;
    void DrawWideSpaceMark(POINT cell, int width, int height) override;
    void DrawControlMark(POINT cell, int width, int height) override;

    // The back buffer's size (0 x 0 before the first one is made).
    SIZE GetBufferSize() const;
    // The memory device context of the paint in progress, null outside a paint.
    HDC GetDrawingDC() const { return m_hDrawDC; }

private:
    // Lines are gathered and stroked together, one call for a whole ruler or all line ends:
    // each GDI call has a cost of its own. They are stroked before anything else is drawn and
    // before the origin, clip or pen changes, so the picture is the same.
    void AddPolyline(POINT offset, const POINT* points, int count);
    void FlushLines();
    // Selects the current clip, moved by the origin into device units, into the drawing DC.
    void ApplyClip();
    void StrokeMark(POINT cell, const QV_MARK_SHAPE& mark);
    // The widths of the area's plain font, looked up again whenever the font changed.
    CQVCharWidthCache* Widths();
    void DeleteBackBuffer();
    // The memory device context with the back buffer selected, made at the client size when
    // there is none; null when either cannot be made.
    HDC SelectBackBuffer(HDC target, const RECT& client);

    HWND m_hWnd = nullptr;
    HDC m_hDrawDC = nullptr;
    HRGN m_hClipRgn = nullptr;
    std::unique_ptr<CQVMemoryDC> m_pMemoryDC;
    // The back buffer's holder, kept across paints; its bitmap is made on demand.
    std::unique_ptr<HBITMAP> m_pBackBuffer;
    // The memory device context the back buffer stays selected in between paints: making one
    // for every paint costs more than drawing the text.
    HDC m_hMemory = nullptr;
    HBITMAP m_hSelected = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    // What the drawing DC held before the paint, put back before it is released.
    HGDIOBJ m_hOldFont = nullptr;
    HGDIOBJ m_hOldPen = nullptr;
    std::vector<POINT> m_linePoints;
    std::vector<DWORD> m_lineCounts;
    HFONT m_hWidthFont = nullptr;
    CQVCharWidthCache* m_pWidths = nullptr;
};
